// The game-feel run's group 3: swimming, breath and warmth. How fast the survivor swims, the breath
// coming back, clothes drying, the storm, the fire's warmth and running out of stamina.
#include "game/runs/feel_run.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/structures.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

using namespace feel_kit;

// Hunger and warmth are filled so that thirst is the drain being measured, and survival is
// unpaused or nothing would fall. Losing 1 HP in the 2 s is 0.5 HP/s, or 200 s from full health;
// the upper limit of 1.0 HP/s means at least 100 s.
bool FeelRun::g3_consts() {
    // Measured, not read off the constant: the health lost in 2 s on the roof with no water left.
    constexpr double THIRST_S = 2.0;
    if (_setup()) {
        _back_on_roof();
        // The marks hold numbers, so the pause flag is kept as 1 or 0 and turned back into a flag
        // at the end.
        mark["kept_paused"] = sv->paused ? 1.0 : 0.0;
        sv->paused = false;
        sv->hunger = sv->warmth = sv->health = 100.0;
        sv->thirst = 0.0;
        return false;
    }
    if (ct <= THIRST_S) return false;
    const double rate = (100.0 - sv->health) / THIRST_S;
    _check("thirst kills slowly, not in half a minute", rate > 0.2 && rate <= 1.0, fmt("%.1f HP/s", rate));
    sv->thirst = sv->health = 100.0;
    sv->paused = mark["kept_paused"] > 0.0;
    return true;
}

// Two legs of 3.5 s each: cruising up to 3.5 s, sprinting up to 7 s. In each leg the first 2 s are
// for getting up to speed and the last 1.5 s are summed.
bool FeelRun::g3_swim_speed() {
    // Measured through the water: the way covered less what the street current and the wind carried
    // him, cruising (the stick at 0.7) and then sprinting, each over 1.5 s once up to speed.
    constexpr double SETTLE_S = 2.0, MEASURE_S = 1.5, LEG_S = SETTLE_S + MEASURE_S;
    if (_setup()) {
        _put_surface();
        p->stamina = 100.0f;
        return false;
    }
    const bool sprint = ct > LEG_S;
    _stick({0.0f, sprint ? -1.0f : -0.7f});
    const double leg_t = sprint ? ct - LEG_S : ct;
    const engine::Vector3 at = p->get_global_position();
    if (leg_t > SETTLE_S && mark.count("last_t")) {
        const double dt = ct - mark["last_t"];
        // A current or wind that isn't finite counts as zero; added in once, it would spoil the
        // leg's totals for good.
        const engine::Vector3 carry = (engine::is_finite(p->current) ? p->current : engine::Vector3(0.0f)) +
                                      (engine::is_finite(p->wind) ? p->wind : engine::Vector3(0.0f));
        const engine::Vector3 moved{at.x - float(mark["last_x"]), 0.0f, at.z - float(mark["last_z"])};
        // With a carry of 0.5 m/s, a 0.02 s frame that moved him 0.03 m leaves 0.02 m of his own,
        // or 1 m/s.
        const engine::Vector3 own = moved - flat(carry) * float(dt);
        const std::string leg = sprint ? "sprint" : "cruise";
        // Sums the way as a vector, not the speed of each frame, so bobbing from side to side
        // cancels out instead of counting as distance.
        mark[leg + "_x"] += own.x;
        mark[leg + "_z"] += own.z;
        mark[leg + "_t"] += dt;
    }
    // Updated on every frame, settling included, so the first measured sample spans one frame and
    // not the whole settling time.
    mark["last_t"] = ct;
    mark["last_x"] = at.x;
    mark["last_z"] = at.z;
    if (ct <= 2.0 * LEG_S) return false;
    _stick({0.0f, 0.0f});
    // A leg with no samples gives 0, which fails the lower limits below instead of dividing by
    // zero.
    const auto speed = [&](const std::string& leg) {
        const double t = mark[leg + "_t"];
        return t > 0.0 ? float(std::hypot(mark[leg + "_x"], mark[leg + "_z"]) / t) : 0.0f;
    };
    const float cruise = speed("cruise"), fast = speed("sprint");
    // Both checks limit the sprint, so together they accept 1.3 to 1.65 m/s.
    _check("swim speeds are a clothed swimmer's", cruise >= 0.6f && cruise <= 1.1f && fast <= 1.65f,
           fmt("cruise %.2f, sprint %.2f m/s through the water", cruise, fast));
    _check("sprint swimming is about 1.6 m/s", fast >= 1.3f && fast <= 1.8f, fmt("%.2f m/s", fast));
    return true;
}

// Dives with 3 units of breath, brings him up after 0.3 s and looks again a second later. At 6 a
// second he would have about 9, inside the 7 to 12 window; at 15 a second he would have about 18.
bool FeelRun::g3_breath() {
    if (_setup()) {
        _put_dive();
        p->breath = 3.0f;
        p->stamina = 60.0f;
        return false;
    }
    if (ct > 0.3 && _once("up")) {
        const float level = float(dc->level);
        // Puts him at the surface and sets the swimming state by hand, so the second of refilling
        // starts at a known moment and not after a climb of unknown length.
        _place({p->get_global_position().x, level - Player::SWIM_ORIGIN, p->get_global_position().z});
        p->_set_state(Player::SWIM);
        p->reset_physics_interpolation();
        mark["up_t"] = ct;
    }
    if (!mark.count("up_t") || ct - mark["up_t"] < 1.0) return false;
    _check("an empty breath refills slowly (~6/s, was 15)", p->breath > 3.0f + 4.0f && p->breath < 3.0f + 9.0f,
           fmt("%.1f after 1 s", p->breath));
    // Starting from 60, he must be at least 2.5 down even after a second at the surface.
    _check("a long hold costs stamina (the gasp)", p->stamina <= 57.5f, fmt("stamina %.1f", p->stamina));
    return true;
}

// Drying fully in 3 minutes takes 5/180, about 0.028, off in 5 s and leaves about 0.972. The
// limits of 0.95 and 0.99 stand for roughly 100 s and 500 s. The day clock is paused so the time
// of day stays put.
bool FeelRun::g3_drying() {
    if (_setup()) {
        _back_on_roof();
        dc->set_day(1, 0.4);
        dc->paused = true;
        p->wet = 1.0f;
        return false;
    }
    if (ct <= 5.0) return false;
    _check("clothes dry slowly in the open (~3 min)", p->wet > 0.95f && p->wet < 0.99f, fmt("wet %.3f after 5 s", p->wet));
    return true;
}

// Starts him a little wet, at 0.2, so the same reading shows both that drying has stopped and that
// the rain has added to it.
bool FeelRun::g3_storm() {
    Threats* th = main->threats;
    if (!th) {
        _missing("in a storm you don't dry: the rain soaks you", "the weather");
        return true;
    }
    const double hold = 0.45 * Threats::STORM_LEN;
    if (_setup()) {
        _back_on_roof();
        p->wet = 0.2f;
        th->storm_t = hold;
        th->wind = {0.75f, 0.0f, 0.0f};
        const engine::Vector3 at = p->get_global_position();
        mark["x"] = at.x;
        mark["y"] = at.y;
        mark["z"] = at.z;
        return false;
    }
    // Written again every frame to hold the storm just short of its middle; otherwise it would
    // move on during the 6 s of measuring.
    th->storm_t = hold;
    if (ct <= 6.0) return false;
    const engine::Vector3 from{float(mark["x"]), float(mark["y"]), float(mark["z"])};
    const float moved = glm::length(p->get_global_position() - from);
    _check("in a storm you don't dry: the rain soaks you", p->dry_mult == 0.0f && p->wet > 0.2f,
           fmt("dry %.1f wet %.3f", p->dry_mult, p->wet));
    _check("storm gusts push you on the roof", moved > 0.05f, fmt("%.2f m", moved));
    _check("the view sways in the storm", rig->sway > 0.5f, fmt("%.2f", rig->sway));
    // The wind and sway are zeroed by hand after the storm ends, so the steps that follow don't
    // start with him pushed or the view tilted.
    th->storm_t = -1.0;
    th->_end_storm_fx();
    p->wind = engine::Vector3(0.0f);
    rig->sway = 0.0f;
    _back_on_roof();
    return true;
}

// Done in one call: he isn't moved, and the warmth rate is asked for at the strength each distance
// would give. The fire is put out and the day set back afterwards.
bool FeelRun::g3_fire() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("fire warmth falls off with distance", "the camp fire pit");
        return true;
    }
    _set_fire(*main, pit, true);
    dc->set_day(1, 0.85);
    std::vector<double> rates;
    for (double d : {1.5, 3.0, 4.2, 6.0}) {
        // Full strength up to 1 m, fading to none at 4.5 m. The four distances give about 0.86,
        // 0.43, 0.09 and 0; without the clamp 6 m would give -0.43.
        const double k = std::clamp(1.0 - (d - 1.0) / 3.5, 0.0, 1.0);
        rates.push_back(warmth_rate(*main, k, false));
    }
    bool falling = rates[0] > 0.0;
    for (size_t i = 1; i < rates.size(); ++i) falling = falling && rates[i - 1] > rates[i];
    _check("fire warmth falls off with distance", falling, list_text(rates));
    _set_fire(*main, pit, false);
    dc->set_day(1, 0.4);
    return true;
}

// He struggles for 5 s with stamina pinned at zero, then lets go until 12 s. The lowest health is
// tracked throughout, because the final reading alone wouldn't show a loss that had since healed.
bool FeelRun::g3_exhaustion() {
    if (_setup()) {
        _put_surface();
        p->stamina = 0.0f;
        sv->health = 100.0;
        mark["low"] = 100.0;
        return false;
    }
    if (ct < 5.0) {
        _stick({0.0f, -1.0f});
        p->stamina = 0.0f;
    } else {
        _stick({0.0f, 0.0f});
    }
    mark["low"] = std::min(mark["low"], sv->health);
    // Health is noted 3 s after letting go, which leaves time to come back up; from there to 12 s
    // he may lose no more than 1.
    if (ct > 8.0 && _once("at8")) mark["h8"] = sv->health;
    if (ct <= 12.0) return false;
    _check("exhausted and struggling: you go under and lose health, but don't drown at full health",
           p->state == Player::SWIM && mark["low"] < 100.0 && sv->health > 50.0,
           fmt("state %s health %.0f", state_name(), sv->health));
    _check("...let go and you float, stop losing health and get your breath back fast",
           p->sink < 0.3f && p->stamina > 25.0f && sv->health >= mark["h8"] - 1.0,
           fmt("sink %.2f stamina %.1f", p->sink, p->stamina));
    sv->health = 100.0;
    _back_on_roof();
    return true;
}

}  // namespace game
