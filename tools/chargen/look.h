#pragma once
// What a character wears and looks like: its materials (each with a procedural texture), the
// cut of its clothes and its hair. The body builder reads it; the model writer writes the materials.
#include <string>
#include <vector>

#include "engine/core/math_types.h"

namespace chargen {

// The pattern painted into a material's texture.
enum class Pattern { Skin, Face, Eyes, Knit, Denim, Canvas, Leather, Rubber, Flannel, Scrubs, HairCap, HairCards };

struct MaterialSpec {
    std::string name;
    engine::Color color{1, 1, 1, 1};
    engine::Color accent{0, 0, 0, 1};  // second colour of the pattern (stripes, checks, lips, iris)
    Pattern pattern = Pattern::Canvas;
    float roughness = 0.85f;
    bool cards = false;                // alpha-cut cards drawn from both sides
    std::string normal_map;            // file name of a normal map beside the model, or empty
};

enum class HairStyle { Short, Bun, Long, Cropped };

struct Look {
    // Materials by use; the body builder refers to them by these fields.
    MaterialSpec skin, face, eyes, mouth, hair, top, bottoms, shoes;
    std::vector<MaterialSpec> extras;  // backpack, fins, beanie...
    float sleeve = 1.0f;      // share of the arm the top's sleeve covers (0 none, 1 to the wrist)
    float legs = 1.0f;        // share of the leg the bottoms cover (0.3 shorts, 1 to the ankle)
    float top_hem = 0.98f;    // height of the top's lower edge, in units of a 1.75 m body
    float girth = 1.0f;       // body width factor
    float chest = 1.0f;       // chest depth factor
    float hips = 1.0f;        // hip width factor
    HairStyle hair_style = HairStyle::Short;
    bool barefoot = false;    // skin on the feet (shoes spec unused)
    bool backpack = false;    // extras[0]
    bool fins = false;        // extras[0]
    bool beanie = false;      // extras[0]; hair stays under it
};

}  // namespace chargen
