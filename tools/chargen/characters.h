#pragma once
// The six characters the game loads, and the one call that builds a character's model file.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/chargen/clips.h"
#include "tools/chargen/look.h"
#include "tools/chargen/rig.h"

namespace chargen {

struct Character {
    std::string name;  // the top node and the file's stem
    std::string path;  // below the asset root, without ".glb"
    Family family = Family::NamedJoint;
    Proportions body;
    Look look;
    Manner manner;
    bool stranded = false;  // the stranded survivors' clip set instead of idle / walk / run
};

std::vector<Character> characters();

// The GLB bytes of a character's model.
std::vector<uint8_t> build_model(const Character& c);
// Writes every model below `asset_dir`; false with a reason on the first file that cannot be
// written. The nurse's jacket refers to "jacket_normal.png" beside her model, which the texture
// generator writes (the tarps use the same file).
bool write_all(const std::string& asset_dir, std::string* error);

}  // namespace chargen
