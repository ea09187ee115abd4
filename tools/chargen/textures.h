#pragma once
// Procedural textures for the character materials, encoded as PNG. The same material always gives
// the same bytes.
#include <cstdint>
#include <vector>

#include "tools/chargen/look.h"

namespace chargen {

struct Picture {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
};

// The albedo picture of a material. `brow` colours the eyebrows of a face texture.
Picture paint_albedo(const MaterialSpec& spec, const engine::Color& brow);

std::vector<uint8_t> encode(const Picture& picture);

}  // namespace chargen
