#pragma once
// Sends the street life's resting birds up around a point: thunderclaps and a building starting to
// fall do this. Nothing happens without street life, or while it has no `startle` of its own.
#include "engine/core/math_types.h"
#include "game/frame/main_node.h"
#include "game/life/street_life.h"

namespace game {

template <class Life>
void startle_life(Life* life, const engine::Vector3& at, double radius) {
    if constexpr (requires(Life& l, const engine::Vector3& p, double r) { l.startle(p, r); }) {
        if (life) life->startle(at, radius);
    }
}

inline void startle_street(Main& m, const engine::Vector3& at, double radius) { startle_life(m.street_life, at, radius); }

}  // namespace game
