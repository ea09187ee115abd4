#pragma once
// The main node's fields for how the flood looks: the camp smoke, the splash and ripple pools, the
// plunge column and foam, the wake, the underwater look with its lamp, silt and shafts, the wet
// footprints and silt puff, the rain splashes and the atmosphere layer. TownFields carries them;
// the routines that fill them live in game/city.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_ref.h"

namespace engine {
class Environment;
class MeshInstance3D;
class MultiMeshInstance3D;
class Particles3D;
class ShaderMaterial;
class SpotLight3D;
}  // namespace engine

namespace game {

class Atmosphere;

// One wet footprint.
struct WetPrint {
    engine::Vector3 at{0.0f};  // where the foot came down, 12 mm up
    float yaw = 0.0f;
    float life = 1.0f;  // 1 when made, falling to 0
    float wet = 0.0f;   // the survivor's wetness at the step
};

struct WaterLookFields {
    // ---- Camp smoke ----
    engine::NodeRef<engine::Particles3D> smoke;

    // ---- Splashes, ripples, the plunge and the wake ----
    std::vector<engine::NodeRef<engine::Particles3D>> splash_emitters;  // 3, taken in turn
    int64_t splash_i = 0;
    std::vector<engine::NodeRef<engine::MeshInstance3D>> ripple_pool;  // 12 rings, taken in turn
    int64_t ripple_i = 0;
    engine::NodeRef<engine::Particles3D> entry_column;
    engine::NodeRef<engine::MeshInstance3D> entry_foam;
    float entry_foam_age = 9.0f;  // 0..1 while showing; 1 and up idle
    float entry_foam_size = 2.0f;
    engine::NodeRef<engine::MeshInstance3D> _swake;
    float _swake_k = 0.0f;
    float _swake_t = 0.0f;

    // ---- Under water ----
    std::shared_ptr<engine::Environment> env_under;
    engine::NodeRef<engine::MeshInstance3D> water_under;
    engine::NodeRef<engine::MeshInstance3D> murk_wall;
    engine::NodeRef<engine::SpotLight3D> dive_lamp;
    engine::NodeRef<engine::Particles3D> silt;
    engine::NodeRef<engine::MultiMeshInstance3D> shafts;
    std::shared_ptr<engine::ShaderMaterial> shaft_mat;
    double _surge_silt = 0.0;
    int64_t _murk_tick = 0;
    std::array<float, 3> _under_key{-1.0f, -1.0f, -1.0f};

    // ---- Wet footprints and the silt puff ----
    static constexpr int PRINTS = 24;
    std::vector<WetPrint> _prints;
    int64_t _print_i = 0;
    double _prints_dt = 0.0;
    engine::NodeRef<engine::MultiMeshInstance3D> _prints_mm;
    engine::NodeRef<engine::Particles3D> _puff;
    double _puff_cd = 0.0;
    bool _was_indoor = false;

    // ---- Rain splashes round the survivor ----
    engine::NodeRef<engine::Particles3D> rain_splash;

    // ---- The sky and the distance ----
    engine::NodeRef<Atmosphere> atmos;
};

}  // namespace game
