/*
 * Stages raft scenes for scripted runs by writing raft and survivor state directly; when the main
 * node, raft, survivor or world is absent, its helpers do nothing or return null or the given
 * point.
 */
#include "game/runs/raft_drives.h"

#include "game/frame/main_node.h"
#include "game/runs/scenario_script.h"
#include "game/scavenge/raft.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

Raft* run_raft(const Main* m) { return m ? dynamic_cast<Raft*>(m->raft.get()) : nullptr; }

void put_on_raft(ScenarioScript& run) {
    Raft* r = run_raft(run.main);
    if (!r || !run.p) return;
    run.p->raft_anim = {};
    run._place(r->deck_point());
    run.p->_set_state(Player::RAFT);
    run.p->teleport(r->deck_point());
}

void move_raft(const Main* m, const engine::Vector3& at, float yaw) {
    Raft* r = run_raft(m);
    if (!r) return;
    r->teleport(at);
    // The heading lives both in the raft's yaw and in the node's rotation, so set them together.
    r->yaw = yaw;
    r->set_rotation({0.0f, yaw, 0.0f});
}

engine::Vector3 ladder_foot_near(Player* p, const engine::Vector3& at, float radius) {
    if (!p || !p->world) return at;
    const LadderRecord l = p->world->nearest_ladder(at, radius);
    return l.valid ? engine::Vector3(l.wall.x, l.bottom, l.wall.z) : at;
}

}  // namespace game
