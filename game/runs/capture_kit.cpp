/*
 * Stages what the capture runs picture by setting nodes directly, with no input played. When
 * something is missing, a helper falls back, does nothing or returns null. The raft and the looter
 * stay referenced by the main node and the threats component, so a later call reuses them while
 * they exist.
 */
#include "game/runs/capture_kit.h"

#include "engine/anim/skeleton_3d.h"
#include "engine/render/light_3d.h"
#include "game/frame/main_node.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

engine::Vector3 unit_or(const engine::Vector3& v, const engine::Vector3& fallback) {
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : fallback;
}

engine::Vector3 body_forward(const Player& p) {
    const engine::Basis b = p.pivot ? engine::orthonormalize(p.pivot->get_global_transform().basis) : engine::Basis(1.0f);
    return unit_or({b[2].x, 0.0f, b[2].z}, {0.0f, 0.0f, 1.0f});
}

engine::Vector3 bone_world(const Player& p, const char* game_bone) {
    const int bone = p.find_game_bone(game_bone);
    if (!p.skel || bone < 0) return p.get_global_position();
    // The interpolated transform is the one drawn between physics ticks, so the point matches the
    // picture.
    return p.skel->get_global_transform_interpolated().xform(p.skel->get_bone_global_pose(bone).origin);
}

Raft* board_raft(Main& m, Player& p, const engine::Vector3& at) {
    if (!m.raft.get()) spawn_raft(m, {20.0f, 8.0f, -20.0f}, 0.0f);
    auto* raft = dynamic_cast<Raft*>(m.raft.get());
    if (!raft) return nullptr;
    raft->set_global_position(at);
    raft->yaw = 0.0f;
    raft->velocity = engine::Vector3(0.0f);
    // Otherwise the raft would be drawn sliding over from its old place.
    raft->reset_physics_interpolation();
    // Clears any hop under way. The deck point is read only after the raft has moved, so the
    // survivor lands at its new place.
    p.raft_anim = RaftHop{};
    p.teleport(raft->deck_point());
    p.velocity = engine::Vector3(0.0f);
    p._set_state(Player::RAFT);
    return raft;
}

void set_light(engine::OmniLight3D* l, engine::Color c, const engine::Vector3& at, float energy, float range) {
    if (!l) return;
    l->show();
    l->color = c;
    l->set_global_position(at);
    l->energy = energy;
    l->range = range;
}

engine::Node3D* looter_in_world(Main& m) {
    Threats* th = m.threats;
    if (!th) return nullptr;
    if (!th->looter.get()) {
        auto body = th->_make_looter();
        body->set_name("Looter");
        // With no ladders, looter_ladder keeps the value it had.
        if (!m.ladders.empty()) th->looter_ladder = m.ladders.front();
        th->looter = engine::NodeRef<engine::Node3D>(m.add_child(std::move(body)));
    }
    return th->looter.get();
}

}  // namespace game
