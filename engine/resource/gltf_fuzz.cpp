// Feeds arbitrary bytes to the glTF importer, as a .glb when they start like one and as .gltf
// text otherwise: it must give a scene or an error, never crash, and a scene must instantiate.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/core/log.h"
#include "engine/resource/gltf_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    engine::LogCapture quiet;  // the mesh checks' messages would drown the fuzzer's output
    if (auto scene = engine::load_gltf_scene_from_memory(bytes, binary, "fuzz.glb")) scene->instantiate();
    return 0;
}
