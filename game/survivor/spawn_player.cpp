#include "game/survivor/spawn_player.h"

#include <memory>

#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/main_player_world.h"
#include "game/survivor/player.h"

namespace game {

void spawn_player(Main& m) {
    auto* world = m.add_child(std::make_unique<MainPlayerWorld>(m));
    auto body = std::make_unique<Player>();
    body->water_y = float(m.day ? m.day->level : DayCycle::BASE_LEVEL);
    body->world = world;
    body->spawn_point = SPAWN_POINT;
    body->auto_respawn = false;
    Player* p = m.add_child(std::move(body));
    p->teleport(SPAWN_POINT);
    p->reset_physics_interpolation();
    m.player = p;

    auto rig = std::make_unique<CameraRig>();
    rig->target = p;
    rig->yaw = SPAWN_YAW;
    p->rig = m.add_child(std::move(rig));
    m.rig = p->rig;

    p->drowned.connect(m, [&m] { m._on_drowned(); });
}

void register_survivor_builders() {
    Main::register_builder("_spawn_player", [](Main& m, engine::Node*) {
        spawn_player(m);
        return Main::BuildResult{};
    });
}

}  // namespace game
