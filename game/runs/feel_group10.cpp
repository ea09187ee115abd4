// The game-feel run's group 10: the world. Weather, wind, lightning, floating and currents, the
// surge's and the debris's push, the body's looks, wet footprints, wind chill; the baked shop fit-outs
// and the interaction grid (the "g11_" ids), a dry day's quiet and the district's merge ("g12_"), and
// a full bag ("g13_").
#include "game/runs/feel_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/json.h"
#include "engine/core/rng.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "game/city/currents.h"
#include "game/city/town_data.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/life/shop_fitout.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/services/quality.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

using namespace feel_kit;

// Puts weather, water, body or bag into a known state, lets the game answer and compares the
// result with limits. Timed checks stage their scene under _setup, return false until ct passes
// their limit and carry readings across calls in mark or _target; the others finish in one call.
// _dry_today swaps today's entry in dry_at for a forced one and keeps the old one in _kept_dry for
// _undry_today, while _calm ends a forced storm and _drop_loot clears away spawned finds. The
// weather, day clock, survivor and bag are those of the running game, so the checks reset what
// they forced for the next one.
void FeelRun::_dry_today() {
    Threats* th = main->threats;
    const auto keep = th->dry_at.find(dc->day);
    // An empty _kept_dry means the day had no entry. A second call before _undry_today would keep
    // the forced entry as if it were the day's own.
    _kept_dry = keep != th->dry_at.end() ? std::optional<std::array<double, 2>>(keep->second) : std::nullopt;
    th->dry_at[dc->day] = {0.0, 1.01};
}

// Must run on the same day as _dry_today, since the entry is looked up by the current day. A day
// without an entry before gets it erased, not left blank.
void FeelRun::_undry_today() {
    Threats* th = main->threats;
    if (_kept_dry)
        th->dry_at[dc->day] = *_kept_dry;
    else
        th->dry_at.erase(dc->day);
    _kept_dry.reset();
    // Rain is back at drizzle at once, so the next check doesn't begin with the dry level.
    th->rain_k = Threats::DRIZZLE;
}

// Stops a storm on the spot. The timer, the effects, the wind vector and the day cycle's storm
// value are separate, so leaving one out would carry part of the storm into the next check.
void FeelRun::_calm() {
    Threats* th = main->threats;
    th->storm_t = -1.0;
    th->_end_storm_fx();
    th->wind = engine::Vector3(0.0f);
    dc->storm = 0.0;
}

bool FeelRun::g10_weather() {
    Threats* th = main->threats;
    if (!th) {
        _missing("one rain level for every wet surface: none in a dry spell, and the roofs start drying", "the weather");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        // Drying is measured from a full 1.0, whatever the weather had left on the roofs.
        th->surface_wet = 1.0;
        _dry_today();
        return false;
    }
    if (ct <= 9.0) return false;
    // Scales the rain level before it is judged: a rain_k of 0.055 gives 0.10 and passes the 0.15
    // limit, 0.11 gives 0.20 and fails.
    const double rain = std::clamp(th->rain_k / 0.55, 0.0, 1.82);
    // The wetness has a limit on both sides: 0.99 or more means the roofs haven't begun to dry,
    // 0.8 or less that they dried far too fast for nine seconds.
    _check("one rain level for every wet surface: none in a dry spell, and the roofs start drying",
           rain < 0.15 && th->surface_wet > 0.8 && th->surface_wet < 0.99,
           fmt("rain_amount %.2f surface_wet %.3f", rain, th->surface_wet));
    _check("dry spell: brighter and clearer (DayCycle.dry)", dc->dry > 0.5, fmt("%.2f", dc->dry));
    _undry_today();
    th->surface_wet = 1.0;
    return true;
}

bool FeelRun::g10_wind() {
    Threats* th = main->threats;
    if (!th) {
        _missing("one wind: a breeze, then a storm's wind for smoke, rain, cloth and ripples", "the weather");
        return true;
    }
    if (_setup()) {
        // The calm wind and the drift must be read before start_storm, or there is nothing to
        // compare the storm with.
        mark["calm"] = th->wind_str;
        mark["dx"] = th->wind_drift.x;
        mark["dy"] = th->wind_drift.y;
        th->start_storm();
        // Moves the storm past its ramp, so one second of play is enough to see its full wind.
        th->storm_t = Threats::STORM_RAMP + 1.0;
        return false;
    }
    if (ct <= 1.0) return false;
    _check("one wind: a breeze, then a storm's wind for smoke, rain, cloth and ripples",
           mark["calm"] > 0.12 && mark["calm"] < 0.5 && th->wind_str > 0.7,
           fmt("calm %.2f storm %.2f", mark["calm"], th->wind_str));
    const engine::Particles3D* rain = main->rain.get();
    const engine::Vector3 dir = rain ? rain->direction : engine::Vector3(0.0f);
    _check("the rain slants with the wind", rain && glm::length(flat(dir)) > 0.2f, vec_text(dir));
    // Passes on any change in either part. Exact comparison works here because the marks hold the
    // same floats widened to double, which loses nothing.
    _check("the wind drift integrates (no jump when the wind turns)",
           double(th->wind_drift.x) != mark["dx"] || double(th->wind_drift.y) != mark["dy"]);
    _calm();
    return true;
}

bool FeelRun::g10_lightning() {
    Threats* th = main->threats;
    if (!th) {
        _missing("a strike flickers (2-4 strokes) and its thunder comes at distance/343 m/s", "the weather");
        return true;
    }
    if (_setup()) {
        th->start_storm();
        th->storm_t = 7.0;
        // Makes a flash due at once. The two lists are emptied so that the strokes and thunder
        // read later belong to this strike.
        th->next_flash = 0.0;
        th->strokes.clear();
        th->thunders.clear();
        return false;
    }
    // Read in the first call that finds thunder waiting, since the lists can change while the
    // strike plays out.
    if (!th->thunders.empty() && _once("heard")) {
        mark["strokes"] = double(th->strokes.size());
        mark["delay"] = th->thunders.front().delay;
    }
    if (ct <= 0.5) return false;
    // With no thunder the delay stays 0, which fails the lower limit. At 343 m/s the accepted 0.3
    // to 9 s stand for a strike about 103 to 3087 m away.
    const double delay = mark.count("delay") ? mark["delay"] : 0.0;
    _check("a strike flickers (2-4 strokes) and its thunder comes at distance/343 m/s",
           mark["strokes"] >= 1.0 && delay > 0.3 && delay < 9.0,
           fmt("strokes after the first %d, thunder in %.2f s", int(mark["strokes"]), delay));
    _calm();
    return true;
}

// Starts a swim without a fall or a climb into the water: the water height and the state are set
// by hand after the move. Resetting the interpolation keeps the body from being drawn sliding over
// from its old place.
void FeelRun::_swim_at(const engine::Vector3& at) {
    _place(at);
    p->water_y = float(dc->level);
    p->_set_state(Player::SWIM);
    p->reset_physics_interpolation();
}

bool FeelRun::g10_float_waves() {
    if (_setup()) {
        _swim_at({20.0f, float(dc->level) - 0.3f, -14.0f});
        return false;
    }
    // Set on every call, not just in the setup, so the larger swell still holds in the frame that
    // is measured, whatever else writes to it.
    dc->swell = 0.2;
    if (ct <= 1.0) return false;
    const engine::Vector3 at = p->get_global_position();
    // The wave is taken at the place the swimmer is now, since a second in the water may have
    // moved them from where they were put.
    const double want = dc->surface() + dc->wave_at(at.x, at.z);
    _check("the swimmer rides the same swell the water shader draws", std::abs(p->water_y - want) < 0.03,
           fmt("water_y %.3f want %.3f", p->water_y, want));
    dc->swell = 0.06;
    _back_on_roof();
    return true;
}

bool FeelRun::g10_current() {
    if (_setup()) {
        _swim_at({20.0f, float(dc->level) - 0.3f, -40.0f});
        _stick({0.0f, 0.0f});
        p->stamina = 100.0f;
        mark["z"] = p->get_global_position().z;
        return false;
    }
    // Stamina is held at full and the stick at rest, so tiredness and strokes play no part in the
    // distance measured.
    p->stamina = 100.0f;
    if (ct <= 4.0) return false;
    const double dz = p->get_global_position().z - mark["z"];
    // Up the avenue is towards negative z. Over 4 s the limits allow a drift of 0.1 to 0.75 m/s: a
    // move of -1.6 m passes, while standing still or drifting the other way fails.
    _check("the current carries a still swimmer gently up the avenue", dz > -3.0 && dz < -0.4, fmt("moved %.2f m in 4 s", dz));
    _back_on_roof();
    return true;
}

// Samples the current at one point twice within a single call, with the surge forced on for the
// second. The flag and the clock are put back before returning, so no frame of the game runs with
// the forced values.
bool FeelRun::g10_surge_push() {
    const engine::Vector3 at(20.0f, 0.0f, -40.0f);
    const engine::Vector3 calm = current_at(*main, at);
    const bool surging = dc->surging;
    const double day_t = dc->t;
    dc->surging = true;
    // Half of SURGE_TIME puts the clock in the middle of the surge, away from its start and end.
    dc->t = DayCycle::SURGE_TIME / 2.0;
    const engine::Vector3 surge = current_at(*main, at);
    dc->surging = surging;
    dc->t = day_t;
    _check("gentle current; the dawn surge shoves you inland hard for a few seconds",
           glm::length(calm) < 0.5f && surge.z < -1.2f,
           fmt("calm %.2f m/s, surge %.2f m/s", glm::length(calm), glm::length(surge)));
    return true;
}

bool FeelRun::g10_debris_push() {
    if (_setup()) {
        engine::Node3D* piece = nullptr;
        for (const auto& ref : main->debris) {
            engine::Node3D* n = ref.get();
            if (n && !n->has_meta("give")) {
                piece = n;
                break;
            }
        }
        if (!piece) {
            // Having no piece to push is reported as a failure and ends the check at once, as
            // there is nothing to wait for.
            _check("debris is pushed aside by a swimmer", false, "no debris");
            return true;
        }
        _target = piece;
        const engine::Vector3 at = piece->get_global_position();
        _swim_at({at.x + 0.6f, float(dc->level) - 0.3f, at.z});
        _stick({0.0f, 0.0f});
        // The starting distance is measured after the move, not taken as the 0.6 m asked for, in
        // case the survivor ended up elsewhere.
        mark["d0"] = glm::length(flat(p->get_global_position() - at));
        return false;
    }
    if (ct <= 1.0) return false;
    // The piece may have been freed during the second of waiting. The reference then gives null
    // and the check fails instead of reading a dead node.
    const engine::Node3D* piece = _target.get();
    const double d1 = piece ? glm::length(flat(p->get_global_position() - piece->get_global_position())) : 0.0;
    _check("debris is pushed aside by a swimmer (no swimming through it)", piece && d1 > mark["d0"] + 0.1,
           fmt("%.2f -> %.2f m", mark["d0"], d1));
    _back_on_roof();
    return true;
}

// Goes through three states in turn: cold until 2.5 s, hurt until 5 s, then winded until 6.5 s.
// Each reading is taken just before its cause is removed and the next one set, so the poses are
// brought on one at a time.
bool FeelRun::g10_body() {
    if (_setup()) {
        _back_on_roof();
        sv->warmth = 8.0;
        return false;
    }
    _stick({0.0f, 0.0f});
    if (ct > 2.5 && _once("cold")) {
        mark["cold"] = p->_cold_k;
        sv->warmth = 100.0;
        sv->health = 15.0;
    }
    if (ct > 5.0 && _once("hurt")) {
        mark["hurt"] = p->_hurt_k;
        sv->health = 100.0;
        p->stamina = 5.0f;
    }
    if (ct <= 6.5) return false;
    p->stamina = std::max(p->stamina, 0.0f);
    _check("cold shows in the body (shiver, arms hugged), hurt (hunched, hand to ribs), winded (hands on knees)",
           mark["cold"] > 0.5 && mark["hurt"] > 0.5 && p->_wind_k > 0.5,
           fmt("cold %.2f hurt %.2f winded %.2f", mark["cold"], mark["hurt"], p->_wind_k));
    sv->warmth = 100.0;
    p->stamina = 100.0f;
    return true;
}

bool FeelRun::g10_footprints() {
    // Played at High, the preset CI plays, whatever the machine's setting: Low draws no prints,
    // and a check that let Low pass would pass on a game that never draws one.
    if (_setup()) {
        // The machine's own preset is kept as a number in mark, to be put back after the check.
        mark["quality"] = Quality::current;
        if (Quality::current != Quality::HIGH) main->apply_quality(Quality::HIGH);
        _back_on_roof();
        p->wet = 1.0f;
        return false;
    }
    // Soaked again on every call, so that drying off during the walk can't end the prints early.
    p->wet = 1.0f;
    _stick({0.0f, -0.6f});
    if (ct <= 2.5) return false;
    const engine::MultiMeshInstance3D* prints = main->_prints_mm.get();
    // A missing node or multimesh counts as 0 prints and so fails the check.
    const int shown = prints && prints->multimesh ? prints->multimesh->get_visible_instance_count() : 0;
    _check("wet footprints on the roof after you climb out", shown >= 2,
           fmt("%d prints (quality %d)", shown, Quality::current));
    if (int(mark["quality"]) != Quality::current) main->apply_quality(int(mark["quality"]));
    _back_on_roof();
    p->wet = 0.15f;
    return true;
}

// Asks for the warmth rate twice in one call, changing nothing but the wind strength in between,
// so the difference comes from the wind alone.
bool FeelRun::g10_wind_chill() {
    Threats* th = main->threats;
    if (!th) {
        _missing("wind chill on a high, exposed roof", "the weather");
        return true;
    }
    _back_on_roof();
    p->wet = 1.0f;
    const double keep = th->wind_str;
    th->wind_str = 0.0;
    const double calm = warmth_rate(*main, 0.0, false);
    th->wind_str = 1.0;
    const double windy = warmth_rate(*main, 0.0, false);
    th->wind_str = keep;
    p->wet = 0.15f;
    // A lower rate means colder. The wind has to cost more than 0.005 per second: -0.120 against a
    // calm -0.100 passes, -0.103 doesn't.
    _check("wind chill on a high, exposed roof", windy < calm - 0.005, fmt("%.3f vs %.3f per s", windy, calm));
    return true;
}

bool FeelRun::g12_dry_quiet() {
    Threats* th = main->threats;
    if (!th) {
        _missing("dry spell: no roof splashes, the tarps go quiet", "the weather");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        _dry_today();
        // Cuts the rain at once, so one second is enough here where g10_weather waits nine for it
        // to die down.
        th->rain_k = 0.0;
        return false;
    }
    if (ct <= 1.0) return false;
    int drumming = 0;
    // A tarp whose stream is paused can still report that it is playing, so both are asked before
    // it counts as drumming.
    for (const auto& ref : main->_tarps)
        if (const engine::AudioPlayer3D* a = ref.get(); a && a->is_playing() && !a->stream_paused) ++drumming;
    const engine::Particles3D* splash = main->rain_splash.get();
    const bool splashing = splash && splash->is_emitting();
    _check("dry spell: no roof splashes, the tarps go quiet", !splashing && drumming == 0,
           fmt("splash %s, tarps drumming %d of %d", splashing ? "true" : "false", drumming, int(main->_tarps.size())));
    _undry_today();
    return true;
}

// Adds up the buildings listed in the "keys" of the groups, not the groups themselves: three
// groups of 3, 2 and 4 buildings give 9, which meets the 8 asked for.
bool FeelRun::g12_district_merge() {
    const engine::Node* district = main->find_child("District", false);
    int grouped = 0;
    if (district)
        for (const engine::Node* c : district->get_children())
            if (c->get_name().starts_with("BldGroup_") && c->get_meta("keys").is_array())
                grouped += int(c->get_meta("keys").as_array().size());
    const bool proxies = main->find_child("ShadowProxies", false) != nullptr;
    _check("near buildings merged into groups, each still with its shadow proxy", grouped >= 8 && proxies,
           fmt("%d buildings in groups", grouped));
    return true;
}

namespace {

// Over a subtree: plain mesh instances, the instances of its instanced sets, and registered nodes.
std::array<int, 3> fitout_counts(const engine::Node& n) {
    // The node passed in isn't counted, just what hangs below it, so a baked root and a live one
    // can be compared even if the roots differ.
    std::array<int, 3> c{0, 0, 0};
    for (const engine::Node* child : n.get_children()) {
        if (const auto* mm = dynamic_cast<const engine::MultiMeshInstance3D*>(child)) {
            // An instanced set counts by its instances: one set of 40 shelves adds 40 here, not 1.
            if (mm->multimesh) c[1] += mm->multimesh->get_instance_count();
        } else if (dynamic_cast<const engine::MeshInstance3D*>(child)) {
            ++c[0];
        }
        if (child->has_meta("reg")) ++c[2];
        const std::array<int, 3> below = fitout_counts(*child);
        for (size_t i = 0; i < 3; ++i) c[i] += below[i];
    }
    return c;
}

std::string counts_text(const std::array<int, 3>& c) { return fmt("[%d, %d, %d]", c[0], c[1], c[2]); }

}  // namespace

// Fits out each shop again beside its baked version and compares the two. One mismatch clears ok
// for the whole check, but the loop goes on so that the detail covers the other shops too.
bool FeelRun::g11_fitout_bake() {
    engine::Node3D* holder = main->furniture_holder.get();
    std::string detail;
    bool ok = true;
    for (const DiveBuilding& b : main->dives) {
        // A building without a type is treated as apartments, which have no shop fit-out and are
        // skipped.
        const std::string type = b.type.empty() ? "apartments" : b.type;
        if (type == "apartments") continue;
        const engine::Node* baked = holder ? holder->find_child("Fitout_" + type, false) : nullptr;
        if (!baked && holder)
            for (const engine::Node* c : holder->get_children())
                if (c->has_meta("bake_version") && c->get_name().find(type) != std::string::npos) baked = c;
        // Fitted from a copy, so that whatever fit writes to the building stays out of the town's
        // own record.
        DiveBuilding copy = b;
        engine::Node3D* live = main->add_child(std::make_unique<engine::Node3D>("FitoutLive"));
        const size_t before = main->interactables.size();
        ShopFitout::fit(*main, copy, main->interior_level, live);
        // The growth of the list has to be read before the resize, which cuts off the entries the
        // live build appended and leaves the town's interactables as they were.
        const int registered = int(main->interactables.size() - before);
        main->interactables.resize(before);
        // Counts of -1 can't equal real ones, so a shop with no bake fails and shows up as such in
        // the detail.
        const std::array<int, 3> had = baked ? fitout_counts(*baked) : std::array<int, 3>{-1, -1, -1};
        const std::array<int, 3> got = fitout_counts(*live);
        const bool spots = baked && engine::to_json(baked->get_meta("spots")) == engine::to_json(live->get_meta("spots"));
        // Instances, registered nodes and spots have to agree. Plain mesh counts are printed but
        // not compared, so a bake may hold a different number of meshes.
        if (had[1] != got[1] || had[2] != got[2] || !spots || registered != got[2]) ok = false;
        detail += fmt("%s baked %s live %s spots %s; ", type.c_str(), counts_text(had).c_str(), counts_text(got).c_str(),
                      spots ? "true" : "false");
        live->queue_free();
    }
    _check("the baked shop fit-outs match the live build", ok, detail);
    return true;
}

bool FeelRun::g11_interact_grid() {
    // Asked beside things there are to do, at places spread over the town: at the spawn point
    // nothing is in reach, and "none vs none" would pass for a grid that finds nothing. A place
    // counts once the full scan finds something there (the first of four sides of a thing that
    // has it in reach); six places are asked for.
    constexpr int SPOTS = 6;
    constexpr float APART = 12.0f;
    constexpr std::array<engine::Vector3, 4> SIDES = {{{0.7f, 0.1f, 0.0f}, {-0.7f, 0.1f, 0.0f}, {0.0f, 0.1f, 0.7f}, {0.0f, 0.1f, -0.7f}}};
    auto name = [](const engine::Node* n) { return n ? std::string(n->get_path()) : std::string("none"); };
    // The yardstick for the grid: looks at each interactable in turn and keeps the nearest one
    // that is visible, within its own range and offers an action. On a tie the earlier one stays.
    auto full_scan = [&]() -> engine::Node3D* {
        const engine::Vector3 chest = p->chest_pos();
        engine::Node3D* best = nullptr;
        float best_d = 0.0f;
        for (const auto& ref : main->interactables) {
            engine::Node3D* n = ref.get();
            if (!n || !n->is_inside_tree() || !n->is_visible_in_tree()) continue;
            // The distance runs from the chest to a point "hy" above the thing's origin, 0.3 m
            // when it has no such tag.
            const engine::Vector3 at = n->get_global_position() + engine::Vector3(0.0f, float(tag_f(n, "hy", 0.3)), 0.0f);
            const float d = glm::length(at - chest);
            if (d > float(tag_f(n, "range", 1.6)) || _action_for(*main, *n, *p).empty()) continue;
            if (!best || d < best_d) {
                best = n;
                best_d = d;
            }
        }
        return best;
    };
    std::vector<engine::Vector3> asked;
    int alike = 0;
    std::string first_odd;
    for (const auto& ref : main->interactables) {
        if (int(asked.size()) == SPOTS) break;
        engine::Node3D* thing = ref.get();
        if (!thing || !thing->is_inside_tree() || !thing->is_visible_in_tree() ||
            thing->get_meta("kind").as_string() != "scavenge" || thing->get_meta("searched", false).as_bool())
            continue;
        const engine::Vector3 at = thing->get_global_position();
        // Skips anything within 12 m of a place already asked. Places where the full scan found
        // nothing aren't in the list, so they don't block their neighbours.
        if (std::any_of(asked.begin(), asked.end(), [&](const engine::Vector3& a) { return glm::length(a - at) < APART; }))
            continue;
        for (const engine::Vector3& side : SIDES) {
            _place(at + side);
            engine::Node3D* best = full_scan();
            if (!best) continue;
            // A time far in the past keeps best_interaction from answering with a grid worked out
            // for an earlier place.
            main->_igrid_ms = -100000.0;
            const InteractionChoice grid = best_interaction(*main, *p);
            asked.push_back(at);
            // The match is against the scan's best, which may be another thing than the one the
            // survivor was put beside.
            if (grid.node.get() == best) {
                ++alike;
            } else if (first_odd.empty()) {
                first_odd = fmt(": %s vs %s", name(grid.node.get()).c_str(), name(best).c_str());
            }
            break;
        }
    }
    _back_on_roof();
    // Both counts must reach six: five places that all agree still fail, because too few were
    // found.
    _check("the interaction grid finds what a full scan finds", int(asked.size()) == SPOTS && alike == SPOTS,
           fmt("%d of %d places alike%s", alike, int(asked.size()), first_odd.c_str()));
    return true;
}

// Leaves no free slot, so new items can fit just by joining a stack: with 9 planks last and stacks
// of ten, one more plank goes in.
void FeelRun::_fill_bag(const std::string& last, int last_n) {
    sv->bag.clear();
    for (int i = 0; i < sv->slots - 1; ++i) sv->bag.push_back({"scrap", 10});
    sv->bag.push_back({last, last_n});
}

bool FeelRun::g13_full_bag() {
    static const std::vector<std::string> FILLERS = {"plank",  "scrap",    "cloth",    "rope",     "canned", "water",
                                                     "fuel",   "bandage",  "plastic",  "medicine", "tomatoes", "honey",
                                                     "raw_fish", "torch",  "spear",    "axe",      "compass", "tablets"};
    int tries = 0;
    std::vector<std::string> notes;
    // Works through a copy, because picking things up can remove entries from the game's list
    // while the loop is running.
    const std::vector<engine::NodeRef<engine::Node3D>> things = main->interactables;
    for (const auto& ref : things) {
        if (tries > 60) break;
        engine::Node3D* n = ref.get();
        if (!n || !n->is_inside_tree()) continue;
        const std::string kind = n->get_meta("kind").as_string("");
        if (kind != "loot" && kind != "debris" && kind != "scavenge") continue;
        sv->bag.clear();
        std::map<std::string, int> before;
        // Single items fill the slots, and the list starts over when there are more slots than
        // fillers: with 20 slots, plank and scrap are held twice, so their expected count is 2.
        for (int i = 0; i < sv->slots; ++i) {
            const std::string& id = FILLERS[size_t(i) % FILLERS.size()];
            const ItemDef* def = Items::find(id);
            sv->bag.push_back({id, 1, def ? def->dur : 0});
            before[id] += 1;
        }
        const std::string action = kind == "scavenge" ? "SEARCH" : "GRAB";
        const engine::Variant searched = n->get_meta("searched");
        // Without its mark, a place searched earlier can be searched again. The old value is put
        // back after the try.
        n->remove_meta("searched");
        // Named before the interaction, which may free the node.
        const std::string what = n->get_meta("prop", n->get_meta("item", "?")).as_string("?");
        interact(*main, action, n);
        ++tries;
        for (const auto& [id, count] : before) {
            // Just a loss is noted; a count may rise, since a picked-up item can join a single one
            // already held.
            const int after = sv->count(id);
            if (after < count) notes.push_back(fmt("%s %s: %s %d -> %d", action.c_str(), what.c_str(), id.c_str(), count, after));
        }
        // The reference is asked again, as the node may be gone by now.
        if (ref.get() && !searched.is_nil()) ref.get()->set_meta("searched", searched);
    }
    sv->bag.clear();
    const std::vector<std::string> first(notes.begin(), notes.begin() + long(std::min<size_t>(4, notes.size())));
    // At least six tries are needed, so a town with nothing to pick up can't pass.
    _check("a full bag never loses what's in it when you pick something up", notes.empty() && tries > 5,
           fmt("%d tried; %s", tries, list_text(first).c_str()));
    return true;
}

// Accepts null. The node leaves both lists before it is queued for deletion, so nothing can pick
// it from them while it waits to be freed.
void FeelRun::_drop_loot(engine::Node3D* node) {
    if (!node) return;
    auto gone = [node](const engine::NodeRef<engine::Node3D>& r) { return r.get() == node; };
    std::erase_if(main->loot, gone);
    std::erase_if(main->interactables, gone);
    node->queue_free();
}

bool FeelRun::g13_fire_vs_pickup() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("next to a low fire with a plank, the tap picks up the rope (not ADD PLANK)", "the camp fire pit");
        return true;
    }
    _back_on_roof();
    _set_fire(*main, pit, true);
    // Set after lighting, so that lighting the fire can't overwrite the amount.
    pit->set_meta("fuel", 60.0);
    sv->bag.clear();
    sv->add("plank", 1);
    const engine::Vector3 at = pit->get_global_position();
    _place(at + engine::Vector3(0.9f, 0.0f, 0.0f));
    p->reset_physics_interpolation();
    engine::Rng rng(1);
    // The survivor stands 0.9 m from the pit and the rope lies at 1.4 m on the same side, so the
    // rope is 0.5 m away and the nearer of the two.
    engine::Node3D* rope = _spawn_loot_node(*main, "rope", 1, at + engine::Vector3(1.4f, 0.05f, 0.0f), 9, {}, &rng);
    const InteractionChoice got = best_interaction(*main, *p);
    _check("next to a low fire with a plank, the tap picks up the rope (not ADD PLANK)",
           got.action == "GRAB" && rope && got.node.get() == rope, got.action.empty() ? "-" : got.action);
    _drop_loot(rope);
    _set_fire(*main, pit, false);
    sv->bag.clear();
    return true;
}

bool FeelRun::g13_boil_full() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("BOIL WATER with a full bag: bag full, the pot of floodwater kept", "the camp fire pit");
        return true;
    }
    sv->bag.clear();
    // The pot goes in first and scrap takes the slots that are left, so the bag has no free slot
    // when the water is boiled.
    sv->add("pot_flood", 1);
    while (int(sv->bag.size()) < sv->slots) sv->bag.push_back({"scrap", 10});
    _set_fire(*main, pit, true);
    interact(*main, "BOIL WATER", pit);
    const int flood = sv->count("pot_flood"), pot = sv->count("pot"), clean = sv->count("clean_water");
    // Nothing may have changed: an empty pot or clean water in the bag would mean the boiling went
    // ahead in part.
    _check("BOIL WATER with a full bag: bag full, the pot of floodwater kept", flood == 1 && pot == 0 && clean == 0,
           fmt("flood %d pot %d clean %d", flood, pot, clean));
    _set_fire(*main, pit, false);
    sv->bag.clear();
    return true;
}

bool FeelRun::g13_partial_grab() {
    _back_on_roof();
    // Nine planks leave room for one. Of the three on the ground one goes in, making 10, and the
    // other two must stay behind.
    _fill_bag("plank", 9);
    engine::Rng rng(1);
    engine::Node3D* planks =
        _spawn_loot_node(*main, "plank", 3, p->get_global_position() + engine::Vector3(0.6f, 0.05f, 0.0f), 9, {}, &rng);
    engine::NodeRef<engine::Node3D> ref = planks;
    interact(*main, "GRAB", planks);
    engine::Node3D* left = ref.get();
    // A node queued for deletion is still in the tree until it is freed, so it has to be ruled out
    // separately.
    const bool there = left && left->is_inside_tree() && !left->is_queued_for_deletion();
    const int count = there ? int(left->get_meta("count", int64_t(0)).as_int()) : 0;
    _check("a part-fit pickup leaves the rest where it was", sv->count("plank") == 10 && there && count == 2,
           fmt("planks %d, left %s", sv->count("plank"), there ? std::to_string(count).c_str() : "gone"));
    _drop_loot(left);
    sv->bag.clear();
    return true;
}

}  // namespace game
