#pragma once
// CameraRig: the third-person camera that follows the survivor. Until the survivor lands this is
// its interface: the fields the run frame reads and writes. The survivor replaces this header
// keeping these names.
#include "engine/render/camera_3d.h"
#include "engine/scene/node_3d.h"

namespace game {

class CameraRig : public engine::Node3D {
public:
    CameraRig() { set_name("CameraRig"); }
    const char* get_class() const override { return "CameraRig"; }

    engine::Node3D* target = nullptr;
    engine::Camera3D* camera = nullptr;  // the rig's own camera
    double yaw = 0.0;
    double pitch = 0.0;
    double shake = 0.0;     // 0..1, decaying; raise it as max(current, new)
    double indoor_k = 0.0;  // 0..1, high under a roof
};

}  // namespace game
