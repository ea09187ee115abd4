// The threats in the built town. BM_ThreatsTownFrame: one frame of the threats in a storm with the
// looter on the camp roof and the shark circling a swimmer (the weather, the raid, the world events
// and the live wires), headless. With THREAT_SHOTS set to a folder, BM_ThreatShots draws the town on
// the GL device (offscreen context) and writes the looked-at views there: the looter at the camp,
// the collapse mid-fall, the shark's fin by a swimmer and the live cable sparking on the water.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/physics/character_body_3d.h"
#include "engine/platform/app.h"
#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "game/city/town_scene.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"
#include "game/survivor/spawn_player.h"
#include "game/threats/live_wires.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"

namespace game {
namespace {

using engine::Vector3;

constexpr double FRAME = 1.0 / 60.0;

// An eye on the candidate from which no other building stands in the way of its roof centre, 8 m
// above the roof and a building's width plus 16 m out, tried in eight bearings from the south-west
// round; the south-west one when none is clear.
Vector3 clear_eye(const Main& m, const CollapseCandidate& c) {
    const Vector3 top(c.rect.x + c.rect.w * 0.5f, c.h, c.rect.z + c.rect.d * 0.5f);
    const float reach = std::max(c.rect.w, c.rect.d) + 16.0f;
    auto eye_at = [&](int i) {
        const float a = 3.14159265f * (1.75f - 0.25f * float(i));
        return top + Vector3(std::sin(a) * reach, 8.0f, std::cos(a) * reach);
    };
    for (int i = 0; i < 8; ++i) {
        const Vector3 eye = eye_at(i);
        bool clear = true;
        for (const RoofRow& row : m.rects) {
            const GroundRect& r = row.rect;
            if (std::abs(r.x - c.rect.x) < 0.01f && std::abs(r.z - c.rect.z) < 0.01f) continue;
            for (int k = 1; k < 60 && clear; ++k) {
                const Vector3 p = eye + (top - eye) * (float(k) / 60.0f);
                clear = !(p.x >= r.x && p.x <= r.x + r.w && p.z >= r.z && p.z <= r.z + r.d && p.y <= row.h + 1.3f);
            }
            if (!clear) break;
        }
        if (clear) return eye;
    }
    return eye_at(0);
}

struct ThreatTown : TownScene {
    explicit ThreatTown(engine::App* app) : TownScene(with_survivor(app)) { start_run(); }
    bool ok() const { return main && main->built && !main->in_menu && main->threats && main->ladders.size() >= 2; }
    // The looter on the camp roof, walking to his raid.
    bool looter_on_roof() {
        Threats& th = *main->threats;
        main->day->set_day(3, 0.5);
        main->day->paused = true;
        th.spawn_looter();
        engine::CharacterBody3D* l = th.looter_body();
        if (!l) return false;
        l->teleport(th.looter_ladder.inside);
        th.looter_state = "walk";
        main->player->teleport(th.looter_ladder.inside + Vector3(9.5f, 0.3f, -9.5f));
        return true;
    }
    // A swimmer in open water beside the camp with the shark circling in.
    Vector3 swimmer() {
        const LadderRecord& lad = main->ladders[1];
        Vector3 at = lad.wall + lad.n * 14.0f;
        at.y = float(main->day->level) - 0.9f;
        main->player->teleport(at);
        return at;
    }
};

void BM_ThreatsTownFrame(benchmark::State& state) {
    ThreatTown town(nullptr);
    if (!town.ok()) {
        state.SkipWithError("the town did not build into a run with the camp's ladders");
        return;
    }
    Threats& th = *town.main->threats;
    WorldEvents& ev = *town.main->events;
    town.looter_on_roof();
    th.start_storm();
    ev.forced = true;
    const Vector3 at = town.swimmer();
    ev.start_shark();
    town.main->wires->forced = true;
    for (auto _ : state) {
        town.main->player->state = Player::SWIM;
        town.main->player->depth = 6.0f;
        town.main->player->teleport(at);
        if (th.storm_t < 0.0 || th.storm_t > 60.0) th.start_storm();
        if (!th.looter_body()) town.looter_on_roof();
        if (th.looter_state != "walk" && th.looter_state != "steal") th.looter_state = "walk";
        if (ev.shark_state.empty() || ev.shark_state == "leave") ev.start_shark();
        th.update(FRAME);
        ev.update(FRAME);
        town.main->wires->update(FRAME);
    }
    state.SetLabel(th.looter_state + " / " + ev.shark_state);
}
BENCHMARK(BM_ThreatsTownFrame)->Unit(benchmark::kMicrosecond);

// What a raid's arrival costs in its frame: the looter, his raft and his model put into the
// built town (then taken out again, untimed, and the frees run). The first spawn of the process
// loads his model; `first_ms` is that one's CPU time, the mean the spawns after it.
void BM_LooterSpawn(benchmark::State& state) {
    ThreatTown town(nullptr);
    if (!town.ok()) {
        state.SkipWithError("the town did not build into a run with the camp's ladders");
        return;
    }
    Threats& th = *town.main->threats;
    town.main->day->set_day(3, 0.5);
    town.main->day->paused = true;
    double first_ms = -1.0;
    for (auto _ : state) {
        const double t0 = engine::OS::thread_cpu_sec();
        th.spawn_looter();
        if (first_ms < 0.0) first_ms = (engine::OS::thread_cpu_sec() - t0) * 1e3;
        state.PauseTiming();
        th._remove_looter();
        town.tree.process_frame(FRAME);
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first_ms;
}
BENCHMARK(BM_LooterSpawn)->Unit(benchmark::kMillisecond);

void BM_ThreatShots(benchmark::State& state) {
    const char* shots = std::getenv("THREAT_SHOTS");
    engine::App* app = shots && *shots ? offscreen_app() : nullptr;
    if (!app) {
        state.SkipWithError("set THREAT_SHOTS to a folder (and have a GL context) to take the pictures");
        return;
    }
    const std::filesystem::path dir(shots);
    std::filesystem::create_directories(dir);
    ThreatTown town(app);
    if (!town.ok()) {
        state.SkipWithError("the town did not build into a run with the camp's ladders");
        return;
    }
    auto* cam = town.main->add_child(std::make_unique<engine::Camera3D>("ShotCamera"));
    cam->far = 1500.0f;
    cam->fov = 55.0f;
    Threats& th = *town.main->threats;
    WorldEvents& ev = *town.main->events;
    for (auto _ : state) {
        // The looter on the camp roof.
        town.looter_on_roof();
        town.run(2.0);
        const Vector3 l = th.looter_body()->get_global_position();
        town.shoot(cam, l + Vector3(3.5f, 1.9f, 3.0f), l + Vector3(0.0f, 1.0f, 0.0f), dir / "looter_camp.png");
        // Rowing in, seen from the roof edge.
        th.spawn_looter();
        town.run(8.0);
        const Vector3 r = th.raft.get()->get_global_position();
        town.shoot(cam, th.looter_ladder.inside + Vector3(0.0f, 1.7f, 0.0f), r, dir / "looter_raft.png");
        th._remove_looter();
        // The collapse mid-fall.
        if (!ev.collapse_key.empty()) {
            town.main->day->set_day(5, 0.45);
            town.main->day->paused = true;
            ev.forced = true;
            ev.fog_k = 0.0;
            th.storm_at.clear();
            th.storm_t = -1.0;
            th._end_storm_fx();
            // The tallest candidate, whose fall shows longest above the water.
            std::string tallest = ev.collapse_key;
            for (const auto& [key, cand] : ev.candidates)
                if (cand.h > ev.candidates.at(tallest).h) tallest = key;
            ev.start_collapse(tallest);
            const CollapseCandidate& c = ev.candidates.at(ev.collapse_key);
            // Seen from where nothing stands between, looking at its upper storeys.
            const Vector3 eye = clear_eye(*town.main, c);
            const Vector3 top(c.rect.x + c.rect.w * 0.5f, c.h - 3.0f, c.rect.z + c.rect.d * 0.5f);
            // Standing as the warning starts, leaning at its end, then halfway through the fall and
            // near its end: tilted over, its roof going under.
            town.shoot(cam, eye, top, dir / "collapse_start.png");
            // The collapse's own frames only between the pictures (drawing every frame in between
            // would take minutes on a software renderer).
            auto advance = [&ev](double seconds) {
                for (double t = 0.0; t < seconds; t += FRAME) ev.update(FRAME);
            };
            advance(WorldEvents::WARN_TIME - 0.5);
            town.shoot(cam, eye, top, dir / "collapse_lean.png");
            advance(0.5 + 0.55 * WorldEvents::FALL_TIME);
            town.shoot(cam, eye, top, dir / "collapse_fall.png");
            advance(0.3 * WorldEvents::FALL_TIME);
            town.shoot(cam, eye, top, dir / "collapse_sinking.png");
            ev.forced = false;
        }
        // The shark circling a swimmer, from above and behind.
        town.main->day->set_day(6, 0.35);
        town.main->day->paused = true;
        ev.forced = true;
        const Vector3 at = town.swimmer();
        ev.start_shark();
        for (int i = 0; i < 600 && ev.shark_state != "circle"; ++i) {
            town.main->player->teleport(at);
            town.main->player->state = Player::SWIM;
            town.main->player->depth = 6.0f;
            ev.update(FRAME);
            town.tree.process_frame(FRAME);
        }
        for (int i = 0; i < 120; ++i) {
            town.main->player->teleport(at);
            town.main->player->state = Player::SWIM;
            town.main->player->depth = 6.0f;
            ev.update(FRAME);
            town.tree.process_frame(FRAME);
        }
        const Vector3 s = ev.shark.get()->get_global_position();
        town.shoot(cam, at + Vector3(-4.0f, 5.0f, -6.0f), s, dir / "shark_fin.png");
        ev._end_shark(true);
        ev.forced = false;
        // A live cable on the water.
        LiveWires& w = *town.main->wires;
        town.main->day->set_day(4, 0.3);
        town.main->day->paused = false;
        w.forced = true;
        town.run(1.0);
        if (!w.cables.empty()) {
            const Vector3 e = w.end_point(w.cables[0]);
            town.shoot(cam, e + Vector3(-9.0f, 4.0f, 6.0f), e + Vector3(0.0f, 1.0f, 0.0f), dir / "live_wire.png");
        }
        state.SetLabel(ev.collapse_key);
    }
}
BENCHMARK(BM_ThreatShots)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
