/*
 * Creates and manages what drifts on the flood: debris, plank bundles, litter, props lifted by a
 * surge and one supply crate. Apart from the litter, which is a single instanced mesh, each piece
 * is a node with phase, sink, drift and home tags and a place on the main node's debris list.
 * Starting pieces come from fixed seeds, while surge pieces draw from the shared scavenging
 * stream. The surge step records what it lifts and washes up so that the reset can undo both, and
 * the crate moves through its states 0 (waiting), 1 (afloat) and 2 (over).
 */
#include "game/city/floating.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/surface_tool.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/translation.h"
#include "game/city/district.h"
#include "game/city/mesh_kit.h"
#include "game/scavenge/dive_block.h"
#include "game/city/props.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/registry.h"
#include "game/survivor/player.h"
#include "game/survivor/spawn_player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
// Props stand at float heights while the level is a double, so an exact comparison at a limit
// could go either way.
constexpr float EPS = 1e-4f;  // heights compared in float

bool inside(const Main& m, float x, float z, float pad) { return _inside_building(m, {x, z}, pad); }
// Without a day cycle the base level stands in, so pieces can be built before one exists.
double level_of(const Main& m) { return m.day ? m.day->level : DayCycle::BASE_LEVEL; }

// The tags every floating piece carries; phase first, then the drift, from `rng`.
void float_tags(engine::Node3D* node, engine::Rng& rng, float sink, float drift_reach) {
    // The order of these draws is part of the seeded layout: swapping them changes this piece and
    // everything drawn after it.
    node->set_meta("phase", rng.randf_range(0.0, TWO_PI));
    node->set_meta("sink", double(sink));
    // Two separate declarators fix which draw becomes x and which z; as arguments of one call
    // their order would be left to the compiler.
    const float dx = float(rng.randf_range(-drift_reach, drift_reach)), dz = float(rng.randf_range(-drift_reach, drift_reach));
    node->set_meta("drift", engine::Vector3(dx, 0.0f, dz));
    // Home is read from the node as it stands, so callers must give it its final position and
    // parent before tagging it.
    node->set_meta("home", node->get_global_position());
    node->set_physics_interpolation(false);
}

void register_debris(Main& m, engine::Node3D* node, std::string_view prop_name, double range) {
    engine::Dictionary data;
    data.set("prop", std::string(prop_name));
    data.set("range", range);
    data.set("hy", 0.0);
    _register(m, node, "debris", data);
}

// Removes the references to a node and leaves the node itself alone. A null argument would match
// each reference whose get() is null.
template <class T>
void drop(std::vector<engine::NodeRef<T>>& list, const engine::Node* node) {
    list.erase(std::remove_if(list.begin(), list.end(), [node](const engine::NodeRef<T>& r) { return r.get() == node; }), list.end());
}

bool listed(const std::vector<engine::NodeRef<engine::Node3D>>& list, const engine::Node* node) {
    return std::any_of(list.begin(), list.end(), [node](const engine::NodeRef<engine::Node3D>& r) { return r.get() == node; });
}

}  // namespace

namespace floating {

// An empty result means the prop does not float, which is how the surge step tells what to leave
// standing.
std::optional<float> float_sink(std::string_view prop) {
    for (const Sink& s : FLOATS) {
        if (s.prop == prop) return s.sink;
    }
    return std::nullopt;
}

// Kinds not named here get 0.15, so unlike float_sink this has an answer for any name.
float debris_sink(std::string_view prop) {
    if (prop == "barrel_03") return 0.55f;
    if (prop == "old_tyre") return 0.04f;
    if (prop == "wooden_crate_02" || prop == "trashbag") return 0.25f;
    return 0.15f;
}

}  // namespace floating

int _build_debris(Main& m) {
    engine::Rng rng(7);
    const float lv = float(level_of(m));
    int made = 0;
    // The cap on tries ends the loop even where buildings cover most of the area, so the result
    // may be below DEBRIS_COUNT.
    for (int tries = 0; made < floating::DEBRIS_COUNT && tries < floating::DEBRIS_TRIES; ++tries) {
        const float x = float(rng.randf_range(-40.0, 75.0)), z = float(rng.randf_range(-170.0, 40.0));
        // A rejected spot has used up two draws, so changing the buildings also changes the kinds
        // and places of the pieces that follow.
        if (inside(m, x, z, 0.8f)) continue;
        const std::string_view kind = floating::DEBRIS_KINDS[rng.randi() % floating::DEBRIS_KINDS.size()];
        const float sink = floating::debris_sink(kind);
        const float yaw = float(rng.randf_range(0.0, TWO_PI));
        engine::Node3D* node = prop(m, std::string(kind), {x, lv - sink, z}, yaw, 1.0f, nullptr, 90.0f);
        // A quarter turn about x lays these two on their side; the yaw is given again because
        // set_rotation replaces the whole rotation.
        if (kind == "barrel_03" || kind == "plastic_jerrycan") node->set_rotation({float(std::numbers::pi / 2.0), yaw, 0.0f});
        float_tags(node, rng, sink, 0.12f);
        m.debris.emplace_back(node);
        ++made;
        // Kinds without scavenge rows still float but are not registered, so they remain scenery.
        if (Items::scavenge_rows(kind)) register_debris(m, node, kind, 1.7);
    }
    return made;
}

// Each bundle is one node holding one mesh with two surfaces, wood and rope. Like the debris it is
// placed by bounded tries from a fixed seed.
int _build_plank_bundles(Main& m) {
    engine::Rng rng(7711);
    const float lv = float(level_of(m));
    const auto wood = _tex_mat(m, "brown_planks_03", 0.6f, {0.60f, 0.53f, 0.45f, 1.0f}, 0.7f);
    auto rope = std::make_shared<engine::StandardMaterial>();
    rope->albedo_color = {0.55f, 0.47f, 0.33f, 1.0f};
    rope->roughness = 0.95f;
    int made = 0;
    for (int tries = 0; made < floating::BUNDLE_COUNT && tries < floating::BUNDLE_TRIES; ++tries) {
        const float x = float(rng.randf_range(-45.0, 80.0)), z = float(rng.randf_range(-120.0, 45.0));
        if (inside(m, x, z, 1.0f)) continue;
        auto holder = std::make_unique<engine::Node3D>("PlankBundle");
        holder->set_position({x, lv + 0.02f, z});
        holder->set_rotation({0.0f, float(rng.randf_range(0.0, TWO_PI)), 0.0f});
        engine::Node3D* node = m.add_child(std::move(holder));
        const int cnt = int(rng.randi_range(3, 4));
        const float length = float(rng.randf_range(1.4, 1.9));
        engine::SurfaceTool planks, bands;
        // The planks lie stacked one on another, each a little turned and slid along the bundle: two
        // planks side by side at one height would put their tops in one plane, and the turned ends
        // flicker where they overlap.
        for (int i = 0; i < cnt; ++i) {
            const float len = length + float(rng.randf_range(-0.15, 0.15));
            const float turn = float(rng.randf_range(-0.05, 0.05));
            const float off = float(rng.randf_range(-0.08, 0.08));
            const engine::Transform3D xf(engine::basis_from_axis_angle({0, 1, 0}, turn),
                                         {0.0f, floating::bundle_plank_y(cnt, i), off});
            planks.append_arrays(
                engine::build_primitive(engine::BoxParams{{floating::PLANK_WIDTH, floating::PLANK_THICK, len}}), xf);
        }
        // The bands sit at 0.3 of the length on both sides of the middle: on a 1.6 m bundle, at
        // -0.48 and 0.48.
        for (float at : {-0.3f, 0.3f}) {
            const engine::Vector2 band = floating::bundle_band(cnt);
            bands.append_arrays(engine::build_primitive(engine::BoxParams{{band.x, band.y, 0.03f}}),
                                engine::Transform3D(engine::Basis(1.0f), {0.0f, 0.0f, at * length}));
        }
        auto mesh = planks.commit(nullptr, wood);
        // Committing into the mesh made from the planks adds the rope as a second surface, so one
        // instance draws both materials.
        bands.commit(mesh, rope);
        auto shape = std::make_unique<engine::MeshInstance3D>("Planks");
        shape->mesh = mesh;
        shape->visibility_range.end = 70.0f;
        node->add_child(std::move(shape));
        // The negative sink matches the lv + 0.02 used above: the bundle's origin rides 2 cm over
        // the water instead of under it.
        float_tags(node, rng, -0.02f, 0.1f);
        m.debris.emplace_back(node);
        ++made;
        register_debris(m, node, "plank_bundle", 1.8);
    }
    return made;
}

// Collects transforms, colours and custom values in three parallel lists, first along the roof
// edges and then in open-water patches, and writes them into one multimesh. Index i must mean the
// same piece in all three.
int _build_flotsam(Main& m) {
    engine::Rng rng(909);
    std::vector<engine::Transform3D> xforms;
    std::vector<engine::Color> colors;
    std::vector<engine::Vector4> custom;
    // Draws happen only for accepted pieces, so each spot rejected by a caller shifts the stream
    // for the rest.
    const auto piece = [&](float x, float z) {
        const floating::LitterKind& k = floating::LITTER[size_t(floating::litter_kind(rng.randf()))];
        const float size = float(rng.randf_range(0.75, 1.25));
        const float turn = float(rng.randf_range(0.0, TWO_PI));
        const engine::Vector3 s = k.size * size;
        engine::Basis b = engine::basis_from_axis_angle({0, 1, 0}, turn);
        // The scale along the world axes after the turn: a turned piece is sheared too.
        for (int c = 0; c < 3; ++c) b[c] = engine::Vector3(b[c].x * s.x, b[c].y * s.y, b[c].z * s.z);
        xforms.push_back(engine::Transform3D(b, {x, 0.0f, z}));
        const float tone = float(rng.randf_range(0.8, 1.15));
        colors.push_back({k.color.r * tone, k.color.g * tone, k.color.b * tone, k.color.a * tone});
        // The first value is random per piece, and the second comes from the litter kind.
        custom.push_back({float(rng.randf()), k.value, 0.0f, 0.0f});
    };
    for (const NearRoof& roof : m.near_roofs) {
        const GroundRect& r = roof.rect;
        const float x0 = r.x, x1 = r.x + r.w, z0 = r.z, z1 = r.z + r.d;
        const struct {
            // The corners are walked round the rectangle, and n points away from the roof on each
            // side.
            engine::Vector2 a, b, n;
        } edges[4] = {{{x0, z0}, {x1, z0}, {0, -1}}, {{x1, z0}, {x1, z1}, {1, 0}}, {{x1, z1}, {x0, z1}, {0, 1}}, {{x0, z1}, {x0, z0}, {-1, 0}}};
        for (const auto& e : edges) {
            const float L = glm::length(e.b - e.a);
            float u = float(rng.randf_range(0.5, 4.0));
            // u starts at 0.5 or more, so the body runs only for edges longer than 1 m, and the
            // division by L below never meets zero.
            while (u < L - 0.5f) {
                const int cnt = int(rng.randi_range(2, 6));
                for (int c = 0; c < cnt; ++c) {
                    const float along = u + float(rng.randf_range(-0.8, 0.8));
                    // Later pieces of a cluster may lie farther out: for the last of four the
                    // factor is 1 + 0.4 * 3 / 4 = 1.3, so its limit grows from 1.1 to 1.43 m.
                    const float out = float(rng.randf_range(0.15, 1.1)) * (1.0f + 0.4f * float(c) / float(cnt));
                    // The clamp keeps pieces of a cluster near a corner from running past the end
                    // of the edge.
                    const engine::Vector2 p = e.a + (e.b - e.a) * std::clamp(along / L, 0.0f, 1.0f) + e.n * out;
                    if (!inside(m, p.x, p.y, 0.1f)) piece(p.x, p.y);
                }
                u += float(rng.randf_range(1.6, 4.8));
            }
        }
    }
    for (int i = 0; i < 70; ++i) {
        const float cx = float(rng.randf_range(-110.0, 130.0)), cz = float(rng.randf_range(-150.0, 100.0));
        if (inside(m, cx, cz, 1.5f)) continue;
        const int n = int(rng.randi_range(3, 9));
        // Each patch is a 5 by 2.4 m rectangle turned by 0.7 rad more than the one before. The
        // angle comes from i, so skipped patches do not alter the turn of later ones.
        const float a = float(i) * 0.7f, ca = std::cos(a), sa = std::sin(a);
        for (int j = 0; j < n; ++j) {
            const float ox = float(rng.randf_range(-2.5, 2.5)), oz = float(rng.randf_range(-1.2, 1.2));
            const float x = cx + ox * ca - oz * sa, z = cz + ox * sa + oz * ca;
            if (!inside(m, x, z, 0.4f)) piece(x, z);
        }
    }
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->use_colors = true;
    mm->use_custom_data = true;
    mm->mesh = engine::BoxMesh::make(engine::BoxParams{engine::Vector3(1.0f)});
    mm->set_instance_count(int(xforms.size()));
    for (size_t i = 0; i < xforms.size(); ++i) {
        mm->set_instance_transform(int(i), xforms[i]);
        mm->set_instance_color(int(i), colors[i]);
        mm->set_instance_custom_data(int(i), custom[i]);
    }
    // Set by hand instead of being taken from the instances, which all lie at y = 0. It covers x
    // from -200 to 200 and z from -250 to 150, well beyond the patch centres.
    mm->set_custom_aabb({{-200.0f, -5.0f, -250.0f}, {400.0f, 60.0f, 400.0f}});
    auto node = std::make_unique<engine::MultiMeshInstance3D>("Flotsam");
    node->multimesh = mm;
    node->cast_shadow = engine::ShadowCasting::Off;
    // Without the shader file the node simply gets no override material, and a lacking grime
    // texture leaves only that parameter unset.
    if (engine::ResourceLoader::exists(FLOTSAM_SHADER)) {
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = engine::ResourceLoader::load_as<engine::Shader>(FLOTSAM_SHADER);
        const std::string grime = std::string(Main::TEX) + "grime_diff.png";
        if (engine::ResourceLoader::exists(grime)) mat->set_shader_parameter("grime", engine::ResourceLoader::load_as<engine::Texture>(grime));
        node->material_override = mat;
    }
    m.flotsam = m.add_child(std::move(node));
    return int(xforms.size());
}

// Both steps draw from the same stream, so lifting before washing up is part of what a given seed
// yields.
void _after_surge(Main& m, int day) {
    m._igrid_ms = -100000.0;
    _float_flooded_props(m);
    _wash_up(m, day);
}

// Lifts standing props that the water has reached. Each is recorded in m.floated before anything
// is changed, because _reset_floats needs the original transform and kind.
void _float_flooded_props(Main& m) {
    const double lv = level_of(m);
    engine::Rng& rng = m.scav_rng;
    // Copy: the list may grow while pieces are made elsewhere.
    const std::vector<engine::NodeRef<engine::Node3D>> props = m.all_props;
    for (const auto& ref : props) {
        engine::Node3D* node = ref.get();
        // The drift tag marks pieces that were built afloat and the floated tag those already
        // lifted; without these tests a second surge would record a floating pose as the original
        // one.
        if (!node || !node->is_visible() || node->has_meta("floated") || node->has_meta("drift")) continue;
        const std::optional<float> sink = floating::float_sink(node->get_meta("pname").as_string(""));
        if (!sink) continue;
        engine::Transform3D xf = node->get_global_transform();
        const double y = xf.origin.y;
        // With the level at 10, props standing between 6.0 and 9.95 qualify: deeper ones stay down
        // and those barely touched stay put.
        if (y < lv - 4.0 - EPS || y > lv - 0.05 + EPS) continue;
        // On a roof only a prop the water covers by at most a metre floats.
        if (inside(m, xf.origin.x, xf.origin.z, -0.3f) && y < lv - 1.0) continue;
        m.floated.push_back({ref, xf, node->get_meta("kind").as_string("")});
        node->set_meta("floated", true);
        _cshadow_set(m, node, false);
        const float tilt_x = float(rng.randf_range(-0.2, 0.2));
        const float turn = float(rng.randf_range(0.0, TWO_PI));
        const float tilt_z = float(rng.randf_range(-0.2, 0.2));
        // The new rotation would wipe out the prop's scale, so it is read from the lengths of the
        // old axes and put back on the new ones.
        const engine::Vector3 scale(glm::length(xf.basis[0]), glm::length(xf.basis[1]), glm::length(xf.basis[2]));
        engine::Basis b = engine::basis_from_euler_yxz({tilt_x, turn, tilt_z});
        for (int c = 0; c < 3; ++c) b[c] *= scale[c];
        node->set_global_transform(engine::Transform3D(b, {xf.origin.x, float(lv) - *sink, xf.origin.z}));
        // Must follow the move above, or home would be the spot on the ground instead of the one
        // on the water.
        float_tags(node, rng, *sink, 0.1f);
        m.debris.emplace_back(node);
        if (listed(m.interactables, node)) {
            // A prop already searched has nothing more to offer and leaves the list; one not yet
            // searched stays usable, now as debris.
            if (node->get_meta("searched", false).as_bool()) drop(m.interactables, node);
            else node->set_meta("kind", "debris");
        }
    }
}

// Scatters new pieces in a ring 22 to 55 m round the spawn point, from day 2 on. They go on
// m.washed as well, which is how the reset finds and frees them.
int _wash_up(Main& m, int day) {
    if (day < 2) return 0;
    engine::Rng& rng = m.scav_rng;
    const float lv = float(level_of(m));
    const engine::Vector3 c = m.player ? m.player->spawn_point : SPAWN_POINT;
    int placed = 0;
    for (int tries = 0; tries < floating::WASH_TRIES && placed < floating::WASH_COUNT; ++tries) {
        const double a = rng.randf_range(0.0, TWO_PI), r = rng.randf_range(22.0, 55.0);
        const float x = c.x + float(r * std::sin(a)), z = c.z + float(r * std::cos(a));
        if (inside(m, x, z, 1.5f)) continue;
        const std::string_view kind = floating::WASH_UP[rng.randi() % floating::WASH_UP.size()];
        // Dereferenced without a test, so every name in WASH_UP must also have an entry in FLOATS.
        const float sink = *floating::float_sink(kind);
        engine::Node3D* node = prop(m, std::string(kind), {x, lv - sink, z}, float(rng.randf_range(0.0, TWO_PI)), 1.0f, nullptr, 90.0f);
        float_tags(node, rng, sink, 0.1f);
        node->set_meta("washed", true);
        m.debris.emplace_back(node);
        m.washed.emplace_back(node);
        register_debris(m, node, kind, 1.7);
        ++placed;
    }
    if (placed > 0 && m.hud) m.hud->toast(engine::tr("The surge has washed new things up against the roofs"));
    return placed;
}

// Gives the crate only while it is afloat and visible; null tells callers there is nothing to
// point at.
engine::Node3D* supply_crate(Main& m) {
    engine::Node3D* crate = m._supply.get();
    return m._crate_state == 1 && crate && crate->is_visible() ? crate : nullptr;
}

namespace {

// The lists are emptied of the crate before it is queued for freeing. The state is left to the
// callers, which set 2 when it drifts off and 0 on removal.
void take_away(Main& m, engine::Node3D* crate) {
    drop(m.debris, crate);
    drop(m.interactables, crate);
    drop(m.all_props, crate);
    crate->queue_free();
    m._supply = nullptr;
}

// Tries 24 bearings, 15 degrees apart, on a 26 m circle round the spawn point and takes the first
// clear one. No draw is involved, so the same buildings give the same launch spot.
void launch_crate(Main& m) {
    const engine::Vector3 c = m.player ? m.player->spawn_point : SPAWN_POINT;
    for (int i = 0; i < 24; ++i) {
        const double a = TWO_PI * double(i) / 24.0;
        const engine::Vector3 p(c.x + 26.0f * float(std::sin(a)), 0.0f, c.z + 26.0f * float(std::cos(a)));
        // The tangent to the circle, so the crate passes the camp instead of heading for it. At i
        // = 0 it starts 26 m along z from the centre and moves along x.
        const engine::Vector3 along(float(std::cos(a)), 0.0f, float(-std::sin(a)));
        const engine::Vector3 on = p + along * 30.0f;
        // Both the start and a point 30 m on must be clear of buildings; what lies between is not
        // tested.
        if (inside(m, p.x, p.z, 2.0f) || inside(m, on.x, on.z, 2.0f)) continue;
        const float lv = float(level_of(m));
        engine::Node3D* crate = prop(m, "wooden_crate_02", {p.x, lv - 0.25f, p.z}, 0.3f, 1.15f, nullptr, 120.0f);
        crate->set_physics_interpolation(false);
        _add_glint(m, crate, 0.9f / 1.15f, {0.0f, 0.6f / 1.15f, 0.0f});  // 0.9 m, 0.6 m up in the world
        // Tagged by hand because float_tags would draw a random drift, while this one has to
        // follow the tested direction.
        crate->set_meta("phase", 0.0);
        crate->set_meta("sink", 0.25);
        crate->set_meta("drift", along * 0.3f);
        crate->set_meta("home", crate->get_global_position());
        crate->set_meta("t", 0.0);
        m.debris.emplace_back(crate);
        engine::Dictionary data;
        data.set("prop", "wooden_crate_02");
        data.set("range", 1.9);
        data.set("hy", 0.0);
        engine::Array give;
        for (const auto& [item, count, chance] : {std::tuple{"bandage", 1, 1.0}, {"canned", 2, 1.0}, {"water", 2, 1.0},
                                                   {"rope", 1, 1.0}, {"medicine", 1, 0.5}}) {
            engine::Array row;
            row.push_back(item);
            row.push_back(int64_t(count));
            row.push_back(chance);
            give.push_back(row);
        }
        data.set("give", give);
        _register(m, crate, "debris", data);
        m._supply = crate;
        m._crate_state = 1;
        if (m.hud) {
            m.hud->banner(engine::tr(SUPPLY_TAG),
                          engine::tr("An emergency crate is drifting past the camp. It's on your MAP: swim out and grab it"));
        }
        return;
    }
    m._crate_state = 2;  // no clear water to launch from
}

}  // namespace

void _update_supply_crate(Main& m, double delta) {
    // Runs ahead of the returns below, so the marker follows the crate or is cleared even in a
    // menu or after the crate's day.
    if (m.waypoint_set && m.waypoint_name == SUPPLY_TAG) {
        engine::Node3D* crate = supply_crate(m);
        if (!crate) {
            m.set_waypoint(std::nullopt, "");
        } else {
            const engine::Vector3 p = crate->get_global_position();
            // Moving the marker only after half a metre of drift avoids setting it again on every
            // update.
            if (std::hypot(p.x - m.waypoint.x, p.z - m.waypoint.z) > 0.5f) m.set_waypoint(engine::Vector3(p.x, 0.0f, p.z), SUPPLY_TAG);
        }
    }
    // The launch and the timer run on day 2 only and stand still in menus and once the run is
    // over; state 2 is final until the crate is removed.
    if (m.in_menu || m.run_over_t >= 0.0 || !m.day || m.day->day != 2 || m._crate_state == 2) return;
    if (m._crate_state == 0) {
        if (m.day->fraction() > floating::CRATE_LAUNCH) launch_crate(m);
        return;
    }
    engine::Node3D* crate = m._supply.get();
    // Covers a crate that went away by other means, such as being hidden or freed, and closes the
    // event without the drift message.
    if (!crate || !crate->is_visible() || crate->is_queued_for_deletion()) {
        m._crate_state = 2;
        return;
    }
    const double t = crate->get_meta("t", 0.0).as_float() + delta;
    crate->set_meta("t", t);
    if (t > floating::CRATE_TIME) {
        take_away(m, crate);
        m._crate_state = 2;
        if (m.hud) m.hud->toast(engine::tr("The supply crate has drifted out of reach"));
    }
}

// State 0 lets a crate launch again on a later day 2. A marker still set on the old one is cleared
// by the next update.
void _remove_supply_crate(Main& m) {
    m._crate_state = 0;
    if (engine::Node3D* crate = m._supply.get()) take_away(m, crate);
}

// Undoes the surges: lifted props return to their recorded place, while washed-up pieces are
// freed. No node is on both lists, since the drift tag keeps washed pieces from being lifted.
void _reset_floats(Main& m) {
    for (const Main::FloatedProp& f : m.floated) {
        engine::Node3D* node = f.node.get();
        if (!node) continue;
        drop(m.debris, node);
        node->set_global_transform(f.xform);
        // Without floated and drift the prop can be lifted again. Phase and sink stay behind and
        // are overwritten by the next lift.
        for (const char* tag : {"floated", "drift", "home"}) node->remove_meta(tag);
        if (node->is_visible()) _cshadow_set(m, node, true);
        // An empty kind means the prop had none before. The others get it back and rejoin the
        // interactables, from which a searched prop was dropped when it was lifted.
        if (!f.kind.empty()) {
            node->set_meta("kind", f.kind);
            if (!listed(m.interactables, node)) m.interactables.emplace_back(node);
        }
    }
    m.floated.clear();
    for (const auto& ref : m.washed) {
        engine::Node3D* node = ref.get();
        if (!node) continue;
        // Taken off all three lists before being freed, so that none of them still refers to a
        // node on its way out.
        drop(m.debris, node);
        drop(m.interactables, node);
        drop(m.all_props, node);
        node->queue_free();
    }
    m.washed.clear();
}

}  // namespace game
