/*
 * Runs the town's scripted building collapse and sea fog, and hands the shark its turn. The
 * collapse is a small state machine held in a string: empty, then "warn", "fall" and "done",
 * advanced by time in update. The building is drawn afresh from the transforms recorded while it
 * stood, so nothing builds up from frame to frame, and reset only has to put those transforms
 * back. Things standing on the roof are noted as riders when the warning starts and are moved by
 * the same transform. Saving keeps the chosen key, the start time and the list of fallen
 * buildings, and restoring poses those buildings fully down at once.
 */
#include "game/threats/world_events.h"

#include <cmath>

#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/threats/street_startle.h"
#include "game/threats/threat_fx.h"
#include "game/ui/hud.h"

namespace game {

namespace {

using engine::Vector3;

constexpr double DEG = 3.14159265358979 / 180.0;

// Needs a and b to differ, since it divides by their distance. The result is flat at both ends:
// smoothstep(0.5, 0.72, 0.61) has t = 0.5 and gives 0.5.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
double move_toward(double from, double to, double d) { return from < to ? std::min(from + d, to) : std::max(from - d, to); }
// Compares only x and z, so height is left to the caller. The rectangle is widened by `grow` on
// all four sides and its edges count as inside.
bool inside(const GroundRect& r, const Vector3& p, float grow) {
    return p.x >= r.x - grow && p.x <= r.x + r.w + grow && p.z >= r.z - grow && p.z <= r.z + r.d + grow;
}
// The point lies at height 0; callers add the roof height or set the water level themselves.
Vector3 centre(const GroundRect& r) { return {r.x + r.w * 0.5f, 0.0f, r.z + r.d * 0.5f}; }

}  // namespace

void WorldEvents::_enter_tree() {
    rng.seed(uint64_t(engine::OS::ticks_usec()) ^ 0x5eedULL);
}

// All four numbers must agree to within a millimetre, so another rectangle that shares only the
// corner does not count as the fallen one.
bool WorldEvents::is_collapsed(float x, float z, float w, float d) const {
    for (const std::string& key : collapsed) {
        auto it = candidates.find(key);
        if (it != candidates.end()) {
            const GroundRect& r = it->second.rect;
            if (std::abs(r.x - x) < 1e-3f && std::abs(r.z - z) < 1e-3f && std::abs(r.w - w) < 1e-3f && std::abs(r.d - d) < 1e-3f)
                return true;
        } else if (key == roof_key(x, z)) {
            return true;  // a building this town does not hold as its own node still reads as gone
        }
    }
    return false;
}

// Cheap to call on every update, because `_found` ends it early. The flag is set before the
// lookup, so a lookup that finds nothing is repeated only with `again`. The transforms are
// recorded as the nodes have them at this moment, so the buildings must be standing when it runs.
void WorldEvents::_find_candidates(bool again) {
    if ((_found && !again) || !main) return;
    _found = true;
    candidates.clear();
    engine::Node* district = main->find_child("District", false);
    for (const char* key : CANDIDATES) {
        auto* mesh = district ? dynamic_cast<engine::Node3D*>(district->find_child(std::string("Bld_") + key, true)) : nullptr;
        const NearRoof* roof = nullptr;
        for (const NearRoof& n : main->near_roofs)
            if (roof_key(n.rect) == key) roof = &n;
        // Both the mesh and the roof record are required. The collision node is optional, and
        // later code checks it before moving it.
        if (!mesh || !roof) continue;
        CollapseCandidate c;
        c.mesh = mesh;
        c.xf_mesh = mesh->get_transform();
        if (auto* body = dynamic_cast<engine::Node3D*>(district->find_child(std::string("Col_") + key, true))) {
            c.body = body;
            c.xf_body = body->get_transform();
        }
        c.rect = roof->rect;
        c.h = roof->h;
        candidates[key] = c;
    }
    _build_shark();
    // A candidate picked before the town was known is picked again from what the town holds.
    if (collapse_state.empty() && !candidates.contains(collapse_key)) {
        collapse_key.clear();
        if (!candidates.empty()) {
            auto it = candidates.begin();
            // The range ends at size - 1 so that the iterator cannot land on end(); the caller's
            // check for an empty map is needed for the same reason.
            std::advance(it, rng.randi_range(0, int64_t(candidates.size()) - 1));
            collapse_key = it->first;
        }
    }
    // A repeated lookup comes through here again and must not add a second emitter.
    if (dust.get()) return;
    // One reusable dust burst.
    auto p = std::make_unique<engine::Particles3D>("CollapseDust");
    p->set_amount(40);
    p->lifetime = 2.4f;
    p->one_shot = true;
    // Stays silent until _dust_burst places it and restarts it.
    p->emitting = false;
    p->explosiveness = 0.8f;
    p->local_coords = false;
    p->emission_shape = engine::EmissionShape::Box;
    p->emission_box_extents = {1.2f, 0.3f, 1.2f};
    p->direction = {0.0f, -1.0f, 0.0f};
    p->spread = 40.0f;
    p->initial_velocity_min = 0.3f;
    p->initial_velocity_max = 1.4f;
    p->gravity = {0.0f, -2.2f, 0.0f};
    p->damping_min = 0.4f;
    p->damping_max = 1.0f;
    p->scale_min = 2.0f;
    p->scale_max = 5.0f;
    p->color = engine::Color(1, 1, 1, 1);
    // The ramp ends at alpha 0, so a puff fades away over its lifetime instead of vanishing at
    // full strength.
    p->color_ramp.add(0.0f, engine::Color(0.62f, 0.6f, 0.56f, 0.55f));
    p->color_ramp.add(1.0f, engine::Color(0.55f, 0.54f, 0.52f, 0.0f));
    p->draw_mesh = billboard_quad(0.4f, soft_dot_material(false));
    p->cast_shadow = engine::ShadowCasting::Off;
    dust = main->add_child(std::move(p));
}

// Makes the town whole for a new run. Buildings and riders return to their recorded places before
// those records are dropped, and then a new building and start time are drawn.
void WorldEvents::reset() {
    for (auto& [key, c] : candidates) {
        if (engine::Node3D* m = c.mesh.get()) m->set_transform(c.xf_mesh);
        if (engine::Node3D* b = c.body.get()) b->set_transform(c.xf_body);
        c.foamed = false;
    }
    // Skipped when nothing has fallen, so that the change counter, which serves as a cache key,
    // does not move without a change.
    if (!collapsed.empty()) set_collapsed({});
    collapse_state.clear();
    collapse_t = 0.0;
    for (const auto& [ref, at] : riders)
        if (engine::Node3D* n = ref.get()) n->set_global_position(at);
    riders.clear();
    collapse_key.clear();
    if (!candidates.empty()) {
        auto it = candidates.begin();
        std::advance(it, rng.randi_range(0, int64_t(candidates.size()) - 1));
        collapse_key = it->first;
    }
    // A fraction of the day, compared with day->fraction() on the collapse day.
    collapse_at = rng.randf_range(0.2, 0.45);
    _end_shark(true);
    visits = 0;
    visit_day = 0;
    cooldown = 0.0;
    exposure = 0.0;
    fog_k = 0.0;
}

// On day 6 the fog is full until half the day is gone and has cleared at 0.72; at 0.61 it is half
// way, 0.5. Day 7 starts at 0.45 and is clear from 0.3. In the menu the target is zero.
double WorldEvents::fog_target() const {
    if (!main || !main->day || main->in_menu) return 0.0;
    const double f = main->day->fraction();
    if (main->day->day == 6) return 1.0 - smoothstep(0.5, 0.72, f);
    if (main->day->day == 7) return 0.45 * (1.0 - smoothstep(0.12, 0.3, f));
    return 0.0;
}

void WorldEvents::update(double delta) {
    if (!main || !main->built || !main->day) return;
    _find_candidates();
    // Comes before the menu and pause checks, so the fog keeps easing while the clock stands
    // still. At 0.08 a second, going from clear to full takes 12.5 seconds.
    fog_k = move_toward(fog_k, fog_target(), 0.08 * delta);
    main->day->fog_extra = 0.034 * fog_k;
    if (main->in_menu) return;
    // `forced` overrides a pause but not the menu, which has already returned above.
    if (main->day->paused && !forced) return;
    _collapse_update(delta);
    _shark_update(delta);
}

// ---- Collapse ----

std::string WorldEvents::compass_word(double dx, double dz) {
    static constexpr const char* WORDS[8] = {"north", "north-east", "east", "south-east", "south", "south-west", "west", "north-west"};
    // North is negative z and east is positive x, so the angle is 0 to the north and grows
    // clockwise. For dx = 1, dz = 1 it is 135 degrees, which gives 3, "south-east".
    double a = std::atan2(dx, -dz) / (45.0 * DEG);
    int i = int(std::lround(a)) % 8;
    // The remainder keeps its sign in C++: north-west comes out as -1 and has to become 7.
    if (i < 0) i += 8;
    return WORDS[i];
}

// Picks one of the four sides, then a place along it, at the height of the standing roof. Two
// calls give two different points. The key must be a known candidate, because at() throws
// otherwise.
Vector3 WorldEvents::_edge_point(const std::string& key) {
    const CollapseCandidate& c = candidates.at(key);
    const GroundRect& r = c.rect;
    const int side = int(rng.randi_range(0, 3));
    const float u = float(rng.randf());
    switch (side) {
        case 0: return {r.x + u * r.w, c.h, r.z};
        case 1: return {r.x + u * r.w, c.h, r.z + r.d};
        case 2: return {r.x, c.h, r.z + u * r.d};
        default: return {r.x + r.w, c.h, r.z + u * r.d};
    }
}

// Must run while the building is upright, since the positions stored here are the ones _pose
// starts from. For a roof at 16 m it takes what lies between 15.4 and 22 m and within 0.2 m of the
// footprint.
void WorldEvents::_gather_riders(const std::string& key) {
    riders.clear();
    auto it = candidates.find(key);
    if (it == candidates.end() || !main) return;
    const CollapseCandidate& c = it->second;
    std::vector<engine::Node3D*> seen;
    auto take = [&](const std::vector<engine::NodeRef<engine::Node3D>>& list) {
        for (const auto& ref : list) {
            engine::Node3D* n = ref.get();
            // A node may be in more than one of the lists below; it becomes a rider only once.
            if (!n || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
            const Vector3 p = n->get_global_position();
            if (!inside(c.rect, p, 0.2f) || p.y <= c.h - 0.6f || p.y >= c.h + 6.0f) continue;
            seen.push_back(n);
            riders.emplace_back(n, p);
        }
    };
    take(main->all_props);
    take(main->interactables);
    take(main->structures);
    take(main->loot);
}

// Works from the recorded transforms and not from the current ones, so the same arguments give the
// same pose, and f, d and l of zero stand the building up again. At full lean and full fall the
// tilt is 1.2 + 4.5 = 5.7 degrees.
void WorldEvents::_pose(const std::string& key, double f, double d, double l) {
    auto it = candidates.find(key);
    if (it == candidates.end()) return;
    const CollapseCandidate& c = it->second;
    const Vector3 pivot = centre(c.rect);
    const double tilt = (1.2 * l + 4.5 * f) * DEG;
    double dy = -d * f - 0.06 * l;
    if (key == collapse_key && collapse_state == "warn") dy += std::sin(37.0 * collapse_t) * 0.008 * l;
    const engine::Basis rot = engine::basis_from_axis_angle(glm::normalize(Vector3(1.0f, 0.0f, 0.3f)), float(tilt));
    const engine::Transform3D move(engine::Basis(1.0f), pivot + Vector3(0.0f, float(dy), 0.0f));
    // Read from right to left: bring the ground centre to the origin, tilt, then move back and
    // down. Without the first step the building would swing about the world origin.
    const engine::Transform3D xf = move * engine::Transform3D(rot, Vector3(0.0f)) * engine::Transform3D(engine::Basis(1.0f), -pivot);
    // The same transform goes onto local transforms here and onto global positions for the riders.
    // The two agree only while the parents of these nodes sit unmoved at the origin.
    if (engine::Node3D* m = c.mesh.get()) m->set_transform(xf * c.xf_mesh);
    if (engine::Node3D* b = c.body.get()) b->set_transform(xf * c.xf_body);
    // The riders belong to the building in collapse_key, so posing another one must leave them
    // alone. They are moved but not turned.
    if (key != collapse_key) return;
    for (const auto& [ref, at] : riders)
        if (engine::Node3D* n = ref.get()) n->set_global_position(xf.xform(at));
}

void WorldEvents::_dust_burst(const std::string& key) {
    engine::Particles3D* p = dust.get();
    if (!p) return;
    p->set_global_position(_edge_point(key) + Vector3(0.0f, float(rng.randf_range(-6.0, 0.5)), 0.0f));
    p->restart();
}

void WorldEvents::start_collapse(const std::string& key_in) {
    const std::string key = key_in.empty() ? collapse_key : key_in;
    auto it = candidates.find(key);
    // A building that is already down is refused, otherwise it would be listed twice and sink
    // again.
    if (it == candidates.end() || std::find(collapsed.begin(), collapsed.end(), key) != collapsed.end()) return;
    collapse_key = key;
    collapse_state = "warn";
    collapse_t = 0.0;
    // Zero makes the first warning tick throw dust at once.
    next_dust = 0.0;
    const CollapseCandidate& c = it->second;
    // Chosen so that the roof ends 3.1 m below the collapse day's water level, before the small
    // settling from the lean. With a roof at 16 m and a level of 5 m the drop is 14.1 m, which
    // leaves the roof at 1.9 m.
    drop = double(c.h) + 0.1 - (DayCycle::level_for_day(COLLAPSE_DAY) - 3.0);
    _gather_riders(key);
    const Vector3 top = centre(c.rect) + Vector3(0.0f, c.h, 0.0f);
    if (main && main->hud && main->player) {
        const Vector3 d = top - main->player->get_global_position();
        // The distance is taken on the ground, so a survivor on a high roof is not counted as
        // farther away. The groan below sounds whether or not the toast is shown.
        if (glm::length(Vector3(d.x, 0.0f, d.z)) < 140.0f)
            main->hud->toast(engine::tr_format("A deep groan from the building to the %s: it's giving way!", {compass_word(d.x, d.z)}));
    }
    if (GameAudio* a = service<GameAudio>(this)) a->play_at("surge", top, -6.0, 160.0);
}

void WorldEvents::_collapse_update(double delta) {
    DayCycle& day = *main->day;
    if (collapse_state.empty()) {
        // Tests for "at or after" the start time, so a surge or a jump of the clock only delays
        // the collapse within that day.
        if (day.day == COLLAPSE_DAY && day.fraction() >= collapse_at && !day.surging) start_collapse();
        return;
    }
    auto it = candidates.find(collapse_key);
    if (it == candidates.end()) return;
    CollapseCandidate& c = it->second;
    const Vector3 top = centre(c.rect) + Vector3(0.0f, c.h, 0.0f);
    if (collapse_state == "warn") {
        collapse_t += delta;
        const double k = std::clamp(collapse_t / WARN_TIME, 0.0, 1.0);
        _pose(collapse_key, 0.0, 0.0, k);
        next_dust -= delta;
        if (next_dust <= 0.0) {
            // The pause between bursts shrinks from 2.8 s to 0.8 s as the warning runs out; half
            // way, at 10 s, it is 1.8 s.
            next_dust = 2.8 + (0.8 - 2.8) * k;
            _dust_burst(collapse_key);
            const Vector3 e = _edge_point(collapse_key);
            jolt(*main, 0.12 + (0.3 - 0.12) * k, &e, 45.0);
            if (rng.randf() < 0.6) {
                if (GameAudio* a = service<GameAudio>(this)) a->play_at("wood_crack", _edge_point(collapse_key), -4.0 + 4.0 * k, 90.0, 0.2);
            }
        }
        if (collapse_t >= WARN_TIME) {
            collapse_state = "fall";
            // The clock starts again from zero for the fall, and the return below leaves the first
            // falling pose to the next update.
            collapse_t = 0.0;
            if (Haptics* h = service<Haptics>(this)) h->pulse("collapse");
            startle_street(*main, centre(c.rect) + Vector3(0.0f, float(day.level), 0.0f), 90.0);
            if (GameAudio* a = service<GameAudio>(this)) a->play_at("surge", top, 4.0, 200.0);
            jolt(*main, 0.8, &top, 70.0);
        }
        return;
    }
    if (collapse_state != "fall") return;
    collapse_t += delta;
    const double k = std::clamp(collapse_t / FALL_TIME, 0.0, 1.0);
    // Starts gently and gathers speed: at k = 0.5 the building has gone 0.175 + 0.1625 = 0.3375 of
    // its drop, and at k = 1 exactly all of it.
    const double fall = 0.35 * (3.0 * k * k - 2.0 * k * k * k) + 0.65 * k * k;
    // The lean stays at 1, so the fall carries on from the last pose of the warning without a
    // jump.
    _pose(collapse_key, fall, drop, 1.0);
    // Splashes only once the roof is less than 8 m above the water. Multiplying by delta keeps
    // them near six a second at different frame rates; a tick of 0.1 s has a chance of 0.6.
    if (double(c.h) - drop * fall < day.level + 8.0 && rng.randf() < 6.0 * delta && water_fx().splash) {
        Vector3 e = _edge_point(collapse_key);
        e.y = float(day.level);
        water_fx().splash(*main, e, true);
    }
    // One large splash per building, 2.7 s into the fall. The flag is cleared by reset.
    if (!c.foamed && k > 0.45) {
        c.foamed = true;
        Vector3 at = centre(c.rect);
        at.y = float(day.level);
        if (water_fx().splash) water_fx().splash(*main, at, true);
    }
    if (k >= 1.0) _finish_fall();
}

void WorldEvents::_finish_fall() {
    collapse_state = "done";
    std::vector<std::string> down = collapsed;
    down.push_back(collapse_key);
    set_collapsed(std::move(down));
    const GroundRect& r = candidates.at(collapse_key).rect;
    // Collected first and flooded afterwards, so that a change to main->structures cannot upset
    // the loop walking it.
    std::vector<engine::Node3D*> lost;
    for (const auto& ref : main->structures) {
        engine::Node3D* n = ref.get();
        if (!n || tag_s(n, "kind") != "bridge") continue;
        const engine::Dictionary spot = engine::var_dict(n->get_meta("spot"));
        // A missing end falls back to a point far outside the town, which no roof contains, so a
        // bridge without usable ends is left standing.
        const Vector3 a = engine::rec_vector3(spot, "a", n->get_meta("a", Vector3(1e9f)).as_vector3());
        const Vector3 b = engine::rec_vector3(spot, "b", Vector3(1e9f));
        if (inside(r, a, 1.0f) || inside(r, b, 1.0f)) lost.push_back(n);
    }
    for (engine::Node3D* n : lost) _flood_structure(*main, n, "bridge");
}

// A warning or a fall in progress is not written. Only finished collapses are in "down".
engine::Variant WorldEvents::save_state() const {
    engine::Dictionary d;
    d.set("key", collapse_key);
    d.set("at", collapse_at);
    engine::Array down;
    for (const std::string& k : collapsed) down.push_back(engine::Variant(k));
    d.set("down", engine::Variant(std::move(down)));
    return engine::Variant(std::move(d));
}

// Values of the wrong type leave the present ones as they are. Unknown and repeated keys are
// skipped. The candidates are looked up first because the fallen keys are checked against them.
void WorldEvents::restore(const engine::Variant& part) {
    const engine::Dictionary& d = engine::var_dict(part);
    _find_candidates();
    if (const engine::Variant* k = d.find("key"); k && k->is_string()) collapse_key = k->as_string_ref();
    collapse_at = engine::rec_float(d, "at", collapse_at);
    const engine::Variant down_part = d.find("down") ? *d.find("down") : engine::Variant();
    for (const engine::Variant& v : engine::var_array(down_part)) {
        if (!v.is_string()) continue;
        const std::string key = v.as_string_ref();
        if (!candidates.contains(key) || std::find(collapsed.begin(), collapsed.end(), key) != collapsed.end()) continue;
        std::vector<std::string> down = collapsed;
        down.push_back(key);
        set_collapsed(std::move(down));
        const CollapseCandidate& c = candidates.at(key);
        // Has to match the drop in start_collapse, or a loaded building would lie at another depth
        // than the one that was saved.
        const double dr = double(c.h) + 0.1 - (DayCycle::level_for_day(COLLAPSE_DAY) - 3.0);
        if (key == collapse_key) {
            // Before _pose, while the props still stand at roof height.
            _gather_riders(key);
            drop = dr;
            collapse_state = "done";
        }
        // Only the pose is replayed. The splashes, the sounds and the loss of bridges belong to
        // the live fall.
        _pose(key, 1.0, dr, 1.0);
    }
}

}  // namespace game
