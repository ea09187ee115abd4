/*
 * Lets the survivor choose where a crafted structure, trap or raft goes, using a translucent ghost
 * that follows the view. Starting checks the recipe and makes the ghost; then each frame
 * recomputes the spot and yaw and runs the placement tests, which leave a reason when building is
 * refused or a warning when it is merely unwise. The label, the ghost's colour and the confirm
 * step all read that same result, and an empty reason means the spot can be built on. Cancelling
 * resets this state, and both starting and confirming go through it.
 */
#include "game/scavenge/build_mode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/math.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/ui/translation.h"
#include "game/city/district.h"
#include "game/city/mesh_kit.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/structures.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/traps.h"
#include "game/ui/hud.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
const Vector3 UP(0.0f, 1.0f, 0.0f);

// dist is how far in front of the survivor the thing is placed and radius is its footprint, both
// in metres. The raft has zeros because its own test finds the place and checks a box instead.
struct Row {
    const char* id;
    float dist;
    float radius;
    const char* name;
};
constexpr Row ROWS[] = {{"campfire", 2.8f, 0.65f, "Campfire"},       {"boiler", 2.8f, 0.85f, engine::tr_noop("Rain collector")},
                        {"lean_to", 3.4f, 1.25f, engine::tr_noop("Lean-to")},         {"raft", 0.0f, 0.0f, "Raft"},
                        {"trap_tripwire", 2.6f, 0.55f, "Tripwire"},  {"trap_nails", 2.3f, 0.5f, engine::tr_noop("Nail board")},
                        {"trap_snare", 2.6f, 0.55f, engine::tr_noop("Rope snare")},   {"trap_decoy", 2.6f, 0.6f, engine::tr_noop("Decoy stash")}};

const Row* row_of(const std::string& id) {
    for (const Row& r : ROWS) {
        if (id == r.id) return &r;
    }
    return nullptr;
}

constexpr float EDGE_STEP = 0.25f;       // m a footprint ray may land above or below the spot
constexpr float LEVEL_WITHIN = 0.4f;     // m from the survivor's height
constexpr float DRY_ABOVE = 0.25f;       // m above the surface
constexpr float WIRE_HALF = 1.05f;       // m, half the tripwire's line
constexpr float ROOM_K = 0.85f;          // the room cylinder's share of the radius
constexpr float STEP_BACK_K = 0.75f;     // the survivor keeps this share of the radius away
constexpr float TRAP_CLEAR = 0.25f;      // m beyond the radius from anything built, for a trap
constexpr float BUILD_CLEAR = 0.7f;      // m, for a structure
constexpr float RAFT_WATER_PAD = 1.1f;   // m from a footprint

void toast(Main& m, const std::string& text) {
    if (m.hud) m.hud->toast(text);
}

// Works byte by byte. Taking unsigned char keeps bytes above 127, as in translated UTF-8 names,
// from reaching tolower as negative values, which is undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The queries of the spot tests, leaving the survivor's body out.
struct Queries {
    // Without a world a ray misses and an overlap reports false, so the structure test then ends
    // with no floor found.
    engine::PhysicsWorld* world = nullptr;
    engine::QueryFilter filter;

    explicit Queries(const Main& m) {
        const engine::PhysicsSpace* space = engine::PhysicsSpace::of(&m);
        if (!space && m.player) space = engine::PhysicsSpace::of(m.player);
        // The space comes from a const Main and is therefore const; the cast is there for queries,
        // and nothing here adds or moves a body.
        world = space ? const_cast<engine::PhysicsWorld*>(&space->world) : nullptr;
        if (m.player) filter.self = m.player->get_body_id();
    }
    engine::RayHit ray(const Vector3& a, const Vector3& b) const { return world ? world->intersect_ray(a, b, filter) : engine::RayHit{}; }
    bool overlaps(const engine::ShapeDesc& shape, const engine::Transform3D& at) const {
        if (!world) return false;
        // Callers need just a yes or no, so a small buffer is enough however many bodies overlap.
        engine::OverlapHit hits[4];
        return world->overlap_shape(shape, at, filter, hits) > 0;
    }
};

// Height is ignored, so things above one another count as close.
float ground_dist(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Frees every body, collision shape, light, particle emitter and positional sound under a ghost,
// at once, so none of them is seen by the spot tests or heard; lists that held them keep weak
// handles, which now count as none.
void strip_ghost(engine::Node* root) {
    // Nodes are gathered first and removed afterwards, because removing them during the walk would
    // change the tree being walked. The handles are weak: when a body goes and takes its collision
    // shape with it, the shape's own entry reads null and is skipped.
    std::vector<engine::NodeRef<engine::Node>> doomed;
    root->for_each_descendant<engine::Node>([&](engine::Node* n) {
        if (dynamic_cast<engine::CollisionObject3D*>(n) || dynamic_cast<engine::CollisionShape3D*>(n) ||
            dynamic_cast<engine::Light3D*>(n) || dynamic_cast<engine::Particles3D*>(n) || dynamic_cast<engine::AudioPlayer3D*>(n)) {
            doomed.emplace_back(n);
        }
    });
    for (const auto& ref : doomed) {
        engine::Node* n = ref.get();
        if (n && n->get_parent()) n->get_parent()->remove_child(n);
    }
}

}  // namespace

BuildMode::BuildMode() { set_name("BuildMode"); }
BuildMode::~BuildMode() = default;

bool BuildMode::is_placeable(const std::string& rid) {
    return rid == "campfire" || rid == "boiler" || rid == "lean_to" || rid == "raft" || Traps::is_trap(rid);
}
// An id without a row gets 2.6 m here, a radius of 0.55 m below, and its own id as its name.
float BuildMode::dist_of(const std::string& rid) { return row_of(rid) ? row_of(rid)->dist : 2.6f; }
float BuildMode::radius_of(const std::string& rid) { return row_of(rid) ? row_of(rid)->radius : 0.55f; }
// The name is returned untranslated; callers pass it through tr when they show it.
std::string BuildMode::name_of(const std::string& rid) { return row_of(rid) ? row_of(rid)->name : rid; }

void BuildMode::_ready() { _make_materials(); }

void BuildMode::_make_materials() {
    // Called from _ready and again by begin, so a placement started before _ready still has its
    // materials; the second call does nothing.
    if (mat_ok) return;
    const auto make = [](const engine::Color& c) {
        auto mat = std::make_shared<engine::StandardMaterial>();
        mat->transparency = engine::Transparency::Alpha;
        // Both sides are drawn, so thin or open parts stay visible from behind.
        mat->cull_mode = engine::CullMode::Disabled;
        mat->albedo_color = engine::Color(c.r, c.g, c.b, 0.5f);
        mat->roughness = 0.35f;
        mat->emission_enabled = true;
        mat->emission = engine::Color(c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1.0f);
        mat->rim_enabled = true;
        mat->rim = 0.6f;
        mat->disable_fog = true;
        return mat;
    };
    mat_ok = make(engine::Color(0.42f, 0.9f, 0.55f, 1.0f));
    mat_bad = make(engine::Color(0.95f, 0.35f, 0.3f, 1.0f));
}

// Every refusal returns before the cancel below, so a failed start leaves a placement already
// under way untouched.
void BuildMode::begin(const std::string& rid) {
    if (!main) return;
    Main& m = *main;
    const RecipeDef* r = _recipe(rid);
    if (!r || !is_placeable(rid)) return;
    if (!m.survival || !m.survival->can_craft(*r)) {
        if (m.survival) toast(m, m.survival->missing_text(*r));
        return;
    }
    if (rid == "raft" && m.raft.get()) {
        toast(m, engine::tr("You already have a raft (it's where you left it)"));
        return;
    }
    // Removes an earlier ghost without a message. This must come before the new id and active flag
    // are set, since cancel clears both.
    cancel(true);
    if (m.bridge_mode) exit_bridge_mode(m);
    _make_materials();
    id = rid;
    rot = 0.0f;
    active = true;
    _ok_last = true;
    ghost = _make_ghost();
    // Places and colours the ghost at once, so it never shows at the origin, where it was built.
    update();
    toast(m, engine::tr_format("Place the %s: ROTATE turns it, PLACE builds it", {lower(engine::tr(name_of(rid)))}));
}

// May be called when nothing is being placed, or without a Main. The message appears only if a
// placement was active, which is why the old flag is kept before it is cleared.
void BuildMode::cancel(bool silent) {
    Main* m = main;
    if (m && m->rig) m->rig->overlook = Vector3(CameraRig::OFF);
    if (engine::Node3D* g = ghost.get()) {
        if (engine::Node* parent = g->get_parent()) parent->remove_child(g);  // gone at once, with its meshes
    }
    ghost = nullptr;
    const bool was = active;
    active = false;
    id.clear();
    spot = Vector3(NONE);
    reason.clear();
    warn.clear();
    // Counts every call, including the silent ones from begin and confirm.
    ++cancels;
    if (was && !silent && m) toast(*m, engine::tr("Building cancelled"));
}

void BuildMode::rotate_step() {
    // Each tap adds 45 degrees, and the wrap keeps the angle within half a turn either way, so the
    // sum cannot grow without bound.
    rot = engine::wrapf(rot + PI / 4.0f, -PI, PI);
    if (GameAudio* a = service<GameAudio>(this)) a->play("ui_click", -8.0);
}

void BuildMode::confirm() {
    if (!active || !main) return;
    Main& m = *main;
    // The survivor or the surroundings may have changed since the last frame, so the tests run
    // again. A refused spot keeps the mode open for another try.
    update();
    if (!reason.empty()) {
        toast(m, reason);
        return;
    }
    const RecipeDef* r = _recipe(id);
    // Materials can run out after begin has checked them; in that case the placement ends instead
    // of waiting.
    if (!r || !m.survival || !m.survival->can_craft(*r)) {
        if (r && m.survival) toast(m, m.survival->missing_text(*r));
        cancel(true);
        return;
    }
    // Copies are needed because cancel empties id and resets spot. Cancelling first also takes the
    // ghost away before the real thing is built in its place.
    const std::string rid = id;
    const Vector3 at = spot;
    const float y = yaw;
    cancel(true);
    place_built(m, rid, at, y);
}

// The flag tells whether PLACE would work. A refusal hides a warning, and a warning still counts
// as placeable, for example "Campfire · Floods at dawn" with true. There is no label while the
// ghost is missing or hidden.
std::optional<std::pair<std::string, bool>> BuildMode::label() const {
    const engine::Node3D* g = ghost.get();
    if (!active || !g || !g->is_visible()) return std::nullopt;
    const std::string sep = "  \u00b7  ";
    const std::string name = engine::tr(name_of(id));
    if (!reason.empty()) return std::make_pair(name + sep + reason, false);
    if (!warn.empty()) return std::make_pair(name + sep + warn, true);
    return std::make_pair(name + sep + engine::tr("tap PLACE"), true);
}

void BuildMode::_process(double) {
    if (!active || !main) return;
    const Main& m = *main;
    const Player* p = m.player;
    const int s = p ? p->state : -1;
    // Structures need the survivor on land, while a raft can also be placed when swimming or
    // wading.
    const bool ok_state = s == Player::LAND || (id == "raft" && (s == Player::SWIM || s == Player::WADE));
    const bool over = m.run_over_t >= 0.0 || m.in_menu;
    if (!p || !ok_state || over || m.map_on) {
        // When the run has ended or the menu is open the placement stops without a message;
        // otherwise the survivor is told.
        cancel(over);
        return;
    }
    update();
}

void BuildMode::update() {
    if (!active || !main || !main->player) return;
    Main& m = *main;
    const Player& p = *m.player;
    Vector3 f = engine::yaw_direction(p.facing);
    if (m.rig && m.rig->camera) {
        Vector3 c = m.rig->camera->get_forward();
        c.y = 0.0f;
        // Looking almost straight up or down, within about 6 degrees, leaves too little of the
        // flattened view to give a steady direction, so the survivor's own facing is kept.
        if (glm::length(c) > 0.1f) f = glm::normalize(c);
    }
    // Yaw 0 points along +z and a view along +x gives a quarter turn. It is set before the tests
    // because the raft test may replace it.
    yaw = std::atan2(f.x, f.z) + rot;
    // The tests write these only when something is wrong, so old texts must go first.
    reason.clear();
    warn.clear();
    if (id == "raft") {
        _raft_test(f);
    } else {
        _structure_test(f);
    }
    if (m.rig) {
        // From land the launch spot can lie below the roof edge, so the camera is given a point
        // 0.4 m above it to look at; in every other case that is switched off.
        m.rig->overlook = (id == "raft" && p.state == Player::LAND && spot_set()) ? spot + Vector3(0.0f, 0.4f, 0.0f)
                                                                                  : Vector3(CameraRig::OFF);
    }
    engine::Node3D* g = ghost.get();
    if (!g) return;
    g->set_visible(spot_set());
    if (spot_set()) g->set_global_transform({engine::basis_from_euler_yxz({0.0f, yaw, 0.0f}), spot});
    const bool ok = reason.empty();
    // Materials are swapped only when the result changes. The "fresh" mark forces one pass for a
    // new ghost, even if its first result equals the remembered one.
    if (ok != _ok_last || g->get_meta("fresh", false).as_bool()) {
        g->set_meta("fresh", false);
        _ok_last = ok;
        const std::shared_ptr<engine::Material> mat = ok ? mat_ok : mat_bad;
        g->for_each_descendant<engine::GeometryInstance3D>([&](engine::GeometryInstance3D* gi) { gi->material_override = mat; });
    }
}

// The tests run in order and the first failure gives the reason. The spot is set before any
// refusal, so the ghost still shows there in the refusing colour.
void BuildMode::_structure_test(const Vector3& f) {
    Main& m = *main;
    const Player& p = *m.player;
    const Queries q(m);
    const Vector3 feet = p.get_global_position();
    const float r = radius_of(id);
    const Vector3 want = feet + f * dist_of(id);
    // Searches from 1.5 m above the survivor's feet to 2 m below, so a nearby higher or lower
    // floor is found and can get its own message.
    const engine::RayHit floor = q.ray(want + UP * 1.5f, want - UP * 2.0f);
    if (!floor.hit) {
        spot = {want.x, feet.y, want.z};
        reason = engine::tr("Nothing to build on there");
        return;
    }
    spot = floor.position;
    if (std::abs(spot.y - feet.y) > LEVEL_WITHIN) {
        reason = engine::tr("Build it on the roof you're standing on");
        return;
    }
    const double surface = m.day ? m.day->surface() : DayCycle::BASE_LEVEL;
    if (double(spot.y) < surface + DRY_ABOVE) {
        reason = engine::tr("Too wet: find a dry spot");
        return;
    }
    // A line one metre above both floors finds walls in between; lower things at the spot itself
    // are left to the room test.
    if (q.ray(feet + UP, spot + UP).hit) {
        reason = engine::tr("Something is in the way");
        return;
    }
    const auto floor_at = [&](const Vector3& c) {
        const engine::RayHit h = q.ray(c + UP * 1.2f, c - UP * 1.0f);
        return h.hit && std::abs(h.position.y - spot.y) <= EDGE_STEP;
    };
    // Eight points, 45 degrees apart on the footprint's rim, must each have floor within EDGE_STEP
    // of the spot's height. For a campfire the rim is 0.65 m out, so an overhang on one side is
    // enough to refuse.
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * PI * float(k) / 8.0f + yaw;
        if (!floor_at(spot + Vector3(std::cos(a), 0.0f, std::sin(a)) * r)) {
            reason = engine::tr("Too close to the edge");
            return;
        }
    }
    if (id == "trap_tripwire") {
        // This is the ghost's own x axis: +x at yaw 0 and -z after a quarter turn. The wire's ends
        // lie 1.05 m out, well past the 0.55 m rim checked above, and so need their own rays.
        const Vector3 side(std::cos(yaw), 0.0f, -std::sin(yaw));
        if (!floor_at(spot + side * WIRE_HALF) || !floor_at(spot - side * WIRE_HALF)) {
            reason = engine::tr("The wire needs floor at both ends");
            return;
        }
    }
    // The cylinder is 1 m high and centred 0.68 m up, so its bottom is 0.18 m above the floor and
    // the floor itself does not count as an obstacle. For a campfire its radius is 0.85 * 0.65 =
    // 0.55 m.
    if (q.overlaps(engine::ShapeDesc::cylinder(ROOM_K * r, 1.0f), engine::Transform3D(engine::Basis(1.0f), spot + UP * 0.68f))) {
        reason = engine::tr("Not enough room here");
        return;
    }
    if (ground_dist(feet, spot) < STEP_BACK_K * r) {
        reason = engine::tr("Step back a little");
        return;
    }
    // A campfire needs 0.65 + 0.7 = 1.35 m to the centre of anything built, a tripwire 0.55 + 0.25
    // = 0.8 m, so traps can stand closer.
    const float clear = r + (Traps::is_trap(id) ? TRAP_CLEAR : BUILD_CLEAR);
    for (const auto& ref : m.structures) {
        const engine::Node3D* n = ref.get();
        // Freed structures read null and are skipped, as are those that have left the tree while
        // Main is still in it.
        if (n && n->is_inside_tree() == (m.is_inside_tree()) && ground_dist(n->get_global_position(), spot) < clear) {
            reason = engine::tr("Too close to something you built");
            return;
        }
    }
    // Reached only when nothing refuses the spot. It warns below 5 cm above tomorrow's level, and
    // not on the last day.
    if (m.day && m.day->day < DayCycle::DAYS && double(spot.y) < m.day->tomorrow_level() + 0.05) {
        warn = engine::tr("Floods at dawn");
    }
}

void BuildMode::_raft_test(const Vector3& f) {
    Main& m = *main;
    const Player& p = *m.player;
    const float surface = float(m.day ? m.day->surface() : DayCycle::BASE_LEVEL);
    const Vector3 feet = p.get_global_position();
    if (p.state == Player::LAND) {
        const std::optional<LaunchSpot> ls = _raft_launch_spot(m);
        if (!ls) {
            spot = Vector3(feet.x, surface, feet.z) + f * 2.5f;
            reason = engine::tr("Go to a roof edge over open water");
            return;
        }
        spot = ls->pos;
        // Until the survivor turns the raft it lies as the launch spot suggests; after a ROTATE
        // tap the yaw from the view and rot applies.
        if (rot == 0.0f) yaw = ls->yaw;
    } else {
        spot = Vector3(feet.x, surface, feet.z) + f * 2.0f;
    }
    if (_inside_building(m, {spot.x, spot.z}, RAFT_WATER_PAD)) {
        reason = engine::tr("Needs open water");
        return;
    }
    const Queries q(m);
    // Half sizes of 0.7 and 1.15 m match the 1.4 by 2.3 m ghost. Centred 0.4 m up, the box spans
    // 0.15 to 0.65 m above the water, so it finds things standing out of it.
    const engine::Transform3D box(engine::basis_from_euler_yxz({0.0f, yaw, 0.0f}), spot + UP * 0.4f);
    if (q.overlaps(engine::ShapeDesc::box({0.7f, 0.25f, 1.15f}), box)) reason = engine::tr("Not enough room on the water here");
}

// Apart from the raft, the ghost comes from the same builders as the real thing, so it looks the
// same, and is then stripped of what a preview must not have. Without a trap system there is no
// ghost, and null is returned.
engine::Node3D* BuildMode::_make_ghost() {
    Main& m = *main;
    engine::Node3D* root = nullptr;
    if (id == "raft") {
        root = m.add_child(std::make_unique<engine::Node3D>("BuildGhost"));
        auto plain = _flat(m, engine::Color(0.6f, 0.5f, 0.4f, 1.0f));
        box(m, {1.4f, 0.12f, 2.3f}, {0.0f, 0.42f, 0.0f}, plain, false, root, false);
        for (float x : {-0.45f, 0.45f}) {
            // The cylinder stands upright by default; a quarter turn about x lays it along the
            // raft's length.
            cyl(m, 0.22f, 2.1f, {x, 0.2f, 0.0f}, plain, false, root, 12)->set_rotation({PI / 2.0f, 0.0f, 0.0f});
        }
    } else if (Traps::is_trap(id)) {
        if (m.traps) root = m.traps->build_node(id, Vector3(0.0f), 0.0);
    } else {
        // The list sizes are noted so that what the builder appends can be cut off again;
        // otherwise the ghost would count as a built structure and block its own spot. The min
        // keeps resize from adding empty entries should a list have become shorter.
        const size_t s0 = m.structures.size(), i0 = m.interactables.size(), p0 = m.all_props.size();
        if (id == "campfire") root = _place_campfire(m, Vector3(0.0f));
        if (id == "boiler") root = _place_boiler(m, Vector3(0.0f));
        if (id == "lean_to") root = _place_lean_to(m, Vector3(0.0f), 0.0f);
        // The builder registered and listed its pieces: the ghost keeps none of that.
        m.structures.resize(std::min(m.structures.size(), s0));
        m.interactables.resize(std::min(m.interactables.size(), i0));
        m.all_props.resize(std::min(m.all_props.size(), p0));
        m._igrid_ms = -100000.0;
    }
    if (!root) return nullptr;
    root->set_meta("built", false);
    root->set_name("BuildGhost");
    // Must happen before the next update, or the rays and overlaps would hit the ghost's own
    // bodies.
    strip_ghost(root);
    root->for_each_descendant<engine::GeometryInstance3D>([&](engine::GeometryInstance3D* gi) {
        gi->cast_shadow = engine::ShadowCasting::Off;
        gi->material_override = mat_ok;
    });
    root->set_meta("fresh", true);
    return root;
}

}  // namespace game
