/*
 * Picks a dawn text, a warning time and a revive position from the values passed in, leaving the
 * main node to act on them. revive_spot works through its fallbacks in order, from the place of
 * the fall to a point above open water, and returns from the first that applies, so it always has
 * a position to give.
 */
#include "game/frame/lifecycle_rules.h"

#include <cmath>
#include <limits>

#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"

namespace game {

std::string_view dawn_line(int day) {
    switch (day) {
    case 2: return engine::tr_noop("The water is rising");
    case 3: return engine::tr_noop("The water is rising. Storms, live wires in the water, and looters after dark");
    case 4: return engine::tr_noop("The water is rising. More storms. Keep your fire under a lean-to");
    case 5: return engine::tr_noop("The water is rising. Weakened buildings may give way");
    case 6: return engine::tr_noop("Fog on the water. Something big is swimming in the streets");
    case 7: return engine::tr_noop("Last day: a final surge is coming. Get to the tower for the rescue flight");
    default: return "";
    }
}

bool camp_floods_warning_due(int day, double fraction) {
    // The level is compared with 0.2 m below HERO_H, so the warning also comes when the water
    // would stop just short of it.
    return day < DayCycle::DAYS && fraction > 0.7 && DayCycle::level_for_day(day + 1) > Main::HERO_H - 0.2;
}

namespace {
double ground_distance(const engine::Vector3& a, const engine::Vector3& b) {
    const double dx = double(a.x) - double(b.x), dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dz * dz);
}
engine::Vector3 roof_top(const ReviveRoof& r) { return {r.x + r.w * 0.5f, r.h + 0.1f, r.z + r.d * 0.5f}; }
}  // namespace

engine::Vector3 revive_spot(const engine::Vector3& at, bool on_land, double surface, const engine::Vector3& spawn,
                            const std::vector<ReviveRoof>& roofs) {
    if (on_land && double(at.y) > surface + 0.3) return at + engine::Vector3(0.0f, 0.1f, 0.0f);
    if (double(spawn.y) > surface + 0.6) {
        engine::Vector3 best = spawn;
        double best_d = ground_distance(spawn, at);
        for (const ReviveRoof& r : roofs) {
            if (r.collapsed || double(r.h) < surface + 0.6) continue;
            const engine::Vector3 top = roof_top(r);
            const double d = ground_distance(top, at);
            // The strict comparison keeps the spawn point, then the earlier roof, on equal
            // distances.
            if (d < best_d) {
                best = top;
                best_d = d;
            }
        }
        return best;
    }
    // With the spawn point too low, roofs are ranked by height alone and the 0.6 m clearance is no
    // longer asked for.
    const ReviveRoof* highest = nullptr;
    for (const ReviveRoof& r : roofs) {
        if (!r.collapsed && (!highest || r.h > highest->h)) highest = &r;
    }
    if (highest) return roof_top(*highest);
    return {at.x, float(surface + 1.0), at.z};
}

}  // namespace game
