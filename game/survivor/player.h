#pragma once
// Player: the survivor. A character body moved by collide-and-slide in the fixed 60 Hz step, with
// eight movement states, a character model under `pivot`, stamina and breath, and the labels of
// the HUD's two action buttons.
//
// The main node makes the one instance when it builds the world (`_spawn_player`): it sets
// `water_y`, `world` and `spawn_point`, hands over the camera rig as `rig`, connects the signals and
// then gives it `survival`. Every frame the main node writes `water_y` and `current`
// (set_water(), set_current()). Input of every kind ends in the same calls: `move_input` (the touch
// stick), look deltas on the rig, `do_context` and `do_alt`; the keys W A S D (Shift runs) override
// the stick while held.
//
// States: the free ones (LAND, WADE, SWIM, DIVE, the raft between hops) move by collide-and-slide;
// the scripted ones (LEAP, CLIMB, DROWN, the raft hops) place the body directly every step and read
// no stick input. Only `_set_state` changes `state`.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cmath>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body_3d.h"
#include "engine/scene/node_ref.h"
#include "game/survivor/player_records.h"
#include "game/survivor/pose_record.h"
#include "game/ui/hud_links.h"

namespace engine {
class Animation;
class AnimationPlayer;
class CollisionShape3D;
struct InputEvent;
class Material;
class ShaderMaterial;
class Skeleton3D;
}  // namespace engine

namespace game {

class CameraRig;
class FaceRig;
class HandGrip;
class PlayerWorld;
class Raft;
class Survival;

class Player : public engine::CharacterBody3D, public HudPlayer {
public:
    // ---- States ----
    static constexpr int LAND = 0, WADE = 1, SWIM = 2, LEAP = 3, CLIMB = 4, DROWN = 5, DIVE = 6, RAFT = 7;
    static constexpr std::array<std::string_view, 8> STATE_NAMES = {"Land",     "Wading",   "Swimming", "Jumping",
                                                                    "Climbing", "Drowning", "Diving",   "Rafting"};

    // ---- Constants ----
    static constexpr float RUN_SPEED = 3.6f;     // m/s at full stick
    static constexpr float ACCEL = 9.0f;         // m/s^2
    static constexpr float DECEL = 14.0f;        // m/s^2; 0.6 times that wading
    static constexpr float STICK_DEAD = 0.12f;
    static constexpr float JOG_FROM = 0.75f;
    static constexpr float TURN_SPEED = 10.0f;   // per s
    static constexpr float SWIM_SPEED = 1.05f;
    static constexpr float SWIM_SPRINT = 1.6f;
    static constexpr float SWIM_ACCEL = 2.6f;
    static constexpr float SWIM_DECEL = 1.8f;
    static constexpr const char* WET_CHAR_SHADER = "scripts/wet_char.glsl";
    static constexpr float SWIM_ORIGIN = 0.6f;   // m the origin floats under the surface
    static constexpr float ENTER_SWIM_DEPTH = 1.35f;
    static constexpr float LEAVE_SWIM_DEPTH = 1.15f;
    static constexpr float CLIMB_SPEED = 0.7f;
    static constexpr float STAMINA_MAX = 100.0f;
    static constexpr float DRAIN_SWIM = 0.7f;
    static constexpr float DRAIN_SPRINT = 1.6f;
    static constexpr float DRAIN_TREAD = 0.3f;
    static constexpr float DRAIN_CLIMB = 0.76f;
    static constexpr float REGEN_LAND = 16.0f;
    static constexpr float REGEN_WADE = 8.0f;
    static constexpr float FLOAT_REGEN = 6.0f;
    static constexpr float SINK_RATE = 0.35f;
    static constexpr float SURFACE_DROWN_DMG = 8.0f;
    static constexpr float BREATH_MAX = 45.0f;
    static constexpr float BREATH_REFILL = 15.0f;
    static constexpr float DIVE_SPEED = 1.2f;
    static constexpr float DIVE_SPRINT = 1.7f;
    static constexpr float DIVE_ACCEL = 3.0f;
    static constexpr float BUOYANCY = 0.35f;
    static constexpr float DIVE_MIN_DEPTH = 2.2f;
    static constexpr float DROWN_AFTER = 2.0f;
    static constexpr float LEAP_STEP = 0.55f, LEAP_SET = 0.1f, LEAP_CROUCH = 0.22f, LEAP_PUSH = 0.14f;
    static constexpr float KNEEL_HIP = 0.42f;
    // Paddling, the kneeling body is drawn this far toward the paddle's side of the deck (its
    // right), so the hands reach out past the deck's edge and the shaft comes down outside it.
    static constexpr float KNEEL_OUT = 0.18f;
    static constexpr float PIVOT_H = 0.95f;      // the model's carrier above the origin
    // On the rungs the hips hang this far out from the rungs' line, clear of the knees as a foot
    // steps up, and the chest leans in toward the ladder by CLIMB_LEAN (radians) so the hands reach.
    static constexpr float CLIMB_HANG = 0.46f;
    static constexpr float CLIMB_LEAN = 0.22f;
    static constexpr float HIT_STOP_SCALE = 0.12f;
    static constexpr double HIT_STOP_S = 0.06;   // real seconds
    static constexpr double CONTEXT_EVERY = 1.0 / 12.0;

    struct Act {
        std::string_view label;
        double dur;
        std::array<double, 2> hits;
        int hit_count;
    };
    static constexpr std::array<Act, 3> ACTS = {{{"SEARCH", 0.7, {0.42, 0.0}, 1},
                                                 {"CHOP", 1.0, {0.4, 0.82}, 2},
                                                 {"HIT", 0.6, {0.27, 0.0}, 1}}};
    static const Act* find_act(std::string_view label);

    // The default model, the paddle's wood, the clip names.
    static constexpr const char* DEFAULT_MODEL = "assets/characters/survivor/survivor";
    static constexpr const char* PADDLE_TEX = "assets/textures/brown_planks_03_diff.jpg";
    static constexpr const char* PADDLE_NOR = "assets/textures/brown_planks_03_nor.jpg";
    // The eighteen game bones `bones` maps, and the four the body frame is built from.
    static constexpr std::array<std::string_view, 18> BODY_BONES = {
        "L UpperArm", "L Forearm", "L Hand", "R UpperArm", "R Forearm", "R Hand", "L Thigh", "L Calf", "L Foot",
        "L Toe0",     "R Thigh",   "R Calf", "R Foot",     "R Toe0",    "Neck",   "Head",   "Spine1", "Spine2"};
    static constexpr std::array<std::string_view, 4> FRAME_BONES = {"Pelvis", "Head", "L UpperArm", "R UpperArm"};

    // ---- Speed curves (no instance needed) ----
    static float ground_speed(float mag);  // m/s for a stick magnitude 0..1
    static float wade_mult(float d);       // speed factor in water d metres deep

    Player();
    ~Player() override;
    const char* get_class() const override { return "Player"; }

    // ---- Written by others ----
    engine::Vector2 move_input{0.0f};  // touch stick: x right, y toward the player (forward is -y)
    CameraRig* rig = nullptr;          // set at spawn; lives as long as the player (both the main node's)
    PlayerWorld* world = nullptr;      // set at spawn; null: nothing is offered and presses do nothing
    float water_y = 6.0f;
    engine::Vector3 spawn_point{0.0f};
    Survival* survival = nullptr;
    bool frozen = false;
    engine::Vector3 wind{0.0f};
    engine::Vector3 current{0.0f};
    float dry_mult = 1.0f, wet_floor = 0.15f;
    float breath_max = BREATH_MAX;
    float swim_drain_mult = 1.0f, swim_mult = 1.0f, land_mult = 1.0f;
    engine::Vector3 steer_3d{0.0f};
    int wet_style = 3;
    bool auto_respawn = true;  // respawn 2.4 s into DROWN by itself (the main node turns it off)
    bool load_default_model = true;  // entering the tree loads DEFAULT_MODEL when no model is set

    // The main node's per-frame water feed.
    void set_water(float y) { water_y = std::isfinite(y) ? y : water_y; }
    void set_current(const engine::Vector3& c);

    // ---- Kept here, read by others ----
    int state = LAND;
    std::string context_action, alt_action;
    float stamina = STAMINA_MAX;
    float breath = BREATH_MAX;
    float depth = 0.0f;
    float ground_y = 13.1f;
    bool head_under = false;
    float sink = 0.0f;
    float facing = 3.14159265f;
    float vis_yaw = 3.14159265f;
    float wet = 0.15f, soak_h = 0.0f;
    float under_time = 0.0f;
    bool auto_surface = false;
    TimedAction act;
    LeapState leap;
    ClimbState climb;
    RaftHop raft_anim;
    float paddle_k = 0.0f;
    float paddle_c = 0.0f;
    double script_t = 0.0;
    double drown_t = 0.0;
    std::string current_anim;
    int steps_heard = 0;

    // ---- Model ----
    std::string model_path;
    engine::Node3D* pivot = nullptr;
    engine::Node3D* visual = nullptr;
    engine::Skeleton3D* skel = nullptr;
    engine::AnimationPlayer* anim = nullptr;
    HandGrip* hand_grip = nullptr;      // the finger rig, on models with fingers
    FaceRig* face = nullptr;            // the face rig likewise
    engine::Node3D* paddle = nullptr;
    engine::Node3D* contact_shadow = nullptr;  // the soft shadow at the feet, shown while on a roof
    std::vector<std::pair<std::string, int>> bones;  // game bone name -> skeleton index (-1 missing)
    engine::Basis body_to_skel{1.0f};
    bool rig_as = false;
    float natural_walk = 1.0f, natural_run = 2.75f;
    float wet_foot_y = 0.0f, wet_h_scale = 1.0f;
    // Materials tinted by wetness: [material, dry albedo, dry roughness, wet roughness, wet albedo factor].
    struct WetTint {
        std::shared_ptr<engine::Material> material;
        engine::Color dry{1.0f, 1.0f, 1.0f, 1.0f};
        float dry_rough = 0.9f, wet_rough = 0.5f, wet_albedo = 1.0f;
    };
    std::vector<WetTint> wet_tints;
    // The wet-look shader materials (none while every material keeps the standard look).
    std::vector<std::shared_ptr<engine::ShaderMaterial>> _wet_sh;
    // Rises with every model change; bone-index caches compare against it.
    uint32_t model_gen = 0;

    // ---- Posing (the per-frame look) ----
    float swim_blend = 0.0f;   // 0 treading water, 1 full stroke
    float stroke = 0.0f;       // stroke phase in cycles
    float _wet_shown = -1.0f, _soak_shown = -1.0f;  // last sent to the materials
    std::map<std::string, float> face_override;     // face input -> value; replaces the face's own update
    float _face_hp = -1.0f;  // health at the last face update (-1: none yet)
    int _face_items = -1;    // items in the bag at the last face update
    float hip_h = PIVOT_H;     // the pivot's shown height over the body origin
    float kneel_side = 0.0f;   // the pivot's shown shift toward the paddle's side (up to KNEEL_OUT)
    float shown_pitch = 0.0f, shown_roll = 0.0f;
    int poses_applied = 0;     // procedural poses written (frames in the procedural states)
    // Stroke tables, rows {phase, ua, fa, th, ca} for the left side.
    struct StrokeKey {
        float phase;
        engine::Vector3 ua, fa, th, ca;
    };
    static const std::array<StrokeKey, 5> BREAST_KEYS;
    static const std::array<StrokeKey, 5> DIVE_KEYS;
    // Limb chains in the order they are posed: key, bone, the child it points toward.
    struct Chain {
        std::string_view key, bone, child;
    };
    static constexpr std::array<Chain, 11> CHAINS = {{{"neck", "Neck", "Head"},
                                                      {"ua_l", "L UpperArm", "L Forearm"},
                                                      {"fa_l", "L Forearm", "L Hand"},
                                                      {"ua_r", "R UpperArm", "R Forearm"},
                                                      {"fa_r", "R Forearm", "R Hand"},
                                                      {"th_l", "L Thigh", "L Calf"},
                                                      {"ca_l", "L Calf", "L Foot"},
                                                      {"ft_l", "L Foot", "L Toe0"},
                                                      {"th_r", "R Thigh", "R Calf"},
                                                      {"ca_r", "R Calf", "R Foot"},
                                                      {"ft_r", "R Foot", "R Toe0"}}};

    // Pose routines (2.120): records in the body frame.
    static PoseRecord _blend(const PoseRecord& a, const PoseRecord& b, float w);
    static PoseRecord _sym(const engine::Vector3& ua, const engine::Vector3& fa, const engine::Vector3& th,
                           const engine::Vector3& ca, const engine::Vector3& ft, const engine::Vector3& neck);
    static PoseRecord _spline_pose(const TimedKeys& keys, float t);
    static PoseRecord _spline_overlap(const TimedKeys& keys, float t);
    static PoseRecord& _jitter(PoseRecord& p, float t, float amp, float seed);
    // Poses of the water and the leap (2.121).
    PoseRecord _pose_breast(const std::array<StrokeKey, 5>& keys) const;
    PoseRecord _pose_tread() const;
    static PoseRecord _pose_dive();
    static PoseRecord _jp_stand();
    static PoseRecord _jp_top();
    static PoseRecord _jp_step_a();
    static PoseRecord _jp_step_b();
    static PoseRecord _jp_crouch();
    static PoseRecord _jp_push(bool head);
    static PoseRecord _jp_pencil();
    static PoseRecord _jp_spread();
    static PoseRecord _jp_thrown();
    static PoseRecord _jp_look_down();
    static TimedKeys _windup_keys(bool head, float walk);
    static PoseRecord _jp_flight(float t, float T, float sgn, int style, float seed);
    PoseRecord _pose_leap() const;
    PoseRecord _pose_kneel() const;
    PoseRecord _pose_board_trail() const;
    // The record for the current procedural state (empty on the ladder: it is posed by IK).
    PoseRecord _state_pose() const;
    // Turns `bone` (skeleton indices) so that `child` lies along the skeleton-space `dir`.
    void _aim(int bone, int child, const engine::Vector3& dir);
    engine::Vector3 _child_off(int bone, int child);
    void _apply_pose(double delta);
    // Inverse kinematics (skeleton space unless said): the two-bone solve toward a target with
    // the middle joint bent toward the pole; the hand's solve toward a world point; the ladder.
    void _ik(int upper, int lower, int end, const engine::Vector3& target, const engine::Vector3& pole);
    void _grip_ik(int s, const engine::Vector3& target_w, const engine::Vector3& axis_w, const engine::Vector3& pole);
    void _apply_climb_ik(double delta);
    void _apply_over_ik(const engine::Transform3D& g, const engine::Transform3D& gi, const engine::Vector3& wall,
                        const engine::Vector3& n, const engine::Vector3& tan);
    std::array<int, 3> _arm(int s) const;  // upper arm, forearm, hand of a side (+1 left, -1 right)
    std::array<int, 3> _leg(int s) const;  // thigh, calf, foot
    // The raft: the kneeling survivor's hands on the paddle, or on the deck edge while boarding.
    std::array<engine::Vector3, 2> _paddle_hands() const;  // lower (right), upper (left): forward, outward, up
    void _apply_paddle_ik();
    void _apply_board_grip_ik();
    engine::Vector3 grip_world(int side) const;  // where a hand holds (1 left, -1 right)
    // A world transform worked out from the skeleton as the physics step left it, carried to where
    // the skeleton is drawn this frame (between steps the body is drawn interpolated): what the
    // hands hold is placed with it so it stays in the drawn hands.
    engine::Transform3D as_drawn(const engine::Transform3D& t) const;
    static const std::array<std::array<float, 7>, 5> PADDLE_KEYS;  // phase, lower hand, upper hand
    static constexpr engine::Vector3 PADDLE_REST_LOWER{0.34f, 0.26f, -0.02f};
    static constexpr engine::Vector3 PADDLE_REST_UPPER{0.34f, -0.26f, 0.0f};
    static constexpr float PADDLE_THROAT = 0.85f;
    // The whole per-frame look after the sounds: hips, wetness, yaw and tilt, the pose.
    void _pose_frame(double delta);
    // The face inputs: skipped while the camera sees the back of the head, replaced by an override.
    void _face_step(float spd);
    void _update_face(float spd);
    float face_effort(float spd) const;
    // The clip for a horizontal speed on land and wading (each physics step).
    void _choose_clip(float hv);
    void _update_wet(double delta);
    void _write_wet();
    void _set_grip(float l, float r);
    // Turns a hand (0 left, 1 right) so its knuckles run along the skeleton-space `axis` (at most 1.3 rad).
    void _align_wrist(int side, int hand, const engine::Vector3& axis);
    // The land overlay (run by the hand rig before it curls the fingers): the torch hold, a shivering
    // hug when cold, a hand to the side when hurt, hands on the knees when winded, the reaches of
    // the timed acts.
    void _land_overlay();
    float _cold_k = 0.0f, _hurt_k = 0.0f, _wind_k = 0.0f;
    bool _winded = false;
    int overlay_runs = 0;
    float act_hand_y = -9999.0f;
    float _last_dt = 1.0f / 60.0f;

    // Sounds (each frame, first): footfalls by foot touch-down (or every 0.75 / 1.05 m without
    // foot bones), stroke splashes, bubbles, paddle and creak, rungs, the heartbeat.
    void _sounds(double delta);
    int _foot_down();  // 1 a foot touched down this frame, 0 none, -1 the feet cannot tell
    // The torch in the right hand, in front of the shoulder; `torch_held` says it was placed this
    // frame (the torch's own update places it otherwise).
    void _hold_torch();
    bool torch_held = false;
    std::array<float, 2> _foot_min{0.14f, 0.14f};
    std::array<bool, 2> _foot_up{true, true};
    int last_foot = 0;
    float _snd_dist = 0.0f;
    int _snd_stroke = 0;
    float _snd_bub = 1.0f;
    int _snd_paddle = 0;
    float _snd_rung_y = 0.0f;
    float _snd_beat = 0.0f;
    int beats_heard = 0;
    void _play(const std::string& name);
    void _strip_root_travel(const std::string& name, engine::Animation& clip);

    // ---- Signals ----
    engine::Signal<engine::Vector3, bool> splashed;        // point on the surface, big
    engine::Signal<engine::Vector3, float> entered_water;  // point on the surface, speed
    engine::Signal<> drowned;
    engine::Signal<engine::Vector3, float, int> stepped;   // at, yaw, foot

    // ---- Operations ----
    // Loads a character model into the pivot. A model that fails to load, or whose skeleton lacks
    // one of FRAME_BONES, is refused (logged): the previous model and pose stay. True when the
    // model is (now) the loaded one.
    bool set_model(const std::string& path);
    // Takes the soft shadow drawn at the feet (a child from now on); shown only on land, so none
    // lies on the roof under a swimmer, a climber or a jump.
    void set_contact_shadow(std::unique_ptr<engine::Node3D> shadow);
    void _update_contact_shadow();
    std::string bone_name(std::string_view game_name) const;
    int find_game_bone(std::string_view game_name) const;
    int bone(std::string_view game_name) const;  // from `bones`, -1 when missing
    // The two foot bones of the current model ({-1, -1} without), looked up again after a model change.
    std::array<int, 2> foot_bones();
    engine::Vector2 _input_vec() const;
    engine::Vector3 _world_dir(const engine::Vector2& inp) const;
    void _set_capsule(bool swim);
    void _set_state(int s);
    engine::Vector3 chest_pos() const;
    bool _open_above() const;

    // Context actions and timed acts.
    void _update_context();
    void do_context() override;
    void do_alt() override;
    // What the HUD reads and drives.
    BodyReading hud_reading() const override;
    void set_move_input(engine::Vector2 v) override { move_input = v; }
    void _update_act(double delta);
    void _hit_stop();

    // Ground and wading.
    void _physics_ground(double delta);
    void _steer_xz(const engine::Vector3& target, float accel, float decel, double delta);
    float _probe_floor() const;
    void _ripples(double delta, float speed);

    // Swimming, diving, breath.
    void _physics_swim(double delta);
    void _start_dive();
    void _physics_dive(double delta);
    void _update_breath(double delta);

    // Roof-edge leap.
    void _start_leap();
    void _physics_leap(double delta);
    static void _leap_next(LeapState& L);
    static float _nz(float t, float seed);

    // Ladder, death, respawn.
    void _start_climb();
    void _physics_climb(double delta);
    void die();
    void _physics_drown(double delta);
    void respawn();

    // Raft.
    Raft* _raft() const;
    float _raft_dist() const;
    bool _raft_boardable() const;
    void _board_raft();
    void _raft_hop(const std::string& kind, const engine::Vector3& to, float peak);
    void _jump_off_raft();
    void _update_raft_context();
    void _physics_raft(double delta);
    engine::Vector3 _board_side(Raft& raft);

    // Scripted placement: the body put at a point without a collision move.
    void _place(const engine::Vector3& at);
    // The clock the swim bob and the gusts follow (seconds since start-up); tests may set it.
    double wall_time() const;
    double clock_override = -1.0;
    // The leap's random draws come from the process-wide source unless a test gives its own.
    engine::Rng* leap_rng = nullptr;

    // The fixed step (60 Hz) and the per-frame look.
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _unhandled_input(const engine::InputEvent& event) override;
    void _ready() override;

    // The spots of the last context refresh (the main node reads `_bridge`).
    InteractionChoice _interact;
    JumpSpot _jump_spot;
    LadderRecord _ladder;
    BridgeSpot _bridge;
    RaftStepSpot _step_spot;
    double _ctx_t = 0.0;
    int _ctx_state = -1;

    // Swim working state.
    bool _exhausted = false;
    bool _float_tip = false;
    float _struggle_t = 0.0f;
    bool _was_under = false;
    float ripple_t = 0.0f;

private:
    engine::CollisionShape3D* _shape = nullptr;
    bool _swim_capsule = false;
    std::array<int, 2> _feet{-1, -1};
    uint32_t _feet_gen = 0;
    std::map<int, engine::Vector3> _child_offs;  // bone * 4096 + child -> the child's rest offset
    uint32_t _child_offs_gen = 0;
    std::shared_ptr<engine::Material> _paddle_mat;

    void _build_paddle();
    float _regen_mult() const;
    void _sound(const char* id, const engine::Vector3& at, double db, double reach, double pitch_var = 0.06) const;
    void _sound2d(const char* id, double db) const;
    void _pulse(const char* kind, double strength) const;
};

}  // namespace game
