#pragma once
// BoneAttachment3D: a child of a Skeleton3D that follows one bone, found by name (aliases too).
// The skeleton places it at the bone's drawn pose (after the modifiers) at the end of every
// modification stage; anything under it (a held tool, a hat) follows the bone. An unknown bone
// leaves the node where it is.
#include <string>

#include "engine/scene/node_3d.h"

namespace engine {

class Skeleton3D;

class BoneAttachment3D : public Node3D {
public:
    BoneAttachment3D() = default;
    explicit BoneAttachment3D(std::string name, std::string bone = {})
        : Node3D(std::move(name)), bone_name(std::move(bone)) {}
    const char* get_class() const override { return "BoneAttachment3D"; }

    std::string bone_name;

    // The bone followed, or -1 (the name is looked up again whenever the skeleton's bones change).
    int get_bone_idx() const { return _bone; }
    // Moves the node to the bone's drawn pose now.
    void update_from(const Skeleton3D& skeleton);

private:
    int _bone = -1;
    uint32_t _generation = 0;  // skeleton generation _bone was found for (0: never)
    std::string _looked_up;    // bone_name at that time
};

}  // namespace engine
