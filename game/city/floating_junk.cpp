/*
 * Gathers candidate points round the roofs and over open water, drops those too near a building or
 * ladder, and spawns a weighted random prop at each one left. The fixed seed and the order of the
 * draws decide the layout, so an added or removed draw shifts what comes after it. From then on a
 * running clock, each piece's phase and the water height give its transform; until build has
 * stored the main node, the update returns at once.
 */
#include "game/city/floating_junk.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/camera_3d.h"
#include "game/city/district.h"
#include "game/city/floating.h"
#include "game/city/props.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
const engine::Vector3 UP(0.0f, 1.0f, 0.0f);
const engine::Vector3 FORWARD(0.0f, 0.0f, -1.0f);
const engine::Vector3 X(1.0f, 0.0f, 0.0f);

}  // namespace

int FloatingJunk::pick_kind(double u) { return floating::weighted_row(KINDS, u); }

void FloatingJunk::build(Main& m) {
    main = &m;
    engine::Rng rng(3434);
    std::vector<engine::Vector2> spots;
    for (const NearRoof& roof : m.near_roofs) {
        const GroundRect& r = roof.rect;
        const engine::Vector2 c(r.x + r.w * 0.5f, r.z + r.d * 0.5f);
        if (glm::length(c) > ROOF_REACH) continue;
        const float x0 = r.x, x1 = r.x + r.w, z0 = r.z, z1 = r.z + r.d;
        for (const engine::Vector2 corner : {engine::Vector2(x0, z0), engine::Vector2(x1, z0), engine::Vector2(x1, z1), engine::Vector2(x0, z1)}) {
            if (rng.randf() < 0.45) spots.push_back(corner + glm::normalize(corner - c) * float(rng.randf_range(0.6, 1.4)));
        }
        const int edges = int(rng.randi_range(0, 2));
        for (int e = 0; e < edges; ++e) {
            const int side = int(rng.randi() % 4);
            const float u = float(rng.randf_range(0.15, 0.85));
            switch (side) {
            case 0: spots.push_back({x0 + r.w * u, z0 - 0.7f}); break;
            case 1: spots.push_back({x1 + 0.7f, z0 + r.d * u}); break;
            case 2: spots.push_back({x0 + r.w * u, z1 + 0.7f}); break;
            default: spots.push_back({x0 - 0.7f, z0 + r.d * u}); break;
            }
        }
    }
    // Braces fix the order of the draws, x before z; as plain function arguments their order would
    // be unspecified.
    for (int i = 0; i < 18; ++i) spots.push_back({float(rng.randf_range(-70.0, 90.0)), float(rng.randf_range(-90.0, 70.0))});
    for (int i = 0; i < 10; ++i) spots.push_back({float(rng.randf_range(13.0, 27.0)), float(rng.randf_range(-110.0, 8.0))});

    for (const engine::Vector2 p : spots) {
        if (_inside_building(m, p, FOOTPRINT_PAD)) continue;
        const bool by_ladder = std::any_of(m.ladders.begin(), m.ladders.end(), [&](const LadderRecord& l) {
            return std::hypot(l.wall.x - p.x, l.wall.z - p.y) < LADDER_CLEAR;
        });
        if (by_ladder) continue;
        const Kind& k = KINDS[size_t(pick_kind(rng.randf()))];
        engine::Node3D* node = prop(m, std::string(k.prop), {p.x, 0.0f, p.y}, 0.0f, k.scale, this, 60.0f);
        // Takes the new node back out of all_props, so code that walks that list leaves the junk
        // to this class.
        std::erase_if(m.all_props, [node](const engine::NodeRef<engine::Node3D>& r) { return r.get() == node; });
        engine::Basis base = engine::basis_from_axis_angle(UP, float(rng.randf_range(0.0, TWO_PI)));
        // The tilt multiplies from the left, so it is applied after the random turn, about a fixed
        // axis. The scale goes into the base as well because _update replaces the node's whole
        // transform.
        if (k.lying) base = engine::basis_from_axis_angle(FORWARD, float(std::numbers::pi / 2.0 + rng.randf_range(-0.2, 0.2))) * base;
        else base = engine::basis_from_axis_angle(X, float(rng.randf_range(-0.25, 0.25))) * base;
        base = base * k.scale;
        FloatingItem it;
        it.node = node;
        it.xz = p;
        it.draft = k.draft;
        it.base = base;
        it.ph = float(rng.randf_range(0.0, TWO_PI));
        it.yaw = float(rng.randf_range(-0.06, 0.06));
        items.push_back(it);
    }
    // A zero delta neither turns nor pushes a piece. The day must be set on the main node before
    // build, or this call returns early and the pieces stay at height 0.
    _update(0.0, true);
}

void FloatingJunk::_process(double delta) {
    _t += delta;
    _update(delta, false);
}

void FloatingJunk::_update(double delta, bool all) {
    if (!main || !main->day) return;
    const DayCycle& day = *main->day;
    engine::Vector3 cp(0.0f);
    if (main->in_menu && main->menu_cam) cp = main->menu_cam->get_global_position();
    else if (main->rig && main->rig->camera) cp = main->rig->camera->get_global_position();
    const float s = float(day.surface());
    const int low = Quality::current == Quality::LOW ? 1 : 0;
    ++_frame;
    const Player* p = main->player;
    const bool pushing = p && (p->state == Player::SWIM || p->state == Player::WADE || p->state == Player::DIVE) &&
                         std::abs(p->get_global_position().y - s) <= 1.5f;
    const engine::Vector3 sp = p ? p->get_global_position() : engine::Vector3(0.0f);
    const float t = float(_t), dt = float(delta);
    for (size_t i = 0; i < items.size(); ++i) {
        FloatingItem& it = items[i];
        engine::Node3D* node = it.node.get();
        if (!node) continue;
        if (!all && (i + _frame) % 2 == 1) continue;
        // Stands before the distance cut so that far pieces are thinned too. The initial -1
        // matches neither 0 nor 1, which makes the first pass set the visibility.
        if (low != it.low) {
            it.low = low;
            node->set_visible(!low || i % 3 == 0);
        }
        if (!all && std::hypot(it.xz.x - cp.x, it.xz.y - cp.z) > NEAR) continue;
        if (pushing) {
            const engine::Vector2 pd(it.xz.x - sp.x, it.xz.y - sp.z);
            const float d = glm::length(pd);
            // The lower bound avoids dividing by zero. At d = 0.5 and dt = 0.1 the piece moves 0.6
            // * 8 * 0.1 = 0.48 m, and it stays there because xz itself changes.
            if (d < REACH && d > 1e-4f) {
                it.xz += pd / d * ((REACH - d) * 8.0f * dt);
                it.ys += (REACH - d) * 3.0f * dt;
            }
        }
        // Outside the build a piece steps every second frame with one frame's delta, so the 2.0
        // makes yaw its average rate: at most 0.06 rad/s, a full turn in about 105 s.
        it.ys += it.yaw * 2.0f * dt;
        // Computed from the clock, not summed up, so a piece that was skipped for a while is at
        // the right height again on its next turn.
        const float heave = 0.045f * std::sin(1.1f * t + it.ph) + 0.03f * std::sin(0.63f * t + 2.1f * it.ph);
        const float roll = 0.07f * std::sin(0.9f * t + 1.7f * it.ph);
        const float pitch = 0.06f * std::sin(0.74f * t + 0.6f * it.ph);
        const engine::Basis b = engine::basis_from_axis_angle(UP, it.ys) * engine::basis_from_axis_angle(FORWARD, roll) *
                                engine::basis_from_axis_angle(X, pitch) * it.base;
        const float y = s + float(day.wave_at(it.xz.x, it.xz.y)) - it.draft + 0.7f * heave;
        node->set_transform(engine::Transform3D(b, {it.xz.x, y, it.xz.y}));
    }
}

}  // namespace game
