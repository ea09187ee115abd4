#pragma once
// The prop table: every model the game loads from assets/props, with its nominal size
// (width x height x depth in metres, origin at the base centre, +z forward) and its builder.
#include <functional>
#include <string>
#include <vector>

#include "tools/propgen/model.h"

namespace propgen {

struct PropSpec {
    std::string name;  // the name the game asks for ("wooden_crate_01")
    std::string path;  // file below the asset folder ("props/wooden_crate_01.glb")
    Vector3 size;      // nominal bounds of the model (of the "rusted" variant for the air conditioner)
    std::function<void(PropModel&)> build;
    // Node names that must be in the file (the game looks some of them up by name).
    std::vector<std::string> required_nodes;
};

const std::vector<PropSpec>& prop_specs();
const PropSpec* find_prop(const std::string& name);

// Builds the prop and returns its file bytes (GLB, or .gltf text for .gltf paths).
std::vector<uint8_t> build_prop_file(const PropSpec& spec);

}  // namespace propgen
