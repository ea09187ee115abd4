#pragma once
// Two rendering touches of the main node: one reflection probe over the district, captured once
// and again only when the water has risen, and soft dark skirts painted around objects standing on
// a roof, to ground them without real ambient occlusion.
#include <memory>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Material;
class MeshInstance3D;
class Node;
}  // namespace engine

namespace game {

class Main;

// One object's footprint: its centre (y the surface), its x and z extents, the skirt's width and
// fade k (the inner edge's opacity is 1 - k).
struct SkirtEntry {
    engine::Vector3 centre{0.0f};
    engine::Vector2 size{1.0f};
    float width = 0.3f;
    float fade = 0.0f;
};

// "DistrictReflections", captured at once; none with NOPROBE set.
void _build_reflections(Main& m);
// Captures the probe again at the water level (hidden, and not captured, at the LOW preset).
void recapture_reflections(Main& m);
// One mesh of skirts for all entries under `parent`.
engine::MeshInstance3D* _ao_rings(Main& m, const std::vector<SkirtEntry>& entries, engine::Node* parent);
std::shared_ptr<engine::Material> _ao_mat(Main& m);

}  // namespace game
