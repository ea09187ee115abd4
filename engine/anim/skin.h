#pragma once
// Skin: how a skinned mesh binds to a skeleton, shared by every instance of a model. Joint j of
// the mesh's vertices follows the bone named joint_names[j]; inverse_binds[j] takes a vertex from
// the mesh's space to that bone's space in the bind pose.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {

struct Skin {
    std::vector<std::string> joint_names;
    std::vector<glm::mat4> inverse_binds;

    size_t joint_count() const { return joint_names.size(); }
};

// Skins positions on the CPU: each vertex is moved by its up to four bone matrices (model space,
// bind pose removed, as MeshInstance3D::bone_matrices holds them) blended by its weights. A vertex
// whose indices fall outside `bone_matrices` keeps those weights' share in place. Arrays without
// bones or weights are returned unchanged.
std::vector<Vector3> skin_positions(const std::vector<Vector3>& positions,
                                    const std::vector<std::array<uint16_t, 4>>& bones,
                                    const std::vector<Vector4>& weights, const std::vector<glm::mat4>& bone_matrices);

}  // namespace engine
