#pragma once
// Atmosphere: the sky and the distance round the town. A cloud layer that follows the camera, rain
// curtains circling far out, low mist, three distant smoke plumes, amber warning strobes on a few
// roofs, rainwater pouring off roof edges with its sound, gulls with their calls, and the moon on
// clear nights. Every frame it reads the day, the weather, the camera's indoor factor and whether
// the view is under water, and sets its shader inputs; it writes nothing back. Everything but the
// strobes draws on layer 2 only (out of the reflection capture) and casts no shadow; the strobes
// hang under the main node as ordinary small lamps and lights.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"

namespace engine {
class AudioPlayer3D;
class MeshInstance3D;
class MultiMeshInstance3D;
class OmniLight3D;
class ShaderMaterial;
class StandardMaterial;
class Texture;
}  // namespace engine

namespace game {

class Main;

class Atmosphere : public engine::Node3D {
public:
    static constexpr int CURTAINS = 9;
    static constexpr int MIST_PLANES = 26;
    static constexpr int GULLS = 9;
    static inline const engine::Vector3 MOON_DIR{0.55f, 0.62f, -0.56f};

    Atmosphere() : engine::Node3D("Atmosphere") {}
    const char* get_class() const override { return "Atmosphere"; }

    Main* main = nullptr;

    engine::NodeRef<engine::MeshInstance3D> clouds;
    std::shared_ptr<engine::ShaderMaterial> cloud_mat;
    std::vector<engine::NodeRef<engine::MeshInstance3D>> curtains;
    std::shared_ptr<engine::ShaderMaterial> curtain_mat;
    std::vector<std::array<float, 3>> _ang;  // orbit angle, radius, angular speed
    engine::NodeRef<engine::Node3D> mist_root;
    engine::NodeRef<engine::MultiMeshInstance3D> mist;
    std::shared_ptr<engine::ShaderMaterial> mist_mat;
    std::shared_ptr<engine::ShaderMaterial> smoke_mat;

    struct Strobe {
        std::shared_ptr<engine::StandardMaterial> lamp;
        engine::NodeRef<engine::OmniLight3D> light;
        float offset = 0.0f;  // s
        bool on = false;
    };
    std::vector<Strobe> strobes;

    std::shared_ptr<engine::ShaderMaterial> spout_mat;
    std::vector<engine::Vector3> spout_pos;
    std::vector<engine::NodeRef<engine::MultiMeshInstance3D>> spouts;  // the sets, hidden while dry
    std::vector<engine::NodeRef<engine::AudioPlayer3D>> drain_snd;
    double _drain_t = 0.0;

    engine::NodeRef<engine::MultiMeshInstance3D> gulls;
    std::shared_ptr<engine::ShaderMaterial> gull_mat;
    double _gull_t = 8.0;
    bool _no_gulls = false;  // NOGULLS: the flock stays hidden

    engine::NodeRef<engine::MeshInstance3D> moon;
    std::shared_ptr<engine::ShaderMaterial> moon_mat;

    bool _on = true;
    bool _lights = true;

    void build();
    void build_smoke();
    void build_strobes(const std::vector<NearRoof>& roofs);
    void build_spouts(const std::vector<NearRoof>& roofs);
    void build_gulls();
    void set_quality(int preset);

    // The strobes' double flash: on for 80 ms, off 120 ms, on 80 ms, every 1.6 s.
    static bool strobe_on(double clock, float offset);
    // Night factor of the strobes for the sky's energy: brighter lamps in the dark.
    static float strobe_night(float sky_energy);
    // The moon's strength at a day fraction, for the eased moonlight.
    static float moon_k(double fraction, double moon_light);

    void _update_strobes(double clock);
    void _update(double delta);
    // The per-frame feed for a camera at `cp`.
    void _feed(double delta, const engine::Vector3& cp);
    void _update_moon(const engine::Vector3& cp, bool under);
    // The three drain loops nearest the camera, silent under water and when nothing pours.
    void _drain_audio(double delta, const engine::Vector3& cp, bool silent);
    void _stop_drains();
    void _gull_calls(double delta, const engine::Vector3& cp, bool under);

    void _process(double delta) override;
};

// Registers the builders and the quality routine the main node calls ("atmos.build" ...).
void register_atmosphere();

}  // namespace game
