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
    float stubble = 0.0f;              // a face's beard shadow, 0 none .. 1 a few days'
};

enum class HairStyle { Short, Bun, Long, Cropped };

// The build of a head and face, as factors of a neutral 1.75 m adult's (1 the neutral one), so
// no two characters share one face.
struct HeadLook {
    float width = 1.0f;       // skull breadth
    float jaw = 1.0f;         // breadth at the jaw's angle
    float chin = 1.0f;        // how far the chin comes forward
    float nose_length = 1.0f;
    float nose_width = 1.0f;
    float nose_bridge = 1.0f; // height of the bridge between the eyes (a flat or a high nose)
    float brow_ridge = 1.0f;
    float cheekbones = 1.0f;
    float lips = 1.0f;        // fullness
    float ears = 1.0f;        // size
    float neck = 1.0f;        // neck thickness
};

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
    float waist = 1.0f;       // waist width factor (under 1 an athlete's taper)
    float belly = 0.0f;       // a belly's depth, 0 none .. 1 a middle-aged paunch
    float limbs = 1.0f;       // arm and leg thickness factor
    HairStyle hair_style = HairStyle::Short;
    HeadLook head;
    bool barefoot = false;    // skin on the feet (shoes spec unused)
    bool backpack = false;    // extras[0]
    bool fins = false;        // extras[0]
    bool beanie = false;      // extras[0]; hair stays under it
};

}  // namespace chargen
