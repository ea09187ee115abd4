#pragma once
// Water effects that scavenging shows through the city's routines: a splash and a ripple at a point.
// The city sets them as its water effects land; until then scavenging shows none.
#include <functional>

#include "engine/core/math_types.h"

namespace game {

class Main;

struct WaterFx {
    std::function<void(Main&, const engine::Vector3& at, bool big)> splash;
    std::function<void(Main&, const engine::Vector3& at, float speed)> ripple;
};
WaterFx& water_fx();

}  // namespace game
