/*
 * Spreads the building of the world over many frames and keeps the tables through which other
 * parts of the game plug into it. `_ready` makes the plan and reports its first step; from a later
 * frame on, `_process` calls `_advance`, which does the reported step's work and then reports the
 * following one, until the plan ends or a step returns false. Later steps use nodes that earlier
 * ones made, so their order matters. The tables and the stall latch belong to the process and not
 * to a scene, so they survive a rebuild.
 */
#include "game/frame/main_node.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/user_files.h"
#include "engine/platform/app.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/translation.h"
#include "game/city/looks.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_run_world.h"
#include "game/frame/run_save.h"
#include "game/frame/scripted_runs.h"
#include "game/frame/survival.h"
#include "game/life/roof_life.h"
#include "game/life/street_life.h"
#include "game/runs/scenario_script.h"
#include "game/runs/scripted_run_table.h"
#include "game/scavenge/build_mode.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/perf_governor.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/story_cards.h"
#include "game/threats/landmarks.h"
#include "game/threats/live_wires.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"
#include "game/ui/main_menu.h"

namespace game {

namespace {

// A static inside a function is made on first use, so builders can be registered even while other
// globals are still being initialised.
std::map<std::string, Main::Builder>& builders() {
    static std::map<std::string, Main::Builder> table;
    return table;
}

// A slot starts as an empty function, which tests as false; that is how an unwired routine is
// recognised.
std::array<Main::Routine, MAIN_ROUTINE_COUNT>& routines() {
    static std::array<Main::Routine, MAIN_ROUTINE_COUNT> table;
    return table;
}

// The build stall switch fires once per process: a main scene made again does not stall again.
bool g_load_stalled = false;

// The labels are more than display text: `LOADSTALL` is compared with them exactly, and a stopped
// build without a reason of its own reports the label. Rewording one changes both.
constexpr const char* STEP_CLOUDS = engine::tr_noop("Gathering clouds");
constexpr const char* STEP_CITY = engine::tr_noop("Raising the city");
constexpr const char* STEP_CAMP = engine::tr_noop("Setting up camp");
constexpr const char* STEP_CLUTTER = engine::tr_noop("Cluttering the rooftops");
constexpr const char* STEP_FLOOD = engine::tr_noop("Flooding the streets");
constexpr const char* STEP_GARDENS = engine::tr_noop("Planting the rooftop gardens");
constexpr const char* STEP_WASHING = engine::tr_noop("Hanging out the washing");
constexpr const char* STEP_SURVIVORS = engine::tr_noop("Looking for survivors");
constexpr const char* STEP_WAKING = engine::tr_noop("Waking the survivor");
constexpr const char* STEP_READY = "Ready";

}  // namespace

// A second registration under a name replaces the first. The name is not checked here, so a
// misspelt one shows up only at the end of the build, as a missing builder under the right name.
void Main::register_builder(const std::string& name, Builder builder) { builders()[name] = std::move(builder); }
void Main::clear_builders() { builders().clear(); }
// A value outside the table is ignored rather than written past its end.
void Main::register_routine(MainRoutine which, Routine routine) {
    if (size_t(which) < MAIN_ROUTINE_COUNT) routines()[size_t(which)] = std::move(routine);
}
void Main::clear_routines() { routines().fill(nullptr); }
bool Main::has_routine(MainRoutine which) { return size_t(which) < MAIN_ROUTINE_COUNT && routines()[size_t(which)]; }

std::vector<MainRoutine> Main::missing_routines() {
    std::vector<MainRoutine> out;
    for (size_t i = 0; i < MAIN_ROUTINE_COUNT; ++i)
        if (!routines()[i]) out.push_back(MainRoutine(i));
    return out;
}

// The result tells whether a function was there to run, not how it went, so a caller can fall back
// to something else on false.
bool Main::_routine(MainRoutine which, double delta) {
    if (size_t(which) >= MAIN_ROUTINE_COUNT) return false;
    const Routine& routine = routines()[size_t(which)];
    if (!routine) return false;
    routine(*this, delta);
    return true;
}

struct Main::Wiring {
    std::map<std::string, Builder> builders;
    std::array<Routine, MAIN_ROUTINE_COUNT> routines;
};

// Copies both tables, so clearing or registering afterwards leaves the snapshot as it was.
std::shared_ptr<const Main::Wiring> Main::save_wiring() {
    auto w = std::make_shared<Wiring>();
    w->builders = builders();
    w->routines = routines();
    return w;
}

// Replaces both tables whole: anything registered since the snapshot is dropped, not merged. A
// null snapshot changes nothing.
void Main::restore_wiring(const std::shared_ptr<const Wiring>& wiring) {
    if (!wiring) return;
    builders() = wiring->builders;
    routines() = wiring->routines;
}

void Main::reset_load_stall_for_tests() { g_load_stalled = false; }

bool Main::street_life_wanted() { return !engine::OS::env_flag("NOLIFE") && !engine::OS::env_flag("NOSTREET"); }

// `_make_plan` pairs these entries with its work functions by position, so a step added, removed
// or moved here needs the same change there. There are ten steps with street life and nine
// without.
std::vector<Main::Step> Main::build_steps(bool with_street_life) {
    std::vector<Step> s = {{0.0, STEP_CLOUDS}, {0.15, STEP_CITY},    {0.4, STEP_CAMP},
                           {0.6, STEP_CLUTTER}, {0.75, STEP_FLOOD},  {0.8, STEP_GARDENS}};
    if (with_street_life) s.push_back({0.84, STEP_WASHING});
    s.push_back({0.87, STEP_SURVIVORS});
    s.push_back({0.9, STEP_WAKING});
    s.push_back({1.0, STEP_READY});
    return s;
}

// Two draws are joined into one 64-bit seed; one is widened before the shift so that its bits land
// in the upper half. Making this node therefore moves the process-wide source on by two draws.
Main::Main() : scav_rng(engine::global_rng().randi() | (uint64_t(engine::global_rng().randi()) << 32)) {
    // One scavenging generator for the launch, drawn from the process-wide source (the clock, or
    // BF_SEED in tests and scripted runs), so searches and boons differ from launch to launch.
    set_name("Main");
    // Read at construction, so a caller can still replace the arguments before the node enters the
    // tree, where `_ready` and the Ready step use them.
    user_args = engine::OS::user_args();
    _profiling = engine::OS::env_flag("LOADPROF");
    _env_surgefront = engine::OS::get_env("SURGEFRONT");
    // `meta` is handed a pointer to an object this node owns, so it must not be used after the
    // node is gone.
    _run_world = std::make_unique<MainRunWorld>(*this);
    meta.services = _run_world.get();
}

// Defined here because destroying the `MainRunWorld` pointer needs the full type, which the header
// only declares.
Main::~Main() = default;

// The name is set before the node joins the tree. The tree owns the node; the returned pointer
// does not. Links such as `main` are set by the caller after this returns, so a node that needs
// them while joining has to be made by hand, as the HUD is.
template <class T>
T* Main::_add(const char* name) {
    auto node = std::make_unique<T>();
    if (name) node->set_name(name);
    return add_child(std::move(node));
}

// Warm loads are asked for first, so they can run in the background while the steps do their work.
// The first step is only announced here.
void Main::_ready() {
    if (engine::OS::env_flag("PROPVAR")) prop_var_level = static_cast<int>(engine::OS::env_int("PROPVAR", 0));
    _lp_t = engine::OS::ticks_msec();
    _warm_start();
    _lp("warm start");
    GameAudio* audio = service<GameAudio>(this);
    if (engine::App* app = engine::App::current()) app->max_fps = audio ? audio->frame_cap : 60;

    perf = _add<PerfGovernor>("PerfGovernor");
    perf->main = this;
    // Any user argument turns the governor off, whatever the player's setting says.
    perf->enabled = (audio ? audio->auto_res : true) && user_args.empty();
    build = _add<BuildMode>("BuildMode");
    build->main = this;
    if (engine::SceneTree* tree = get_tree()) tree->back_requested.connect(*this, [this] { _on_back_request(); });

    _make_plan();
    _building = true;
    _at = 0;
    _step(_plan[0].fraction, _plan[0].label);
}

// Recording the frame makes `_advance` wait for a later one, and clearing `_stall_checked` lets
// the stall switch be compared with the new label.
void Main::_step(double fraction, const std::string& what) {
    reported_steps.push_back(what);
    build_progress.emit(fraction, what);
    _reported_frame = get_tree() ? get_tree()->get_frame() : 0;
    _stall_checked = false;
}

// Prints the time since the previous call, not since the start, so a stretch of work without a
// call of its own is counted under the next label.
void Main::_lp(const std::string& what) {
    if (!_profiling) return;
    const int64_t now = engine::OS::ticks_msec();
    std::printf("LOAD %-28s %5d ms\n", what.c_str(), static_cast<int>(now - _lp_t));
    std::fflush(stdout);
    _lp_t = now;
}

void Main::_process(double delta) {
    // Runs during the build as well, so it meets components that are still null.
    _frame(delta);
    if (_building) _advance();
}

// Resumes the build one frame after the last report: the stall switch, then the step's work, then
// the next report.
void Main::_advance() {
    // The label needs a frame on screen before the work blocks the thread. A step announced in
    // frame 10 runs in frame 11 at the earliest.
    if (!get_tree() || get_tree()->get_frame() <= _reported_frame) return;
    if (!_stall_checked) {
        _stall_checked = true;
        const std::string stall_at = engine::OS::get_env("LOADSTALL");
        // The latch is set before the timer starts, so a scene rebuilt after a retry passes this
        // step without stalling again.
        if (!stall_at.empty() && stall_at == _plan[_at].label && !g_load_stalled) {
            g_load_stalled = true;
            const double secs = engine::OS::env_float("LOADSTALL_S", DEFAULT_STALL_S);
            engine::TimerOptions opt;
            opt.owner = this;
            _stall_timer = get_tree()->create_timer(secs, opt);
        }
    }
    if (_stall_timer) {
        // Each frame returns here until the timer has run out; the step's work then follows in
        // that same frame.
        if (_stall_timer->is_active() && _stall_timer->get_time_left() > 0.0) return;
        _stall_timer.reset();
    }
    // `_at` is the step already announced, so its label is the one on screen if the work fails.
    // The stop label is stored and the build ended before the signal goes out, so a listener sees
    // the final state.
    if (!_plan[_at].work()) {
        build_stopped_at = _plan[_at].label;
        _end_build();
        // Without a reason from `fail_build` the label is sent, for example "Raising the city".
        build_failed.emit(build_failure.empty() ? build_stopped_at : build_failure);
        return;
    }
    if (!_building) return;
    ++_at;
    // With ten steps `_at` runs from 0 to 9; after the last one's work it becomes 10 and the build
    // ends without another report.
    if (_at >= _plan.size()) {
        _end_build();
        return;
    }
    _step(_plan[_at].fraction, _plan[_at].label);
}

// Runs after a failure too. The builder list then covers only the steps that were reached, while
// the routine list is read from the whole table.
void Main::_end_build() {
    _building = false;
    for (const std::string& name : missing_builders) engine::log_info("no builder for " + name);
    std::string unwired;
    for (MainRoutine r : missing_routines()) unwired += (unwired.empty() ? "" : ", ") + std::string(routine_name(r));
    if (!unwired.empty()) engine::log_info("no routine for " + unwired);
}

// A missing builder yields the default result, which is ok with both counts 0, so the build goes
// on without it. The search before adding keeps one entry per name, in call order.
Main::BuildResult Main::_call(const std::string& name, engine::Node* target) {
    auto it = builders().find(name);
    if (it == builders().end() || !it->second) {
        if (std::find(missing_builders.begin(), missing_builders.end(), name) == missing_builders.end())
            missing_builders.push_back(name);
        return {};
    }
    return it->second(*this, target);
}

// Writes a profile line even when no builder was registered. Calls that should not have a line of
// their own use `_call` directly.
bool Main::_run(const std::string& name, engine::Node* target, const char* profile) {
    const BuildResult r = _call(name, target);
    _lp(profile ? profile : name);
    return r.ok;
}

// The first reason is kept and later ones are only logged, so the signal carries the original
// cause. The constant false lets a step end with `return fail_build(...)`.
bool Main::fail_build(const std::string& why) {
    engine::log_error("Main: the town cannot be raised: " + why);
    if (build_failure.empty()) build_failure = why;
    return false;
}

// Takes over when no district builder is registered. It raises nothing: it checks that the near
// roofs can be read, parse and form an object, and gives a separate reason for each failure.
bool Main::_load_district_default() {
    const auto fail = [this](const std::string& why) {
        build_stopped_at = STEP_CITY;
        return fail_build(why);
    };
    const std::filesystem::path file = engine::ResourceLoader::globalize_path(NEAR_ROOFS);
    const std::optional<std::string> text = engine::read_file(file);
    if (!text) return fail(std::string(NEAR_ROOFS) + " is missing");
    const engine::JsonResult parsed = engine::parse_json(*text);
    if (!parsed.ok) return fail(std::string(NEAR_ROOFS) + " does not parse (" + parsed.error + ")");
    if (parsed.value.type() != engine::VariantType::Dictionary) return fail(std::string(NEAR_ROOFS) + " is not an object");
    // Taken from the file's text once the checks have passed; after a failure `town_version` keeps
    // its earlier value, -1 in a new node.
    town_version = RunSave::town_version_of(*text);
    return true;
}

// First lays out the labels with empty work, then fills in the work in order. The count of `next`
// calls must equal the count of steps: one too many writes past the end of the plan, and one too
// few leaves an empty function that throws when called.
void Main::_make_plan() {
    _plan.clear();
    // Read once and used for both the step list and the branch below, so the two cannot disagree.
    const bool street = street_life_wanted();
    for (const Step& s : build_steps(street)) _plan.push_back({s.fraction, s.label, {}});
    size_t i = 0;
    auto next = [&](std::function<bool()> fn) { _plan[i++].work = std::move(fn); };

    // The environment is built before the day cycle, which is given pointers to this node's
    // lighting and shading values. The handlers are connected after `start_run`, so a signal sent
    // from inside that call does not reach them.
    next([this] {  // Gathering clouds
        _run("_build_environment");
        day = _add<DayCycle>();
        day->shading = &_shading;
        day->env = &day_light;
        // An index outside the table is pulled to its nearest end: with three looks, -1 gives the
        // first and 5 the last.
        day->fog_base = LOOKS[size_t(std::clamp(look, 0, int(LOOKS.size()) - 1))].fog;
        day->start_run();
        day->dawn.connect(*this, [this](int d) { _on_dawn(d); });
        day->surge_finished.connect(*this, [this](int d) { _after_surge(d); });
        day->surge_finished.connect(*this, [this](int) { save_run(); });
        day->run_complete.connect(*this, [this] { _on_run_complete(); });
        day->final_surge.connect(*this, [this] {
            if (GameAudio* audio = service<GameAudio>(this)) audio->play("surge", 2.0, 0.0);
            // The HUD is made several steps later, so it may still be null.
            if (hud) hud->banner(engine::tr_noop("FINAL SURGE"), engine::tr_noop("The sea wall has gone. Get as high as you can"));
        });
        _run("_build_water");
        _run("_build_vignette");
        return true;
    });
    next([this] {  // Raising the city
        // The one result that can stop the build: the other steps return true whatever their
        // builders report.
        const bool ok = builders().count("_load_district") ? _call("_load_district", nullptr).ok : _load_district_default();
        _lp("_load_district");
        if (!ok) return false;
        _run("_build_water_tanks", nullptr, "water tanks");
        _run("_build_far_skyline");
        return true;
    });
    next([this] {  // Setting up camp
        _run("_dress_hero_roof");
        // Comes after the dressing, so the roof's new pieces are there to be merged.
        _run("merge_static", find_child("HeroRoof", false), "merge_static");
        return true;
    });
    next([this] {  // Cluttering the rooftops
        _run("_dress_neighbour_roofs");
        _run("_solidify_roof_props");
        _run("_contact_shadows");
        return true;
    });
    next([this] {  // Flooding the streets
        for (const char* b : {"_build_debris", "_build_plank_bundles", "_build_flotsam", "_build_shallows", "_build_ladders"}) {
            _run(b);
        }
        // The parent node is an argument and so is made before the builder is looked up; it exists
        // even when no builder is registered.
        _run("FireEscapes.build", _add<engine::Node3D>("FireEscapes"), "fire escapes");
        if (!engine::OS::env_flag("NOURBAN")) {
            const BuildResult r = _call("UrbanDetails.build", _add<engine::Node3D>("UrbanDetails"));
            _lp("urban details " + std::to_string(r.first) + " marks " + std::to_string(r.second) + " cables");
        }
        if (!engine::OS::env_flag("NOJUNK")) _run("FloatingJunk.build", _add<engine::Node3D>("FloatingJunk"), "floating junk");
        // Made here because the step that looks for survivors calls `setup_spots` on it without a
        // null test.
        plan = _add<RescuePlan>();
        plan->setup_towers(this);
        _lp("plan.setup_towers");
        return true;
    });
    next([this] {  // Planting the rooftop gardens
        // With either switch on, the step does nothing but still reports and takes its frame,
        // unlike street life, whose step is left out altogether.
        if (!engine::OS::env_flag("NOLIFE") && !engine::OS::env_flag("NOROOF")) {
            RoofLife::dress_city(*this);
            _lp("RoofLife.dress_city");
        }
        return true;
    });
    if (street) {
        next([this] {  // Hanging out the washing
            street_life = _add<StreetLife>();
            street_life->build(this);
            _lp("street_life.build");
            return true;
        });
    }
    next([this] {  // Looking for survivors
        plan->setup_spots();
        _lp("plan.setup_spots");
        score = _add<RescueScore>();
        score->setup(this);
        _lp("score.setup");
        for (const char* b : {"_build_water_fx", "_build_dive_block", "_build_street_props", "_build_drowned_trees"}) _run(b);
        _run("merge_static", find_child("StreetProps", false), "merge_static");
        // Uses `_call`, so there is no profile line for each sign; their time falls into the next
        // line printed.
        for (engine::Node* sign : find_children_by_prefix("Sign_", false)) _call("merge_static", sign);
        _run("_build_underwater");
        landmarks = _add<Landmarks>("Landmarks");
        landmarks->main = this;
        landmarks->build();
        _lp("landmarks.build");
        _run("_build_reflections");
        meta.load_save();
        _lp("meta.load_save");
        return true;
    });
    next([this] {  // Waking the survivor
        // Comes first because the survival link and the HUD below take the player and the rig as
        // they stand at that moment.
        _run("_spawn_player");
        _run("_build_rain");
        _run("atmos.build");
        _run("atmos.build_strobes");
        _run("atmos.build_spouts");
        _call("atmos.build_gulls", nullptr);
        if (!engine::OS::env_flag("NOSMOKE")) _call("atmos.build_smoke", nullptr);
        _lp("atmos.build_gulls");
        survival = _add<Survival>();
        survival->day_len = DayCycle::DAY_LENGTH;
        survival->haptics = service<Haptics>(this);
        // Reset with its links set but before the handlers are connected, so nothing sent during
        // the reset can end a run or show a toast.
        survival->reset();
        _lp("survival.reset");
        survival->died.connect(*this, [this](const std::string& cause) { _on_died(cause); });
        survival->message.connect(*this, [this](const std::string& text) {
            if (hud) hud->toast(text);
        });
        // A check that wires no builders has no player, hence the test.
        if (player) player->survival = survival;
        {
            // The HUD builds its screens as it joins, so its links are set first.
            auto h = std::make_unique<Hud>();
            h->main = this;
            h->rig = rig;
            h->player = player;
            hud = add_child(std::move(h));
        }
        threats = _add<Threats>();
        threats->main = this;
        traps = _add<Traps>("Traps");
        traps->main = this;
        events = _add<WorldEvents>();
        events->main = this;
        wires = _add<LiveWires>();
        wires->main = this;
        _apply_survivor();
        _lp("_apply_survivor");
        _call("_contact_shadows", nullptr);
        const BuildResult culled = _call("_cull_small_meshes", nullptr);
        _lp("cull " + std::to_string(culled.first) + " small meshes");
        GameAudio* audio = service<GameAudio>(this);
        // Without the audio service, which holds the setting, -1 is passed as the player's choice.
        apply_quality(Quality::preset_for(audio ? audio->quality : -1));
        _lp("apply_quality");
        _run("_prewarm_fx", nullptr, "prewarm fx");
        // Left until the builders have run, to give the background loads the longest time to
        // finish.
        _warm_finish();
        _lp("rest");
        // Set one step ahead of `build_finished`, so `built` is already true while the Ready step
        // is still waiting for its frame.
        built = true;
        if (engine::OS::env_flag("PWCOUNT")) {
            const BuildResult pw = _call("_pw_count", nullptr);
            std::printf("PWCOUNT %d props %d\n", pw.first, pw.second);
            std::fflush(stdout);
        }
        return true;
    });
    // The order matters: listeners hear of the finished world first, and the arguments must be
    // read before the menu test because they are what sets `testing`.
    next([this] {  // Ready
        build_finished.emit();
        handle_user_args();
        if (!testing) enter_menu();
        return true;
    });
}

void Main::handle_user_args() {
    const UserArgsPlan args = plan_user_args(user_args);
    if (args.testing) {
        testing = true;
        auto_restart = true;
    }
    // The run's name, output paths and link to this node are set before it joins the tree, so it
    // can use them as soon as it does. `scripts` keeps plain pointers; the tree owns the nodes.
    for (const RunAttach& a : args.attach) {
        std::unique_ptr<ScenarioScript> run = make_scripted_run(a.run);
        run->run = a.run;
        run->out_dir = a.out_dir;
        run->out_path = a.out_path;
        run->main = this;
        scripts.push_back(add_child(std::move(run)));
    }
}

// Off unless `WARMSTART` is set. A missing or unreadable list just means no warm start, and
// entries that are not strings or do not exist are skipped, so none of this can stop the build.
void Main::_warm_start() {
    _warm.clear();
    if (!engine::OS::env_flag("WARMSTART")) return;
    const std::optional<std::string> text = engine::read_file(engine::ResourceLoader::globalize_path(WARM_LIST));
    if (!text) return;
    const engine::JsonResult parsed = engine::parse_json(*text);
    if (!parsed.ok || !parsed.value.is_array()) return;
    for (const engine::Variant& v : parsed.value.as_array()) {
        if (!v.is_string()) continue;
        const std::string& path = v.as_string_ref();
        if (!engine::ResourceLoader::exists(path)) continue;
        // Only accepted requests are noted, in two lists: `_warm` is emptied when the loads are
        // collected, while `warm_requested` stays for later inspection.
        if (engine::ResourceLoader::load_threaded_request(path, true) == engine::LoadError::Ok) {
            _warm.push_back(path);
            warm_requested.push_back(path);
        }
    }
}

// Collects the loads that the warm start began and drops the results here. A path with the status
// `InvalidResource` has nothing to collect and is passed over.
void Main::_warm_finish() {
    for (const std::string& path : _warm) {
        if (engine::ResourceLoader::load_threaded_get_status(path) != engine::LoadStatus::InvalidResource) {
            engine::ResourceLoader::load_threaded_get(path);
        }
    }
    _warm.clear();
}

}  // namespace game
