#pragma once
// Registers the importers that hand fonts and sounds to their modules:
//   .ttf .otf .woff2  -> engine::Font (built on the main thread: the font library is shared)
//   .ogg .wav         -> engine::AudioStream, decoded whole on the loader's worker
// Call once at start-up, before the first load of such a file.
namespace engine {

void register_media_importers();

}  // namespace engine
