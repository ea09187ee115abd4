/*
 * Measures what the town costs to draw and update, and checks the rules that choose quality
 * settings. _start reads the presets and views, and _update asks the environment for the mode on
 * each frame and passes control on; the bodies for profiling and draw splitting are in
 * perf_profile.cpp. In table mode a small step machine goes through the views of one preset before
 * the next, sums six frames into _sum and stores the means in rows, which are printed together at
 * the end. setup_view is shared by the table, the profiler and the draw split, so a change to a
 * view shifts the figures of all three.
 */
#include "game/runs/perf_run.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/perf_governor.h"
#include "game/services/platform.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double SETTLE_S = 1.2;  // a view settles this long before it is measured
constexpr int SAMPLES = 6;

float deg(double d) { return float(d * PI / 180.0); }

// Cuts at commas, trims spaces (not tabs) and drops empty parts: "roof, ,swim" gives "roof" and
// "swim".
std::vector<std::string> split_commas(std::string_view text) {
    std::vector<std::string> out;
    size_t from = 0;
    // The test is <= because after a trailing comma from equals the size; that last pass finds an
    // empty part, drops it and leaves the loop.
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        const size_t to = comma == std::string_view::npos ? text.size() : comma;
        std::string part(text.substr(from, to - from));
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) out.push_back(std::move(part));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return out;
}

}  // namespace

PerfRun::Mode PerfRun::mode_from_env() {
    if (engine::OS::env_flag("GOVTEST")) return Mode::GovTest;
    if (engine::OS::env_flag("PROFILE")) return Mode::Profile;
    if (engine::OS::env_flag("DRAWSPLIT")) return Mode::DrawSplit;
    return Mode::Table;
}

std::vector<int> PerfRun::parse_presets(std::string_view text) {
    std::vector<int> out;
    for (const std::string& part : split_commas(text)) {
        char* end = nullptr;
        const long v = std::strtol(part.c_str(), &end, 10);
        // The whole part has to be a number, so "1x" is refused rather than read as 1. Order and
        // repeats are kept: "2,0,9,1x" gives {2, 0} if 9 is out of range, and "1,1" measures that
        // preset twice.
        if (end && *end == '\0' && v >= Quality::LOW && v <= Quality::HIGH) out.push_back(int(v));
    }
    if (out.empty()) out = {Quality::LOW, Quality::MEDIUM, Quality::HIGH};
    return out;
}

// Names aren't checked here: an unknown one still gets its row, measured wherever the survivor
// already is.
std::vector<std::string> PerfRun::parse_views(std::string_view text) {
    std::vector<std::string> out = split_commas(text);
    if (out.empty())
        for (std::string_view v : VIEWS) out.emplace_back(v);
    return out;
}

// The columns must stay in the order of TABLE_HEADER. Counts are rounded and triangles given in
// thousands, so 1234567 prints as 1235.
std::string PerfRun::row_line(const Row& r) {
    auto n = [](double v) { return int(std::lround(v)); };
    return fmt("PERF %s %-5s %5d %5d %4d %5d %7.0f %7.0f %6.2f %6.2f %6.2f %7.2f %7.2f", r.preset.c_str(), r.view.c_str(),
               n(r.calls), n(r.shadow_calls), n(r.ui_calls), n(r.objects), r.tris / 1000.0, r.shadow_tris / 1000.0,
               r.script_ms, r.physics_ms, r.list_ms, r.submit_ms, r.frame_ms());
}

void PerfRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;  // the table's pictures are saved without a line
    if (main) main->auto_restart = false;
    _presets = parse_presets(engine::OS::get_env("PRESETS"));
    _views = parse_views(engine::OS::get_env("VIEWS"));
}

void PerfRun::_update(double delta) {
    const Mode mode = mode_from_env();
    if (mode == Mode::Profile) {
        _profile(delta);
        return;
    }
    if (mode == Mode::DrawSplit) {
        _drawsplit(delta);
        return;
    }
    if (mode == Mode::GovTest) {
        // The checks all run within one update, and _gov_done keeps a later frame from running
        // them again.
        if (!_gov_done && t >= 1.5) {
            _gov_done = true;
            closing_name = "GOVTEST";
            run_govtest();
            _close();
        }
        return;
    }
    _table(delta);
}

void PerfRun::setup_view(std::string_view view) {
    if (rig) {
        rig->set_process(true);
        rig->set_physics_process(true);
    }
    if (!p) return;
    p->velocity = engine::Vector3(0.0f);
    p->move_input = engine::Vector2(0.0f);
    // Heights are taken from the water surface of the moment, with the survivor's own water level
    // standing in when there is no day cycle.
    const float surface = dc ? float(dc->surface()) : p->water_y;
    if (view == "roof" || view == "city") {
        p->_set_state(Player::LAND);
        _place(p->spawn_point);
        if (rig) {
            rig->yaw = view == "roof" ? 0.0f : float(0.75 * PI);
            rig->pitch = deg(view == "roof" ? -12.0 : -5.0);
        }
    } else if (view == "swim") {
        p->_set_state(Player::SWIM);
        _place({20.0f, surface - 0.3f, -14.0f});
        if (rig) {
            rig->yaw = float(PI);
            rig->pitch = deg(-8.0);
        }
    } else if (view == "dive") {
        p->_set_state(Player::DIVE);
        // The survivor goes to the middle of the first dive building, 2.5 below the surface: x 10
        // and width 8 give 14. Without a dive building the state still changes but the place
        // doesn't.
        if (main && !main->dives.empty()) {
            const GroundRect& r = main->dives.front().rect;
            _place({r.x + r.w * 0.5f, surface - 2.5f, r.z + r.d * 0.5f});
        }
        if (rig) rig->yaw = 0.3f;
    } else if (view == "raft") {
        // A raft left by an earlier preset is used again instead of adding a second one. The raft
        // is looked up once more below, since the spawn hook may be unset.
        if (main && !main->raft.get() && build_links().spawn_raft)
            build_links().spawn_raft(*main, {20.0f, 8.0f, -20.0f}, 0.0f);
        if (main)
            if (auto* r = main->raft.get()) {
                r->set_global_position({20.0f, surface, -14.0f});
                r->reset_physics_interpolation();
                p->raft_anim = RaftHop{};
                p->_board_raft();
            }
        p->move_input = {0.0f, -0.8f};
    }
    // The survivor has been moved at a stroke; without the reset, interpolation would blend the
    // old place with the new one.
    p->reset_physics_interpolation();
}

// Step 0 lets the game start and stops the day, step 1 sets up the next preset and view or closes
// the run, and the last step settles, samples and goes back to 1. With the default lists that
// makes 3 x 5 = 15 rows.
void PerfRun::_table(double /*delta*/) {
    Platform& pf = Platform::get();
    switch (step) {
        case 0:
            if (step_t > 1.5) {
                if (dc) {
                    dc->set_day(2, 0.35);
                    dc->speed = 0.0;
                }
                _next();
            }
            return;
        case 1: {
            if (_pi >= _presets.size()) {
                say(TABLE_HEADER);
                for (const Row& r : rows) say(row_line(r));
                closing_name = "PERFTEST";
                closing_counts = false;
                _close();
                return;
            }
            if (main) main->apply_quality(_presets[_pi]);
            setup_view(_views[_vi]);
            if (p) p->breath = p->breath_max;
            _sum = Row{Quality::name(_presets[_pi]), _views[_vi]};
            _samples = 0;
            _next();
            return;
        }
        default: {
            if (p) p->breath = p->breath_max;
            if (_views[_vi] == "raft" && p) p->move_input = {0.0f, -0.8f};
            if (step_t <= SETTLE_S) return;
            const engine::SceneTree* tree = get_tree();
            const engine::RenderStats s = pf.render_stats();
            // draw_calls includes the shadow calls, so they are taken off to leave the colour
            // calls.
            _sum.calls += double(s.draw_calls - s.shadow_draw_calls);
            _sum.shadow_calls += double(s.shadow_draw_calls);
            _sum.ui_calls += double(s.canvas_draw_calls);
            _sum.objects += double(s.objects);
            _sum.tris += double(s.primitives);
            _sum.shadow_tris += double(s.shadow_primitives);
            _sum.script_ms += tree ? tree->get_frame_times().process_ms : 0.0;
            _sum.physics_ms += tree ? tree->get_frame_times().physics_ms : 0.0;
            _sum.list_ms += s.list_ms;
            // cpu_ms includes building the list, which has its own column: 3.1 ms with 1.2 ms of
            // list leaves 1.9 ms, and frame_ms doesn't count it twice.
            _sum.submit_ms += s.cpu_ms - s.list_ms;
            if (++_samples < SAMPLES) return;
            Row row = _sum;
            for (double* v : {&row.calls, &row.shadow_calls, &row.ui_calls, &row.objects, &row.tris, &row.shadow_tris,
                              &row.script_ms, &row.physics_ms, &row.list_ms, &row.submit_ms})
                *v /= SAMPLES;
            rows.push_back(row);
            if (_vi == 0) _shot(row.preset + "_" + row.view);
            if (++_vi >= _views.size()) {
                _vi = 0;
                ++_pi;
            }
            step = 1;
            step_t = 0.0;
            return;
        }
    }
}

// The governor's rules, fed directly: each check sets the means of a window and asks for one
// decision (or twenty), then compares the scale it chose and, where it says so, the viewport's.
void PerfRun::run_govtest() {
    PerfGovernor* gov = main ? main->perf : nullptr;
    if (!gov) {
        _missing("the render-scale governor", "PerfGovernor");
        return;
    }
    Platform& pf = Platform::get();
    auto near = [](double a, double b) { return std::abs(a - b) < 0.001; };
    auto check = [&](std::string_view name, bool ok) { _check(name, ok, fmt("scale %.2f", double(gov->scale))); };
    auto decide = [&](double frame, double gpu, int times = 1) {
        gov->frame_ms = frame;
        gov->gpu_ms = gpu;
        for (int i = 0; i < times; ++i) gov->decide();
    };
    auto apply = [&](int preset) {
        if (main) main->apply_quality(preset);
    };

    apply(Quality::HIGH);
    gov->set_enabled(true);
    decide(33.4, 28.0);
    check("steady 30: no change", near(gov->scale, 1.0));
    decide(41.0, 38.0);
    check("slow frames, busy GPU: step down", near(gov->scale, 0.95) && near(pf.render_scale(), 0.95));
    // From 0.95 five steps of 0.05 reach 0.7; twenty decisions would go far past it if the floor
    // didn't hold.
    decide(41.0, 38.0, 20);
    check("never below the floor", near(gov->scale, 0.7));
    gov->clock = 100.0;
    decide(41.0, 18.0);
    check("CPU-bound: resolution left alone", near(gov->scale, 0.7));
    decide(25.0, 15.0);
    check("room again: step up", near(gov->scale, 0.75));
    // The step up made at clock 100 is undone by slow frames at 102. The reading that raised the
    // scale before must now leave it at 0.7, so the order of these decisions matters.
    gov->clock = 102.0;
    decide(40.0, 37.0);
    decide(25.0, 15.0);
    check("a step up that didn't hold: wait before trying again", near(gov->scale, 0.7));
    apply(Quality::LOW);
    check("preset change resets to its scale", near(gov->scale, 0.67) && near(pf.render_scale(), 0.67));
    decide(41.0, 38.0, 20);
    check("Low floor is 50% of the screen", near(gov->scale, 0.5));
    // The governor stood at 0.5, so finding 0.67 on the viewport shows that switching off put the
    // preset's scale back.
    gov->set_enabled(false);
    check("switching auto-res off restores the preset scale", near(pf.render_scale(), 0.67));

    struct Gpu {
        const char* name;
        int expected;
    };
    // These eleven rows, the nine governor checks above and the four memory rows make up the 24 of
    // the closing line; a new row changes that count.
    static constexpr Gpu GPUS[] = {
        {"Adreno (TM) 660", Quality::HIGH},      {"Mali-G78", Quality::HIGH},
        {"Adreno (TM) 619", Quality::MEDIUM},    {"Mali-G57 MC2", Quality::LOW},
        {"Adreno (TM) 610", Quality::LOW},       {"Mali-G52 MC2", Quality::LOW},
        {"Adreno (TM) 740", Quality::HIGH},      {"Samsung Xclipse 920", Quality::HIGH},
        {"Mali-G68 MP4", Quality::LOW},          {"Mali-G76 MC4", Quality::MEDIUM},
        {"PowerVR Rogue GM9446", Quality::LOW},
    };
    for (const Gpu& g : GPUS) {
        const int got = Quality::preset_for_gpu(g.name);
        _check(fmt("GPU %s -> %s", g.name, Quality::name(g.expected)), got == g.expected,
               got == g.expected ? "" : fmt("got %s", Quality::name(got)));
    }
    struct Memory {
        int gb;
        int expected;
    };
    static constexpr Memory MEMORY[] = {{4, Quality::LOW}, {6, Quality::MEDIUM}, {8, Quality::HIGH}, {0, Quality::HIGH}};
    for (const Memory& m : MEMORY) {
        // Systems report somewhat less than the memory fitted, so the limits are tried 200000000
        // bytes under the round size: 4 GB becomes 4094967296. Zero is passed as it is, because
        // the unsigned subtraction would wrap to a huge number.
        const uint64_t bytes = m.gb == 0 ? 0 : uint64_t(m.gb) * 1073741824ull - 200000000ull;
        const int got = Quality::preset_for_memory(bytes);
        _check(fmt("%d GB -> %s", m.gb, Quality::name(m.expected)), got == m.expected,
               got == m.expected ? "" : fmt("got %s", Quality::name(got)));
    }
}

}  // namespace game
