#pragma once
// Threats: the weather of a run and what comes with it. This file holds the weather: drizzle, dry
// spells, clear nights, storms and squalls on their days, the wind, the shared weather shading
// values, and the lightning of a storm's strong middle (flashes, restrikes, thunder after the
// time sound takes to come, close claps that shake and buzz, bolts drawn in front of the camera).
// A storm puts out unsheltered fires and may tear a plank bridge away; a squall only blows.
//
// The looter raid and the shark read and set the fields kept here for them; the rescue helicopter
// and the flare are RescueFlight's (rescue_flight.h), moved as the last step of the update.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/survivor/player_records.h"
#include "game/threats/rescue_flight.h"

namespace engine {
class AnimationPlayer;
class CharacterBody3D;
class MeshInstance3D;
class PackedScene;
class StandardMaterial;
}  // namespace engine

namespace game {

class FaceRig;
class LooterSwing;
class Main;

class Threats : public engine::Node, public RescueFlight {
public:
    Threats() { set_name("Threats"); }
    const char* get_class() const override { return "Threats"; }

    static constexpr double STORM_LEN = 80.0;   // s
    static constexpr double SQUALL_LEN = 45.0;  // s
    static constexpr double STORM_RAMP = 6.0;   // s in and out
    static constexpr double DRIZZLE = 0.55;     // the ordinary rain strength
    static constexpr double RAIN_RATE = 1.0 / 6.0;  // rain strength per second
    static constexpr double SHELTER_R = 4.5;    // a lean-to this near keeps a fire alight
    static constexpr double BRIDGE_TEAR = 0.4;  // chance a full storm tears a plank bridge away
    static constexpr double SOUND_SPEED = 343.0;  // m/s
    static constexpr std::array<int, 3> LOOTER_DAYS = {3, 4, 5};

    Main* main = nullptr;
    engine::Rng rng;  // every weather and lightning draw; seeded from the clock on entering the tree

    // ---- Weather ----
    std::map<int64_t, double> storm_at;                 // day -> day fraction its storm starts (saved)
    std::map<int64_t, std::array<double, 2>> dry_at;    // day -> dry spell [start, end] fractions
    std::map<int64_t, std::array<double, 2>> night_clear;  // day -> clear night [start, end]
    double rain_k = DRIZZLE;  // 0 none, 0.55 drizzle, up to 1 in a storm
    double storm_t = -1.0;    // seconds into a storm; below 0 when none runs
    double storm_len = STORM_LEN;
    int64_t storm_day = 0;    // the day the last storm started
    bool storm_hit = false;   // the running storm's damage pass was made
    engine::Vector3 wind{0.0f};  // the running storm's wind, horizontal, length 0.75
    double surface_wet = 1.0;
    double breeze_a = 0.0;    // the calm breeze's base heading (radians)
    engine::Vector2 wind_dir2{1.0f, 0.0f};
    double wind_str = 0.3;
    engine::Vector2 wind_drift{0.0f};
    engine::Vector2 cloud_drift{0.0f};
    double _fx_t = 0.0;       // to the next particle wind update

    // ---- Lightning ----
    struct Stroke {
        double delay = 0.0;
        double brightness = 0.0;
    };
    struct Thunder {
        double delay = 0.0;
        double db = 0.0;
        int variant = 1;  // 0 the close clap, 1 the distant roll
    };
    double next_flash = 0.0;
    std::vector<Stroke> strokes;
    std::vector<Thunder> thunders;
    std::shared_ptr<engine::StandardMaterial> _bolt_mat;

    // ---- Looter raid (looter.cpp) ----
    static constexpr double LOOTER_HP = 100.0;
    static constexpr double LOOTER_WIND = 0.5;   // s of wind-up before his punch lands
    static constexpr double LOOTER_AT = 0.66;    // the day fraction a raid sets out
    static constexpr double LOOTER_NEAR = 9.0;   // m: a survivor this close is confronted
    engine::NodeRef<engine::Node3D> looter;  // the looter's body, "Looter", while one is in the world
    engine::NodeRef<engine::Node3D> raft;             // his raft, "LooterRaft"
    engine::NodeRef<engine::Node3D> looter_visual;    // his model under the body
    engine::NodeRef<engine::AnimationPlayer> looter_anim;
    engine::NodeRef<FaceRig> looter_face;  // his face, when his model has one
    engine::NodeRef<LooterSwing> looter_swing;  // his arm's swing, when his model has a skeleton
    // "row_in", "climb", "walk", "steal", "hunt", "fight", "snared", "flee", "row_out"; empty: none.
    std::string looter_state;
    double looter_hp = LOOTER_HP;
    double looter_t = 0.0;  // s in the present state (hunting and fighting keep counting)
    std::vector<std::pair<std::string, int>> looter_bag;
    std::set<int64_t> looter_days_done;
    LadderRecord looter_ladder;
    double looter_hit_cd = 0.0;
    double looter_wind = -1.0;  // s into a wind-up; negative: none
    double looter_strike_t = 0.0;
    double looter_stagger = 0.0;
    double looter_stuck = 0.0;
    int looter_side = 0;
    double looter_speed = 1.0;
    bool looter_beaten = false;  // this looter was driven off already: once per looter
    double looter_yaw = 0.0;
    // His arm and face, worked out every frame for the pose and the face rig that show them.
    double swing_wind = 0.0, swing_strike = 0.0;
    bool face_active = false;
    double face_look = 0.0, face_anger = 0.9, face_fear = 0.0;
    std::string raid;  // "decoy", "stash", "collector", "fire", "you"
    engine::NodeRef<engine::Node3D> raid_node;
    engine::NodeRef<engine::Node3D> decoy_target;
    engine::NodeRef<engine::Node3D> snared_by;
    double snare_t = 0.0;
    std::string snare_prev;
    double trip_t = 0.0;
    double hit_mult = 1.0;  // damage dealt to looters
    int64_t looters_driven = 0;

    // What a storm does to the camp, set by the code that owns fires and bridges; unset, a storm
    // leaves them alone. `flood_structure` takes a structure away with its own toast.
    std::function<void(engine::Node3D* pit, bool lit)> set_fire;
    std::function<void(engine::Node3D* structure)> flood_structure;

    Main* flight_main() const override { return main; }

    // ---- Operations ----
    void reset();
    void update(double delta);
    bool is_dry_spell() const { return rain_k < 0.1; }
    double _storm_k() const;
    engine::Vector3 wind_now() const;
    void start_storm();
    void _end_storm_fx();
    // The day's schedule rules, on their own (reset uses them).
    void roll_schedule();
    // A strike: its flashes and thunder queued, and a bolt when near (near in 0..1).
    void strike(double near);
    // A bolt `distance` m ahead of the camera; held, it stays until the caller frees it. None
    // without a camera.
    engine::MeshInstance3D* _bolt(double distance, bool hold = false);
    // The bolt's triangles from `a` to `b`, in the order the Part draws them (main bolt, branches
    // after their segment); `branch_depth` 0 for the main bolt.
    static void bolt_path(engine::Rng& rng, const engine::Vector3& a, const engine::Vector3& b,
                          const engine::Vector3& side, float w, int depth, std::vector<engine::Vector3>& pos,
                          std::vector<engine::Vector2>& uv);

    // The looter raid.
    bool is_looter_day(int64_t day) const;
    void spawn_looter();
    // His model, kept from its first load so a raid's arrival only instantiates it: each run asks
    // the loader's workers for it as it starts, and the first raid takes it from them (the loader
    // keeps a file only while something holds it, so every raid parsed the file again).
    std::shared_ptr<engine::PackedScene> _looter_model;
    void _request_looter_model();
    // A new looter body (capsule, his model as "Visual" with its clips), not yet in the world: the
    // caller adds it under the main node and sets `looter` to it.
    std::unique_ptr<engine::CharacterBody3D> _make_looter();
    void hit_looter();
    void _remove_looter();
    void _drive_off();
    // "HIT" while he can be hit; "" otherwise.
    std::string looter_action() const;
    void _looter_frame(double delta);
    // The looter's body as the character it is; null when there is none.
    engine::CharacterBody3D* looter_body() const;
    // What he goes for now (sets `raid`); none when only the survivor is left.
    engine::Node3D* _pick_target();

    void _enter_tree() override;
    void _process(double delta) override { update(delta); }

private:
    void _update_rain(double delta, double f);
    void _update_wind(double delta);
    void _storm_step(double delta);
    void _storm_damage();
    void _lightning_check(double delta);
    void _drain(double delta);
    double _clock = 0.0;  // seconds of weather time, for the breeze's slow swings

    void _looter_set(const std::string& state);
    void _bind_looter();
    void _confront();
    bool _looter_traps(double delta);
    void _looter_states(double delta);
    void _theft();
    void _fight(double delta);
    // Walks toward `goal` at `speed`; the horizontal distance to it before the move.
    double _walk_to(const engine::Vector3& goal, double speed, double delta);
    void _idle(double speed = 1.0);
    void _anim(const std::string& clip, double speed);
    void _face(const engine::Vector3& at);
    void _row(double delta, bool out);
    bool _player_near() const;
    double _row_t = 0.0;
    engine::NodeRef<engine::Node3D> _paddle;
};

// The looter's "HIT" through the interactable choice.
void register_looter_hooks();

}  // namespace game
