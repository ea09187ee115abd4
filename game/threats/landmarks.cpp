/*
 * Builds the four flooded landmark sites and runs the search at each. build() walks ORDER, has
 * _site() place the scenery and return the find point, then hangs a Find node there and registers
 * it under the kind "landmark", whose hooks lead back to action_for() and claim(). The state for
 * the current run is the "claimed" meta on each find, set through _mark() and read by the offer,
 * the compass and the save. The lasting record of discoveries is main->meta.landmarks, which
 * reset() and restore() leave alone. main must be set before build(), which otherwise makes
 * nothing.
 */
#include "game/threats/landmarks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/rng.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/resource/obj_mesh.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
using engine::Color;
using engine::Vector3;
using Mat = std::shared_ptr<engine::StandardMaterial>;

// One material is made on first use and shared by the gold objects here, so a change made through
// one of them shows on the others. Duplicate it before altering a single object.
Mat gold_material() {
    static Mat m = [] {
        auto g = std::make_shared<engine::StandardMaterial>();
        g->albedo_color = Color(0.95f, 0.72f, 0.28f, 1.0f);
        g->metallic = 1.0f;
        g->roughness = 0.28f;
        g->emission_enabled = true;
        g->emission = Color(0.35f, 0.22f, 0.05f, 1.0f);
        return g;
    }();
    return m;
}

// Adds a ball and returns a plain pointer to it; the parent owns the node. The mesh takes its full
// height separately from its radius, so the height is set to 2r to keep the ball round.
engine::MeshInstance3D* sphere(engine::Node3D& parent, float r, const Vector3& at, Mat mat, const char* name) {
    engine::SphereParams p;
    p.radius = r;
    p.height = 2.0f * r;
    auto mi = std::make_unique<engine::MeshInstance3D>(name);
    mi->mesh = std::make_shared<engine::SphereMesh>(p);
    mi->material_override = std::move(mat);
    mi->set_position(at);
    return parent.add_child(std::move(mi));
}

// A soft warm glint over a find: a small unshaded sphere that reads from afar.
void add_glint(engine::Node3D& find) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_color = Color(1.0f, 0.86f, 0.45f, 0.8f);
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->transparency = engine::Transparency::Alpha;
    mat->blend_mode = engine::BlendMode::Add;
    // _mark() looks this node up by name among the direct children of the find, so the name and
    // the parent must stay as they are. The radius comes to 0.225 m.
    auto* g = sphere(find, 0.45f * 0.5f, Vector3(0.0f, 0.25f, 0.0f), mat, "Glint");
    g->cast_shadow = engine::ShadowCasting::Off;
}

}  // namespace

// Built once and kept for the life of the program, so the pointers def() hands out stay valid. The
// texts are only marked for translation here; claim() passes the name through tr() when it shows
// it. An id has to agree with ORDER and with the site _site() builds for it.
const std::vector<LandmarkDef>& Landmarks::LIST() {
    static const std::vector<LandmarkDef> list = {
        {"moai", engine::tr_noop("Easter Island Mini-Golf"), {-40.0f, 0.0f, 96.0f}, {{"golden_egg", 1}}, engine::tr_noop("the Golden Egg"),
         engine::tr_noop("Seafront mini-golf, hole 18. Shallow: look under the heads.")},
        {"liberty", engine::tr_noop("Lady of the Harbor"), {-4.0f, 0.0f, 100.0f}, {{"flare", 1}}, engine::tr_noop("a signal flare in her torch"),
         engine::tr_noop("Harbor park, south. Her torch breaks the surface on day 1.")},
        {"tower", engine::tr_noop("Torre Pizza"), {42.0f, 0.0f, 94.0f}, {{"canned", 3}, {"water", 1}},
         engine::tr_noop("3 tinned food and a bottle of water in the oven"), engine::tr_noop("Seafront, south-east. It leans; the oven is at its foot.")},
        {"henge", engine::tr_noop("Stonehenge Roundabout"), {0.0f, 0.0f, 28.0f}, {{"compass", 1}}, engine::tr_noop("a sundial compass"),
         engine::tr_noop("The roundabout just south of camp. Best seen from a raft.")},
    };
    return list;
}

// Compares by text and returns null for an unknown id, which claim() checks for.
const LandmarkDef* Landmarks::def(const std::string& id) {
    for (const LandmarkDef& d : LIST())
        if (id == d.id) return &d;
    return nullptr;
}

// Loads a model on first request and hands out the same mesh afterwards, so the many stones of the
// circle share a few meshes. Whatever the loader returns is stored, so a null result would not be
// tried again.
std::shared_ptr<engine::Mesh> Landmarks::_mesh(const std::string& name) {
    auto it = _meshes.find(name);
    if (it != _meshes.end()) return it->second;
    auto mesh = engine::load_obj_mesh(std::string(MESH) + name + ".obj");
    _meshes[name] = mesh;
    return mesh;
}

// How far the stones stand down in the ground under them: their feet kept clear of the undersides
// of the ground layers.
constexpr float SUNK = -0.05f;

// Builds the site under `root` and returns its find point (site space).
Vector3 Landmarks::_site(const std::string& id, engine::Node3D& root) {
    // main is dereferenced at once; build() has already returned if it is null.
    Main& m = *main;
    // Positions are relative to the site root, not the world. The root owns the new node, and the
    // mesh name doubles as the node name.
    auto placed = [&](const std::string& mesh, const Vector3& at, const Vector3& rot, float scale, Mat mat) {
        auto mi = std::make_unique<engine::MeshInstance3D>(mesh);
        mi->mesh = _mesh(mesh);
        mi->material_override = std::move(mat);
        mi->set_position(at);
        mi->set_rotation(rot);
        mi->set_scale(Vector3(scale));
        mi->visibility_range.end = 260.0f;
        return root.add_child(std::move(mi));
    };
    const Mat stone = _flat(m, Color(0.52f, 0.5f, 0.46f, 1.0f), 0.95f);
    if (id == "henge") {
        // The roundabout in layers whose faces keep 3.5 cm or more apart, so none flickers against
        // another: the road (0 to 0.08), the painted dashes on it (to 0.115), the grass island (0.035
        // to 0.15), and the stones standing 5 cm down in the ground.
        cyl(m, 10.5f, 0.08f, {0.0f, 0.04f, 0.0f}, _flat(m, Color(0.16f, 0.16f, 0.17f, 1.0f), 0.9f), false, &root, 48);
        cyl(m, 7.7f, 0.115f, {0.0f, 0.0925f, 0.0f}, _flat(m, Color(0.24f, 0.33f, 0.18f, 1.0f), 0.95f), false, &root, 40);
        const Mat paint = _flat(m, Color(0.86f, 0.84f, 0.76f, 1.0f), 0.7f);
        // The dashes lie on a 9 m ring, between the island's edge at 7.7 m and the road's at 10.5
        // m. Each reaches from 0.075 to 0.115 in height, so its foot is buried just under the
        // road's top at 0.08.
        for (int i = 0; i < 28; ++i) {
            const float a = 2.0f * PI * float(i) / 28.0f;
            auto* dash = box(m, {0.2f, 0.04f, 0.9f}, {9.0f * std::sin(a), 0.095f, 9.0f * std::cos(a)}, paint, false, &root, false);
            dash->set_rotation({0.0f, a, 0.0f});
        }
        // The fixed seed gives the same circle in each build. Adding or removing a draw in the
        // loop would turn the later stones differently.
        engine::Rng rng(1915);
        const char* sarsens[3] = {"sarsen_a", "sarsen_b", "sarsen_c"};
        int k = 0;
        for (int place = 0; place < 16; ++place) {
            // Two of the sixteen places stay empty, which leaves fourteen stones. A skipped place
            // takes no random draw and does not advance k, so the three shapes keep alternating
            // over the stones that stand.
            if (place == 5 || place == 11) continue;
            const float a = 2.0f * PI * float(place) / 16.0f;
            const Vector3 at(5.6f * std::sin(a), SUNK, 5.6f * std::cos(a));
            // Upright: a lean tips the stone's flat top and foot out of level, and then the faces of
            // one top lie at several heights within a centimetre. The draw keeps the turn's sequence.
            (void)rng.randf_range(-0.04, 0.04);
            placed(sarsens[k++ % 3], at, {0.0f, a + float(rng.randf_range(-0.12, 0.12)), 0.0f}, 1.0f, stone);
            // The collider is 4 m high, so its centre goes 2 m above the foot of the stone.
            _solid_box(m, at + Vector3(0.0f, 2.0f, 0.0f), {1.2f, 4.0f, 0.7f}, &root);
        }
        // A lintel goes at the angle halfway between two neighbouring places: for places 2 and 3
        // that is 5/32 of a turn, or 56.25 degrees. No pair may use the empty places 5 and 11, or
        // the lintel would lack an upright.
        for (auto [p0, p1] : {std::pair{0, 1}, std::pair{2, 3}, std::pair{7, 8}, std::pair{13, 14}}) {
            const float a = 2.0f * PI * (float(p0) + float(p1)) / 32.0f;
            placed(p0 % 2 ? "lintel_a" : "lintel_b", {5.6f * std::sin(a), 4.05f + SUNK, 5.6f * std::cos(a)},
                   {0.0f, a + PI / 2.0f, 0.0f}, 1.0f, stone);
        }
        // The fallen stone shares the angle of the empty place 5 but lies at 7.4 m instead of 5.6
        // m, tipped a quarter turn onto its side.
        placed("sarsen_b", {7.4f * std::sin(2.0f * PI * 5.0f / 16.0f), 0.4f + 2.0f * SUNK, 7.4f * std::cos(2.0f * PI * 5.0f / 16.0f)},
               {PI / 2.0f, 0.6f, 0.0f}, 1.0f, stone);
        placed("sarsen_a", {-1.0f, SUNK, -1.4f}, {}, 1.1f, stone);
        placed("sarsen_c", {1.0f, SUNK, -1.4f}, {}, 1.1f, stone);
        placed("lintel_a", {0.0f, 4.45f + SUNK, -1.4f}, {}, 1.1f, stone);
        // A single box from 0 to 4.6 m blocks the whole central gateway, the gap between its
        // uprights included.
        _solid_box(m, {0.0f, 2.3f, -1.4f}, {3.2f, 4.6f, 0.8f}, &root);
        // The altar is lengthened downwards while its top stays at 0.4: a height of 0.45 centred
        // at 0.175 runs from -0.05 to 0.4. The gold disc, 0.06 thick and centred at 0.43, rests on
        // that top.
        box(m, {1.6f, 0.4f - SUNK, 0.9f}, {0.0f, (0.4f + SUNK) / 2.0f, 0.6f}, stone, true, &root);
        cyl(m, 0.3f, 0.06f, {0.0f, 0.43f, 0.6f}, gold_material(), false, &root, 20);
        return {0.0f, 0.75f, 0.6f};
    }
    if (id == "moai") {
        box(m, {17.0f, 1.4f, 9.0f}, {0.0f, 0.7f, 0.0f}, _flat(m, Color(0.55f, 0.55f, 0.53f, 1.0f), 0.9f), true, &root);
        box(m, {16.6f, 0.06f, 8.6f}, {0.0f, 1.43f, 0.0f}, _flat(m, Color(0.2f, 0.42f, 0.2f, 1.0f), 0.95f), false, &root, false);
        cyl(m, 0.02f, 1.6f, {6.0f, 2.2f, 2.5f}, _flat(m, Color(0.8f, 0.8f, 0.8f, 1.0f), 0.5f), false, &root, 6);
        box(m, {0.5f, 0.3f, 0.02f}, {6.26f, 2.85f, 2.5f}, _flat(m, Color(0.8f, 0.1f, 0.08f, 1.0f), 0.7f), false, &root, false);
        const float scales[3] = {1.2f, 1.35f, 1.1f};
        // The heads stand 5 cm into the platform, under the grass's own underside at 1.4.
        const Vector3 spots[3] = {{-5.0f, 1.4f + SUNK, -1.5f}, {-1.0f, 1.4f + SUNK, -2.2f}, {3.0f, 1.4f + SUNK, -1.6f}};
        for (int i = 0; i < 3; ++i) {
            placed("moai", spots[i], {0.0f, 0.2f * float(i - 1), 0.0f}, scales[i], stone);
            // Size and centre height both follow the scale, so the box keeps its foot at the
            // head's foot: at scale 1.35 it is 5.94 m high and centred 2.97 m up.
            _solid_box(m, spots[i] + Vector3(0.0f, 2.2f * scales[i], 0.0f), Vector3(1.6f, 4.4f, 1.5f) * scales[i], &root);
        }
        // _mark() finds the egg by this name to hide it once claimed.
        sphere(root, 0.12f, {-1.0f, 1.56f, 0.4f}, gold_material(), "GoldenEgg");
        return {-1.0f, 1.5f, 0.4f};
    }
    if (id == "liberty") {
        box(m, {26.0f, 0.3f, 18.0f}, {0.0f, 0.15f, 0.0f}, _flat(m, Color(0.6f, 0.58f, 0.54f, 1.0f), 0.9f), true, &root);
        box(m, {4.0f, 2.2f, 4.0f}, {-8.0f, 1.4f, 3.0f}, stone, true, &root);
        box(m, {2.0f, 1.2f, 2.4f}, {-5.5f, 0.9f, 5.0f}, stone, true, &root);
        const Mat patina = _flat(m, Color(0.36f, 0.58f, 0.5f, 1.0f), 0.7f);
        placed("liberty", {0.0f, 1.6f, 0.0f}, {0.22f, 0.0f, -PI / 2.0f}, 1.0f, patina);
        _solid_box(m, {-2.0f, 1.5f, 0.0f}, {10.5f, 2.4f, 2.8f}, &root);
        // This upright box runs from 1.3 to 4.9 m and so ends at the height of the find point,
        // just below the flame.
        _solid_box(m, {2.4f, 3.1f, 0.0f}, {0.7f, 3.6f, 0.7f}, &root);
        sphere(root, 0.25f, {2.4f, 5.1f, 0.0f}, gold_material(), "Flame");
        return {2.4f, 4.9f, 0.0f};
    }
    // tower
    const Mat marble = _flat(m, Color(0.88f, 0.86f, 0.8f, 1.0f), 0.6f);
    // No id is tested for this last site, so a new landmark needs its own branch above or it would
    // be built as the tower.
    auto* t = placed("tower", {0.0f, -0.4f, 0.0f}, {0.0f, 0.0f, 0.384f}, 0.76f, marble);
    (void)t;
    auto* col = cyl(m, 1.55f, 11.2f, {0.0f, 0.0f, 0.0f}, marble, true, &root, 16);
    col->set_visible(false);
    // The hidden cylinder follows the tower's lean of 0.384 rad, about 22 degrees. Its centre lies
    // half its 11.2 m length along the tilted axis from the foot at y -0.4, which gives about
    // (-2.10, 4.79, 0). A new lean has to go into the tower, this position and the rotation
    // together.
    col->set_position({-5.6f * std::sin(0.384f), 5.6f * std::cos(0.384f) - 0.4f, 0.0f});
    col->set_rotation({0.0f, 0.0f, 0.384f});
    const Mat brick = _flat(m, Color(0.55f, 0.27f, 0.18f, 1.0f), 0.9f);
    box(m, {1.8f, 0.9f, 1.6f}, {4.0f, 0.45f, 2.0f}, brick, true, &root);
    sphere(root, 0.8f, {4.0f, 0.9f, 2.0f}, brick, "OvenDome");
    box(m, {0.6f, 0.4f, 0.05f}, {4.0f, 0.95f, 2.8f}, _flat(m, Color(0.05f, 0.04f, 0.04f, 1.0f), 0.9f), false, &root, false);
    return {4.0f, 0.95f, 2.85f};
}

// A second call would add another set of sites and point roots and nodes at the new ones, so call
// it once.
void Landmarks::build() {
    ++built;
    if (!main) return;
    for (std::string_view sv : ORDER) {
        const std::string id(sv);
        // The result is used without a null check, so each name in ORDER needs an entry in LIST().
        const LandmarkDef* d = def(id);
        auto root = std::make_unique<engine::Node3D>("Landmark_" + id);
        root->set_position(d->pos);
        engine::Node3D* r = main->add_child(std::move(root));
        roots[id] = r;
        const Vector3 at = _site(id, *r);
        // The merge runs before the find is added, so the find and its glint stay separate nodes
        // that can be looked up and hidden later.
        merge_static(*main, r, true, 150.0f, false);
        auto find = std::make_unique<engine::Node3D>("Find");
        find->set_position(at);
        engine::Node3D* f = r->add_child(std::move(find));
        add_glint(*f);
        engine::Dictionary data;
        // claim() and _mark() read this id back to tell which site the find belongs to.
        data.set("landmark", id);
        data.set("range", 2.2);
        data.set("hy", 0.2);
        _register(*main, f, "landmark", data);
        nodes[id] = f;
    }
    // The hooks take the Landmarks from the Main they are given instead of capturing this, and
    // answer with an empty string if it has none.
    register_kind_hooks("landmark", {[](Main& m, engine::Node3D& n, const Player& p) {
                                         return m.landmarks ? m.landmarks->action_for(n, p) : std::string();
                                     },
                                     [](Main& m, engine::Node3D& n, const std::string&) {
                                         return m.landmarks ? m.landmarks->claim(n) : std::string();
                                     }});
}

std::string Landmarks::action_for(engine::Node3D& find, const Player& p) const {
    if (tag_b(&find, "claimed")) return {};
    // With the water at 3 m, for example, a find at y 0.75 is refused from the raft and one at y 2
    // is offered. Depth does not matter in the other player states.
    if (p.state == Player::RAFT && main && main->day && double(find.get_global_position().y) < main->day->level - 1.2) return {};
    return engine::tr_noop("SEARCH");
}

// Sets the flag and the visible signs together, for claim(), reset() and restore() alike. The egg
// hangs under the site root, not under the find, so it is reached through the parent and searched
// for at any depth.
void Landmarks::_mark(engine::Node3D& find, bool claimed) {
    find.set_meta("claimed", claimed);
    if (auto* g = dynamic_cast<engine::Node3D*>(find.find_child("Glint", false))) g->set_visible(!claimed);
    if (tag_s(&find, "landmark") == "moai") {
        if (engine::Node* root = find.get_parent()) {
            if (auto* egg = dynamic_cast<engine::Node3D*>(root->find_child("GoldenEgg", true))) egg->set_visible(!claimed);
        }
    }
}

std::string Landmarks::claim(engine::Node3D& find) {
    if (!main || !main->survival || tag_b(&find, "claimed")) return {};
    const std::string id = tag_s(&find, "landmark");
    const LandmarkDef* d = def(id);
    if (!d) return {};
    std::string gains;
    for (const LandmarkReward& r : d->reward) {
        // Only what the bag reports as added goes into the text. One item that fits is enough to
        // count as a claim.
        const int added = main->survival->add(r.item, r.n);
        if (added <= 0) continue;
        if (!gains.empty()) gains += "   ";
        gains += engine::tr_format("+%d %s", {added, Items::name_of(r.item)});
    }
    // Returning before _mark() leaves the find unclaimed, so it can be searched again once there
    // is room.
    if (gains.empty()) return engine::tr("Your bag is full");
    _mark(find, true);
    if (Telemetry* tel = service<Telemetry>(main)) {
        engine::Dictionary params;
        params.set("landmark", id);
        tel->event("landmark_found", params);
    }
    Meta& meta = main->meta;
    // Testing the lasting list pays the Supplies once per landmark over all runs. It also keeps
    // the list free of duplicates, which gold_unlocked() needs because it compares only the size.
    if (std::find(meta.landmarks.begin(), meta.landmarks.end(), id) == meta.landmarks.end()) {
        meta.landmarks.push_back(id);
        meta.supplies += SUPPLIES;
        meta.lifetime_supplies += SUPPLIES;
        meta.save();
        if (main->hud) {
            main->hud->banner(engine::tr("LANDMARK FOUND"),
                              engine::tr_format("%s  \u00b7  postcard added to your journal  \u00b7  +%d Supplies",
                                                {engine::tr(d->name), SUPPLIES}));
            // It follows the reward toast the search makes of what this returns.
            if (gold_unlocked()) main->hud->toast_next(engine::tr("All four landmarks! Gold paddle and gold flare unlocked"));
        }
        if (GameAudio* audio = service<GameAudio>(main)) audio->play("ui_boon", -2.0);
    }
    return gains;
}

bool Landmarks::gold_unlocked() const { return main && main->meta.landmarks.size() >= ORDER.size(); }

// Picks the nearest of the remaining loot and the unclaimed finds, measured in three dimensions,
// so depth counts too. Loot is considered first and wins an exact tie.
std::string Landmarks::use_compass() {
    if (!main || !main->player) return {};
    const Vector3 at = main->player->get_global_position();
    engine::Node3D* best = nullptr;
    float best_d = 0.0f;
    auto consider = [&](engine::Node3D* n) {
        if (!n) return;
        const float d = glm::length(n->get_global_position() - at);
        if (!best || d < best_d) {
            best = n;
            best_d = d;
        }
    };
    for (const auto& l : main->loot) consider(l.get());
    for (auto& [id, n] : nodes)
        if (n && !tag_b(n.get(), "claimed")) consider(n.get());
    if (!best) return engine::tr("The needle wavers: nothing left to find");
    main->set_waypoint(best->get_global_position(), engine::tr_noop("COMPASS"));
    // The distance is rounded to the nearest metre, so 2.6 m reads as 3.
    return engine::tr_format("The needle swings: something %d m away (marked)", {int64_t(std::lround(best_d))});
}

// Makes the finds searchable again; the discoveries in the meta save stay, so no Supplies are paid
// twice.
void Landmarks::reset() {
    for (auto& [id, n] : nodes)
        if (n) _mark(*n.get(), false);
}

// Lists the claimed ids in the order of ORDER, whatever order they were claimed in.
engine::Variant Landmarks::save_state() const {
    engine::Array ids;
    for (std::string_view sv : ORDER) {
        auto it = nodes.find(std::string(sv));
        if (it != nodes.end() && it->second && tag_b(it->second.get(), "claimed")) ids.push_back(std::string(sv));
    }
    return ids;
}

// Starts from a clean state, so finds claimed before loading but absent from the save become open
// again. Entries that are not strings or name no site are skipped, and no reward is given.
void Landmarks::restore(const engine::Variant& part) {
    reset();
    if (!part.is_array()) return;
    for (const engine::Variant& v : part.as_array()) {
        if (!v.is_string()) continue;
        auto it = nodes.find(v.as_string());
        if (it != nodes.end() && it->second) _mark(*it->second.get(), true);
    }
}

}  // namespace game
