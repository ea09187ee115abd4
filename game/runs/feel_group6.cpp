// The game-feel run's group 6: the flood and the weather over days. The flood's pacing, the storms,
// the dry spells and the rain collector.
#include "game/runs/feel_run.h"

#include "engine/render/particles.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/structures.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {

using namespace feel_kit;

// Tests the flood table and the weather by setting the day, the storm or the rain directly and
// reading what follows from it. The flood check is plain counting over near_roofs, with no time
// passing. The weather checks write to the shared Threats object and the day clock, so they end by
// setting the storm off, the rain to drizzle or the day back to the first. Only the dry spell
// needs several calls, because the rain has to fade.
bool FeelRun::g6_flood_pacing() {
    std::vector<double> dry;
    for (int d = 1; d <= DayCycle::DAYS; ++d) {
        const double level = DayCycle::level_for_day(d);
        dry.push_back(double(std::count_if(main->near_roofs.begin(), main->near_roofs.end(),
                                           [level](const NearRoof& r) { return r.h > level; })));
    }
    // Days 3 to 6 are indexes 2 to 5: each of those days loses two roofs or more to the next.
    bool shrinks = true;
    // Compares days 3 with 4, 4 with 5 and 5 with 6. Counts of 14, 11, 9 and 7 pass with losses of
    // 3, 2 and 2; 14, 11, 10 and 7 fail on the loss of 1.
    for (int i = 2; i <= 4; ++i) shrinks = shrinks && dry[size_t(i)] - dry[size_t(i + 1)] >= 2.0;
    _check("the map shrinks every day from day 3 (no stall on days 4-6)", shrinks, "dry roofs " + list_text(dry, "%.0f"));
    // A roof must stand 0.3 clear of day 6's water and have its centre within 75 of the origin to
    // count.
    const double high = DayCycle::level_for_day(6) + 0.3;
    const int late = int(std::count_if(main->near_roofs.begin(), main->near_roofs.end(), [high](const NearRoof& r) {
        return r.h >= high && glm::length(rect_centre(r.rect)) <= 75.0f;
    }));
    _check("enough roofs stay dry till day 7 for the escape-plan crates", late >= 5, fmt("%d roofs", late));
    return true;
}

// Starts a storm on day 3 and one on the squall day, and compares their lengths. The squall must
// be the shorter of the two.
bool FeelRun::g6_storms() {
    Threats* th = main->threats;
    if (!th) {
        _missing("storms last 80 s (were 36), plus a squall on day 5 or 6", "the weather");
        return true;
    }
    th->reset();
    const int squall_day = th->storm_at.count(5) ? 5 : th->storm_at.count(6) ? 6 : 0;
    // The length is read right after the start; then the storm and its effects are ended, so the
    // second storm starts from calm.
    auto storm_on = [this, th](int day) {
        dc->set_day(day, 0.3);
        dc->paused = true;
        th->start_storm();
        const double len = th->storm_len;
        th->storm_t = -1.0;
        th->_end_storm_fx();
        return len;
    };
    const double full = storm_on(3);
    // With no squall planned, day 5 stands in so that a real day is set. The check still fails,
    // since squall_day is 0.
    const double squall = storm_on(squall_day ? squall_day : 5);
    _day_one();
    if (main->hud) main->hud->close_panels();
    _check("storms last 80 s (were 36), plus a squall on day 5 or 6",
           full >= 75.0 && (squall_day == 5 || squall_day == 6) && squall < full,
           fmt("storm %.0f s, squall day %d %.0f s", full, squall_day, squall));
    return true;
}

// Moves the clock just past the start of day 2's dry spell, waits until ct passes 7, and then
// looks for three signs together: almost no rain_k, a particle system that has stopped, and a
// drying rate above normal.
bool FeelRun::g6_dry_spell() {
    Threats* th = main->threats;
    if (!th || !th->dry_at.count(2)) {
        _missing("a dry spell: the rain stops and you dry off faster", "day 2's dry spell");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        dc->set_day(2, th->dry_at.at(2)[0] + 0.02);
        dc->paused = true;
        return false;
    }
    dc->paused = false;
    // Unpaused but at speed 0, set again on each waiting call, so the time of day doesn't move on
    // out of the dry spell.
    dc->speed = 0.0;
    if (ct <= 7.0) return false;
    const bool emitting = main->rain.get() && main->rain.get()->is_emitting();
    _check("a dry spell: the rain stops and you dry off faster", th->rain_k < 0.05 && !emitting && p->dry_mult > 1.0f,
           fmt("rain %.2f emitting %s dry x%.1f", th->rain_k, emitting ? "true" : "false", p->dry_mult));
    _day_one();
    dc->speed = 1.0;
    th->rain_k = Threats::DRIZZLE;
    return true;
}

// Reads the collector's rate in three weathers: 0 when dry, 1 in drizzle and 3 in a storm.
bool FeelRun::g6_collector() {
    Threats* th = main->threats;
    if (!th) {
        _missing("the rain collector fills only with rain (none dry, 3x in a storm)", "the weather");
        return true;
    }
    th->storm_t = -1.0;
    std::vector<double> rates;
    for (double rain : {0.0, Threats::DRIZZLE}) {
        th->rain_k = rain;
        rates.push_back(collector_rate(*main));
    }
    // The storm reading keeps the drizzle's rain_k from the loop, so the step from 1 to 3 comes
    // from storm_t alone.
    th->storm_t = 40.0;
    const double storm = collector_rate(*main);
    th->storm_t = -1.0;
    th->rain_k = Threats::DRIZZLE;
    _check("the rain collector fills only with rain (none dry, 3x in a storm)",
           rates[0] == 0.0 && rates[1] == 1.0 && storm == 3.0, list_text(rates));
    return true;
}

}  // namespace game
