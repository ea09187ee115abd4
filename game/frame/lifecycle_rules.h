#pragma once
// The pure rules of a run's life: the dawn banner's line, when the camp-floods warning is due and
// where a revived survivor gets up. The main node applies them (run_lifecycle.cpp).
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/ui/translation.h"

namespace game {

inline constexpr std::string_view HELI_LEFT = engine::tr_noop("THE HELICOPTER LEFT WITHOUT YOU");
inline constexpr std::string_view RESCUED = engine::tr_noop("RESCUED");

// The line under "DAY %d" at the dawn of day 2..7 (English source text); empty for other days.
std::string_view dawn_line(int day);

// The camp floods at the next dawn: before day 7, past 70% of the day, when the next day's level
// tops the camp roof's standing height.
bool camp_floods_warning_due(int day, double fraction);

// A standing near roof as the revive spot sees it.
struct ReviveRoof {
    float x = 0.0f, z = 0.0f, w = 0.0f, d = 0.0f;  // ground rectangle
    float h = 0.0f;                                // height
    bool collapsed = false;
};

// Where a revived survivor gets up: where it fell when standing on land clear of the water; else,
// while the camp roof is dry, the nearest of the spawn point and the dry standing roofs; else the
// highest standing roof; else just above the water where it was.
engine::Vector3 revive_spot(const engine::Vector3& at, bool on_land, double surface, const engine::Vector3& spawn,
                            const std::vector<ReviveRoof>& roofs);

}  // namespace game
