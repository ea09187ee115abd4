#pragma once
// Main: the root of the main scene ("scenes/main") and the hub of the game. When it enters the tree
// it builds the world in named steps, one frame apart, reporting each on `build_progress` for the
// loading screen; then it reads the command line, attaches the scripted runs named there and, unless
// testing mode is on, enters the main menu.
//
// The town's builders belong to the city, scavenging, threats and life code; they register under
// the routine names the steps call (register_builder("_load_district", ...)). A step whose builder
// is not registered still runs, reports and waits its frame; when the build ends, one line
// "no builder for NAME" is logged per routine name that had none. The district loader has a built-in
// check of the town data: without readable near roofs the build stops at "Raising the city" and
// says why at once.
//
// Once built it runs the per-frame loop (frame_loop.cpp), applies the graphics presets
// (quality_apply.cpp), carries a run from the menu (menu_entry.cpp) through its end
// (run_lifecycle.cpp), applies the survivor's traits and the boons (run_mods.cpp) and saves and
// continues runs (main_run_world.cpp). The per-frame and lifecycle routines of other parts of the
// game are typed hooks (register_routine under a MainRoutine) called in the documented order; a
// check that wires only some of them runs without the rest, and the game's start-up check fails
// when one has no function ("no routine for NAME" at the end of the build).
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "engine/scene/scene_tree.h"
#include "game/city/town_fields.h"
#include "game/frame/bag_slot.h"
#include "game/frame/engine_day_light.h"
#include "game/frame/main_routine.h"
#include "game/frame/meta.h"
#include "game/frame/shading_values.h"
#include "game/scavenge/scavenge_fields.h"

namespace engine {
class AudioPlayer3D;
class Camera3D;
}  // namespace engine

namespace game {

class DayCycle;
class Survival;
class PerfGovernor;
class BuildMode;
class RescuePlan;
class RescueScore;
class Landmarks;
class StreetLife;
class Hud;
class Threats;
class Traps;
class WorldEvents;
class LiveWires;
class MainMenu;
class ScenarioScript;
class Player;
class CameraRig;
class StoryCards;
class MainRunWorld;

class Main : public engine::Node3D, public TownFields, public ScavengeFields {
public:
    static constexpr double WATER_Y = 6.0;
    static constexpr double HERO_H = 13.0;
    static constexpr const char* TEX = "assets/textures/";
    static constexpr const char* PROPS = "assets/props/";
    static constexpr int STASH_SLOTS = 10;
    static constexpr const char* NEAR_ROOFS = "assets/city/near_roofs.json";
    static constexpr const char* WARM_LIST = "assets/warm_list.json";
    static constexpr double DEFAULT_STALL_S = 3600.0;

    // What a builder reports: false stops the build (the builder has printed why); two counts for
    // the builders whose profile line carries numbers.
    struct BuildResult {
        bool ok = true;
        int first = 0;
        int second = 0;
    };
    using Builder = std::function<BuildResult(Main& main, engine::Node* target)>;
    static void register_builder(const std::string& name, Builder builder);
    static void clear_builders();

    // A per-frame or lifecycle routine of another part of the game (`_update_ripples`,
    // `_reset_world`, `_wake` ...), registered under its MainRoutine; `delta` is the frame time
    // where the routine takes one, else 0.
    using Routine = std::function<void(Main& main, double delta)>;
    static void register_routine(MainRoutine which, Routine routine);
    static void clear_routines();
    static bool has_routine(MainRoutine which);
    // The routines with no function registered, in their order (the start-up check fails on any).
    static std::vector<MainRoutine> missing_routines();
    // Runs a registered routine; false (and nothing done) when none is registered for it.
    bool _routine(MainRoutine which, double delta = 0.0);

    // The builders and routines registered now, to put back after a check that wires its own
    // (a check or bench that clears them must not leave later ones in the process an empty town).
    struct Wiring;
    static std::shared_ptr<const Wiring> save_wiring();
    static void restore_wiring(const std::shared_ptr<const Wiring>& wiring);


    struct Step {
        double fraction = 0.0;
        std::string label;
    };
    // The build steps in order; "Hanging out the washing" only when street life is built.
    static std::vector<Step> build_steps(bool street_life);
    // Street life is built unless NOLIFE or NOSTREET is switched on.
    static bool street_life_wanted();
    // The build stall switch fires once per process; checks that exercise it twice clear it.
    static void reset_load_stall_for_tests();

    Main();
    ~Main() override;
    const char* get_class() const override { return "Main"; }

    // ---- Run state ----
    bool built = false;
    bool testing = false;
    bool auto_restart = false;
    bool in_menu = false;
    double t = 0.0;
    double run_clock = 0.0;
    double run_over_t = -1.0;
    double run_over_delay = 4.0;
    std::string run_result;
    bool revive_used = false;
    std::string revive_offer;
    bool summary_shown = false;
    RunSummary last_summary;
    std::vector<std::string> run_boons;
    int boon_day = 0;
    std::vector<std::string> boon_choices;
    std::vector<std::string> run_new_recipes;
    int bridge_cost = 2;
    bool _warned_flood = false;
    bool _warned_cold = false;
    bool _warned_stash = false;
    Meta meta;
    engine::Rng scav_rng;
    int applied_quality = -1;  // the preset apply_quality last applied
    // The survivor the run in progress was started with: choosing another in the survivors screen
    // takes effect at the next run, so the run's traits keep reading this one.
    std::string run_survivor = "rider";

    static constexpr double SURGE_FROM_Z = 140.0;   // the surge front sweeps from here ...
    static constexpr double SURGE_TO_Z = -260.0;    // ... to here over a surge
    static constexpr double WAYPOINT_REACH = 3.5;   // m on the ground plane
    static constexpr double WAYPOINT_HEIGHT = 4.0;  // m of height difference
    static constexpr double DEBRIS_FAR = 45.0;      // m from the camera: moved every 4th frame
    static constexpr double DEBRIS_PUSH = 1.1;      // m: a swimmer pushes pieces this close
    static constexpr double DEBRIS_LEASH = 16.0;    // m from home before a piece turns back
    static inline const engine::Vector3 MENU_SPOT{9.3f, 0.0f, -5.6f};

    // ---- Loop state ----
    int _beacon_day = -1;
    double _refl_level = -100.0;
    int _surge_buzz = 0;  // 0 none yet, 1 first-half pulse given, 2 second-half pulse given
    bool _chop_on = false;
    std::string _env_surgefront;  // SURGEFRONT, read when the node is made
    double _igrid_ms = 0.0;       // the interaction grid's last build; -100000 marks it stale
    engine::Vector2 surge_front_sent{0.0f};  // the pair last handed to the shaders

    // ---- World state the run frame reads and writes ----
    bool underwater = false;
    bool map_on = false;
    std::vector<engine::NodeRef<engine::Node3D>> debris;        // floating pieces, moved by the loop
    std::vector<engine::NodeRef<engine::Node3D>> interactables;
    int64_t _next_uid = 1;  // the next interactable uid (counting from 1, never reused in a launch)
    std::vector<engine::NodeRef<engine::Node3D>> loot;
    std::vector<engine::NodeRef<engine::Node3D>> structures;
    std::vector<BagSlot> stash_items;                           // at most STASH_SLOTS
    engine::NodeRef<engine::Node3D> camp_pit;
    engine::NodeRef<engine::Node3D> raft;
    int64_t town_version = -1;  // near_roofs.json's "version": the run save keeps searched objects only for the same town

    // The waypoint (all components infinite: none), its name and the beacon column that marks it.
    engine::Vector3 waypoint{std::numeric_limits<float>::infinity()};
    bool waypoint_set = false;
    std::string waypoint_name;
    engine::Node3D* waypoint_beacon = nullptr;
    double torch_left = 0.0;  // seconds of a lit torch left

    // What the day cycle lights: the environment builder sets its environment and sun.
    EngineDayLight day_light;

    // ---- Components (children) ----
    PerfGovernor* perf = nullptr;
    BuildMode* build = nullptr;
    DayCycle* day = nullptr;
    RescuePlan* plan = nullptr;
    StreetLife* street_life = nullptr;
    RescueScore* score = nullptr;
    Landmarks* landmarks = nullptr;
    Player* player = nullptr;
    CameraRig* rig = nullptr;
    Survival* survival = nullptr;
    Hud* hud = nullptr;
    Threats* threats = nullptr;
    Traps* traps = nullptr;
    WorldEvents* events = nullptr;
    LiveWires* wires = nullptr;
    MainMenu* menu = nullptr;
    engine::Camera3D* menu_cam = nullptr;
    StoryCards* story = nullptr;
    std::vector<ScenarioScript*> scripts;  // attached by the command line, in order

    // ---- Signals ----
    engine::Signal<double, std::string> build_progress;
    engine::Signal<> build_finished;
    // The build stopped for want of data: the reason (a file and what is wrong with it), sent once
    // at once, so the loading screen says it instead of waiting for its watchdog.
    engine::Signal<std::string> build_failed;
    engine::Signal<std::string> looted;

    // The command-line user arguments; taken from the process when the node is made.
    std::vector<std::string> user_args;
    // Where the build stopped for want of data ("" while it runs or after it finished), and why.
    std::string build_stopped_at;
    std::string build_failure;
    // A step that cannot go on for want of data: logs the reason, keeps it for `build_failed`, and
    // gives false for the step to return.
    bool fail_build(const std::string& why);
    // The step labels reported so far, in order (the loading screen follows the same).
    std::vector<std::string> reported_steps;
    // Routine names the build called with no builder registered, once each, in call order.
    std::vector<std::string> missing_builders;
    // Paths the warm start asked the loader for (kept after `_warm_finish` collected them).
    std::vector<std::string> warm_requested;

    void _ready() override;
    void _process(double delta) override;

    void _step(double fraction, const std::string& what);
    void _lp(const std::string& what);
    void _warm_start();
    void _warm_finish();
    void handle_user_args();

    // ---- Per-frame loop (frame_loop.cpp) ----
    void _frame(double delta);
    void _update_surge_front();
    void _surge_feel();
    void _drift_debris(double delta);
    void _check_waypoint();
    void set_waypoint(const std::optional<engine::Vector3>& at, const std::string& name);

    // ---- World ambience (services/world_ambience.cpp) ----
    void _update_ambience(double delta);   // every live frame
    void _update_far_heli(double delta);   // every frame
    void _craft_sound(const std::string& recipe = "");
    void _start_far_heli(const engine::Vector3& at);
    std::vector<engine::NodeRef<engine::AudioPlayer3D>> _tarps;  // tarp-rain emitters
    double _drip_t = 1.0;
    double _wave_t = 3.0;
    double _far_t = 20.0;
    engine::NodeRef<engine::Node3D> _far_heli;
    double _heli_t = 0.0;
    engine::Vector3 _heli_dir{0.0f};

    // ---- Graphics presets (quality_apply.cpp) ----
    void apply_quality(int preset);

    // ---- Run lifecycle (run_lifecycle.cpp) ----
    void _on_dawn(int day);
    void _after_surge(int day);
    void _update_warnings();
    void _on_died(const std::string& cause);
    void _on_drowned();
    void end_run(const std::string& title);
    bool can_revive(const std::string& title) const;
    void decline_revive();
    void revive_player();
    engine::Vector3 _revive_spot() const;
    void _finish_run(const std::string& title);
    void _on_run_complete();
    void win_run();
    void restart_run();
    int current_day() const;    // the day cycle's day; 1 before it exists
    int carried_count() const;  // items in the bag

    // ---- Menu and run start (menu_entry.cpp) ----
    void enter_menu();
    void to_menu() { enter_menu(); }
    void _update_menu_cam();
    void menu_new_run();
    void menu_continue();
    void _start_run(bool cont);
    void play_intro(bool then_start);
    void intro_finished(bool then_start);
    void _on_back_request();

    // ---- Traits and boons (run_mods.cpp) ----
    void _apply_survivor();
    void _apply_run_mods();
    std::string _journal(const std::string& recipe_id);
    void _check_boon_offer();
    void take_boon(const std::string& id);
    void _close_boon_pick();
    void reroll_boons();

    // ---- Run save (main_run_world.cpp) ----
    void save_run();
    bool load_run();

private:
    struct _Work {
        double fraction;
        std::string label;
        std::function<bool()> work;  // false stops the build
    };
    std::vector<_Work> _plan;
    size_t _at = 0;              // the step reported last
    bool _building = false;
    uint64_t _reported_frame = 0;
    bool _stall_checked = false;
    std::shared_ptr<engine::SceneTreeTimer> _stall_timer;
    bool _profiling = false;
    int64_t _lp_t = 0;
    std::vector<std::string> _warm;
    ShadingValues _shading{engine::shader_globals()};  // the shared shading values, in the renderer's store
    std::unique_ptr<MainRunWorld> _run_world;          // the run save's view of this node

    void _make_plan();
    void _reset_world_fallback();
    void _advance();
    void _end_build();
    bool _run(const std::string& name, engine::Node* target = nullptr, const char* profile = nullptr);
    BuildResult _call(const std::string& name, engine::Node* target);
    bool _load_district_default();
    template <class T>
    T* _add(const char* name = nullptr);
};

}  // namespace game
