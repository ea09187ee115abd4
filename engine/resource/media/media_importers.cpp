/*
 * Connects font and sound files to the resource loader. Each importer has its module load the file
 * and turns a null result into FileCorrupt, whatever the cause.
 */
#include "engine/resource/media/media_importers.h"

#include "engine/audio/audio_decode.h"
#include "engine/core/user_files.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/font.h"

namespace engine {

namespace {

ImportResult import_font(const std::filesystem::path& file, const std::string& path) {
    std::shared_ptr<Font> font = Font::load(file.string());
    if (!font) return {{}, LoadError::FileCorrupt, path + ": not a font"};
    return {font, LoadError::Ok, {}};
}

// Registered without the main-thread flag, unlike fonts, so it must not touch state that belongs
// to the main thread.
ImportResult import_sound(const std::filesystem::path& file, const std::string& path) {
    std::shared_ptr<AudioStream> sound = load_audio_file(file.string(), AudioLoadMode::Decode);
    if (!sound) return {{}, LoadError::FileCorrupt, path + ": not a sound file"};
    return {sound, LoadError::Ok, {}};
}

}  // namespace

void register_media_importers() {
    ResourceLoader::add_importer({".ttf", ".otf", ".woff2"}, import_font, /*main_thread=*/true);
    ResourceLoader::add_importer({".ogg", ".wav"}, import_sound);
}

}  // namespace engine
