/*
 * Plans the run's rescue: picks up to three landing towers, places crates that may hold the radio
 * and igniter parts, and tracks progress to the pickup. setup_towers must run before setup_spots,
 * which keeps crates off the towers it finds. Each reset then draws one tower and one live crate
 * of each kind, and restore puts saved choices back; both copy the chosen tower into the threats
 * component's landing zone. The step list is worked out afresh from the survivor's bag and the
 * radio flag, while the per-frame process soaks and dries the igniter.
 */
#include "game/threats/rescue_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "engine/core/record.h"
#include "engine/physics/physics_space.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/content/town_rules.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/life/roof_life.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"

namespace game {

// Given out by index after the towers are sorted, so the count here and the cap in setup_towers
// must agree. The names are only marked for translation; engine::tr turns them into the player's
// language where they are shown.
const char* const RescuePlan::TOWER_NAMES[3] = {engine::tr_noop("the Harbour Tower"), engine::tr_noop("the old Telephone Exchange"), engine::tr_noop("Corwen House")};

namespace {

// Returned by _free_spot in all three coordinates when no place was found; callers test one of
// them with std::isfinite before using the spot.
constexpr float NO_SPOT = std::numeric_limits<float>::infinity();

// Distance in metres from the world origin to the rectangle's centre, over x and z only.
float centre_distance(const GroundRect& r) { return std::hypot(r.x + r.w / 2.0f, r.z + r.d / 2.0f); }

engine::Vector3 rect_centre(const GroundRect& r, float y) { return {r.x + r.w / 2.0f, y, r.z + r.d / 2.0f}; }

// Compares by value with 1 mm of slack, because the towers hold copies of the roof rectangles and
// not pointers to them.
bool same_rect(const GroundRect& a, const GroundRect& b) {
    constexpr float EPS = 1e-3f;
    return std::abs(a.x - b.x) < EPS && std::abs(a.z - b.z) < EPS && std::abs(a.w - b.w) < EPS && std::abs(a.d - b.d) < EPS;
}

// Each row is an array of item id, count and chance. first_give relies on the id coming first in
// the row.
engine::Array loot_rows(std::initializer_list<std::tuple<const char*, int, double>> rows) {
    engine::Array out;
    for (const auto& [id, n, chance] : rows) out.push_back(engine::Array{std::string(id), int64_t(n), chance});
    return out;
}

// The first item id of a crate's give list ("" when it has none).
std::string first_give(const engine::Node3D& crate) {
    const engine::Variant give = crate.get_meta("give", engine::Array{});
    if (!give.is_array() || give.as_array().empty()) return {};
    const engine::Variant& row = give.as_array().front();
    return row.is_array() && !row.as_array().empty() ? row.as_array().front().as_string() : std::string();
}

}  // namespace

// ---- Build ----

void RescuePlan::setup_towers(Main* m) {
    // Starts the tower and pad lists over. The fixed mix with the launch seed makes this
    // generator's sequence repeat for the same seed; the crate spots, crate turns and per-run
    // picks all draw from it in order, so an extra draw anywhere shifts those that follow.
    main = m;
    set_name("RescuePlan");
    rng.seed(engine::launch_seed() ^ 0x5e5c0e);
    towers.clear();
    pads.clear();
    if (!main) return;
    // Crafting the radio brings the coastguard's message.
    build_links().radio_built = [](Main& m) {
        // Looks the plan up through the main node at the time of the call, so the link keeps no
        // pointer to this object and does nothing when there is no plan.
        if (m.plan) m.plan->radio_built();
    };
    for (const NearRoof& n : main->near_roofs) {
        if (n.hero || !n.btype.empty() || WorldEvents::is_candidate(roof_key(n.rect))) continue;
        // A helipad qualifies at any height and distance. Any other roof must reach TOWER_MIN_H
        // and have its centre less than 80 m from the origin.
        if (!n.helipad && !(n.h >= TOWER_MIN_H && centre_distance(n.rect) < 80.0f)) continue;
        TowerRecord t;
        t.rect = n.rect;
        t.h = n.h;
        t.helipad = n.helipad;
        t.center = rect_centre(n.rect, n.h + 0.12f);
        towers.push_back(t);
    }
    // Helipads come first whatever their height, then taller before lower. The stable sort keeps
    // equal roofs in near_roofs order, which matters because both the name and the saved landing
    // zone are an index into this order.
    std::stable_sort(towers.begin(), towers.end(), [](const TowerRecord& a, const TowerRecord& b) {
        if (a.helipad != b.helipad) return a.helipad;
        return a.h > b.h;
    });
    if (towers.size() > 3) towers.resize(3);
    // Every tower gets a painted pad here, once per build; which of them is the landing zone is
    // decided later by lz_i.
    for (size_t i = 0; i < towers.size(); ++i) {
        towers[i].name = TOWER_NAMES[i];
        pads.emplace_back(paint_landing_pad(*main, towers[i].center, PadLook{}));
    }
}

bool RescuePlan::is_tower(const Main& m, const GroundRect& r) {
    if (!m.plan) return false;
    return std::any_of(m.plan->towers.begin(), m.plan->towers.end(), [&](const TowerRecord& t) { return same_rect(t.rect, r); });
}

// Tries up to 60 random points inside the roof's margin and returns the first that passes every
// test, or NO_SPOT. A negative reach means the half-width of the standard spot box. Without a
// physics space the overlap test is skipped, and without a main node the ladder test.
engine::Vector3 RescuePlan::_free_spot(const GroundRect& r, float h, float reach) {
    namespace rules = game::town;
    engine::PhysicsSpace* space = main ? engine::PhysicsSpace::of(main) : nullptr;
    // Brings the physics space up to date before the queries, so that props placed just before are
    // tested where they now stand.
    if (space) space->sync_transforms();
    const engine::Vector3 half(float(rules::SPOT_BOX[0] / 2.0), float(rules::SPOT_BOX[1] / 2.0), float(rules::SPOT_BOX[2] / 2.0));
    if (reach < 0.0f) reach = std::max(half.x, half.z);
    // What is set round the spot needs the whole reach clear, not just the spot box, and keeps
    // off the ladders' tops by what it reaches beyond the box (twice: a camp's tent stands behind).
    const engine::Vector3 clear(std::max(half.x, reach), half.y, std::max(half.z, reach));
    // For example, with a box half-width of 0.5 m and a reach of 2 m the ladder clearance grows by
    // 2 x 1.5 = 3 m; at the default reach nothing is added.
    const float ladder_clear = float(rules::SPOT_LADDER_CLEAR) + 2.0f * std::max(0.0f, reach - std::max(half.x, half.z));
    for (int i = 0; i < 60; ++i) {
        const float x = float(rng.randf_range(r.x + rules::SPOT_MARGIN, r.x + r.w - rules::SPOT_MARGIN));
        const float z = float(rng.randf_range(r.z + rules::SPOT_MARGIN, r.z + r.d - rules::SPOT_MARGIN));
        // On a green roof's mat or a terrace's deck the spot is its top: set on the deck, a crate's
        // floor and feet would lie level with the layer's faces inside it.
        const RoofLife::Ground ground = RoofLife::ground_under(x, z, reach, h + float(rules::DECK));
        // Part of the reach would lie on the layer and part off it, so there is no single height
        // to set the spot on.
        if (ground.straddles) continue;
        const engine::Vector3 spot(x, ground.top, z);
        if (space) {
            std::array<engine::OverlapHit, 1> hits{};
            const engine::Transform3D at(engine::Basis(1.0f), spot + engine::Vector3(0.0f, float(rules::SPOT_LIFT), 0.0f));
            // One hit slot is enough, since any overlap rejects the point.
            if (space->world.overlap_shape(engine::ShapeDesc::box(clear), at, {}, hits) > 0) continue;
        }
        const bool by_ladder = main && std::any_of(main->ladders.begin(), main->ladders.end(), [&](const LadderRecord& l) {
                                   return glm::length(l.inside - spot) < ladder_clear;
                               });
        if (by_ladder) continue;
        return spot;
    }
    return engine::Vector3(NO_SPOT);
}

void RescuePlan::setup_spots() {
    if (!main) return;
    // Crate roofs must stand at least 0.3 m above the flood level of day DAYS - 1.
    const float above = float(DayCycle::level_for_day(DayCycle::DAYS - 1) + 0.3);
    std::vector<const NearRoof*> roofs;
    for (const NearRoof& n : main->near_roofs) {
        if (n.hero || n.helipad || WorldEvents::is_candidate(roof_key(n.rect)) || is_tower(*main, n.rect)) continue;
        if (n.h >= above && centre_distance(n.rect) <= 75.0f) roofs.push_back(&n);
    }
    // Shuffles the roofs from the last place down, so the first CRATES of them are a random
    // choice. It draws from the global generator, not from the plan's own seeded one.
    for (size_t i = roofs.size(); i > 1; --i) std::swap(roofs[i - 1], roofs[engine::global_rng().pick(i)]);
    // The crates' uids are one fixed block, however many are placed, so the furniture registered
    // after them keeps its uids from launch to launch.
    const int64_t first_uid = main->_next_uid;
    main->_next_uid += CRATES;
    for (size_t i = 0; i < roofs.size() && i < size_t(CRATES); ++i) {
        const engine::Vector3 spot = _free_spot(roofs[i]->rect, roofs[i]->h);
        // The roof is skipped without a replacement: its uid stays unused and its turn as radio or
        // igniter crate is lost, so fewer crates than CRATES may stand.
        if (!std::isfinite(spot.x)) continue;
        // Even turns hold a radio and odd ones an igniter, so the two kinds alternate over the
        // shuffled roofs.
        const bool radio = i % 2 == 0;
        const char* item = radio ? "radio_set" : "igniter";
        engine::Node3D* crate = prop(*main, radio ? "wooden_crate_01" : "plastic_crate_01", spot,
                                     float(rng.randf_range(0.0, 2.0 * std::numbers::pi)), 1.0f, main);
        if (!crate) continue;
        // _set_live finds this holder by the name "Part" to show or hide the model, so the name
        // must stay the same in both places.
        auto holder = std::make_unique<engine::Node3D>("Part");
        holder->set_position({0.0f, radio ? 0.36f : 0.27f, 0.0f});
        engine::Node3D* vis = crate->add_child(std::move(holder));
        part_model(item, vis, *main);
        crate->set_meta("uid", first_uid + int64_t(i));
        engine::Dictionary data;
        // At this point every crate is given its part for certain; _set_live later leaves it in
        // one crate of each kind.
        data.set("give", loot_rows({{item, 1, 1.0}}));
        data.set("range", 1.8);
        data.set("hy", 0.5);
        data.set("part", std::string(item));
        data.set("vis", std::string(vis->get_name()));
        _register(*main, crate, "scavenge", data);
        (radio ? radio_spots : igniter_spots).emplace_back(crate);
    }
    _solidify_roof_props(*main);
}

// Builds the model from simple shapes without colliders, under a holder of its own. Main bodies
// stand on the holder's origin: the radio's box is 0.2 m high and centred at 0.1 m. An unknown id
// gives an empty holder, not null.
engine::Node3D* RescuePlan::part_model(const std::string& id, engine::Node* parent, Main& m) {
    auto holder = std::make_unique<engine::Node3D>("PartModel");
    engine::Node3D* p = parent->add_child(std::move(holder));
    auto flat = [&m](float r, float g, float b, float rough = 0.6f) { return _flat(m, engine::Color(r, g, b, 1.0f), rough); };
    auto tilt = [](engine::MeshInstance3D* mi, const engine::Vector3& rot) {
        if (mi) mi->set_rotation(rot);
    };
    if (id == "radio_set" || id == "radio") {
        box(m, {0.32f, 0.2f, 0.12f}, {0.0f, 0.1f, 0.0f}, flat(0.12f, 0.12f, 0.13f), false, p);
        box(m, {0.2f, 0.1f, 0.01f}, {-0.04f, 0.11f, 0.065f}, flat(0.62f, 0.58f, 0.46f), false, p);
        cyl(m, 0.025f, 0.03f, {0.11f, 0.1f, 0.07f}, flat(0.75f, 0.75f, 0.78f, 0.3f), false, p, 10);
        tilt(cyl(m, 0.006f, 0.36f, {0.1f, 0.36f, -0.03f}, flat(0.75f, 0.75f, 0.78f, 0.3f), false, p, 6), {0.0f, 0.0f, -0.3f});
    } else if (id == "battery") {
        box(m, {0.26f, 0.19f, 0.17f}, {0.0f, 0.095f, 0.0f}, flat(0.05f, 0.05f, 0.06f), false, p);
        cyl(m, 0.02f, 0.03f, {-0.07f, 0.205f, 0.0f}, flat(0.75f, 0.1f, 0.08f), false, p, 8);
        cyl(m, 0.02f, 0.03f, {0.07f, 0.205f, 0.0f}, flat(0.15f, 0.15f, 0.16f), false, p, 8);
    } else if (id == "flare_pistol") {
        const auto orange = flat(0.95f, 0.42f, 0.08f, 0.5f);
        box(m, {0.1f, 0.07f, 0.06f}, {-0.02f, 0.08f, 0.0f}, orange, false, p);
        // The quarter turn about z lays the upright cylinder along x as the barrel.
        tilt(cyl(m, 0.032f, 0.2f, {0.1f, 0.085f, 0.0f}, orange, false, p, 10), {0.0f, 0.0f, float(std::numbers::pi / 2.0)});
        tilt(box(m, {0.05f, 0.1f, 0.045f}, {-0.05f, 0.03f, 0.0f}, flat(0.1f, 0.1f, 0.1f), false, p), {0.0f, 0.0f, 0.25f});
    } else if (id == "igniter" || id == "igniter_wet") {
        // A soaked igniter has the same shape in a darker grey.
        const float grey = id == "igniter" ? 0.72f : 0.3f;
        cyl(m, 0.07f, 0.05f, {0.0f, 0.025f, 0.0f}, flat(grey, grey, grey * 1.02f, 0.4f), false, p, 16);
        box(m, {0.1f, 0.004f, 0.025f}, {0.0f, 0.052f, 0.0f}, flat(0.75f, 0.1f, 0.08f), false, p);
    } else if (id == "dry_bag") {
        cyl(m, 0.08f, 0.3f, {0.0f, 0.15f, 0.0f}, flat(0.95f, 0.78f, 0.1f, 0.7f), false, p, 14);
        box(m, {0.17f, 0.03f, 0.03f}, {0.0f, 0.29f, 0.0f}, flat(0.05f, 0.05f, 0.05f), false, p);
    }
    return p;
}

// ---- Per run ----

TowerRecord RescuePlan::lz() const {
    // Returns a copy. The index is clamped, and with no towers the record is a default one, so
    // callers that show its name check for towers first.
    if (towers.empty()) return {};
    return towers[size_t(std::clamp(lz_i, 0, int(towers.size()) - 1))];
}

void RescuePlan::_hand_lz_to_threats() {
    // With no towers the threats component keeps the landing zone it already has. What is handed
    // over is a copy, so this must run again after each change of lz_i, as reset and restore do.
    if (!main || !main->threats || towers.empty()) return;
    const TowerRecord t = lz();
    LandingZone& z = main->threats->lz;
    z.x = t.rect.x;
    z.z = t.rect.z;
    z.w = t.rect.w;
    z.d = t.rect.d;
    z.h = t.h;
    z.center = t.center;
    z.set = true;
}

void RescuePlan::_set_live(std::vector<engine::NodeRef<engine::Node3D>>& crates, int live, const char* part, const char* f1,
                           const char* f2, double c1, double c2) {
    // The crate at index live gives the part for certain and shows its model; the others get the
    // two filler items at chances c1 and c2 and hide it. A live of -1 makes them all filler.
    for (size_t i = 0; i < crates.size(); ++i) {
        engine::Node3D* crate = crates[i].get();
        if (!crate) continue;
        const bool is_live = int(i) == live;
        crate->set_meta("give", is_live ? loot_rows({{part, 1, 1.0}}) : loot_rows({{f1, 1, c1}, {f2, 1, c2}}));
        if (engine::Node* vis = crate->find_child("Part", false)) {
            if (auto* v = dynamic_cast<engine::Node3D*>(vis)) v->set_visible(is_live);
        }
    }
}

int RescuePlan::_live_index(const std::vector<engine::NodeRef<engine::Node3D>>& crates, const char* part) {
    // The live crate is not stored anywhere else: it is recognised by the part being first in its
    // give list. The result is -1 when no list starts with the part, and the last match if several
    // do.
    int live = -1;
    for (size_t i = 0; i < crates.size(); ++i) {
        if (crates[i] && first_give(*crates[i].get()) == part) live = int(i);
    }
    return live;
}

void RescuePlan::reset() {
    radio_on = false;
    dry_t = 0.0;
    if (towers.empty()) return;
    // The landing zone is drawn anew for each run, among the towers fixed at build time.
    lz_i = int(rng.randi() % uint32_t(towers.size()));
    _hand_lz_to_threats();
    // The floor of 1 avoids a modulo by zero when no crate was placed; the index 0 then matches
    // nothing.
    _set_live(radio_spots, int(rng.randi() % uint32_t(std::max<size_t>(radio_spots.size(), 1))), "radio_set", "scrap",
              "cloth", 0.6, 0.4);
    _set_live(igniter_spots, int(rng.randi() % uint32_t(std::max<size_t>(igniter_spots.size(), 1))), "igniter", "plastic",
              "canned", 0.6, 0.3);
}

void RescuePlan::radio_built() {
    // Set before anything else, because steps() names the tower only while this flag is on.
    radio_on = true;
    if (!main || towers.empty()) return;
    if (GameAudio* audio = service<GameAudio>(main)) audio->play("ui_boon", -4.0);
    if (main->hud) {
        const std::string said = engine::tr_format("Final pickup from the roof of %s, day %d. Fire a flare when you hear us.",
                                                   {engine::tr(lz().name), DayCycle::DAYS});
        main->hud->banner(engine::tr("THE RADIO CRACKLES INTO LIFE"), engine::tr("Coastguard: ") + "\"" + said + "\"");
    }
    // Two toggles leave an open map open, but make it close and open again now that the radio is
    // on.
    if (main->map_on) {
        main->_routine(MainRoutine::ToggleMap);
        main->_routine(MainRoutine::ToggleMap);
    }
}

// Crafting uses up the parts, so a later result counts for the earlier steps: a working radio
// ticks off the broken radio and the battery, and a flare ticks off its three ingredients.
std::vector<PlanStep> RescuePlan::steps() const {
    const Survival* s = main ? main->survival : nullptr;
    auto has = [s](const char* id) { return s && s->count(id) > 0; };
    const bool won = main && main->threats && main->threats->won;
    // A won run has already spent its flare, so the win stands in for it and the flare steps stay
    // ticked.
    const bool flare = has("flare") || won;
    std::string how6 = engine::tr("A sealed tin in a crate on a rooftop. Swimming soaks it unless it's in a DRY BAG");
    if (has("igniter_wet")) how6 = engine::tr("Yours is soaked: stand by a lit fire to dry it");
    std::string how8 = engine::tr("Unknown until the radio works: one of the three tallest towers");
    if (radio_on) {
        const std::string name = towers.empty() ? engine::tr("the tower") : engine::tr(lz().name);
        how8 = engine::tr_format("Get to %s (on the map) and fire the flare when the helicopter circles", {name});
    }
    return {
        {radio_on || has("radio_set"), engine::tr("Find a broken radio"), engine::tr("Search the crates on the rooftops near camp")},
        {radio_on || has("battery"), engine::tr("Find a battery"), engine::tr("Dive into the hardware store or the corner shop")},
        {radio_on, engine::tr("Build the RADIO (CRAFT)"),
         engine::tr("Broken radio + battery + 1 scrap. The coastguard will name the landing zone")},
        {flare || has("flare_kit"), engine::tr("Find flare cartridges"), engine::tr("Deep floors of the flooded buildings: DIVE")},
        {flare || has("flare_pistol"), engine::tr("Find the flare pistol"),
         engine::tr("On the deepest floor of one of the flooded buildings")},
        {flare || has("igniter"), engine::tr("Find a dry igniter"), how6},
        {flare, engine::tr("Build the SIGNAL FLARE (CRAFT)"), engine::tr("Cartridges + flare pistol + dry igniter")},
        {won, engine::tr_format("Reach the landing zone by day %d", {DayCycle::DAYS}), how8},
    };
}

PlanStep RescuePlan::next_step() const {
    // Takes the first open step in list order, even if later ones are done; when all are done it
    // returns a finished step with empty texts.
    for (const PlanStep& s : steps())
        if (!s.done) return s;
    return {true, "", ""};
}

// ---- Save ----

engine::Variant RescuePlan::save_state() const {
    // Stores positions in the tower and crate lists, not the objects, so restore has to fit them
    // to the lists of the current launch.
    engine::Dictionary d;
    d.set("lz", int64_t(lz_i));
    d.set("radio", radio_on);
    d.set("live_r", int64_t(_live_index(radio_spots, "radio_set")));
    d.set("live_i", int64_t(_live_index(igniter_spots, "igniter")));
    return d;
}

void RescuePlan::restore(const engine::Variant& part) {
    if (!part.is_dictionary()) return;
    const engine::Dictionary& d = part.as_dictionary();
    lz_i = int(engine::rec_int(d, "lz", lz_i));
    // A missing key keeps the current tower, and an index beyond this launch's towers falls back
    // to the last one.
    lz_i = towers.empty() ? 0 : std::clamp(lz_i, 0, int(towers.size()) - 1);
    radio_on = engine::rec_bool(d, "radio", false);
    _hand_lz_to_threats();
    // A saved live crate past this launch's crates (they are placed afresh each launch) is picked
    // again, so the part can still be found; -1 stays none.
    auto live = [this](int64_t saved, size_t count) {
        // With 4 crates a saved 2 stays 2 and a saved 6 becomes a random 0 to 3. The test for an
        // empty list comes first, as the modulo below needs a count above zero.
        if (saved < 0 || count == 0) return -1;
        if (saved >= int64_t(count)) return int(rng.randi() % uint32_t(count));
        return int(saved);
    };
    _set_live(radio_spots, live(engine::rec_int(d, "live_r", -1), radio_spots.size()), "radio_set", "scrap", "cloth", 0.6, 0.4);
    _set_live(igniter_spots, live(engine::rec_int(d, "live_i", -1), igniter_spots.size()), "igniter", "plastic", "canned",
              0.6, 0.3);
}

// ---- Igniter ----

void RescuePlan::_process(double delta) {
    if (!main || !main->built || !main->survival) return;
    Survival& s = *main->survival;
    const Player* p = main->player;
    // One igniter is soaked per frame, so several carried without a dry bag turn wet over as many
    // frames. A single dry bag protects them all.
    if (s.count("igniter") > 0 && s.count("dry_bag") == 0 && p && (p->state == Player::SWIM || p->state == Player::DIVE)) {
        s.remove("igniter", 1);
        s.add("igniter_wet", 1, true);
        if (main->hud) {
            main->hud->banner(engine::tr("THE IGNITER IS SOAKED"),
                              engine::tr("It won't strike wet. Dry it next to a lit fire \u2014 and make a DRY BAG"));
        }
    }
    if (s.count("igniter_wet") == 0) return;
    bool warm = false;
    if (p) {
        const engine::Vector3 at = p->get_global_position();
        for (const auto& ref : main->structures) {
            const engine::Node3D* st = ref.get();
            // Any lit structure counts as a fire, within WARM_REACH in a straight line, height
            // included.
            if (st && st->get_meta("lit", false).as_bool() && glm::length(st->get_global_position() - at) <= WARM_REACH) {
                warm = true;
                break;
            }
        }
    }
    if (!warm) {
        // Drying must be unbroken: one frame out of reach of a fire loses all the time gathered so
        // far.
        dry_t = 0.0;
        return;
    }
    dry_t += delta;
    if (dry_t > DRY_TIME) {
        // One igniter dries at a time; the timer restarts from zero for the next wet one.
        dry_t = 0.0;
        s.remove("igniter_wet", 1);
        s.add("igniter", 1, true);
        if (main->hud) main->hud->toast(engine::tr("The igniter has dried out by the fire: +1 Dry igniter"));
    }
}

}  // namespace game
