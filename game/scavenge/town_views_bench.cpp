// With RAFT_TOWN_SHOTS set to a folder, a GL run raises the whole town (city, survivor and the
// scavenging builders), starts a run and writes what the game camera shows (PNG): a dive into the
// flooded apartments' ground floor, a plank bridge laid from a roof by the camp, the raft launched
// and boarded, and the build ghost on the camp roof with the HUD's label over it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/app.h"
#include "game/city/town_scene.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/frame/survival.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/survivor/spawn_player.h"

namespace game {
namespace {

using engine::Vector3;

void town_shots(const std::filesystem::path& dir) {
    engine::App* app = offscreen_app();
    if (!app) {
        std::fprintf(stderr, "town shots: no GL context\n");
        return;
    }
    register_scavenge_routines();
    TownScene town(TownScene::with_survivor(app));
    if (!town.main || !town.main->player || !town.main->rig || !town.main->survival || !town.start_run(5)) {
        std::fprintf(stderr, "town shots: the town or the survivor did not build\n");
        return;
    }
    std::filesystem::create_directories(dir);
    Main& m = *town.main;
    Player& p = *m.player;
    CameraRig& rig = *m.rig;
    m.day->t = 0.35 * DayCycle::DAY_LENGTH;
    m.day->paused = true;
    p.frozen = false;
    const auto frames = [&](int n) { town.frames(n); };
    const auto shoot = [&](const std::string& name) {
        town.capture(dir / (name + ".png"));
        std::printf("%s: state %s at (%.2f, %.2f, %.2f)\n", name.c_str(), std::string(Player::STATE_NAMES[size_t(p.state)]).c_str(),
                    p.get_global_position().x, p.get_global_position().y, p.get_global_position().z);
    };
    const auto stock = [&] {
        for (const char* id : {"plank", "rope", "cloth", "plastic", "scrap", "fuel"}) m.survival->add(id, 6, true);
    };

    // 1. The build ghost on the camp roof: a lean-to ahead of the survivor.
    frames(20);
    stock();
    p.facing = 0.0f;
    rig.yaw = 3.14159265f;
    m.build->begin("lean_to");
    frames(30);
    std::printf("ghost: '%s' warn '%s'\n", m.build->reason.c_str(), m.build->warn.c_str());
    shoot("town_build_ghost");
    m.build->cancel(true);

    // 2. A plank bridge from the first roof edge by the camp that offers one.
    BridgeSpot spot;
    Vector3 from(0.0f);
    for (const NearRoof& r : m.near_roofs) {
        for (int side = 0; side < 4 && !spot.valid; ++side) {
            for (float t = 0.2f; t < 0.8f && !spot.valid; t += 0.05f) {
                const float x = side == 0 ? r.rect.x + 1.0f : side == 1 ? r.rect.x + r.rect.w - 1.0f : r.rect.x + r.rect.w * t;
                const float z = side == 2 ? r.rect.z + 1.0f : side == 3 ? r.rect.z + r.rect.d - 1.0f : r.rect.z + r.rect.d * t;
                const float facing = side == 0 ? -1.5708f : side == 1 ? 1.5708f : side == 2 ? 3.14159f : 0.0f;
                from = {x, r.h, z};
                spot = bridge_spot(m, from, facing);
                if (spot.valid) p.facing = facing;
            }
        }
        if (spot.valid) break;
    }
    if (spot.valid) {
        m.survival->add("plank", 2, true);
        p.teleport(from - spot.n * 2.5f + Vector3(0.0f, 0.1f, 0.0f));
        frames(10);
        place_bridge(m, spot);
        rig.yaw = std::atan2(spot.n.x, spot.n.z) + 3.14159265f + 0.7f;
        rig.pitch = -0.35f;
        frames(40);
        shoot("town_plank_bridge");
    } else {
        std::printf("town shots: no bridge spot found\n");
    }

    // 3. The raft: launched beside a swimmer, boarded and paddled.
    if (!m.dives.empty()) {
        const DiveBuilding& d = m.dives[0];
        p.teleport({d.rect.x + d.rect.w * 0.5f, float(m.day->level) - Player::SWIM_ORIGIN, d.rect.z + d.rect.d + 4.0f});
        p._set_state(Player::SWIM);
        p.facing = 1.5708f;
        frames(20);
        if (const auto ls = _raft_launch_spot(m)) spawn_raft(m, ls->pos, ls->yaw);
        frames(20);
        p._board_raft();
        frames(120);
        rig.yaw = p.facing + 2.4f;
        rig.pitch = -0.3f;
        p.move_input = {0.0f, -0.8f};
        frames(90);
        p.move_input = {0.0f, 0.0f};
        shoot("town_raft");
        p._jump_off_raft();
        frames(60);
    }

    // 4. Into the apartments' ground floor, at one of its loot points.
    if (!m.dives.empty() && !m.dives[0].floors.empty() && !m.dives[0].floors[0].loot.empty()) {
        const Vector3 lp = m.dives[0].floors[0].loot[0];
        p.teleport(lp + Vector3(0.0f, 0.9f, 1.8f));
        p._set_state(Player::DIVE);
        p.facing = 3.14159265f;
        rig.yaw = 0.0f;
        rig.pitch = -0.25f;
        frames(8);
        shoot("town_dive_interior");
    }
}

void BM_TownBuildingShots(benchmark::State& state) {
    const char* d = std::getenv("RAFT_TOWN_SHOTS");
    for (auto _ : state) {
        if (d && *d) town_shots(d);
    }
    if (!d || !*d) state.SkipWithError("RAFT_TOWN_SHOTS names no folder");
}
BENCHMARK(BM_TownBuildingShots)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
