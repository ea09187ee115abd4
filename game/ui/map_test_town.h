#pragma once
// Test-only: near roofs and the rescue plan's towers for the map's tests and pictures.
#include <initializer_list>
#include <string>

#include "game/city/town_data.h"
#include "game/frame/main_node.h"
#include "game/threats/rescue_plan.h"

namespace game::test {

inline NearRoof roof(float x, float z, float w, float d, float h, bool hero = false, std::string btype = {}) {
    NearRoof r;
    r.rect = {x, z, w, d};
    r.h = h;
    r.hero = hero;
    r.btype = std::move(btype);
    return r;
}

// The near roofs at these indices become the plan's towers, in order.
inline void make_towers(RescuePlan& plan, const Main& m, std::initializer_list<int> roofs) {
    for (int i : roofs) {
        TowerRecord t;
        t.rect = m.near_roofs[size_t(i)].rect;
        t.h = m.near_roofs[size_t(i)].h;
        t.name = "tower";
        plan.towers.push_back(t);
    }
}

}  // namespace game::test
