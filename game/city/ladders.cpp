/*
 * Finds room for ladders on building walls, raises their steelwork, and answers during play which
 * ladder or jump is within reach. _build_ladders picks roofs and wished positions; _ladder turns a
 * wish into a clear spot through _ladder_clear and _ladder_spot_ok, then adds the geometry, the
 * rung transforms and a LadderRecord to Main. Those records feed back into the search, since a
 * standing ladder keeps later ones at a distance, so build order decides who gets a contested
 * spot. nearest_ladder reads the records, while jump_spot works from the cached roof list and the
 * current water level.
 */
#include "game/city/ladders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

#include "engine/core/math.h"
#include "engine/physics/physics_space.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/city/district.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/survivor/player.h"
#include "game/threats/world_events.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// A millimetre of slack, so that float rounding does not spoil a match between two copies of a
// rectangle.
constexpr float TOL = 1e-3f;
const engine::Vector3 UP(0.0f, 1.0f, 0.0f);

bool same_rect(const GroundRect& a, const GroundRect& b) {
    return std::abs(a.x - b.x) < TOL && std::abs(a.z - b.z) < TOL && std::abs(a.w - b.w) < TOL && std::abs(a.d - b.d) < TOL;
}
// Matches by the corner alone; width and depth may differ.
bool same_corner(const GroundRect& a, const GroundRect& b) { return std::abs(a.x - b.x) < TOL && std::abs(a.z - b.z) < TOL; }

// Any string other than E, W or S falls through to north, -z.
engine::Vector3 normal_of(const std::string& side) {
    if (side == "E") return {1.0f, 0.0f, 0.0f};
    if (side == "W") return {-1.0f, 0.0f, 0.0f};
    if (side == "S") return {0.0f, 0.0f, 1.0f};
    return {0.0f, 0.0f, -1.0f};
}
bool along_z(const std::string& side) { return side == "E" || side == "W"; }

// `along` is a world coordinate, z on the E and W walls and x on the others, not an offset from
// the corner.
engine::Vector3 wall_point(const GroundRect& r, const std::string& side, float along) {
    if (side == "E") return {r.x + r.w, 0.0f, along};
    if (side == "W") return {r.x, 0.0f, along};
    if (side == "S") return {along, 0.0f, r.z + r.d};
    return {along, 0.0f, r.z};
}

float centre_along(const GroundRect& r, const std::string& side) { return along_z(side) ? r.z + r.d * 0.5f : r.x + r.w * 0.5f; }

// The comparisons are strict, so a point exactly on the padded border counts as outside.
bool in_rect(const GroundRect& g, float x, float z, float pad) {
    return g.x - pad < x && x < g.x + g.w + pad && g.z - pad < z && z < g.z + g.d + pad;
}

// A steel piece whose size runs along (n, up, tan).
void piece(Main& m, engine::Node* holder, const engine::Vector3& size, const engine::Vector3& centre, const engine::Basis& frame,
           const std::shared_ptr<engine::Material>& mat, bool shadow) {
    engine::MeshInstance3D* b = box(m, size, centre, mat, false, holder, shadow);
    b->set_basis(frame);
}

// The goose-neck grab rail over the parapet: a round steel tube bent through half a turn of
// radius `bend` about `centre`, from the wall's outside (along n) over the top to its inside, in
// the plane of n and up. One smooth mesh where straight pieces made a chunky polygon.
void hoop(Main& m, engine::Node* holder, const engine::Vector3& centre, const engine::Vector3& n, float bend,
          const std::shared_ptr<engine::Material>& mat) {
    constexpr int ALONG = 20, AROUND = 10;
    constexpr float TUBE = 0.025f;  // as thick as the square rails it joins
    const engine::Vector3 across = glm::normalize(glm::cross(n, UP));
    engine::SurfaceArrays a;
    // Both loops include their end value, giving 21 rings of 11 vertices. The last vertex of a
    // ring repeats the first one's position with a texture coordinate of 1 instead of 0, so the
    // texture closes cleanly around the tube.
    for (int i = 0; i <= ALONG; ++i) {
        const float t = PI * float(i) / float(ALONG);
        const engine::Vector3 out = n * std::cos(t) + UP * std::sin(t);  // from the bend's centre to the tube's axis
        for (int j = 0; j <= AROUND; ++j) {
            const float u = 2.0f * PI * float(j) / float(AROUND);
            const engine::Vector3 dir = out * std::cos(u) + across * std::sin(u);
            a.positions.push_back(centre + out * bend + dir * TUBE);
            a.normals.push_back(dir);
            a.tangents.emplace_back(-n * std::sin(t) + UP * std::cos(t), 1.0f);  // along the bend
            a.uvs.emplace_back(float(j) / float(AROUND), float(i) / float(ALONG));
        }
    }
    for (int i = 0; i < ALONG; ++i)
        for (int j = 0; j < AROUND; ++j) {
            // A ring holds 11 vertices, so `up` is the same place on the next ring: i = 1, j = 0
            // gives k = 11 and up = 22.
            const uint32_t k = uint32_t(i * (AROUND + 1) + j), up = k + uint32_t(AROUND + 1);
            a.indices.insert(a.indices.end(), {k, up, k + 1, k + 1, up, up + 1});  // wound to face out
        }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(std::move(a), mat);
    auto node = std::make_unique<engine::MeshInstance3D>("Hoop");
    node->mesh = std::move(mesh);
    (holder ? holder : static_cast<engine::Node*>(&m))->add_child(std::move(node));
}

}  // namespace

// For h = 13 this is 15.45 / 0.3 = 51.5, floored to 51 rungs; the first is at -0.85 and the last
// at -0.85 + 50 * 0.3 = 14.15.
int rung_count(float h) { return int(std::floor((h + 1.45f - ladder::FOOT) / ladder::STEP)); }

// The height is the fixed WATER_Y and does not follow the day's level.
engine::Vector3 ladder_bottom(const LadderRecord& l) {
    return engine::Vector3(l.wall.x, float(Main::WATER_Y), l.wall.z) + l.n * 0.88f;
}

const std::vector<RoofRow>& _roof_list(Main& m) {
    const int64_t key = m.events ? m.events->collapsed_changes : 0;
    // The list is rebuilt when collapsed_changes differs from the stored key, or while the cache
    // is empty. A roof added to near_roofs later goes unnoticed until that counter moves. Callers
    // get a reference into Main, and the next rebuild replaces its contents.
    if (key == m._roofs_cache_key && !m._roofs_cache.empty()) return m._roofs_cache;
    m._roofs_cache.clear();
    for (const NearRoof& n : m.near_roofs) {
        if (m.events && m.events->is_collapsed(n.rect.x, n.rect.z, n.rect.w, n.rect.d)) continue;
        m._roofs_cache.push_back({n.rect, n.h});
    }
    m._roofs_cache_key = key;
    return m._roofs_cache;
}

bool _ladder_spot_ok(Main& m, const GroundRect& r, const engine::Vector3& wall, const engine::Vector3& n) {
    const engine::Vector3 tan = glm::cross(n, UP);
    const engine::Vector3 col = wall + n * Main::LADDER_OUT;
    for (const RoofRow& row : m.rects) {
        // The wall's own building may be in the list too and must not block its own ladder.
        if (same_rect(row.rect, r)) continue;
        // Probes the middle and 0.45 m to either side, a little beyond the rails, against the
        // footprints. Heights are ignored, so even a low neighbour blocks the spot.
        for (float k : {-0.45f, 0.0f, 0.45f}) {
            const engine::Vector3 p = col + tan * k + n * 0.15f;
            if (in_rect(row.rect, p.x, p.z, 0.05f)) return false;
        }
    }
    for (const LadderRecord& l : m.ladders) {
        // The distance is straight between wall points, so two ladders on either side of a corner
        // also keep apart.
        if (glm::length(l.wall - wall) < ladder::SPACING) return false;
    }
    for (const FacadeEntry& e : m._facade_cache) {
        float clearance = 0.0f;
        // Wall units need 1 m to either side, and a window with `bal` set needs half its width
        // plus 1 m, so 2 m for one 2 m wide. Other entries do not block.
        if (e.kind == FacadeEntry::Kind::WallUnit) clearance = 1.0f;
        else if (e.kind == FacadeEntry::Kind::Window && e.bal) clearance = e.w * 0.5f + 1.0f;
        else continue;
        const engine::Vector3 off = e.p - wall;
        // Skips entries more than 0.3 m off this wall's plane, which belong to other walls. Both n
        // and tan are horizontal, so an entry counts at whatever height it sits.
        if (std::abs(glm::dot(off, n)) > 0.3f) continue;
        if (std::abs(glm::dot(off, tan)) < clearance) return false;
    }
    return true;
}

float _ladder_clear(Main& m, const GroundRect& r, const std::string& side, float along) {
    // The facades are loaded on first use and kept in Main. After a failed load the flag stays
    // false, so the next call tries again and this one goes on with the cache as it is.
    if (!m._facades_read) {
        const FacadeList list = load_facades();
        if (list.ok) {
            m._facade_cache = list.entries;
            m._facades_read = true;
        }
    }
    const bool z = along_z(side);
    const float lo = (z ? r.z : r.x) + ladder::CORNER, hi = (z ? r.z + r.d : r.x + r.w) - ladder::CORNER;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A 1.9 m wall from x = 40 gives lo = 41 and hi = 40.9, so there is no room; a wall of exactly
    // 2 m is refused as well.
    if (hi <= lo) return nan;
    std::vector<float> candidates;
    for (int i = 0;; ++i) {
        const float c = lo + 0.25f * float(i);
        // The small slack keeps the last step when rounding puts it just past hi.
        if (c > hi + 1e-4f) break;
        candidates.push_back(c);
    }
    // Nearest to the wish comes first, so the first spot that passes is the answer. The sort is
    // stable, so of two equally near candidates the lower coordinate is tried first.
    std::stable_sort(candidates.begin(), candidates.end(), [along](float a, float b) { return std::abs(a - along) < std::abs(b - along); });
    const engine::Vector3 n = normal_of(side);
    for (float c : candidates) {
        if (_ladder_spot_ok(m, r, wall_point(r, side, c), n)) return c;
    }
    return nan;
}

bool _ladder(Main& m, const RoofRow& roof, const std::string& asked, float wish) {
    const GroundRect& r = roof.rect;
    std::string side = asked;
    float fixed = _ladder_clear(m, r, side, wish);
    if (std::isnan(fixed)) {
        for (const char* other : {"E", "W", "S", "N"}) {
            if (asked == other) continue;
            // The wish is a coordinate on the asked wall and may mean nothing on another one, so
            // the other sides start from their middle.
            fixed = _ladder_clear(m, r, other, centre_along(r, other));
            if (!std::isnan(fixed)) {
                side = other;
                break;
            }
        }
    }
    if (std::isnan(fixed)) {
        std::fprintf(stderr, "no clear ladder spot on roof [%g, %g, %g, %g]\n", r.x, r.z, r.w, r.d);
        return false;
    }
    const float h = roof.h;
    const engine::Vector3 n = normal_of(side), tan = glm::cross(n, UP);
    const engine::Vector3 wall = wall_point(r, side, fixed);
    engine::Node* holder = m.ladder_holder.get();
    // Falls back to Main itself when _ladder is called before _build_ladders has made the holder.
    if (!holder) holder = &m;
    const auto steel = _flat(m, {0.20f, 0.19f, 0.18f, 1.0f}, 0.55f, 0.7f);
    // For h = 13 the coping is at 14.42, the hoop's centre at 15.02 and the deck at 13.12.
    const float y0 = ladder::FOOT, coping = h + 1.42f, ya = coping + 0.6f, deck = h + 0.12f;
    const engine::Basis frame(n, UP, tan);
    for (float k : {-ladder::RAIL, ladder::RAIL}) {
        const engine::Vector3 side_off = tan * k;
        piece(m, holder, {0.05f, ya - y0, 0.05f}, wall + n * Main::LADDER_OUT + side_off + UP * ((y0 + ya) * 0.5f), frame, steel, true);
        // With the centre 0.03 m inside the wall and a bend of 0.47 m, the hoop's inner end comes
        // down 0.5 m inside, right on top of the roof post.
        hoop(m, holder, wall + n * (-0.03f) + UP * ya + side_off, n, 0.47f, steel);
        piece(m, holder, {0.05f, ya - deck, 0.05f}, wall - n * 0.5f + side_off + UP * ((ya + deck) * 0.5f), frame, steel, true);
        // The roof side's post and the hoop's crown are solid, so a survivor walking up to the
        // ladder's top stops at them instead of standing inside the rails, and the camera of a
        // jump beside them stays on this side of them. The water side stays open for the climb.
        _solid_box(m, wall - n * 0.5f + side_off + UP * ((ya + deck) * 0.5f), {0.06f, ya - deck, 0.06f}, holder);
        // glm::abs lengthens the box along the wall's normal whatever its sign: n = (-1, 0, 0)
        // gives 0.56 by 0.06 by 0.06.
        _solid_box(m, wall + n * (-0.03f) + side_off + UP * (ya + 0.47f), engine::Vector3(0.06f) + glm::abs(n) * 0.5f, holder);
        piece(m, holder, {0.14f, 0.012f, 0.14f}, wall - n * 0.5f + side_off + UP * (deck + 0.006f), frame, steel, true);
        piece(m, holder, {0.17f, 0.08f, 0.07f}, wall + n * 0.40f + side_off + UP * coping, frame, steel, true);
        // Wall brackets every 2.4 m, stopping short of the roof: h = 13 gives 0.6, 3.0, 5.4, 7.8
        // and 10.2.
        for (float b = 0.6f; b < h - 0.9f; b += 2.4f) piece(m, holder, {0.48f, 0.05f, 0.04f}, wall + n * 0.22f + side_off + UP * b, frame, steel, true);
    }
    // A quarter turn about n swings the upright axis onto the wall's direction, so the rungs lie
    // across the rails.
    const engine::Basis lay = engine::basis_from_axis_angle(n, PI / 2.0f);
    for (int i = 0; i < rung_count(h); ++i) {
        // FOOT + 0.15 has to equal RUNG0, because the record below hands RUNG0 and STEP on as the
        // rung heights; change one and the drawn rungs no longer match it.
        m.ladder_rungs.push_back(engine::Transform3D(lay, wall + n * Main::LADDER_OUT + UP * (y0 + 0.15f + ladder::STEP * float(i))));
    }
    LadderRecord l;
    l.valid = true;
    l.wall = wall;
    l.n = n;
    l.tan = tan;
    l.rung0 = ladder::RUNG0;
    l.step = ladder::STEP;
    l.rail = ladder::RAIL;
    l.out = Main::LADDER_OUT;
    l.bottom = float(Main::WATER_Y);
    l.top_y = h + 1.25f;
    l.inside = engine::Vector3(wall.x, h + 0.12f, wall.z) - n * 1.0f;
    m.ladders.push_back(l);
    return true;
}

int _build_ladders(Main& m) {
    m.ladder_holder = m.add_child(std::make_unique<engine::Node3D>("Ladders"));
    // A copy, so the indices below stay good even if the cache is refilled.
    const std::vector<RoofRow> roofs = _roof_list(m);
    int camp = -1, across = -1, north = -1;
    for (int i = 0; i < int(roofs.size()); ++i) {
        const GroundRect& r = roofs[size_t(i)].rect;
        // The fixed roofs are known by position: the camp by its corner, one with its corner at x
        // = 29 whose depth overlaps z from -12 to 6, and one in line with the camp to its north.
        // The first two keep the first match, the last keeps the latest.
        if (std::abs(r.x + 11.0f) < TOL && std::abs(r.z + 9.0f) < TOL) {
            if (camp < 0) camp = i;
        } else if (std::abs(r.x - 29.0f) < TOL && r.z < 6.0f && r.z + r.d > -12.0f) {
            if (across < 0) across = i;
        } else if (std::abs(r.x + 11.0f) < TOL && r.z + r.d < -9.0f && r.z + r.d > -20.0f) {
            north = i;
        }
    }
    const auto roof = [&](int i) -> const RoofRow& { return roofs[size_t(i)]; };
    if (camp >= 0) {
        _ladder(m, roof(camp), "E", -2.0f);
        _ladder(m, roof(camp), "S", -5.0f);
    }
    if (across >= 0) {
        const GroundRect& r = roof(across).rect;
        // Stays 2 m from both ends of the wall: for a roof from z = 0 to 10 the wish of -2 becomes
        // 2.
        _ladder(m, roof(across), "W", std::clamp(-2.0f, r.z + 2.0f, r.z + r.d - 2.0f));
    }
    if (north >= 0) _ladder(m, roof(north), "E", roof(north).rect.z + roof(north).rect.d - 3.0f);
    int pad = -1;
    for (const NearRoof& n : m.near_roofs) {
        if (!n.helipad) continue;
        for (int i = 0; i < int(roofs.size()); ++i) {
            // The helipad flag lives in near_roofs and not in the roof list, so the two are
            // matched by corner. A collapsed pad is not in the list and leaves `pad` at -1.
            if (same_corner(roofs[size_t(i)].rect, n.rect)) pad = i;
        }
    }
    if (pad >= 0) {
        const size_t before = m.ladders.size();
        const GroundRect& r = roof(pad).rect;
        _ladder(m, roof(pad), "W", r.z + r.d * 0.5f - 4.0f);
        _ladder(m, roof(pad), "S", r.x + 5.0f);
        // Either call may find no room, so the mark goes on whatever records were really added
        // since `before`.
        for (size_t i = before; i < m.ladders.size(); ++i) m.ladders[i].has_lz = true;
    }
    for (int i = 0; i < int(roofs.size()); ++i) {
        if (i == camp || i == across || i == north || i == pad) continue;
        const GroundRect& r = roof(i).rect;
        const float cx = r.x + r.w * 0.5f, cz = r.z + r.d * 0.5f;
        // Roofs that may collapse are left out, since nearest_ladder never asks whether a ladder's
        // roof still stands.
        if (std::hypot(cx, cz) > ladder::REACH || WorldEvents::is_candidate(roof_key(r))) continue;
        engine::Vector2 sn(0.0f);
        for (const NearRoof& n : m.near_roofs) {
            if (same_corner(n.rect, r)) {
                sn = n.street_n;
                break;
            }
        }
        // A street to the east or west decides the side. Otherwise the ladder goes on the wall
        // facing z = 0: south for a roof with negative cz, north for the rest.
        if (sn.x > 0.5f) _ladder(m, roof(i), "E", cz + 2.0f);
        else if (sn.x < -0.5f) _ladder(m, roof(i), "W", cz + 2.0f);
        else if (cz < 0.0f) _ladder(m, roof(i), "S", cx + 3.0f);
        else _ladder(m, roof(i), "N", cx + 3.0f);
    }

    if (!m.ladder_rungs.empty()) {
        engine::CylinderParams p;
        p.top_radius = p.bottom_radius = 0.018f;
        // Twice RAIL, so a rung's ends finish inside the rails, where the open cylinder ends do
        // not show.
        p.height = 0.52f;
        p.radial_segments = 6;
        p.cap_top = p.cap_bottom = false;
        auto mesh = engine::CylinderMesh::make(p);
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->mesh = mesh;
        mm->set_instance_count(int(m.ladder_rungs.size()));
        for (size_t i = 0; i < m.ladder_rungs.size(); ++i) mm->set_instance_transform(int(i), m.ladder_rungs[i]);
        auto rungs = std::make_unique<engine::MultiMeshInstance3D>("Rungs");
        rungs->multimesh = mm;
        rungs->material_override = _flat(m, {0.33f, 0.20f, 0.12f, 1.0f}, 0.75f, 0.4f);  // the rungs' rust
        // Added to Main and not to the ladder holder, which keeps the instanced rungs out of the
        // node merged below.
        m.add_child(std::move(rungs));
    }
    // Has to come after the last _ladder call, so that the steelwork of every ladder is in the
    // holder.
    merge_static(m, m.ladder_holder.get());
    return int(m.ladders.size());
}

LadderRecord nearest_ladder(Main& m, const engine::Vector3& p, float radius) {
    const LadderRecord* best = nullptr;
    float bd = radius;
    const double surface = m.day ? m.day->surface() : DayCycle::BASE_LEVEL;
    engine::PhysicsSpace* space = engine::PhysicsSpace::of(&m);
    std::array<engine::BodyId, 1> self{};
    // The ray starts at the survivor, so their own body must not count as a hit.
    if (m.player) self[0] = m.player->get_body_id();
    for (const LadderRecord& l : m.ladders) {
        const engine::Vector3 bottom = ladder_bottom(l);
        const float d = std::hypot(p.x - bottom.x, p.z - bottom.z);
        // bd starts at the radius and shrinks to the best distance so far, so farther ladders are
        // dropped before the costlier ray test.
        if (!(d < bd)) continue;
        if (double(l.top_y) < surface + 0.3) continue;  // its roof is under water
        // The ray runs level, 0.6 m above p, so a difference in height between p and the ladder's
        // bottom does not tilt it.
        const engine::Vector3 from = p + engine::Vector3(0.0f, 0.6f, 0.0f);
        const engine::Vector3 to(bottom.x, from.y, bottom.z);
        const float span = glm::length(to - from);
        if (space && span > 0.2f) {
            const engine::RayHit hit = space->world.intersect_ray(from, to, {.mask = 1, .exclude = self});
            // A hit close to the ladder's bottom is allowed. With a span of 2 m, a hit at 0.9
            // leaves 0.2 m and passes, while one at 0.5 leaves 1 m and rules the ladder out.
            if (hit.hit && (1.0f - hit.fraction) * span > 0.45f) continue;  // a wall between
        }
        bd = d;
        best = &l;
    }
    return best ? *best : LadderRecord{};
}

JumpSpot jump_spot(Main& m, const engine::Vector3& p) {
    const float lv = float(m.day ? m.day->level : DayCycle::BASE_LEVEL);
    // Water depth over a deck 0.7 m below WATER_Y; with WATER_Y at 6, a level of 8 gives 2.7 m.
    const float deck_water = lv - float(Main::WATER_Y - 0.7);
    for (const RoofRow& roof : _roof_list(m)) {
        const GroundRect& r = roof.rect;
        const float h = roof.h;
        // Accepts heights from 0.3 m below h to 0.7 m above it, or up to the water level when that
        // is higher.
        if (p.y < h - 0.3f || p.y > std::max(h + 0.7f, lv)) continue;
        if (!(r.x <= p.x && p.x <= r.x + r.w && r.z <= p.z && p.z <= r.z + r.d)) continue;
        // Needs h + 1.08 to stand at least 0.25 m above the water; for h = 13 jumps end once the
        // level passes 13.83.
        if (h + 1.08f - lv < 0.25f) continue;
        struct Edge {
            float dist;
            engine::Vector3 n, at;
        };
        const Edge edges[4] = {{p.x - r.x, {-1, 0, 0}, {r.x, 0, p.z}},
                               {r.x + r.w - p.x, {1, 0, 0}, {r.x + r.w, 0, p.z}},
                               {p.z - r.z, {0, 0, -1}, {p.x, 0, r.z}},
                               {r.z + r.d - p.z, {0, 0, 1}, {p.x, 0, r.z + r.d}}};
        const Edge* e = &edges[0];
        for (const Edge& x : edges) {
            // On a tie the earlier edge wins, in the order west, east, north, south.
            if (x.dist < e->dist) e = &x;
        }
        // The first roof that holds p settles the answer; later roofs and this roof's other edges
        // are not tried.
        if (e->dist > 1.05f) return {};
        // Prefers the far landing and falls back to the near one when the far one is too close to
        // a building or over water too shallow.
        for (float out : {2.4f, 1.5f}) {
            const engine::Vector3 land = e->at + e->n * out;
            if (_inside_building(m, {land.x, land.z}, 0.6f)) continue;
            bool shallow = false;
            for (const GroundRect& s : m.shallows) shallow = shallow || in_rect(s, land.x, land.z, 0.5f);
            if (shallow && deck_water < 1.6f) continue;
            JumpSpot j;
            j.valid = true;
            j.land = {land.x, lv - 0.6f, land.z};
            j.n = e->n;
            j.edge = {e->at.x, h + 1.15f, e->at.z};
            j.edge_y = h + 1.15f;
            return j;
        }
        return {};
    }
    return {};
}

}  // namespace game
