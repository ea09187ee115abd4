/*
 * Finds where the survivor can lay a plank bridge between two roofs, previews it and builds it.
 * bridge_spot turns a position and heading into a BridgeSpot, and bridge_path turns that spot into
 * six points that both the preview and the finished bridge are drawn from, so the two match.
 * place_bridge takes the planks, builds the meshes and the collider, and leaves a marker in
 * m.bridges. bridge_spot reads these markers to refuse a second bridge at the same place. A spot
 * can also go through bridge_record and bridge_from_record, which checks it again before
 * place_bridge can use it.
 */
#include "game/scavenge/bridges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/record.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/ui/translation.h"
#include "game/city/ladders.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"
#include "game/ui/ui_text.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
const Vector3 UP(0.0f, 1.0f, 0.0f);
constexpr float EDGE_REACH = 2.2f;    // m from the survivor to the roof edge
constexpr float FACE_DOT = 0.5f;      // within 60 degrees of facing the edge
constexpr float BRIDGE_GAP_STEP = 0.2f;
constexpr float START_APART = 1.6f;   // m between the starts of two bridges
constexpr float ABOVE_WATER = 0.3f;   // m a roof must stand over the water
constexpr float MAX_RISE = 2.2f;      // m between the roofs
constexpr float SIDE = 0.55f;         // m of roof on each side of the centre line, and the half width
constexpr float LANDING = 0.82f;      // m from an edge to a ramp's top
constexpr float BURY = 0.4f;          // m of ramp run under the roof
constexpr float WALL_H = 1.0f;        // m, the walls along the landings and the span

// Both borders count as inside. A positive shrink pulls all four sides in by that many metres.
bool holds(const GroundRect& r, float x, float z, float shrink = 0.0f) {
    return r.x + shrink <= x && x <= r.x + r.w - shrink && r.z + shrink <= z && z <= r.z + r.d - shrink;
}
// Exact float comparison works here because the rectangles are copied from roof rows, not
// calculated again.
bool same(const GroundRect& a, const GroundRect& b) { return a.x == b.x && a.z == b.z && a.w == b.w && a.d == b.d; }
float ground_dist(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
float level_of(const Main& m) { return float(m.day ? m.day->level : DayCycle::BASE_LEVEL); }

void toast(Main& m, const std::string& text) {
    if (m.hud) m.hud->toast(text);
}

// Without a survival node the count is 0, so the preview shows as unaffordable for any positive
// cost.
int planks(const Main& m) { return m.survival ? m.survival->count("plank") : 0; }

std::shared_ptr<engine::StandardMaterial> preview_material(const engine::Color& c) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_color = c;
    mat->transparency = engine::Transparency::Alpha;
    mat->shading_mode = engine::ShadingMode::Unshaded;
    return mat;
}

// A box under `parent` whose length (z) runs from p0 to p1, its centre `lift` above their middle.
engine::MeshInstance3D* strut(Main& m, const Vector3& p0, const Vector3& p1, float w, float h,
                              const std::shared_ptr<engine::Material>& mat, engine::Node* parent) {
    const Vector3 d = p1 - p0;
    const float len = glm::length(d);
    // Coinciding points still give a box 1 cm long, which keeps the default rotation because there
    // is no direction to turn it to.
    engine::MeshInstance3D* b = box(m, {w, h, std::max(len, 0.01f)}, (p0 + p1) * 0.5f, mat, false, parent);
    if (len > 1e-4f) {
        const Vector3 z = d / len;
        Vector3 x = glm::cross(UP, z);
        // A vertical strut is parallel to UP and the cross product vanishes, so world x stands in.
        // Normalizing a zero vector would put NaN in the basis.
        x = glm::length(x) > 1e-4f ? glm::normalize(x) : Vector3(1.0f, 0.0f, 0.0f);
        const Vector3 y = glm::cross(z, x);
        b->set_transform({engine::Basis(x, y, z), (p0 + p1) * 0.5f});
    }
    return b;
}

}  // namespace

// The height window, from 0.3 m below the roof to 0.8 m above it, keeps someone on another storey
// or in the water from matching by ground position alone. The first matching row wins, and out is
// left unchanged when none matches.
bool _roof_at(Main& m, const Vector3& p, RoofRow& out) {
    for (const RoofRow& r : _roof_list(m)) {
        if (holds(r.rect, p.x, p.z) && r.h - 0.3f < p.y && p.y < r.h + 0.8f) {
            out = r;
            return true;
        }
    }
    return false;
}

// Works in three stages: choose the edge being faced, look for a bridge already starting there,
// then probe outwards for the far roof. A default BridgeSpot means no bridge is possible. One with
// only exists set means a bridge already stands here, and valid stays false in both cases.
BridgeSpot bridge_spot(Main& m, const Vector3& p, float facing) {
    RoofRow rr;
    if (!_roof_at(m, p, rr)) return {};
    const GroundRect& r = rr.rect;
    const float h = rr.h, lv = level_of(m);
    if (h < lv + ABOVE_WATER) return {};
    // Facing 0 looks along +z and a quarter turn looks along +x, the same convention as the
    // atan2(n.x, n.z) heading in place_bridge.
    const Vector3 fwd(std::sin(facing), 0.0f, std::cos(facing));
    struct Edge {
        float dist;
        Vector3 n;
    };
    Edge edges[4] = {{p.x - r.x, {-1, 0, 0}}, {r.x + r.w - p.x, {1, 0, 0}}, {p.z - r.z, {0, 0, -1}}, {r.z + r.d - p.z, {0, 0, 1}}};
    // Nearest edge first, so near a corner the closer of two faced edges is taken. Looking
    // diagonally, both score about 0.71 against FACE_DOT. The stable sort settles equal distances
    // by the listed order, x edges before z edges.
    std::stable_sort(std::begin(edges), std::end(edges), [](const Edge& a, const Edge& b) { return a.dist < b.dist; });
    const Edge* edge = nullptr;
    for (const Edge& e : edges) {
        if (e.dist < EDGE_REACH && glm::dot(e.n, fwd) > FACE_DOT) {
            edge = &e;
            break;
        }
    }
    if (!edge) return {};
    const Vector3 n = edge->n;
    // The survivor's position pushed straight out onto the edge line. Heights are kept apart in h1
    // and h2, so y stays 0 here.
    const Vector3 e = Vector3(p.x, 0.0f, p.z) + n * edge->dist;
    const Vector3 tan = glm::cross(n, UP);
    for (const auto& ref : m.bridges) {
        const engine::Node3D* mk = ref.get();
        if (!mk) continue;
        // The far-off default keeps a marker without an "a" value from ever counting as near.
        const Vector3 a = mk->get_meta("a", Vector3(1e9f)).as_vector3();
        if (ground_dist(a, e) < START_APART) {
            BridgeSpot s;
            s.exists = true;
            return s;
        }
    }
    const std::vector<RoofRow>& roofs = _roof_list(m);
    // Probing starts at 0.4 m and moves out 0.2 m at a time. The small tolerance keeps float
    // rounding from dropping the last step at BRIDGE_MAX_GAP.
    for (int i = 2; float(i) * BRIDGE_GAP_STEP <= BRIDGE_MAX_GAP + 1e-4f; ++i) {
        const float gap = float(i) * BRIDGE_GAP_STEP;
        const Vector3 q = e + n * gap;
        for (const RoofRow& far : roofs) {
            if (same(far.rect, r) || !holds(far.rect, q.x, q.z, 0.05f)) continue;
            const GroundRect& f = far.rect;
            // The probe lands a little inside the far roof, so it is pulled back to that roof's
            // edge. With the near edge at x = 10 and the far roof from x = 12.5, the probe at 12.4
            // misses and the one at 12.6 hits; e2.x becomes 12.5, the real gap is 2.5 and the
            // stored gap stays 2.6.
            Vector3 e2 = q;
            if (n.x > 0.5f) e2.x = f.x;
            if (n.x < -0.5f) e2.x = f.x + f.w;
            if (n.z > 0.5f) e2.z = f.z;
            if (n.z < -0.5f) e2.z = f.z + f.d;
            const float real = ground_dist(e, e2);
            const float rise = std::abs(far.h - h);
            // The first roof hit decides. If it is too high, too low over the water or too steep
            // to reach, the search ends instead of looking for another roof behind it.
            if (rise > MAX_RISE || far.h < lv + ABOVE_WATER || std::atan2(rise, real + 0.16f) > BRIDGE_MAX_SLOPE * DEG) return {};
            // Both sides of the walkway must rest on roof at each end, tested 0.1 m in from the
            // edges. On an edge running from z = 0, standing at z = 0.4 puts one side at -0.15,
            // off the roof, and the spot is refused.
            for (float s : {-SIDE, SIDE}) {
                const Vector3 near_side = e - n * 0.1f + tan * s, far_side = e2 + n * 0.1f + tan * s;
                if (!holds(r, near_side.x, near_side.z) || !holds(f, far_side.x, far_side.z)) return {};
            }
            BridgeSpot out;
            out.valid = true;
            out.a = e;
            out.b = e2;
            out.n = n;
            out.tan = tan;
            out.h1 = h;
            out.h2 = far.h;
            out.gap = gap;
            // Must come after valid is set, because bridge_key returns an empty string for a spot
            // that is not valid.
            out.key = bridge_key(out);
            return out;
        }
    }
    return {};
}

// Rounds the start to half metres, so small shifts of the survivor usually keep the same key: x =
// 10.3 and x = 10.4 both give 21. The direction is included because two edges meeting at a corner
// can share a start.
std::string bridge_key(const BridgeSpot& s) {
    if (!s.valid || s.exists) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d_%d_%d_%d", int(std::lround(s.a.x * 2.0f)), int(std::lround(s.a.z * 2.0f)),
                  int(std::lround(s.n.x)), int(std::lround(s.n.z)));
    return buf;
}

// The points run from the near ramp's foot to its top, the near edge, the far edge, the far ramp's
// top and its foot. Segments 0 and 4 are therefore the ramps, 1 and 3 the landings and 2 the span;
// place_bridge relies on these indices for walls, posts and ropes.
std::vector<Vector3> bridge_path(const BridgeSpot& s) {
    const float k = std::tan(BRIDGE_RAMP * DEG);
    const float y1 = s.h1 + BRIDGE_DECK, y2 = s.h2 + BRIDGE_DECK;
    const float rise1 = y1 - (s.h1 + 0.1f), rise2 = y2 - (s.h2 + 0.1f);
    const Vector3 land1 = s.a - s.n * LANDING, land2 = s.b + s.n * LANDING;
    const auto at = [](Vector3 p, float y) {
        p.y = y;
        return p;
    };
    // Each ramp falls at slope k to 0.1 m above its roof, then goes on for BURY metres at the same
    // slope. Lowering the end by BURY * k keeps the whole ramp on one straight line.
    return {at(land1 - s.n * (rise1 / k + BURY), s.h1 + 0.1f - BURY * k),
            at(land1, y1),
            at(s.a + s.n * 0.06f, y1),
            at(s.b - s.n * 0.06f, y2),
            at(land2, y2),
            at(land2 + s.n * (rise2 / k + BURY), s.h2 + 0.1f - BURY * k)};
}

void _bridge_planks(Main& m, const std::vector<Vector3>& path, const Vector3& tan, const std::shared_ptr<engine::Material>& material,
                    engine::Node* parent, bool shadow) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3 d = path[i + 1] - path[i];
        const float len = glm::length(d);
        if (len < 1e-4f) continue;
        const Vector3 z = d / len;
        Vector3 y = glm::cross(z, tan);
        y = glm::length(y) > 1e-4f ? glm::normalize(y) : UP;
        if (y.y < 0.0f) y = -y;  // the plank's top faces up, so the tops lie on the path
        const Vector3 x = glm::normalize(glm::cross(y, z));
        // Half the 0.05 m thickness is taken off along the plank's own normal, so its top face,
        // not its middle, lies on the path the collider uses.
        const Vector3 mid = (path[i] + path[i + 1]) * 0.5f - y * 0.025f;
        for (float side : {-0.27f, 0.27f}) {
            // Two planks 0.5 m wide, centred 0.27 m either side, leave a 4 cm slit between them.
            // The extra 0.04 m of length makes neighbouring segments overlap where the path bends.
            engine::MeshInstance3D* b = box(m, {0.5f, 0.05f, len + 0.04f}, mid, material, false, parent, shadow);
            b->set_transform({engine::Basis(x, y, z), mid + x * side});
        }
    }
}

// The key is left out because bridge_from_record works it out again from the start and direction.
engine::Dictionary bridge_record(const BridgeSpot& s) {
    engine::Dictionary d;
    d.set("a", s.a);
    d.set("b", s.b);
    d.set("n", s.n);
    d.set("tan", s.tan);
    d.set("h1", double(s.h1));
    d.set("h2", double(s.h2));
    d.set("gap", double(s.gap));
    return d;
}

BridgeSpot bridge_from_record(const engine::Dictionary& d) {
    // Missing vectors and heights become NaN, which fails the checks below, so an incomplete
    // record gives an empty spot instead of a bridge at the origin.
    const Vector3 bad(std::numeric_limits<float>::quiet_NaN());
    BridgeSpot s;
    s.a = engine::rec_vector3(d, "a", bad);
    s.b = engine::rec_vector3(d, "b", bad);
    s.n = engine::rec_vector3(d, "n", bad);
    s.h1 = float(engine::rec_float(d, "h1", std::nan(""), -1000.0, 1000.0));
    s.h2 = float(engine::rec_float(d, "h2", std::nan(""), -1000.0, 1000.0));
    s.gap = float(engine::rec_float(d, "gap", 0.0, 0.0, BRIDGE_MAX_GAP));
    const bool axis = std::abs(std::abs(s.n.x) + std::abs(s.n.z) - 1.0f) < 1e-3f && std::abs(s.n.y) < 1e-3f;
    const bool finite = std::isfinite(s.a.x) && std::isfinite(s.a.z) && std::isfinite(s.b.x) && std::isfinite(s.b.z) &&
                        std::isfinite(s.h1) && std::isfinite(s.h2);
    if (!axis || !finite || ground_dist(s.a, s.b) > BRIDGE_MAX_GAP + 0.5f) return {};
    s.a.y = s.b.y = 0.0f;
    // Derived from n again and not read from the record, so it is at right angles to n as in
    // bridge_spot.
    s.tan = glm::cross(s.n, UP);
    s.valid = true;
    s.key = bridge_key(s);
    return s;
}

// Returns false, with nothing built, for an unusable spot or when the planks cannot be taken. With
// free set it skips the cost, moving the survivor, the splash, the message and the sound, but
// builds and registers the same bridge.
bool place_bridge(Main& m, const BridgeSpot& spot, bool free) {
    if (!spot.valid || spot.exists) return false;
    if (!free) {
        // Payment comes before any node is made, so a failed removal leaves no half-built bridge.
        // The separate survival test matters when the cost is 0, since a count of 0 would then
        // pass the first test.
        if (planks(m) < m.bridge_cost || !m.survival || !m.survival->remove("plank", m.bridge_cost)) {
            toast(m, engine::tr_format("Need %d plank%s", {m.bridge_cost, UiText::pl(m.bridge_cost, engine::tr_noop("Need %d plank%s"))}));
            return false;
        }
    }
    clear_bridge_preview(m);
    auto made = std::make_unique<engine::Node3D>("PlankBridge");
    made->set_meta("built", true);
    engine::Node3D* root = m.add_child(std::move(made));
    const std::vector<Vector3> path = bridge_path(spot);
    _bridge_planks(m, path, spot.tan, _tex_mat(m, "brown_planks_03", 0.6f, engine::Color(0.82f, 0.74f, 0.64f, 1.0f), 0.85f), root);

    // One collider: the walkway of every segment, and walls along the landings and the span.
    std::vector<Vector3> tris;
    // Five segments give ten walkway triangles. Segments 1 to 3 add two more on each side as
    // walls, 22 in all; the ramps stay open at the sides.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3 l0 = path[i] - spot.tan * SIDE, r0 = path[i] + spot.tan * SIDE;
        const Vector3 l1 = path[i + 1] - spot.tan * SIDE, r1 = path[i + 1] + spot.tan * SIDE;
        tris.insert(tris.end(), {l0, r0, r1, l0, r1, l1});
        if (i >= 1 && i <= 3) {
            for (const auto& [u0, u1] : {std::pair{l0, l1}, std::pair{r0, r1}}) {
                tris.insert(tris.end(), {u0, u1, u1 + UP * WALL_H, u0, u1 + UP * WALL_H, u0 + UP * WALL_H});
            }
        }
    }
    auto* body = root->add_child(std::make_unique<engine::StaticBody3D>("Walkway"));
    body->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::trimesh(std::move(tris), true)));

    const auto post_mat = _flat(m, engine::Color(0.32f, 0.25f, 0.18f, 1.0f), 0.9f);
    const auto rope_mat = _flat(m, engine::Color(0.6f, 0.5f, 0.33f, 1.0f), 0.95f);
    for (float s : {-SIDE, SIDE}) {
        for (size_t i = 1; i <= 4; ++i) cyl(m, 0.035f, 0.95f, path[i] + spot.tan * s + UP * 0.47f, post_mat, false, root, 6);
        for (size_t i = 1; i < 4; ++i) {
            strut(m, path[i] + spot.tan * s + UP * 0.9f, path[i + 1] + spot.tan * s + UP * 0.9f, 0.03f, 0.03f, rope_mat, root);
        }
    }
    // Turns each cross batten so its 1 m length lies across the bridge: a bridge along +x gives a
    // quarter turn.
    const float heading = std::atan2(spot.n.x, spot.n.z);
    for (const auto& [at, h] : {std::pair{spot.a - spot.n * 0.16f, spot.h1}, std::pair{spot.b + spot.n * 0.16f, spot.h2}}) {
        box(m, {1.0f, 0.07f, 0.08f}, {at.x, h + BRIDGE_DECK - 0.02f, at.z}, rope_mat, false, root)->set_rotation({0.0f, heading, 0.0f});
    }

    // A survivor standing where the near ramp comes down is moved back behind its foot.
    if (!free && m.player) {
        const Vector3 rel = m.player->get_global_position() - spot.a;
        // Positive values are metres back from the edge onto the near roof, and across is the
        // offset from the centre line. With a foot 2.0 m back, a survivor 1.5 m from the edge is
        // moved to 2.55 m and keeps his sideways offset.
        const float along = -(rel.x * spot.n.x + rel.z * spot.n.z);
        const float across = rel.x * spot.tan.x + rel.z * spot.tan.z;
        const float foot = ground_dist(path[0], spot.a);
        if (along > -0.1f && along < foot + 0.3f && std::abs(across) < 0.9f) {
            Vector3 to = spot.a - spot.n * (foot + 0.55f) + spot.tan * across;
            to.y = spot.h1 + 0.12f;
            m.player->teleport(to);
        }
    }

    auto mk = std::make_unique<engine::Node3D>("BridgeMarker");
    mk->set_position({spot.a.x, std::min(spot.h1, spot.h2) + 0.12f, spot.a.z});
    engine::Node3D* marker = root->add_child(std::move(mk));
    // bridge_spot compares this start point with new spots, so without it a second bridge could be
    // laid on top of this one.
    marker->set_meta("a", spot.a);
    // Holds everything bridge_from_record needs to rebuild the spot.
    marker->set_meta("spot", bridge_record(spot));
    engine::Dictionary data;
    data.set("range", 0.0);
    _register(m, marker, "bridge", data);
    m.structures.emplace_back(marker);
    m.bridges.emplace_back(marker);
    if (free) return true;

    const Vector3 mid = (spot.a + spot.b) * 0.5f;
    if (water_fx().splash) water_fx().splash(m, {mid.x, level_of(m), mid.z}, false);
    toast(m, engine::tr_format("Plank bridge placed  (\u2212%d plank%s)",
                               {m.bridge_cost, UiText::pl(m.bridge_cost, engine::tr_noop("Plank bridge placed  (\u2212%d plank%s)"))}));
    if (GameAudio* a = service<GameAudio>(&m)) {
        a->play_at("wood_hit", m.player ? m.player->get_global_position() : mid, -2.0, 30.0);
    }
    return true;
}

// Detaches the preview before dropping the reference, otherwise it would stay in the scene with
// m.bridge_preview no longer pointing to it. With no preview it changes nothing.
void clear_bridge_preview(Main& m) {
    if (engine::Node3D* p = m.bridge_preview.get()) {
        if (engine::Node* parent = p->get_parent()) parent->remove_child(p);
    }
    m.bridge_preview = nullptr;
}

// The old preview goes first, even when the new spot is unusable, so there is never more than the
// one held in m.bridge_preview. The colour is chosen once, from the planks held at this moment:
// green if they cover the cost, red if not.
void show_bridge_preview(Main& m, const BridgeSpot& spot) {
    clear_bridge_preview(m);
    if (!spot.valid || spot.exists) return;
    engine::Node3D* root = m.add_child(std::make_unique<engine::Node3D>("BridgePreview"));
    const bool enough = planks(m) >= m.bridge_cost;
    const auto mat = preview_material(enough ? engine::Color(0.45f, 0.85f, 0.6f, 0.45f) : engine::Color(0.9f, 0.35f, 0.3f, 0.45f));
    _bridge_planks(m, bridge_path(spot), spot.tan, mat, root, false);
    m.bridge_preview = root;
}

// Takes no planks; place_bridge does that. The mode starts even when there are too few, with a red
// preview and a message giving the cost and the number held.
void enter_bridge_mode(Main& m, const BridgeSpot& spot) {
    m.bridge_mode = true;
    m.bridge_mode_key = bridge_key(spot);
    show_bridge_preview(m, spot);
    // Measured edge to edge for the message, since spot.gap is rounded out to a probe step.
    const float gap = ground_dist(spot.a, spot.b);
    const int have = planks(m);
    if (have >= m.bridge_cost) {
        const char* line = engine::tr_noop("Bridge over a %.1f m gap. PLACE BRIDGE uses %d plank%s, or CANCEL");
        toast(m, engine::tr_format(line, {double(gap), m.bridge_cost, UiText::pl(m.bridge_cost, line)}));
    } else {
        toast(m, engine::tr_format("A bridge here needs %d planks (you have %d). Break up crates or pallets for planks",
                                   {m.bridge_cost, have}));
    }
}

// place_bridge removes the preview but leaves bridge_mode and its key as they are, so they are
// cleared here.
void exit_bridge_mode(Main& m) {
    m.bridge_mode = false;
    m.bridge_mode_key.clear();
    clear_bridge_preview(m);
}

}  // namespace game
