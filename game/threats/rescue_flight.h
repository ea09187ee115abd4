#pragma once
// RescueFlight: the rescue helicopter and the signal flare, as the threats component carries them.
// On the last day the helicopter comes to the landing zone on the rescue tower and circles for a
// window; a survivor on the landing zone who fires a flare brings it down to a hover with a rope
// ladder, and climbing the ladder wins the run. Without a flare from the landing zone it leaves and
// the run is lost. The landing zone comes from the town data (the helipad roof) unless the rescue
// plan names this run's tower.
#include <string>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace engine {
class AudioPlayer3D;
class MeshInstance3D;
class OmniLight3D;
class Particles3D;
class SpotLight3D;
}  // namespace engine

namespace game {

class Main;

// The landing zone: its ground rectangle over world x and z, the roof height and the pad's centre
// (the rectangle's centre at h + 0.12). Empty when the town has none.
struct LandingZone {
    float x = 0.0f, z = 0.0f, w = 0.0f, d = 0.0f;
    float h = 0.0f;
    engine::Vector3 center{0.0f};
    bool set = false;
    bool empty() const { return !set; }
};

// Steps one frame toward `goal` at `speed` m/s, easing the yaw, pitch and roll of `node` toward the
// heading; returns the distance before the step.
double heli_fly_toward(engine::Node3D& node, const engine::Vector3& goal, double speed, double delta);
// Whether p stands on the landing zone: inside its rectangle and within 1 m of its height.
bool point_on_lz(const LandingZone& lz, const engine::Vector3& p);

// A painted landing pad: a flat ring and an "H" of two bars `bar_x` either side of the centre and
// a cross bar, in one off-white paint, without colliders.
struct PadLook {
    float ring_inner = 3.6f, ring_outer = 3.95f;
    float bar_x = 1.2f;
    engine::Vector2 bar{0.5f, 3.6f};    // x by z of each upright
    engine::Vector2 cross{1.9f, 0.5f};  // x by z of the cross bar
};
// Paints it 0.01 m above `at` under the main node; returns the ring.
engine::MeshInstance3D* paint_landing_pad(Main& m, const engine::Vector3& at, const PadLook& look);

class RescueFlight {
public:
    static constexpr double HELI_AT = 0.45;    // fraction of the last day at which the helicopter comes
    static constexpr double LADDER_LEN = 9.0;  // m of rope ladder
    static constexpr double HOVER_H = 9.0;     // m above the pad the hoist hangs in a hover

    virtual ~RescueFlight() = default;
    // The main node the flight belongs to (the threats component's `main`).
    virtual Main* flight_main() const = 0;

    double HELI_WINDOW = 90.0;  // seconds it circles before it leaves
    bool heli_returned = false;
    engine::NodeRef<engine::Node3D> heli;
    std::string heli_state;  // "", "circle", "approach", "hover", "leave"
    double heli_t = 0.0;
    engine::SpotLight3D* heli_spot = nullptr;
    engine::Vector3 heli_hoist{-1.95f, 0.06f, 0.4f};
    engine::Particles3D* heli_wash = nullptr;
    engine::Node3D* rotor = nullptr;
    engine::Node3D* tail_rotor = nullptr;
    engine::AudioPlayer3D* heli_snd = nullptr;
    LandingZone lz;
    engine::NodeRef<engine::Node3D> rope;
    engine::NodeRef<engine::Node3D> flare_node;
    double flare_t = 0.0;
    bool won = false;
    bool gold_flare = false;
    int heli_spawns = 0;  // helicopters made this launch

    // ---- Flare and landing zone ----
    bool can_fire_flare() const;
    std::string fire_flare();
    bool on_lz(const engine::Vector3& p) const { return point_on_lz(lz, p); }
    // "CLIMB ROPE": the survivor boards and the run is won.
    void board();

    // ---- The helicopter's pieces (the scripted runs call these too) ----
    void spawn_heli();
    void _remove_heli();
    void _make_heli();
    void _drop_rope();
    void _launch_flare(const engine::Vector3& at);
    // The landing zone of the town data: the last helipad roof.
    void _find_lz();
    // Paints the pad on the landing zone (only when the main node has no rescue plan).
    void _mark_lz();
    // The first time it is called with a main node: _find_lz, and _mark_lz without a rescue plan.
    void _look_up_lz();

    // One frame of the rescue: spawns the helicopter on the last day at HELI_AT (unless the clock
    // is paused or the run is won), then moves the helicopter and the flare. `run_over`: after the
    // end of a run only a boarded helicopter and a flare in flight move.
    void rescue_frame(double delta, bool run_over);
    // Back to a fresh run: no helicopter, ladder, downwash or flare; not won, no extra pass.
    void reset_flight();

private:
    engine::Rng _flare_rng{engine::global_rng().randi()};
    engine::OmniLight3D* _flare_light = nullptr;
    bool _lz_looked_up = false;

    void _update_heli(double delta);
    void _update_flare(double delta);
    void _update_wash(const engine::Vector3& c0);
    void _hang_rope();
    engine::Vector3 _hoist_offset() const;  // the hoist turned by the helicopter, height dropped
    void _aim_spot(const engine::Vector3& at);
};

}  // namespace game
