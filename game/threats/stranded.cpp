// The stranded half of RescueScore: placing the three survivors' camps, their behaviour, giving
// supplies, their leaving with the water, and the cat.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "engine/anim/animation_player.h"
#include "engine/anim/bone_attachment_3d.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/content/items.h"
#include "game/content/rig_bones.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/life/life_assets.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/hair_fix.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
using engine::Color;
using engine::Vector3;

constexpr double BLEND = 0.45;
constexpr float DRAW_TO = 120.0f;  // m: the camps are drawn up to this far
constexpr float CAMP_REACH = 1.5f;  // m: a camp's props lie within this square round its spot
constexpr double NIGHT_FROM = 0.72, NIGHT_TO = 0.04;
constexpr float LAMP_ON = 1.4f;
constexpr const char* TINNED_WATER = engine::tr_noop("They need 1 water and 1 food to hold out until the helicopter");

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The signed heading difference b - a, wrapped to -pi..pi.
float wrap(float a) {
    while (a > PI) a -= 2.0f * PI;
    while (a < -PI) a += 2.0f * PI;
    // A value past half a turn comes back from the other side: 3.5 becomes 3.5 - 6.283 = -2.783.
    // Both ends are kept as they are, since the loops test strictly beyond pi.
    return a;
}

// Turns the short way round and lands exactly on `to` instead of swinging past it. From 3.0 to
// -3.0 the wrapped gap is +0.283, not -6; at rate 3 and delta 0.05 the step is 0.15, so the result
// is 3.15. On the next call the gap of 0.133 is within one step and -3.0 itself is returned. A
// result may therefore lie just outside -pi..pi, which the wrap on the next call absorbs.
float ease_to(float from, float to, float rate, double delta) {
    const float d = wrap(to - from);
    const float step = float(rate * delta);
    return std::abs(d) <= step ? to : from + (d > 0.0f ? step : -step);
}

// Yaw 0 looks along +Z and pi/2 along +X, so x goes first in atan2. forward() below is the
// inverse; the two must keep the same convention or survivors would face away from what they look
// at.
float heading_to(const Vector3& from, const Vector3& to) { return std::atan2(to.x - from.x, to.z - from.z); }

Vector3 forward(float yaw) { return {std::sin(yaw), 0.0f, std::cos(yaw)}; }

// The first node of type T at or under `n`, depth first.
template <class T>
T* find_first(engine::Node* n) {
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (engine::Node* c : n->get_children())
        if (T* t = find_first<T>(c)) return t;
    return nullptr;
}

bool is_night(double frac) { return frac >= NIGHT_FROM || frac < NIGHT_TO; }

// The order of `ids` is the order of preference: the first one the player holds wins. An empty
// string means none is held, and give() relies on that to refuse.
std::string first_in(const Survival& s, std::initializer_list<const char*> ids) {
    for (const char* id : ids)
        if (s.count(id) > 0) return id;
    return {};
}

// The parent owns the body; the returned pointer is only for further set-up. `at` is the capsule's
// middle in the parent's space, so a standing figure passes half its height.
engine::StaticBody3D* capsule(engine::Node* parent, float radius, float height, const Vector3& at) {
    auto body = std::make_unique<engine::StaticBody3D>();
    body->set_position(at);
    body->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::capsule(radius, height)));
    return parent->add_child(std::move(body));
}

// The hiding survivor's crates and barrel, under the camp's holder `h`.
void hide_cover(Main& m, engine::Node3D* h, const Vector3& fwd, const Vector3& side, float yaw, float draw_to = 0.0f) {
    for (const RescueScore::CoverPiece& c : RescueScore::HIDE_COVER) {
        prop(m, c.model, side * c.side + fwd * c.ahead + Vector3(0.0f, c.up, 0.0f), yaw + c.turn, c.scale, h, draw_to);
    }
}

}  // namespace

// Distance in metres, measured on the ground plane, at which _behave() lets a survivor speak the
// opening line. "injured" has no case of its own and takes the final 8.
double RescueScore::NOTICE(const std::string& kind) {
    if (kind == "signal") return 38.0;
    if (kind == "shelter") return 6.0;
    if (kind == "hide") return 9.0;
    return 8.0;
}

// The texts are only marked for translation here; _behave() translates them when it shows the
// toast, so this must keep returning the untranslated key.
std::string RescueScore::LINES(const std::string& kind) {
    if (kind == "signal") return engine::tr_noop("Over here! Please \u2014 over here!");
    if (kind == "shelter") return engine::tr_noop("So cold... have you got anything to eat? Any water?");
    if (kind == "hide") return engine::tr_noop("Are you with the looters? ...No? Okay. We need water. And food.");
    if (kind == "injured") return engine::tr_noop("My leg \u2014 I can't walk on it. Have you got a bandage?");
    return {};
}

// ---- Placement ----

void RescueScore::setup(Main* m) {
    main = m;
    set_name("RescueScore");
    // This generator supplies the wince delays and the facing of a camp at the middle of its roof.
    // The choice of roofs and kinds draws on global_rng() instead, so the two sequences don't
    // disturb each other.
    rng.seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (!main) return;
    // One fixed block of uids, however many survivors find a roof, so what registers after them
    // keeps its uids from launch to launch.
    const int64_t first_uid = main->_next_uid;
    main->_next_uid += STRANDED_N;
    // These pointers lead into main->near_roofs and are used only until _place() returns. Each
    // record copies the rectangle and height it needs, so nothing kept afterwards depends on that
    // list staying put.
    std::vector<const NearRoof*> roofs;
    for (const NearRoof& n : main->near_roofs) {
        if (n.hero || n.helipad || WorldEvents::is_candidate(roof_key(n.rect)) || RescuePlan::is_tower(*main, n.rect)) continue;
        const float cx = n.rect.x + n.rect.w * 0.5f, cz = n.rect.z + n.rect.d * 0.5f;
        const float d = std::hypot(cx, cz);
        // The distance is from the world's origin to the roof's centre, not its nearest edge. A 10
        // by 10 roof with its corner at (30, 30) has its centre at (35, 35), 49.5 m out, and
        // qualifies if it is at least 12 m high.
        if (n.h >= 12.0f && d >= 25.0f && d <= 68.0f) roofs.push_back(&n);
    }
    for (size_t i = roofs.size(); i > 1; --i) std::swap(roofs[i - 1], roofs[engine::global_rng().pick(i)]);
    _place(roofs, first_uid);
    // The hooks look up mm.score each time they are called and hold no pointer to this object, so
    // with no score they simply offer no action. The first of each pair gives the action's label,
    // the second carries it out.
    register_kind_hooks("stranded", {[](Main& mm, engine::Node3D& n, const Player&) {
                                         return mm.score ? mm.score->action_for(n) : std::string();
                                     },
                                     [](Main& mm, engine::Node3D& n, const std::string&) {
                                         return mm.score ? mm.score->give(n) : std::string();
                                     }});
    register_kind_hooks("cat", {[](Main& mm, engine::Node3D&, const Player&) {
                                    return mm.score ? mm.score->cat_action() : std::string();
                                },
                                [](Main& mm, engine::Node3D& n, const std::string&) {
                                    return mm.score ? mm.score->feed_cat(&n) : std::string();
                                }});
}

// Fills `stranded` with up to STRANDED_N camps and registers each one's holder. The list is
// complete when this returns; later code hides survivors but keeps their records, so indices stay
// valid.
void RescueScore::_place(const std::vector<const NearRoof*>& roofs, int64_t first_uid) {
    std::vector<std::string> kinds(std::begin(KINDS), std::end(KINDS));
    const std::string forced = engine::OS::get_env("STRKINDS");
    if (!forced.empty()) {
        kinds.clear();
        size_t at = 0;
        // Splits on commas and drops empty entries. "hide,,injured" gives "hide" at 0..4, nothing
        // at 5, then "injured" up to the end at 13; `at` becomes 14 and the loop stops. A missing
        // comma counts as one at the end of the text, which is how the last entry gets in.
        while (at <= forced.size()) {
            const size_t comma = std::min(forced.find(',', at), forced.size());
            if (comma > at) kinds.push_back(forced.substr(at, comma - at));
            at = comma + 1;
        }
        // A value made only of commas leaves no kinds, and the modulo below needs at least one.
        // The full set is then used in its listed order, without the shuffle.
        if (kinds.empty()) kinds.assign(std::begin(KINDS), std::end(KINDS));
    } else {
        for (size_t i = kinds.size(); i > 1; --i) std::swap(kinds[i - 1], kinds[engine::global_rng().pick(i)]);
    }
    // The camps go onto the shuffled roofs in turn; a roof with no free spot for a camp is passed
    // over for the next one, so the kinds are given out by camp, not by roof (in turn, again from
    // the first when there are more camps than kinds), and a set asked for in STRKINDS is placed
    // whole while the town has roofs enough.
    size_t placed = 0;
    for (size_t i = 0; i < roofs.size() && placed < size_t(STRANDED_N); ++i) {
        // With no rescue plan the spot is made NaN, so it takes the same way out as a roof that
        // has no room.
        const Vector3 spot = main->plan ? main->plan->_free_spot(roofs[i]->rect, roofs[i]->h, CAMP_REACH) : Vector3(std::nanf(""));
        if (!std::isfinite(spot.x)) continue;
        StrandedRecord r;
        r.roof = roofs[i]->rect;
        r.h = roofs[i]->h;
        r.kind = kinds[placed % kinds.size()];
        r.wince_t = rng.randf_range(2.0, 6.0);
        // The record must be in the list before _build_camp() runs, because that method fills in
        // stranded.back(). Nothing may be added to the list while it holds that reference.
        stranded.push_back(r);
        _build_camp(int(placed), *roofs[i], spot);
        if (engine::Node3D* holder = stranded.back().node.get()) {
            holder->set_meta("uid", first_uid + int64_t(placed));
            engine::Dictionary data;
            data.set("range", 2.2);
            data.set("hy", 1.0);
            _register(*main, holder, "stranded", data);
        }
        ++placed;
    }
    // The target is capped at STRANDED_N, so listing more kinds than there are camps gives no
    // warning by itself; only running out of usable roofs does.
    if (!forced.empty() && placed < std::min(kinds.size(), size_t(STRANDED_N)))
        engine::log_warning(engine::format("stranded survivors: %d of the %d asked for in STRKINDS (%s) were placed",
                                           {int(placed), int(kinds.size()), forced}));
}

// Builds one camp under a holder that is moved to the spot but never turned. Offsets in the
// holder's space are therefore world directions, and anything that should follow the survivor's
// facing is placed through `fwd` and `side` and given its own yaw. Turning the holder would apply
// the yaw twice and swing the banner off the roof's edge.
void RescueScore::_build_camp(int i, const NearRoof& roof, const Vector3& spot) {
    Main& m = *main;
    StrandedRecord& r = stranded.back();
    auto holder = std::make_unique<engine::Node3D>(engine::format("Stranded%d", {i}));
    holder->set_position(spot);
    engine::Node3D* h = m.add_child(std::move(holder));
    r.node = h;
    const Vector3 centre(roof.rect.x + roof.rect.w * 0.5f, spot.y, roof.rect.z + roof.rect.d * 0.5f);
    const float dc = std::hypot(centre.x - spot.x, centre.z - spot.z);
    // Survivors look in over their roof. Within half a metre of the centre that direction means
    // little, so a random one is used. A spot 4 m to the -X side of the centre gives atan2(4, 0) =
    // pi/2, facing +X.
    r.yaw0 = r.yaw = dc > 0.5f ? heading_to(spot, centre) : float(rng.randf_range(-PI, PI));
    const Vector3 fwd = forward(r.yaw0);
    // `fwd` turned a quarter on the ground: at yaw 0 `fwd` is +Z and `side` is +X.
    const Vector3 side(fwd.z, 0.0f, -fwd.x);

    // The person.
    auto person = std::make_unique<engine::Node3D>("Person");
    engine::Node3D* pn = h->add_child(std::move(person));
    pn->set_rotation({0.0f, r.yaw0, 0.0f});
    // Kept out of the camp's merged mesh (its holder says so), as the props' shadows are: merged,
    // the square became roof geometry 1.2 cm over the deck.
    auto shadow_holder = std::make_unique<engine::Node3D>("Shadow");
    shadow_holder->set_meta("no_merge", true);
    shadow_holder->add_child(character_shadow(m, 0.9f));
    pn->add_child(std::move(shadow_holder));
    const std::string model = "assets/" + std::string(i % 2 == 0 ? rig::MODEL_STRANDED_F : rig::MODEL_STRANDED_M);
    if (auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(model); scene && scene->can_instantiate()) {
        std::unique_ptr<engine::Node> inst = scene->instantiate();
        if (auto* v3 = dynamic_cast<engine::Node3D*>(inst.get())) {
            // Ownership passes from the Node pointer to a Node3D one. The release comes only after
            // the cast has succeeded; a scene whose root is another type stays with `inst` and is
            // freed with it.
            inst.release();
            engine::Node3D* vis = pn->add_child(std::unique_ptr<engine::Node3D>(v3));
            r.vis = vis;
            HairFix::apply(vis);
            r.face = NpcFace::attach(vis);
            if (engine::AnimationPlayer* a = find_first<engine::AnimationPlayer>(vis)) {
                r.anim = a;
                // Looping is set once here because _play() starts a clip only when it changes; a
                // clip that didn't loop would run out and leave the survivor frozen.
                for (std::string_view c : rig::STRANDED_CLIPS)
                    if (a->has_animation(std::string(c))) a->set_animation_loop(std::string(c), true);
            }
        }
    }
    if (!r.vis) r.vis = pn;  // a missing model leaves the camp without its person
    capsule(h, 0.28f, 1.7f, {0.0f, 0.85f, 0.0f});
    // A base pose for all kinds. If the model lacks the situation's own clip chosen further down,
    // _play() leaves this one running.
    _play(r, "idle");

    // The ridge tent behind, its ridge along the person's forward line.
    auto tent_n = std::make_unique<engine::Node3D>("Tent");
    tent_n->set_position(-fwd * 1.7f);
    // The quarter turn points the tent's own +X along `fwd`. The door at x = 1.2 thus faces the
    // survivor, and with the tent's middle 1.7 m back it stands 0.5 m behind the spot. The poles,
    // sheets, bricks and bedding below are placed in this turned space.
    tent_n->set_rotation({0.0f, r.yaw0 - PI * 0.5f, 0.0f});
    engine::Node3D* tent = h->add_child(std::move(tent_n));
    static const Color TARPS[3] = {{0.28f, 0.42f, 0.55f, 1.0f}, {0.5f, 0.45f, 0.32f, 1.0f}, {0.35f, 0.42f, 0.3f, 1.0f}};
    const auto tarp = _tarp(m, TARPS[i % 3]);
    const auto pole = _flat(m, Color(0.42f, 0.4f, 0.36f, 1.0f), 0.6f, 0.4f);
    // An upright pole at the back; at the door an A-frame along the sheets' front edges, so the
    // doorway where the sheltering person crouches stays open.
    cyl(m, 0.025f, 1.5f, {-1.2f, 0.75f, 0.0f}, pole, false, tent, 8);
    for (float sgn : {1.0f, -1.0f}) {
        constexpr float FOOT = 1.05f;  // each leg's foot from the ridge line, just inside the sheet's edge
        // Each leg is the long side of a triangle 1.05 m wide and 1.5 m high, about 1.83 m, placed
        // by its midpoint. The lean has the opposite sign to the leg's side, so both tops meet at
        // the ridge.
        const float lean = std::atan2(FOOT, 1.5f);
        if (auto* leg = cyl(m, 0.025f, std::hypot(FOOT, 1.5f), {1.2f, 0.75f, sgn * FOOT * 0.5f}, pole, false, tent, 8))
            leg->set_rotation({-sgn * lean, 0.0f, 0.0f});
    }
    if (auto* rope = cyl(m, 0.008f, 2.7f, {0.0f, 1.5f, 0.0f}, _flat(m, Color(0.7f, 0.65f, 0.5f, 1.0f)), false, tent, 6))
        rope->set_rotation({0.0f, 0.0f, PI * 0.5f});
    // The sheet falls from the ridge at 1.5 m to the deck 1.1 m out. The hypotenuse of those is
    // 1.86, the sheet's length below, and half of each gives its centre, 0.75 up and 0.55 out.
    // Changing one of these numbers means changing the others.
    const float slope = std::atan2(1.5f, 1.1f);
    for (int s = 0; s < 2; ++s) {
        const float sgn = s == 0 ? 1.0f : -1.0f;
        auto sheet = std::make_unique<engine::MeshInstance3D>("TentSheet");
        sheet->mesh = draped_sheet(m, {2.5f, 1.86f}, 0.13f, 2 * i + s);
        sheet->material_override = tarp;
        sheet->set_position({0.0f, 0.75f, sgn * 0.55f});
        sheet->set_rotation({sgn * slope, 0.0f, 0.0f});
        engine::MeshInstance3D* placed = tent->add_child(std::move(sheet));
        if (s == 0) _tarp_rain(m, placed);
        for (float x : {-1.0f, 0.0f, 1.0f}) box(m, {0.2f, 0.09f, 0.1f}, {x, 0.045f, sgn * 1.12f}, _flat(m, Color(0.55f, 0.27f, 0.18f, 1.0f)), false, tent);
    }
    if (engine::MeshInstance3D* bag = soft_bag(m, {0.7f, 0.18f, 1.9f}, {0.0f, 0.09f, 0.0f}, _flat(m, Color(0.42f, 0.2f, 0.16f, 1.0f), 0.9f), tent))
        bag->set_rotation({0.0f, PI * 0.5f, 0.0f});
    _solid_box(m, {0.0f, 0.7f, 0.0f}, {2.6f, 1.4f, 2.2f}, tent);

    // Beside the person: water and a bucket.
    // Solid too: set on a deck or a green roof's mat it stands high enough to walk into.
    if (engine::Node3D* bottle = prop(m, "plastic_bottle_gallon", side * 0.6f + fwd * 0.2f, r.yaw0, 1.0f, h, DRAW_TO))
        _solid(m, bottle, {0.2f, 0.3f, 0.2f});
    if (engine::Node3D* bucket = prop(m, "wooden_bucket_01", -side * 0.65f + fwd * 0.1f, r.yaw0 + 0.7f, 1.0f, h, DRAW_TO))
        _solid(m, bucket, {0.42f, 0.42f, 0.42f});

    // The HELP banner on the roof edge nearest the spot (north, south, west, east on a tie).
    const GroundRect& q = roof.rect;
    // Distances from the spot to the four edges, in the order of the case numbers below. The
    // comparison is strict, so equal distances keep the earlier edge: 3 m to both north and south
    // hangs the banner on the north.
    const float dn = spot.z - q.z, ds = q.z + q.d - spot.z, dw = spot.x - q.x, de = q.x + q.w - spot.x;
    int edge = 0;
    float best = dn;
    for (auto [e, d] : {std::pair{1, ds}, std::pair{2, dw}, std::pair{3, de}}) {
        if (d < best) {
            best = d;
            edge = e;
        }
    }
    Vector3 at = spot;
    float yaw = 0.0f;
    switch (edge) {
        // Only the coordinate across the edge is changed, so the banner hangs level with the camp,
        // 0.32 m outside the wall, and each yaw turns its face away from the building.
        case 0: at.z = q.z - 0.32f, yaw = PI; break;
        case 1: at.z = q.z + q.d + 0.32f, yaw = 0.0f; break;
        case 2: at.x = q.x - 0.32f, yaw = -PI * 0.5f; break;
        default: at.x = q.x + q.w + 0.32f, yaw = PI * 0.5f; break;
    }
    // The height of the cloth's centre. Its top is 1.12 m above the roof and half of its 1.3 m
    // height is 0.65, so on a 12 m roof the centre is at 12.47 and the cloth reaches from 11.82 to
    // 13.12.
    at.y = roof.h + 1.12f - 0.65f;
    engine::PlaneParams pp;
    pp.size = {2.6f, 1.3f};
    // The extra divisions give the sway shader points to move; a plain four-cornered plane could
    // not ripple.
    pp.subdivide_width = pp.subdivide_depth = 6;
    pp.orientation = engine::PlaneOrientation::FaceZ;
    // The cloth sways in the wind, the more the further from its top edge.
    auto banner_mat = std::make_shared<engine::ShaderMaterial>();
    banner_mat->shader = life_shader("cloth_sway");
    banner_mat->set_shader_parameter("color", Color(1.0f, 1.0f, 1.0f, 1.0f));
    banner_mat->set_shader_parameter("amp", 0.05f);
    banner_mat->set_shader_parameter("tex", town_texture("assets/fx/roof_life/banner_1.png"));
    banner_mat->set_shader_parameter("has_tex", true);
    auto banner = std::make_unique<engine::MeshInstance3D>("HelpBanner");
    banner->mesh = engine::PlaneMesh::make(pp);
    banner->material_override = banner_mat;
    banner->set_rotation({0.0f, yaw, 0.0f});
    banner->visibility_range.end = DRAW_TO;
    // Kept out of the camp's merged mesh: its cloth sways on its own.
    auto hang = std::make_unique<engine::Node3D>("Banner");
    hang->set_meta("no_merge", true);
    // World position made local to the holder. A plain subtraction is enough because the holder
    // has no rotation.
    hang->set_position(at - spot);
    hang->add_child(std::move(banner));
    h->add_child(std::move(hang));

    // Dressed for the situation.
    if (r.kind == "shelter") {
        pn->set_position(-fwd * 0.75f);
        if (engine::Node3D* lantern = prop(m, "wooden_lantern_01", -fwd * 0.3f + side * 0.45f, r.yaw0, 1.0f, h, DRAW_TO)) {
            _solid(m, lantern, {0.2f, 0.3f, 0.2f});
            auto light = std::make_unique<engine::OmniLight3D>("LanternLight");
            light->color = Color(1.0f, 0.66f, 0.34f, 1.0f);
            light->range = 4.0f;
            // Starts dark; _behave() fades it up at night or in a storm. Only shelter camps set
            // r.lamp, and the other kinds pass over the lamp code because theirs stays null.
            light->energy = 0.0f;
            light->set_position({0.0f, 0.3f, 0.0f});
            r.lamp = lantern->add_child(std::move(light));
        }
        _play(r, "crouch");
    } else if (r.kind == "hide") {
        const Vector3 front = fwd * 0.9f;
        hide_cover(m, h, fwd, side, r.yaw0, DRAW_TO);
        if (auto* wall = _solid_box(m, front + side * 0.2f + Vector3(0.0f, 0.6f, 0.0f), {2.8f, 1.2f, 0.8f}, h)) wall->set_rotation({0.0f, r.yaw0, 0.0f});
        _play(r, "crouch_talk");
    } else if (r.kind == "injured") {
        // The bench is fitted to the model's sitting pose. This height stands when there is no
        // model or no pelvis bone to measure.
        float seat = 0.45f;
        if (engine::Skeleton3D* sk = find_first<engine::Skeleton3D>(r.vis.get())) {
            if (engine::AnimationPlayer* a = r.anim.get(); a && a->has_animation("sit")) {
                a->play_from("sit", 1.0, 0.0);
                // Advancing by nothing applies the pose at 1.0 s at once, so the pelvis is read
                // below as it is when sitting and not from the pose before.
                a->advance(0.0);
            }
            // The seat goes 0.1 m under the pelvis, within 0.3 to 0.6 m. A pelvis at 0.62 gives
            // 0.52; one at 0.35 would give 0.25 and is raised to 0.3.
            if (const int b = sk->find_bone("Bip01 Pelvis"); b >= 0) seat = std::clamp(sk->get_bone_global_pose(b).origin.y - 0.1f, 0.3f, 0.6f);
            if (sk->find_bone("Bip01 R Calf") >= 0) {
                auto att = std::make_unique<engine::BoneAttachment3D>("Bandage", "Bip01 R Calf");
                engine::BoneAttachment3D* ba = sk->add_child(std::move(att));
                cyl(m, 0.07f, 0.12f, {0.0f, 0.0f, 0.0f}, _flat(m, Color(0.92f, 0.9f, 0.84f, 1.0f), 0.9f), false, ba, 10)
                    ->set_rotation({0.0f, 0.0f, PI * 0.5f});
            }
        }
        box(m, {0.9f, 0.05f, 0.3f}, {0.0f, seat - 0.025f, 0.0f}, held_wood(m), true, h)->set_rotation({0.0f, r.yaw0 + PI * 0.5f, 0.0f});
        for (float x : {-0.35f, 0.35f})
            box(m, {0.06f, seat - 0.05f, 0.26f}, side * x + Vector3(0.0f, (seat - 0.05f) * 0.5f, 0.0f), held_wood(m), false, h)
                ->set_rotation({0.0f, r.yaw0, 0.0f});
        _play(r, "sit", 1.0);
    } else {
        _play(r, "cold");
    }
    // Merging comes last so that the props added above are taken in. Whatever has to stay separate
    // must be marked no_merge before this point, as the shadow and banner are.
    merge_static(m, h, true, DRAW_TO, false);
}

// _behave() calls this every frame, so asking for the clip already recorded does nothing and the
// animation isn't restarted. A clip the model lacks is ignored and r.clip stays as it was. A
// `from` above zero starts partway through; both ways blend over BLEND seconds.
void RescueScore::_play(StrandedRecord& r, const std::string& clip, double from) {
    if (r.clip == clip) return;
    engine::AnimationPlayer* a = r.anim.get();
    if (!a || !a->has_animation(clip)) return;
    r.clip = clip;
    if (from > 0.0) {
        a->play_from(clip, from, BLEND);
    } else {
        a->play(clip, BLEND);
    }
}

void RescueScore::_show(StrandedRecord& r, bool on) {
    if (engine::Node3D* n = r.node.get()) n->set_visible(on);
}

// ---- Giving supplies ----

int RescueScore::helped_count() const {
    return int(std::count_if(stranded.begin(), stranded.end(), [](const StrandedRecord& r) { return r.helped; }));
}

// An empty answer means there is nothing to offer: the survivor is helped, gone, or the node isn't
// a camp. The label is returned untranslated.
std::string RescueScore::action_for(engine::Node3D& node) const {
    for (const StrandedRecord& r : stranded)
        if (r.node.get() == &node) return r.helped || r.gone ? std::string() : std::string(engine::tr_noop("GIVE SUPPLIES"));
    return {};
}

// A looter counts only while it can be seen in the scene and, if it carries a "state" tag, while
// that tag isn't empty. The distance here includes height, unlike the ground distance _behave()
// works with.
bool RescueScore::looter_near(const Vector3& at) const {
    if (!main || !main->threats) return false;
    const engine::Node3D* l = main->threats->looter.get();
    if (!l || !l->is_visible_in_tree()) return false;
    if (l->has_meta("state") && tag_s(l, "state").empty()) return false;
    return glm::length(l->get_global_position() - at) <= float(LOOTER_NEAR);
}

// Every refusal comes before the first item is removed, so a failed attempt costs the player
// nothing. The looter's warning is given ahead of any shortage. An empty text means nothing
// happened, as when the survivor has already been helped.
std::string RescueScore::give(engine::Node3D& node) {
    auto it = std::find_if(stranded.begin(), stranded.end(), [&](const StrandedRecord& r) { return r.node.get() == &node; });
    if (it == stranded.end() || it->helped || it->gone || !main || !main->survival) return {};
    StrandedRecord& r = *it;
    Survival& s = *main->survival;
    const std::string drink = first_in(s, {DRINK[0], DRINK[1]});
    const std::string food = first_in(s, {FOOD[0], FOOD[1], FOOD[2], FOOD[3], FOOD[4]});
    if (r.kind == "hide" && looter_near(node.get_global_position())) return quoted(engine::tr("Shh \u2014 not now. He'll see us."));
    const bool injured = r.kind == "injured";
    if (injured && s.count("bandage") <= 0)
        return engine::tr("That leg wound needs a BANDAGE, plus 1 water and 1 food to hold out until the helicopter");
    if (drink.empty() || food.empty()) return engine::tr(TINNED_WATER);
    if (injured) s.remove("bandage");
    s.remove(drink);
    s.remove(food);
    // Set before the banner is built, so that helped_count() includes this survivor. It also stops
    // a second gift.
    r.helped = true;
    // Seconds of celebration left; _behave() counts them down.
    r.cheer = CHEER_S;
    if (GameAudio* audio = service<GameAudio>(main)) audio->play("ui_boon", -6.0);
    if (main->hud) {
        main->hud->banner(quoted(engine::tr("THANK YOU")),
                          quoted(engine::tr("We'll hold on. Tell the helicopter we're here.")) +
                              engine::tr_format("  \u00b7  stranded survivors helped: %d / %d", {helped_count(), int(stranded.size())}));
    }
    std::string text = engine::tr_format("-1 %s  -1 %s", {Items::name_of(drink), Items::name_of(food)});
    if (injured) text += engine::tr("  -1 Bandage");
    return text;
}

// ---- The cat ----

std::string RescueScore::cat_action() const {
    // Once she is in the bag, or while the player holds no fish, the label is empty.
    if (biscuit || !main || !main->survival) return {};
    return main->survival->count("raw_fish") > 0 || main->survival->count("cooked_fish") > 0 ? engine::tr_noop("FEED CAT") : "";
}

std::string RescueScore::feed_cat(engine::Node3D* cat) {
    if (biscuit || !main || !main->survival) return {};
    Survival& s = *main->survival;
    // Cooked fish is used up first when the player has both kinds.
    const std::string fish = s.count("cooked_fish") > 0 ? "cooked_fish" : (s.count("raw_fish") > 0 ? "raw_fish" : "");
    if (fish.empty()) return engine::tr("You have no fish for her");
    s.remove(fish);
    biscuit = true;
    if (cat) cat->set_visible(false);
    // Hides every interactable tagged as the cat, not only the one that was fed, since she may
    // stand in more than one place.
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (n && tag_s(n, "kind") == "cat") n->set_visible(false);
    }
    if (GameAudio* audio = service<GameAudio>(main)) {
        const Vector3 at = main->player ? main->player->get_global_position() : Vector3(0.0f);
        audio->play_at("cat_meow", at, -2.0, 20.0);
    }
    if (main->hud)
        main->hud->banner(engine::tr("BISCUIT!"),
                          engine::tr("The ginger cat from the LOST CAT posters climbs into your bag. Get her onto the helicopter"));
    return engine::tr_format("-1 %s", {Items::name_of(fish)});
}

// ---- Per frame ----

bool RescueScore::roof_flooded(const StrandedRecord& r) const {
    // The water must rise above the roof by more than FLOOD_MARGIN; exactly level with that mark
    // is not yet flooded.
    return main && main->day && main->day->level > double(r.h) + FLOOD_MARGIN;
}

// Tells whether the next rise will cover the roof, but only once it is close. Before the last day
// that means tomorrow's level, from after 0.72 of today. On the last day it is the current level
// plus the final surge, from 0.08 of a day before the surge.
bool RescueScore::roof_floods_soon(const StrandedRecord& r) const {
    if (!main || !main->day) return false;
    const DayCycle& d = *main->day;
    const double top = double(r.h) + FLOOD_MARGIN;
    const double frac = d.fraction();
    if (d.day < DayCycle::DAYS) return DayCycle::level_for_day(d.day + 1) > top && frac > NIGHT_FROM;
    return d.level + DayCycle::FINAL_SURGE > top && frac > DayCycle::FINAL_SURGE_AT - 0.08;
}

// Runs each survivor through three stages: leaving with the water, freezing when the player is far
// off, and otherwise behaving. Nothing moves while the menu is open.
void RescueScore::_update_stranded(double delta) {
    if (!main || stranded.empty() || main->in_menu) return;
    const Player* p = main->player;
    const Vector3 me = p ? p->get_global_position() : Vector3(0.0f);
    engine::Camera3D* cam = is_inside_tree() ? engine::current_camera(get_tree()) : nullptr;
    for (StrandedRecord& r : stranded) {
        engine::Node3D* h = r.node.get();
        if (r.gone || !h) continue;
        const Vector3 at = h->get_global_position();
        // Leaving with the water, only while nobody sees it happen.
        const bool flooded = roof_flooded(r);
        // A helped survivor may leave as soon as the flood is near; one who wasn't helped stays
        // until the roof is really under water. The text of the toast follows the same difference.
        if (flooded || (r.helped && roof_floods_soon(r))) {
            const Vector3 head = at + Vector3(0.0f, 1.0f, 0.0f);
            const bool far = !p || glm::length(head - me) >= float(UNSEEN_FAR);
            // Far off, no camera, behind the camera or outside its view all count as unseen. If
            // none holds, the survivor carries on below and the test is made again next frame, so
            // nobody vanishes in view.
            const bool unseen = far || !cam || cam->is_position_behind(head) || !cam->is_position_in_frustum(head);
            if (unseen) {
                r.gone = true;
                // The camp is hidden, not deleted. Its record stays, and so the total in the
                // "helped" banner doesn't shrink.
                _show(r, false);
                if (p && glm::length(at - me) <= float(TOAST_WITHIN) && main->hud) {
                    main->hud->toast(engine::tr(r.helped ? engine::tr_noop("A passing boat has picked up a survivor you helped")
                                                         : engine::tr_noop("The water has taken a roof where someone was waiting")));
                }
                continue;
            }
        }
        if (!p) continue;
        // Height is left out, so every distance in _behave() and _face() is along the ground: a
        // player 3 m to the side and 12 m below counts as 3 m away.
        const float d = std::hypot(at.x - me.x, at.z - me.z);
        engine::AnimationPlayer* a = r.anim.get();
        if (d > float(NEAR_M)) {
            // Beyond NEAR_M the clip stops where it is and _behave() isn't called, so the cheer
            // time, wince delay and turning wait as well. All go on from there when the player
            // returns.
            if (a && !a->is_paused()) a->pause();
            if (FaceRig* f = r.face.get()) f->skip = true;
            continue;
        }
        if (a && a->is_paused()) a->resume();
        _behave(r, d, delta);
    }
}

// Picks the clip first, then the face, then the turn. Each kind's tests run from the most urgent
// down and the first that fits wins, so their order matters.
void RescueScore::_behave(StrandedRecord& r, float d, double delta) {
    engine::Node3D* h = r.node.get();
    if (!h || !main) return;
    const Vector3 at = h->get_global_position();
    const Vector3 me = main->player ? main->player->get_global_position() : at;
    const DayCycle* day = main->day;
    const double frac = day ? day->fraction() : 0.3;
    const double storm = day ? day->storm : 0.0;
    const bool night = is_night(frac);
    r.cheer = std::max(0.0, r.cheer - delta);
    const bool cheering = r.cheer > 0.0;
    if (engine::OmniLight3D* lamp = r.lamp.get()) {
        const float target = night || storm > 0.4 ? LAMP_ON : 0.0f;
        // Energy moves by one unit a second and is held at the target, so the lamp takes 1.4 s to
        // reach full and the same to go out.
        lamp->energy = lamp->energy < target ? std::min(target, lamp->energy + float(delta)) : std::max(target, lamp->energy - float(delta));
    }
    const bool looter = r.kind == "hide" && looter_near(at);
    // The line is spoken once. While a looter is near a hiding survivor `said` stays false, so the
    // line is held back, not lost, and comes when he has gone if the player is still in range.
    if (!r.helped && !r.said && d <= float(NOTICE(r.kind)) && !looter) {
        r.said = true;
        if (main->hud) main->hud->toast(quoted(engine::tr(LINES(r.kind))));
    }
    std::string clip;
    bool turn = false;
    if (r.kind == "signal") {
        if (cheering) {
            clip = "cheer";
        } else if (r.helped) {
            clip = "look";
        } else if (d < 6.0f) {
            clip = "sad", turn = true;
        } else if (d < 40.0f) {
            clip = "wave2", turn = true;
        } else if (storm > 0.5) {
            clip = "crouch";
        } else {
            const double clock = day ? day->t : 0.0;
            // Idle poses swap every 9 units of the day clock: at 20 the count is 2, even, so
            // "cold"; at 30 it is 3, so "look".
            clip = int(std::floor(clock / 9.0)) % 2 == 0 ? "cold" : "look";
        }
    } else if (r.kind == "shelter") {
        clip = (d < 5.0f && !r.helped) || cheering ? "crouch_talk" : "crouch";
    } else if (r.kind == "hide") {
        if (looter) {
            clip = "crouch";
        } else if (cheering) {
            clip = "cheer", turn = true;
        } else if (d < 9.0f || r.helped) {
            clip = r.helped ? "idle" : "nervous", turn = true;
        } else {
            clip = "crouch_talk";
        }
    } else {
        // Injured survivors stay seated whether helped or not, and only look up when the player is
        // within 10 m.
        clip = d < 10.0f ? "sit_look" : "sit";
    }
    _play(r, clip);
    _face(r, d, looter, cheering, storm, delta);
    if (r.kind == "signal" || r.kind == "hide") {
        // Turns toward the player at 3 radians a second and back to the built facing at half that.
        // The other kinds keep the yaw they were built with, which matches their props.
        r.yaw = turn ? ease_to(r.yaw, heading_to(at, me), 3.0f, delta) : ease_to(r.yaw, r.yaw0, 1.5f, delta);
        // Only the person turns. The holder also carries the tent, props and banner, which have to
        // stay put.
        if (engine::Node3D* person = dynamic_cast<engine::Node3D*>(h->find_child("Person", false)))
            person->set_rotation({0.0f, r.yaw, 0.0f});
    }
}

void RescueScore::_face(StrandedRecord& r, float d, bool looter, bool cheering, double storm, double delta) {
    FaceRig* f = r.face.get();
    if (!f) return;
    f->skip = d >= float(FACE_ON);
    if (f->skip) return;
    Vector3 target = (main->player ? main->player->get_global_position() : Vector3(0.0f)) + Vector3(0.0f, 1.55f, 0.0f);
    const engine::Node3D* l = main->threats ? main->threats->looter.get() : nullptr;
    if (looter && l) target = l->get_global_position() + Vector3(0.0f, 1.6f, 0.0f);
    // Full aim close to the player or when a looter is near, otherwise none. `looter` can be true
    // only for the hiding kind, as _behave() works it out.
    NpcFace::aim(f, r.vis.get(), target, d < float(FACE_AIM) || looter ? 1.0f : 0.0f);
    // Cleared every frame, because the branches below set only what applies now; without this an
    // old expression would linger after the state changed.
    f->fear = f->shout = f->worry = f->cold = 0.0f;
    if (cheering) f->flash_smile(0.9f);
    if (r.kind == "signal") {
        if (!r.helped) {
            // The same 6 to 40 m range in which _behave() plays "wave2". Change them together, or
            // the mouth and the arms will disagree.
            f->shout = d >= 6.0f && d < 40.0f ? 1.0f : 0.0f;
            f->worry = d < 6.0f ? 0.7f : 0.3f;
            if (storm > 0.5) f->cold = 0.4f;
        }
    } else if (r.kind == "shelter") {
        f->cold = r.helped ? 0.25f : 0.75f;
        f->worry = r.helped ? 0.0f : 0.35f;
    } else if (r.kind == "hide") {
        f->fear = looter ? 1.0f : r.helped ? 0.15f : 0.6f;
    } else if (r.kind == "injured" && !r.helped) {
        f->worry = 0.4f;
        // Runs down only while the face is active and help hasn't come. The first wince is due
        // after 2 to 6 s, set in _place(), and later ones after 3 to 7 s.
        r.wince_t -= delta;
        if (r.wince_t <= 0.0) {
            f->wince(float(rng.randf_range(0.6, 0.9)));
            r.wince_t = rng.randf_range(3.0, 7.0);
        }
    }
}

// ---- Capture posing ----

std::pair<Vector3, Vector3> RescueScore::stage_option(int index, const std::string& kind) {
    // Poses a survivor as `kind`, which need not be the kind the camp was built for, and returns a
    // point in front of the camp followed by a point on the survivor. The record's own kind isn't
    // changed. A bad index gives a default pair and touches nothing.
    if (index < 0 || index >= int(stranded.size()) || !main) return {};
    StrandedRecord& r = stranded[size_t(index)];
    engine::Node3D* h = r.node.get();
    if (!h) return {};
    const Vector3 spot = h->get_global_position();
    const Vector3 centre(r.roof.x + r.roof.w * 0.5f, spot.y, r.roof.z + r.roof.d * 0.5f);
    const float yaw = std::hypot(centre.x - spot.x, centre.z - spot.z) > 0.5f ? heading_to(spot, centre) : r.yaw0;
    const Vector3 fwd = forward(yaw), side = glm::cross(forward(yaw), Vector3(0.0f, 1.0f, 0.0f));
    const Vector3 up(0.0f, 1.0f, 0.0f);
    auto* person = dynamic_cast<engine::Node3D*>(h->find_child("Person", false));
    if (person) person->set_rotation({0.0f, yaw, 0.0f});
    // Both are set, so that a later ease back to yaw0 doesn't turn the survivor out of the pose.
    r.yaw = r.yaw0 = yaw;
    // Forgotten first, so that if the wanted clip is missing the next _play() isn't held back by
    // the old name.
    r.clip.clear();
    const bool dressed = r.kind == kind;  // the camp already has this situation's props
    auto clip_at = [&](const char* c, double t) {
        if (engine::AnimationPlayer* a = r.anim.get(); a && a->has_animation(c)) {
            // No blend: the pose at time t must be there at once, not mixed with the clip before.
            a->play_from(c, t, 0.0);
            r.clip = c;
        }
    };
    if (kind == "signal") {
        clip_at("wave2", 2.6);
        return {spot + fwd * 4.6f + side * 1.6f + up * 1.45f, spot + up * 1.35f};
    }
    if (kind == "shelter") {
        clip_at("crouch", 1.2);
        if (person) person->set_position(-fwd * 0.75f);
        // A camp built as a shelter already has its lamp, which is only brightened; another kind
        // gets a lantern with a light of its own.
        if (engine::OmniLight3D* lamp = r.lamp.get()) {
            lamp->energy = 2.2f;
            lamp->range = 4.5f;
        } else if (engine::Node3D* lantern = prop(*main, "wooden_lantern_01", -fwd * 0.3f + side * 0.45f, yaw, 1.0f, h)) {
            auto light = std::make_unique<engine::OmniLight3D>("LanternLight");
            light->color = Color(1.0f, 0.66f, 0.34f, 1.0f);
            light->range = 4.5f;
            light->energy = 2.2f;
            light->set_position({0.0f, 0.3f, 0.0f});
            lantern->add_child(std::move(light));
        }
        return {spot + fwd * 3.6f + side * 1.2f + up * 1.0f, spot - fwd * 0.5f + up * 0.55f};
    }
    if (kind == "hide") {
        clip_at("crouch_talk", 3.0);
        if (dressed) return {spot + fwd * 5.5f + side * 1.2f + up * 1.3f, spot + up * 0.75f};
        hide_cover(*main, h, fwd, side, yaw);
        return {spot + fwd * 5.5f + side * 1.2f + up * 1.3f, spot + up * 0.75f};
    }
    if (kind == "injured") {
        clip_at("sit", 1.2);
        // The plank's centre at 0.425 puts its top at 0.45, the same as the default seat in
        // _build_camp().
        if (!dressed) box(*main, {0.9f, 0.05f, 0.3f}, {0.0f, 0.425f, 0.0f}, held_wood(*main), false, h)->set_rotation({0.0f, yaw + PI * 0.5f, 0.0f});
        prop(*main, "medical_box", side * 0.6f, yaw, 1.0f, h);
        return {spot + fwd * 3.2f + side * 1.3f + up * 1.25f, spot + up * 0.75f};
    }
    // Any other kind gets a plain standing pose, seen from further back.
    clip_at("idle", 1.2);
    return {spot + fwd * 6.0f + up * 1.6f, spot + up * 1.0f};
}

}  // namespace game
