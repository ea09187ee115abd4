/*
 * Audits the collision of roofs, ladders and rooftop boxes, first with overlap queries against the
 * physics world and then by steering the survivor into boxes. Step 0 places three structures,
 * waits, and runs the four audits in one frame; the last of them fills `walk`. Steps 1 and 2 then
 * take turns, one box a round with `wi` as the index, until the list is used up and step 3 closes
 * the run. Mesh and ladder findings are printed one by one ahead of the check line that sums them
 * up.
 */
#include "game/runs/solid_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "engine/anim/skeleton_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/scavenge/structures.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr float PI = 3.14159265f;

// Compared as whole names with a node and its ancestors, so a listed name takes out everything
// below it.
constexpr std::array<const char*, 8> LEFT_OUT_NAMES = {"District", "Ladders",  "Rungs",       "MapOverlay",
                                                       "PlayerRaft", "StreetProps", "DiveInterior", "WaypointBeacon"};

std::string size_text(float x, float y, float z) { return vec_text({x, y, z}, 0.1); }

}  // namespace

// Looks at x and z only; the height of `at` plays no part. A roof from x = 10 with w = 8 counts
// from 10 + ROOF_INSET to 18 - ROOF_INSET, which leaves out things on the rim. The first roof that
// fits gives the height.
std::optional<float> SolidRun::roof_under(const engine::Vector3& at) const {
    if (!main) return std::nullopt;
    for (const NearRoof& r : main->near_roofs) {
        if (at.x >= r.rect.x + ROOF_INSET && at.x <= r.rect.x + r.rect.w - ROOF_INSET && at.z >= r.rect.z + ROOF_INSET &&
            at.z <= r.rect.z + r.rect.d - ROOF_INSET)
            return r.h;
    }
    return std::nullopt;
}

// `half` holds half extents, so {0.3, 1, 0.06} tests a box 0.6 by 2 by 0.12 m. Without a physics
// space the answer is false, the same as for empty room. `hit` is written only on an overlap.
bool SolidRun::solid_at(const engine::Transform3D& xform, const engine::Vector3& half, std::string* hit) const {
    const engine::PhysicsSpace* space = engine::PhysicsSpace::of(this);
    if (!space) return false;
    engine::QueryFilter filter;
    // Declared outside the `if` so that it still exists when the query reads the filter.
    engine::BodyId own[1];
    if (p) {
        own[0] = p->get_body_id();
        filter.exclude = own;
    }
    std::array<engine::OverlapHit, 4> hits;
    const int n = space->world.overlap_shape(engine::ShapeDesc::box(half), xform, filter, hits);
    // Up to four overlaps are fetched, but one is enough for the answer and only the first is
    // named.
    if (n > 0 && hit) {
        const engine::CollisionObject3D* body = engine::collider_of(hits[0].owner);
        *hit = body ? body->get_path() : "(a body without a node)";
    }
    return n > 0;
}

bool SolidRun::solid_at(const engine::Vector3& centre, const engine::Vector3& half, std::string* hit) const {
    return solid_at(engine::Transform3D(engine::Basis(1.0f), centre), half, hit);
}

// Climbs from the node towards the root and stops after testing the main node, so a mark on any
// ancestor up to there excludes the mesh.
bool SolidRun::left_out(const engine::Node* node) const {
    for (const engine::Node* n = node; n; n = n->get_parent()) {
        const std::string& name = n->get_name();
        if (std::find(LEFT_OUT_NAMES.begin(), LEFT_OUT_NAMES.end(), name) != LEFT_OUT_NAMES.end()) return true;
        if (name.rfind("Sign_", 0) == 0) return true;
        if ((p && n == p) || (rig && n == rig) || dynamic_cast<const engine::Skeleton3D*>(n)) return true;
        const std::string kind = n->get_meta("kind").as_string();
        if (kind == "loot" || kind == "debris" || kind == "bridge") return true;
        if (n == main) break;
    }
    return false;
}

// Finds visible meshes that stand on a nearby roof at body height but have no collider where a
// walker would meet them. The filters run first, and the physics query is made only for what is
// left.
void SolidRun::mesh_audit() {
    std::vector<std::string> records;
    std::set<std::pair<std::string, std::pair<long, long>>> seen;
    main->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* m) {
        if (!m->mesh || !m->is_visible_in_tree() || left_out(m)) return;
        const engine::AABB a = m->get_world_aabb();
        const engine::Vector3 lo = a.position, size = a.size, hi = a.position + a.size;
        const engine::Vector3 c = lo + size * 0.5f;
        const std::optional<float> roof = roof_under(c);
        if (!roof) return;
        const float h = *roof;
        // With the roof at 13.0, the underside must lie between 12.7 and 13.7 and the top reach
        // 13.42. Lower clutter can be stepped over in this audit's terms, and higher things hang
        // clear.
        if (lo.y < h - 0.3f || lo.y > h + 0.7f || hi.y < h + 0.42f) return;
        if (size.x < 0.12f && size.z < 0.12f) return;
        if (m->get_meta("merged").as_bool()) return;
        // Passes over thin panels, such as one 0.05 m by 2 m; the line before the last does the
        // same for slim posts.
        if (std::min(size.x, size.z) < 0.12f && std::max(size.x, size.z) > 0.5f) return;
        if (size.x > 12.0f || size.z > 12.0f) return;
        // Takes the middle of the part between 0.12 and 1.0 m above the roof. For a thing from
        // 13.0 to 15.0 on a roof at 13.0 that is (13.12 + 14.0) / 2 = 13.56. The lowest thing
        // allowed gives 0.27 above the roof, so the probe, 0.15 m either way, stays clear of the
        // roof itself.
        const float y = (std::max(lo.y, h + 0.12f) + std::min(hi.y, h + 1.0f)) * 0.5f;
        // The probe covers 60% of the width, at most 0.5 m: a side of 0.6 m gives a half extent of
        // 0.18, a side of 2 m gives 0.25.
        const engine::Vector3 half(std::min(0.3f * size.x, 0.25f), 0.15f, std::min(0.3f * size.z, 0.25f));
        if (solid_at({c.x, y, c.z}, half)) return;
        const std::string parent = m->get_parent() ? m->get_parent()->get_name() : std::string();
        // Meshes under parents of the same name whose centres round to the same metre are reported
        // once, so an object made of several parts gives one line.
        if (!seen.insert({parent, {std::lround(c.x), std::lround(c.z)}}).second) return;
        records.push_back(fmt("%s size %s at %s", m->get_path().c_str(), size_text(size.x, size.y, size.z).c_str(),
                              vec_text(c, 0.1).c_str()));
    });
    for (const std::string& r : records) say("  walk-through: " + r);
    _check("everything standing on a roof is solid", records.empty(), fmt("%d walk-through things", int(records.size())));
}

void SolidRun::ladder_tops() {
    std::string list;
    int n = 0;
    for (const LadderRecord& l : main->ladders) {
        if (l.empty() || !roof_under(l.inside)) continue;
        // The box reaches from 0.3 to 1.7 m above the landing point, so a low sill does not count
        // as blocking.
        if (!solid_at(l.inside + engine::Vector3(0.0f, 1.0f, 0.0f), {0.25f, 0.7f, 0.25f})) continue;
        list += (n++ ? ", " : "") + vec_text(l.inside, 0.1);
    }
    _check("ladder tops are clear to step onto", n == 0, list);
}

// Puts three separate questions to each ladder: does its column overlap a collider, does it stand
// inside a building's rectangle, does it cross a balcony or wall unit. One yes is enough to record
// it.
void SolidRun::ladder_runs() {
    std::vector<std::string> records;
    int ladders = 0;
    for (const LadderRecord& l : main->ladders) {
        if (l.empty()) continue;
        ++ladders;
        const engine::Vector3 n = l.n;
        // Gives the horizontal direction along the wall. `n` must not be vertical, or the cross
        // product is zero and cannot be normalised.
        const engine::Vector3 along = glm::normalize(glm::cross(engine::Vector3(0.0f, 1.0f, 0.0f), n));
        const float top = l.top_y - 1.25f;
        const engine::Vector3 col = l.wall + n * l.out;
        // The column of the ladder: 0.6 m along the wall, 0.12 m across it, from 0.4 m up to 1 m under the roof.
        const float half_h = std::max(0.2f, (top - 1.0f - 0.4f) / 2.0f);
        // For `top_y` 14.35, `top` is 13.1, the half height 5.85 and the centre 6.25, so the box
        // runs from 0.4 to 12.1. The lower limits keep a very short ladder from giving a flat or
        // inverted box.
        const engine::Vector3 centre(col.x, std::max(0.4f, (0.4f + top - 1.0f) / 2.0f), col.z);
        const engine::Basis basis(along, engine::Vector3(0.0f, 1.0f, 0.0f), n);
        std::string hit;
        const bool collider = solid_at(engine::Transform3D(basis, centre), {0.3f, half_h, 0.06f}, &hit);
        // Taken 0.1 m further out than the ladder so that the building it hangs on, widened by
        // 0.02 m, is not counted. Height is ignored.
        const engine::Vector3 probe = col + n * 0.1f;
        bool building = false;
        for (const RoofRow& r : main->rects) {
            if (probe.x >= r.rect.x - 0.02f && probe.x <= r.rect.x + r.rect.w + 0.02f && probe.z >= r.rect.z - 0.02f &&
                probe.z <= r.rect.z + r.rect.d + 0.02f) {
                building = true;
                break;
            }
        }
        bool facade = false;
        for (const FacadeEntry& f : main->_facade_cache) {
            float radius = 0.0f;
            if (f.kind == FacadeEntry::Kind::WallUnit) {
                radius = 0.9f;
            } else if (f.kind == FacadeEntry::Kind::Window && f.bal) {
                // A width of 2 m gives 1 + 0.45 + 0.4 = 1.85 m; an unset width falls back to 1.4
                // and gives 1.55 m.
                radius = (f.w > 0.0f ? f.w : 1.4f) / 2.0f + 0.45f + 0.4f;
            } else {
                continue;
            }
            const engine::Vector3 d = f.p - l.wall;
            // Splits the offset into distance from the wall and distance along it. The vertical
            // part drops out, so a fixture at any height beside the ladder counts.
            const float off_wall = std::abs(glm::dot(d, n));
            const float on_wall = std::abs(glm::dot(d, along));
            if (off_wall < 0.3f && on_wall < radius) {
                facade = true;
                break;
            }
        }
        if (!collider && !building && !facade) continue;
        const std::string what = collider ? "collider " + hit : building ? "building" : "balcony/AC";
        records.push_back(fmt("%s n%s (%s)", vec_text(l.wall, 0.1).c_str(), vec_text(n, 0.1).c_str(), what.c_str()));
    }
    for (const std::string& r : records) say("  ladder through: " + r);
    _check("no ladder runs through a building, balcony or AC unit", records.empty(),
           fmt("%d of %d", int(records.size()), ladders));
}

void SolidRun::clutter_boxes() {
    walk.clear();
    engine::Node* district = main->find_child("District", false);
    const engine::PhysicsSpace* space = engine::PhysicsSpace::of(this);
    if (district && space) {
        for (engine::Node* c : district->get_children()) {
            auto* body = dynamic_cast<engine::StaticBody3D*>(c);
            if (!body || c->get_name().rfind("Col_", 0) != 0) continue;
            const engine::BodyId id = body->get_body_id();
            const int shapes = space->world.get_shape_count(id);
            // Shapes 0 to 4 of a body are passed over, so this start depends on the order in which
            // the `Col_` bodies receive their shapes.
            for (int i = 5; i < shapes; ++i) {
                const engine::ShapeInfo s = space->world.get_shape(id, i);
                if (s.kind != engine::ShapeKind::BOX) continue;
                if (s.size.x < 1.0f || s.size.x >= 3.5f || s.size.y >= 3.0f) continue;
                // Stores the middle of the box's underside and half its x width: a box 2 m wide
                // and 1.2 m high centred at y 13.7 gives base y 13.1 and `hw` 1.
                walk.push_back({s.world_position - engine::Vector3(0.0f, s.size.y * 0.5f, 0.0f), s.size.x * 0.5f});
            }
        }
    }
    _check("rooftop clutter has colliders", walk.size() > 20, fmt("%d boxes", int(walk.size())));
    // Cut only after the check, which has to see the full count.
    if (walk.size() > size_t(WALKED_BOXES)) walk.resize(WALKED_BOXES);
}

void SolidRun::_update(double /*delta*/) {
    if (closing() || !main || !p) {
        if (!closing() && step == 0) {
            _missing("the collision audit", !main ? "main node" : "survivor");
            _close();
        }
        return;
    }
    switch (step) {
        case 0:
            // Built well before the audits at 1.0 s, so the new structures are part of the world
            // they query. The flag prevents a second set.
            if (!_built && step_t > 0.4) {
                _built = true;
                p->facing = 0.0f;  // the lean-to takes the survivor's facing as its own
                _place_lean_to(*main, {6.0f, 13.1f, -6.0f}, p->facing);
                _place_boiler(*main, {8.0f, 13.1f, 2.0f});
                _place_campfire(*main, {5.0f, 13.1f, 3.0f});
            }
            if (step_t > 1.0) {
                mesh_audit();
                ladder_tops();
                ladder_runs();
                clutter_boxes();
                _next();
            }
            return;
        case 1: {
            // Step 3 has no case of its own and lands in the default, which closes. An empty list
            // goes there at once.
            if (wi >= walk.size()) {
                step = 3;
                return;
            }
            const Box& b = walk[wi];
            p->_set_state(Player::LAND);
            // Starts START_OFF beyond the box's +x face and slightly above its base; the stick
            // then steers the survivor back towards that face.
            _place(b.base + engine::Vector3(b.hw + START_OFF, 0.15f, 0.0f), PI / 2.0f);
            p->reset_physics_interpolation();
            _stick({0.0f, -0.7f});
            _next();
            return;
        }
        case 2: {
            if (step_t <= 2.0) return;
            _stick({0.0f, 0.0f});
            const Box& b = walk[wi];
            const engine::Vector3 at = p->get_global_position();
            // Distance from the box's +x face: base x 6, `hw` 1 and survivor x 7.3 give 0.3. A
            // negative value means the survivor's centre is past the face.
            const float off_face = at.x - b.base.x - b.hw;
            // Ending well to the side or on top means the survivor slid round or climbed, which is
            // not walking through.
            const bool round_or_onto = std::abs(at.z - b.base.z) > 1.6f || at.y - b.base.y > 0.9f;
            // Without this, a survivor stopped short by something else would pass without having
            // touched the box.
            const bool reached = off_face < REACH || round_or_onto;
            const bool held = off_face > 0.15f || round_or_onto;
            _check(fmt("can't walk through rooftop box %d", int(wi)), reached && held,
                   fmt("player %s, box base %s, %.2f m off the face", vec_text(at, 0.1).c_str(),
                       vec_text(b.base, 0.1).c_str(), off_face));
            ++wi;
            // Goes back by hand because `_next` moves forward, so the step time has to be cleared
            // here as well.
            step = 1;
            step_t = 0.0;
            return;
        }
        default:
            _close();
            return;
    }
}

}  // namespace game
