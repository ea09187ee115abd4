#pragma once
// Writes a generated character as one binary glTF: the joint tree, one skin, the "Body" and
// "Face" meshes (the face with its blend shapes as morph targets named in the mesh's
// `extras.targetNames`), the materials with their textures embedded (a normal map a material
// names stays a file beside the model, referred to by its name), and the clips as animations.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/chargen/body.h"
#include "tools/chargen/clips.h"
#include "tools/chargen/look.h"
#include "tools/chargen/rig.h"

namespace chargen {

struct ModelParts {
    std::string name;  // the top node
    const Rig* rig = nullptr;
    const BodyMeshes* meshes = nullptr;
    std::vector<MaterialSpec> materials;  // every material a surface names
    engine::Color brow{0.2f, 0.15f, 0.1f};
    const std::vector<Clip>* clips = nullptr;
};

std::vector<uint8_t> write_model(const ModelParts& parts);

}  // namespace chargen
