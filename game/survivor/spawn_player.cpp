/*
 * Builds the survivor under the main node in dependency order: the world adapter first, then the
 * body that points at it, then the effects and camera that point at the body. The main node's
 * player and rig pointers are filled in along the way. Last, the body's signals are forwarded to
 * the town's splash, footstep and drowning handlers. Registration makes the same routine a named
 * build step.
 */
#include "game/survivor/spawn_player.h"

#include <memory>

#include "engine/render/mesh_instance_3d.h"
#include "game/city/props.h"
#include "game/city/water_fx.h"
#include "game/city/wet_prints.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/survivor/body_fx.h"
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
    // Comes after the teleport, so the move to the roof is not smoothed as if it were motion.
    p->reset_physics_interpolation();
    m.player = p;
    p->set_contact_shadow(character_shadow(m, 0.8f));

    auto fx = std::make_unique<BodyFx>();
    fx->player = p;
    fx->main = &m;
    m.add_child(std::move(fx));

    auto rig = std::make_unique<CameraRig>();
    rig->target = p;
    rig->yaw = SPAWN_YAW;
    p->rig = m.add_child(std::move(rig));
    m.rig = p->rig;

    p->splashed.connect(m, [&m](const engine::Vector3& at, bool big) { splash(m, at, big); });
    p->entered_water.connect(m, [&m](const engine::Vector3& at, float speed) { splash_entry(m, at, speed); });
    p->stepped.connect(m, [&m](const engine::Vector3& at, float yaw, int foot) { _on_stepped(m, at, yaw, foot); });
    p->drowned.connect(m, [&m] { m._on_drowned(); });
}

void register_survivor_builders() {
    Main::register_builder("_spawn_player", [](Main& m, engine::Node*) {
        spawn_player(m);
        return Main::BuildResult{};
    });
}

}  // namespace game
