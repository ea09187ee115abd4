/*
 * Runs real files through the resource loader after registering the media importers: a generated
 * WAV, a system font where there is one, and two damaged files. The good ones must arrive as their
 * own types, and the damaged ones must end as Failed rather than be refused at the request.
 * Everything is written to a temporary asset directory, which is removed at the end.
 */
#include "engine/resource/media/media_importers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "engine/audio/audio_stream.h"
#include "engine/core/user_files.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/font.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit PCM WAV of `frames` silent frames at 8 kHz.
std::string tiny_wav(uint32_t frames) {
    // WAV numbers are little-endian, so the low byte goes first whatever the host's byte order.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // One channel of 16-bit samples takes 2 bytes a frame. For 800 frames that is 1600 bytes, and
    // the RIFF size is 36 + 1600 = 1636.
    const uint32_t data = frames * 2;
    std::string w =
        "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
    w += "data" + u32(data) + std::string(data, '\0');
    return w;
}

// Polls until the load leaves InProgress. There is no time limit, so a load that never finishes
// hangs the test.
LoadStatus settle(const std::string& path) {
    LoadStatus s;
    while ((s = ResourceLoader::load_threaded_get_status(path)) == LoadStatus::InProgress) std::this_thread::yield();
    return s;
}

TEST(MediaImporters, SoundsAndFontsLoadThroughTheLoader) {
    register_media_importers();
    // The process id keeps test runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("bf_media_" + std::to_string(getpid()));
    ResourceLoader::set_asset_dir(dir / "assets");
    ASSERT_TRUE(write_file_atomic(dir / "assets/audio/click.wav", tiny_wav(800)));
    ASSERT_TRUE(write_file_atomic(dir / "assets/audio/bad.ogg", "OggS but broken"));

    auto click = ResourceLoader::load_as<AudioStream>("assets/audio/click.wav");
    ASSERT_TRUE(click);
    // 800 frames at 8000 a second last 0.1 seconds.
    EXPECT_NEAR(click->get_length(), 0.1, 1e-9);
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/audio/bad.ogg"), LoadError::Ok);
    EXPECT_EQ(settle("assets/audio/bad.ogg"), LoadStatus::Failed);

    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Machines without this font skip the successful font load; the fake font below is still
    // tested.
    if (fs::exists(dejavu)) {
        // Requested in the background, built when the main thread asks for the status.
        ASSERT_EQ(ResourceLoader::load_threaded_request(dejavu.string()), LoadError::Ok);
        EXPECT_EQ(settle(dejavu.string()), LoadStatus::Loaded);
        EXPECT_TRUE(ResourceLoader::load_threaded_get(dejavu.string()).as<Font>());
    }
    ASSERT_TRUE(write_file_atomic(dir / "assets/fonts/fake.ttf", "not a font"));
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/fonts/fake.ttf"), LoadError::Ok);
    EXPECT_EQ(settle("assets/fonts/fake.ttf"), LoadStatus::Failed);
    EXPECT_FALSE(ResourceLoader::load_threaded_get("assets/fonts/fake.ttf"));

    // The loader is pointed away from the directory before it is deleted.
    ResourceLoader::set_asset_dir({});
    fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
