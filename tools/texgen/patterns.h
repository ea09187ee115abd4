#pragma once
// Tiling surface patterns: each gives an albedo picture and a height field of the same size (the
// normal map is made from the height). Every pattern tiles across both edges; `seed` changes the
// draw, `base` is the main colour (linear-ish 0..1 values as stored in the file).
#include <cstdint>

#include "tools/texgen/raster.h"

namespace texgen {

struct TexMaps {
    Canvas albedo;
    Field height;
};

// The patterns the town's textures and the prop materials are made of.
enum class Pattern : uint8_t {
    Planks,       // boards running along u with seams, grain and knots
    Concrete,     // cast concrete with stains and pores
    Panels,       // precast facade panels with window bays
    Bricks,       // running-bond brick with mortar
    Pavers,       // square pavement slabs
    Soil,         // mud with scattered leaves
    Bitumen,      // tar paper with overlapping strips
    Weave,        // woven fabric (tarps, jackets, sacks)
    Cardboard,    // corrugated board with a faint print band
    Plastic,      // moulded plastic with faint speckle
    PaintedMetal, // painted sheet metal with chips showing rust
    Rust,         // heavily rusted steel
    Rubber,       // tyre rubber with a tread ridge pattern along u
    Ceramic,      // glazed terracotta
    Leaves,       // dense foliage for potted plants
    Grime,        // low-frequency dirt mask (white = clean)
};

TexMaps make_pattern(Pattern p, int size, uint32_t seed, Rgba base);

}  // namespace texgen
