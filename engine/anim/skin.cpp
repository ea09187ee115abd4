/*
 * Sums, for each vertex, its weighted bone transforms into a new vector, walking the three vertex
 * arrays in parallel.
 */
#include "engine/anim/skin.h"

namespace engine {

std::vector<Vector3> skin_positions(const std::vector<Vector3>& positions,
                                    const std::vector<std::array<uint16_t, 4>>& bones,
                                    const std::vector<Vector4>& weights, const std::vector<glm::mat4>& bone_matrices) {
    if (bones.size() != positions.size() || weights.size() != positions.size()) return positions;
    std::vector<Vector3> out(positions.size());
    for (size_t v = 0; v < positions.size(); ++v) {
        const glm::vec4 p(positions[v], 1.0f);
        glm::vec3 acc(0.0f);
        float placed = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[v][k];
            if (w == 0.0f) continue;
            const uint16_t b = bones[v][size_t(k)];
            if (b >= bone_matrices.size()) continue;
            acc += w * glm::vec3(bone_matrices[b] * p);
            placed += w;
        }
        // Weight that reached no bone holds the vertex at its input position: if 0.75 was placed,
        // 0.25 of positions[v] is added. With no weight placed the vertex stays put.
        out[v] = acc + (1.0f - placed) * positions[v];
    }
    return out;
}

}  // namespace engine
