#pragma once
// The body builder: a low-poly humanoid lofted along the rig's bones (torso, limbs, hands with
// fingers, feet), a head whose front is a separate "Face" mesh carrying the blend shapes, eyes,
// hair and clothes, every vertex skinned with smooth weights to the nearest bones.
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "tools/chargen/look.h"
#include "tools/chargen/rig.h"

namespace chargen {

struct BlendShape {
    std::string name;
    std::vector<engine::Vector3> deltas;  // per vertex of the face surface
};

struct BodyMeshes {
    engine::Mesh body;  // surfaces named after their material
    engine::Mesh face;  // one surface, the face material
    std::vector<BlendShape> shapes;
};

BodyMeshes build_body(const Rig& rig, const Look& look);

// Which lip a vertex of the mouth's slit belongs to: the slit's two edges share positions.
enum class Lip { None, Upper, Lower };

// The offset of every face shape at a rest position of the face (model space); zero away from
// the shape's region.
engine::Vector3 face_shape_delta(const Rig& rig, const std::string& shape, const engine::Vector3& p, Lip lip = Lip::None);

}  // namespace chargen
