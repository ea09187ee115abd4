/*
 * Launches a raft, puts the survivor aboard with the stick held forward, and prints a fixed number
 * of lines tracing the paddle stroke before quitting. _update sets the scene and times the
 * samples, while sample_line reads the pose as it stands. Hands and paddle are given relative to
 * the body pivot along the raft's axes, so the raft's travel and heading drop out of the numbers.
 */
#include "game/runs/paddle_run.h"

#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/survivor/player.h"

namespace game {

// Returns an empty string when there is no raft of this type, no survivor or no pivot.
std::string PaddleTrace::sample_line() const {
    auto* raft = main ? dynamic_cast<Raft*>(main->raft.get()) : nullptr;
    if (!raft || !p || !p->pivot) return {};
    // The raft's orientation about the body pivot.
    engine::Basis b = raft->get_global_transform().basis;
    // Each axis is brought to unit length, so a scaled raft would not distort the distances.
    for (int c = 0; c < 3; ++c) b[c] = glm::normalize(b[c]);
    const engine::Vector3 hip = p->pivot->get_global_position();
    const engine::Transform3D to_local = engine::Transform3D(b, hip).affine_inverse();
    auto local = [&](const engine::Vector3& w) { return vec_text(to_local.xform(w), 0.01); };
    auto bone = [&](std::string_view name) {
        const int i = p->skel ? p->find_game_bone(name) : -1;
        if (i < 0) return std::string("(none)");
        return local(p->skel->get_global_transform().xform(p->skel->get_bone_global_pose(i).origin));
    };
    std::string throat = "(none)", tip = "(none)", top = "(none)";
    if (p->paddle) {
        // The three points lie on the paddle's own y axis, from 0.46 below its origin to 1.56
        // above it, a span of 2.02.
        const engine::Transform3D pt = p->paddle->get_global_transform();
        throat = local(pt.origin);
        tip = local(pt.xform({0.0f, -0.46f, 0.0f}));
        top = local(pt.xform({0.0f, 1.56f, 0.0f}));
    }
    // Wraps the stroke phase into one cycle. fmod keeps the sign, so negatives are shifted up: 2.3
    // becomes 0.3 and -0.25 becomes 0.75.
    double c = std::fmod(double(p->paddle_c), 1.0);
    if (c < 0.0) c += 1.0;
    // Measured from the raft's origin, so it stays comparable as the raft rises with the water.
    const double water = (dc ? dc->surface() : 0.0) - raft->get_global_position().y;
    return fmt("c=%.2f k=%.2f | Rhand %s Lhand %s | throat %s tip %s top %s | water %.2f deck %.2f hip %s", c,
               double(p->paddle_k), bone("R Hand").c_str(), bone("L Hand").c_str(), throat.c_str(), tip.c_str(),
               top.c_str(), water, double(Raft::DECK), local(hip).c_str());
}

void PaddleTrace::_update(double /*delta*/) {
    if (!main || !p) return;
    switch (step) {
        case 0: {
            if (step_t <= 0.5) return;
            if (dc) dc->set_day(1, 0.3);
            // The hook may be unset; the cast below then finds no raft, unless one was already
            // there, and the run ends with a message.
            if (build_links().spawn_raft) build_links().spawn_raft(*main, {20.0f, 3.0f, -14.0f}, 0.0f);
            auto* raft = dynamic_cast<Raft*>(main->raft.get());
            if (!raft) {
                say("PADDLE no raft could be launched");
                if (get_tree()) get_tree()->quit(0);
                step = 3;
                return;
            }
            // Clears any hop in progress before the survivor is set on the deck and switched to
            // the raft state.
            p->raft_anim = RaftHop{};
            _place(raft->deck_point());
            p->_set_state(Player::RAFT);
            _stick({0.0f, -1.0f});
            _next();
            return;
        }
        case 1:
            _stick({0.0f, -1.0f});
            // Two seconds of paddling let the stroke get going before sampling starts.
            if (step_t > 2.0) _next();
            return;
        case 2:
            _stick({0.0f, -1.0f});
            // Due times are multiples of SAMPLE_EVERY from the start of the step, so a late tick
            // does not push back the samples after it.
            if (step_t < SAMPLE_EVERY * (_samples + 1)) return;
            say(sample_line());
            if (++_samples >= SAMPLES) {
                // Moves to an idle step, so ticks that still come after the quit request print
                // nothing more.
                step = 3;
                if (get_tree()) get_tree()->quit(0);
            }
            return;
        default:
            return;
    }
}

}  // namespace game
