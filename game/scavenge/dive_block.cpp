/*
 * Furnishes the dive buildings and scatters their loot. `_build_dive_block` settles the interior
 * level, then sends each building either to `furnish_rows` or to `_fit_shop`, which loads a baked
 * fit-out or builds one live, and last calls `_spawn_loot`. Furnishing must come first, because a
 * baked fit-out can move the loot points in `m.dives` that the scatter then reads. Loot nodes are
 * tracked in both `m.loot` and `m.interactables`, so taking one away means dropping it from the
 * two lists as well as freeing it.
 */
#include "game/scavenge/dive_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/resource/scene_bake.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/city/rain.h"
#include "game/city/town_data.h"
#include "game/content/items.h"
#include "game/frame/main_node.h"
#include "game/life/shop_fitout.h"
#include "game/scavenge/dive_signs.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/tags.h"
#include "game/threats/rescue_plan.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float FURNITURE_VISIBLE = 28.0f;  // m
constexpr float LOOT_SIZE = 0.5f;           // m, a pickup's largest extent
constexpr float LOOT_STEP = 0.75f;          // m: the farthest a find steps off the furniture
// Tags that belong to one run. `FitoutBake::save` takes them off before writing, so a bake does
// not carry them into a later run, and then restores them.
const char* const RUN_TAGS[] = {"uid", "kind", "searched"};

void set_vis_end(engine::Node* root, float end) {
    if (auto* mi = dynamic_cast<engine::GeometryInstance3D*>(root)) mi->visibility_range.end = end;
    root->for_each_descendant<engine::GeometryInstance3D>([end](engine::GeometryInstance3D* g) { g->visibility_range.end = end; });
}

std::shared_ptr<engine::StandardMaterial> wood(Main& m) { return _flat(m, engine::Color(0.42f, 0.31f, 0.21f, 1.0f), 0.85f); }

// A cylinder lying along x.
engine::MeshInstance3D* rod(Main& m, float r, float len, const Vector3& at, std::shared_ptr<engine::StandardMaterial> mat,
                            engine::Node* parent, int sides = 6) {
    engine::MeshInstance3D* c = cyl(m, r, len, at, std::move(mat), false, parent, sides);
    c->set_rotation({0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f});
    return c;
}

// Entries whose node is already gone are swept out in the same pass.
void drop_from(std::vector<engine::NodeRef<engine::Node3D>>& list, const engine::Node3D* n) {
    std::erase_if(list, [n](const engine::NodeRef<engine::Node3D>& r) { return r.get() == n || !r.get(); });
}

bool holds_item(const Main& m, const char* item) {
    return std::any_of(m.loot.begin(), m.loot.end(), [item](const auto& r) { return r.get() && tag_s(r.get(), "item") == item; });
}

// Replaces a loot node by `count` of `item` at the same point, keeping its building; the new node.
engine::Node3D* replace_loot(Main& m, engine::Node3D* old, const std::string& item, int floor, engine::Rng& rng) {
    // Position and building are read before the old node is let go. It leaves both lists at once
    // because `queue_free` only marks it, and until the deletion a reference to it would still
    // resolve. The replacement is a single item.
    const Vector3 at = old->get_global_position();
    const std::string bld = tag_s(old, "bld");
    drop_from(m.loot, old);
    drop_from(m.interactables, old);
    old->queue_free();
    return _spawn_loot_node(m, item, 1, at, floor, bld, &rng);
}

// Flats, and every building at the plainest interior, are furnished from the town's rows; shops
// are fitted out.
bool furnished_by_rows(const Main& m, const DiveBuilding& b) {
    // At level 0 this holds for every building whatever its type; from level 1 up an empty type
    // counts as flats. `_spawn_loot` asks the same question to choose which finds may be nudged.
    return m.interior_level <= 0 || b.type.empty() || b.type == "apartments";
}

// A piece whose prop has a search table is registered to be searched, and its `prop` tag leads to
// that table. Any other piece becomes furniture with its own `give` row, so the payout does not
// depend on a table.
void furnish_rows(Main& m, const DiveBuilding& b, engine::Node* holder) {
    for (const DiveFloor& f : b.floors) {
        for (const DiveFurniture& row : f.furniture) {
            engine::Node3D* p = prop(m, row.prop, row.pos, row.yaw, 1.0f, holder);
            if (!p) continue;
            set_vis_end(p, FURNITURE_VISIBLE);
            engine::Dictionary data;
            if (Items::scavenge_rows(row.prop)) {
                data.set("range", 1.7);
                data.set("hy", 0.3);
                data.set("prop", row.prop);
                data.set("dive_ok", true);
                _register(m, p, "scavenge", data);
            } else {
                engine::Array give, plank;
                // A payout row is item, count, chance: two planks, certain at 1.0.
                plank.push_back("plank");
                plank.push_back(int64_t(2));
                plank.push_back(1.0);
                give.push_back(plank);
                data.set("range", 1.9);
                data.set("hy", 0.5);
                data.set("give", give);
                _register(m, p, "furniture", data);
            }
            _solid_from_mesh(m, p);
        }
    }
}

// A floor entry that is not an array still adds an empty list, so index n in the result stays
// floor n. Entries that are not points are dropped.
std::vector<std::vector<Vector3>> read_spots(const engine::Variant& v) {
    std::vector<std::vector<Vector3>> out;
    if (!v.is_array()) return out;
    for (const engine::Variant& floor : v.as_array()) {
        std::vector<Vector3>& pts = out.emplace_back();
        if (!floor.is_array()) continue;
        for (const engine::Variant& p : floor.as_array()) {
            if (p.is_vector3()) pts.push_back(p.as_vector3());
        }
    }
    return out;
}

}  // namespace

// Type "hardware" at level 2 gives assets/city/fitout_hardware_2; the extension is added by
// `_fit_shop` when it writes the file.
std::string FitoutBake::path(const std::string& type, int level) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "assets/city/fitout_%s_%d", type.c_str(), level);
    return buf;
}

// Each failed check returns nothing and puts its reason in `error`, which may be null. On success
// the caller owns the root through `Loaded`.
std::optional<FitoutBake::Loaded> FitoutBake::load(const std::string& path, std::string* error) {
    const auto fail = [error](std::string why) -> std::optional<Loaded> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!engine::ResourceLoader::exists(path)) return fail("no bake");
    const auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
    if (!scene) return fail("unreadable: " + engine::ResourceLoader::get_load_failure(path));
    std::unique_ptr<engine::Node> root = scene->instantiate();
    if (!root) return fail("empty");
    const engine::Variant version = root->get_meta("bake_version");
    // Raising BAKE_VERSION therefore retires older bakes: they fail here and the shop is built
    // live instead.
    if (!version.is_int() || version.as_int() != BAKE_VERSION) return fail("out of date");
    Loaded out;
    out.spots = read_spots(root->get_meta("spots"));
    engine::set_scene_source_path(root.get(), "");
    out.root = std::move(root);
    return out;
}

// The version and the spots are written onto the holder as metadata, which is where `load` reads
// them back, and they stay on it afterwards. The result is that of the file write; `error` is
// handed on to it.
bool FitoutBake::save(engine::Node3D& holder, const std::vector<std::vector<Vector3>>& spots, const std::string& file,
                      std::string* error) {
    engine::Array floors;
    for (const auto& f : spots) {
        engine::Array pts;
        for (const Vector3& p : f) pts.push_back(p);
        floors.push_back(pts);
    }
    holder.set_meta("bake_version", int64_t(BAKE_VERSION));
    holder.set_meta("spots", floors);
    // The run-time tags are set aside, and put back once the file is written.
    struct Aside {
        engine::NodeRef<engine::Node> node;
        const char* tag;
        engine::Variant value;
    };
    std::vector<Aside> aside;
    const auto strip = [&](engine::Node* n) {
        engine::set_scene_source_path(n, "");
        for (const char* t : RUN_TAGS) {
            if (!n->has_meta(t)) continue;
            aside.push_back({engine::NodeRef<engine::Node>(n), t, n->get_meta(t)});
            n->remove_meta(t);
        }
    };
    // The holder is stripped by its own call, as the walk after it covers the descendants.
    strip(&holder);
    holder.for_each_descendant<engine::Node>(strip);
    const bool ok = engine::save_scene_bake(holder, file, error);
    // Runs whether or not the write succeeded, so a failed bake still leaves the live scene with
    // its tags.
    for (Aside& a : aside) {
        if (engine::Node* n = a.node.get()) n->set_meta(a.tag, a.value);
    }
    return ok;
}

// Brings a model's largest extent to 0.5 m within limits: 2 m gets 0.25, 5 m would need 0.1 but
// stops at 0.2, and 0.1 m would need 5 but stops at 1.5. The negated test also sends NaN, along
// with zero and tiny sizes, to a scale of 1.
float loot_model_scale(float largest) {
    if (!(largest > 0.01f)) return 1.0f;
    return std::clamp(LOOT_SIZE / largest, 0.2f, 1.5f);
}

// BAKEFITOUT skips any existing bake, builds live and saves the result; FITOUT_LIVE builds live
// without saving. Otherwise an existing bake is used, and one that fails to load is logged and
// replaced by a live build. Without a furniture holder nothing happens.
void _fit_shop(Main& m, DiveBuilding& b) {
    engine::Node3D* holder = m.furniture_holder.get();
    if (!holder) return;
    const std::string path = FitoutBake::path(b.type, m.interior_level);
    const bool baking = engine::OS::env_flag("BAKEFITOUT");
    if (!baking && !engine::OS::env_flag("FITOUT_LIVE") && engine::ResourceLoader::exists(path)) {
        std::string why;
        std::optional<FitoutBake::Loaded> bake = FitoutBake::load(path, &why);
        if (bake) {
            engine::Node* fit = holder->add_child(std::move(bake->root));
            // The bake and the town may disagree on the number of floors; the smaller count keeps
            // both indices in range.
            const size_t floors = std::min(b.floors.size(), bake->spots.size());
            for (size_t fi = 0; fi < floors; ++fi) {
                std::vector<Vector3> spots = bake->spots[fi];
                // Below level 2 the town's own loot points stand. The empty test also protects the
                // modulo below from dividing by zero.
                if (m.interior_level < 2 || spots.empty()) continue;
                // A Fisher-Yates shuffle: going down from the end, each place swaps with a random
                // one at or before it, so finds do not keep to the same spots.
                for (size_t i = spots.size(); i > 1; --i) std::swap(spots[i - 1], spots[engine::global_rng().whole(uint32_t(i))]);
                std::vector<Vector3>& loot = b.floors[fi].loot;
                // When there are more loot points than spots the spots repeat: five points over
                // three spots use 0, 1, 2, 0, 1.
                for (size_t i = 0; i < loot.size(); ++i) loot[i] = spots[i % spots.size()];
            }
            // Baked nodes carry a `reg` pair of kind and data, from which they are registered
            // afresh in this run; nodes without a usable pair are plain decoration here.
            fit->for_each_descendant<engine::Node3D>([&m](engine::Node3D* n) {
                const engine::Variant reg = n->get_meta("reg");
                if (!reg.is_array() || reg.as_array().size() < 2 || !reg.as_array()[0].is_string()) return;
                const engine::Variant& data = reg.as_array()[1];
                _register(m, n, reg.as_array()[0].as_string(), data.is_dictionary() ? data.as_dictionary() : engine::Dictionary{});
            });
            return;
        }
        engine::log_warning("fit-out bake " + path + " cannot be used (" + why + "): building it live");
    }
    engine::Node3D* fit = holder->add_child(std::make_unique<engine::Node3D>("Fitout_" + b.type));
    ShopFitout::fit(m, b, m.interior_level, fit);
    if (!baking) return;
    const std::vector<std::vector<Vector3>> spots = read_spots(fit->get_meta("spots"));
    std::string error;
    const std::string file = engine::ResourceLoader::globalize_path(path).string() + ".bake";
    const bool ok = FitoutBake::save(*fit, spots, file, &error);
    engine::log_info("BAKED " + path + " " + (ok ? std::string("0") : error));
}

// Returns how many interactables were added, loot included. The INTERIOR override has to be read
// before the loop, since the level decides how each building is furnished.
int _build_dive_block(Main& m) {
    if (m.dives.empty()) return 0;
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("DiveInterior"));
    m.furniture_holder = holder;
    for (const DiveBuilding& b : m.dives) _building_sign(m, b);
    if (engine::OS::env_flag("INTERIOR")) m.interior_level = int(engine::OS::env_int("INTERIOR", m.interior_level));
    const size_t before = m.interactables.size();
    for (DiveBuilding& b : m.dives) {
        if (furnished_by_rows(m, b)) {
            furnish_rows(m, b, holder);
        } else {
            _fit_shop(m, b);
        }
    }
    // Made once and shared by the glints. It adds light without writing depth, so a glint does not
    // hide what is drawn behind it, and the billboard mode turns its quad to the camera.
    if (!m.glint_mat) {
        auto mat = std::make_shared<engine::StandardMaterial>();
        mat->shading_mode = engine::ShadingMode::Unshaded;
        mat->blend_mode = engine::BlendMode::Add;
        mat->transparency = engine::Transparency::Alpha;
        mat->billboard_mode = engine::BillboardMode::Enabled;
        mat->disable_fog = true;
        mat->albedo_texture = _soft_dot();
        mat->albedo_color = engine::Color(1.0f, 0.82f, 0.5f, 0.9f);
        mat->depth_draw_mode = engine::DepthDrawMode::Disabled;
        m.glint_mat = mat;
    }
    _spawn_loot(m);
    return int(m.interactables.size() - before);
}

// One draw for each loot point, from the table of the building type and floor. An empty draw
// leaves the point bare, and a drawn item comes at least once.
void _spawn_building_loot(Main& m, const DiveBuilding& b, engine::Rng& rng) {
    const std::string type = b.type.empty() ? "apartments" : b.type;
    for (size_t fi = 0; fi < b.floors.size(); ++fi) {
        const LootTable& table = Items::loot_table(type, int(fi));
        for (const Vector3& p : b.floors[fi].loot) {
            const LootDraw d = Items::roll(table, rng);
            if (d.id.empty()) continue;
            _spawn_loot_node(m, std::string(d.id), std::max(1, d.count), p, int(fi), type, &rng);
        }
    }
}

// Can be called again to restock: old loot is removed first, then new loot is rolled, and then
// finds are swapped so that a run can have a flare kit, a flare pistol and a battery. Each swap
// needs a suitable find to replace; with none it is skipped.
void _spawn_loot(Main& m) {
    for (const auto& ref : m.loot) {
        if (engine::Node3D* n = ref.get()) {
            drop_from(m.interactables, n);
            n->queue_free();
        }
    }
    m.loot.clear();
    m.floating_drops.clear();
    // Seeded from the clock mixed with the next uid, so the scatter is not repeatable from one
    // call to the next.
    engine::Rng rng(engine::OS::ticks_usec() ^ (uint64_t(m._next_uid) << 32));
    for (const DiveBuilding& b : m.dives) _spawn_building_loot(m, b, rng);

    // Picks one of the candidates; none when there are none (a town can have a single ground-floor
    // point, which the flare kit may already have taken).
    const auto pick = [&rng](const std::vector<engine::Node3D*>& from) -> engine::Node3D* {
        if (from.empty()) return nullptr;
        return from[rng.whole(uint32_t(from.size()))];
    };
    const auto live = [&m](auto keep) {
        std::vector<engine::Node3D*> out;
        for (const auto& r : m.loot) {
            engine::Node3D* n = r.get();
            // Nodes awaiting deletion are passed over, so a find that was just replaced cannot be
            // picked again.
            if (n && !n->is_queued_for_deletion() && keep(n)) out.push_back(n);
        }
        return out;
    };
    const auto floor_of = [](const engine::Node3D* n) { return tag_i(n, "floor", 0); };
    if (!holds_item(m, "flare_kit")) {
        if (engine::Node3D* n = pick(live([&](engine::Node3D* x) { return floor_of(x) == 0; }))) replace_loot(m, n, "flare_kit", 0, rng);
    }
    // Unlike the kit and the battery, the pistol is placed without checking whether one was
    // rolled. Leaving the kit out of the candidates keeps this swap from undoing the one before.
    if (engine::Node3D* n = pick(live([&](engine::Node3D* x) { return floor_of(x) == 0 && tag_s(x, "item") != "flare_kit"; }))) {
        replace_loot(m, n, "flare_pistol", 0, rng);
    }
    if (!holds_item(m, "battery")) {
        const auto shop_upper = [&](engine::Node3D* x) {
            const std::string item = tag_s(x, "item"), bld = tag_s(x, "bld");
            // Both flare items are excluded so the battery cannot overwrite them, and the new node
            // keeps the floor of the find it replaces.
            return floor_of(x) >= 1 && floor_of(x) != 9 && item != "flare_kit" && item != "flare_pistol" && (bld == "hardware" || bld == "shop");
        };
        if (engine::Node3D* n = pick(live(shop_upper))) replace_loot(m, n, "battery", int(floor_of(n)), rng);
    }
    // On a furnished floor a find brought to half a metre (a crate of planks) may stand in the
    // furniture beside its point: it steps off it, a short way and within its building.
    for (engine::Node3D* n : live([](engine::Node3D* x) { return x->get_child_count() > 0; })) {
        const Vector3 at = n->get_global_position();
        for (const DiveBuilding& b : m.dives) {
            const GroundRect& r = b.rect;
            // Only x and z are compared, edges included, so a find on any storey matches its
            // building. Finds in fitted-out shops are left where they are.
            if (!furnished_by_rows(m, b) || at.x < r.x || at.x > r.x + r.w || at.z < r.z || at.z > r.z + r.d) continue;
            // The first child is passed as the model, which is why the list above keeps only nodes
            // that have a child.
            _clear_of_fixtures(m, n, r, LOOT_STEP, dynamic_cast<engine::Node3D*>(n->get_child(0)));
            break;
        }
    }
}

// Builds the model under a new "Model" node on `parent` and returns that node. Long items lie
// along x, just above y 0; an item without a branch of its own gets the lozenge at the end.
engine::Node3D* _item_model(Main& m, const std::string& item, engine::Node* parent) {
    engine::Node3D* root = parent->add_child(std::make_unique<engine::Node3D>("Model"));
    const auto steel = _flat(m, engine::Color(0.6f, 0.6f, 0.62f, 1.0f), 0.35f, 0.8f);
    if (item == "spear" || item == "fishing_spear") {
        rod(m, 0.018f, 1.5f, {0.0f, 0.03f, 0.0f}, wood(m), root);
        const float tip = item == "spear" ? 0.2f : 0.14f;
        const auto cone = [&](const Vector3& at) {
            engine::CylinderParams p;
            p.top_radius = 0.0f;
            p.bottom_radius = 0.03f;
            p.height = tip;
            p.radial_segments = 8;
            auto c = std::make_unique<engine::MeshInstance3D>("Tip");
            c->mesh = engine::CylinderMesh::make(p);
            c->material_override = steel;
            // `at` is the cone's base and the mesh is centred on its own origin, hence the
            // half-length shift: a 0.2 tip at x 0.85 has its centre at 0.95 and its point at 1.05.
            c->set_position(at + Vector3(tip * 0.5f, 0.0f, 0.0f));
            c->set_rotation({0.0f, 0.0f, -std::numbers::pi_v<float> / 2.0f});  // pointing out along +x
            root->add_child(std::move(c));
        };
        cone({0.85f, 0.03f, 0.0f});
        // Two more tips, 3.5 cm to either side and 3 cm further back, make a three-pronged head.
        if (item == "fishing_spear") {
            cone({0.82f, 0.03f, 0.035f});
            cone({0.82f, 0.03f, -0.035f});
        }
    } else if (item == "torch") {
        rod(m, 0.025f, 0.6f, {0.0f, 0.025f, 0.0f}, wood(m), root);
        rod(m, 0.045f, 0.14f, {0.26f, 0.025f, 0.0f}, _flat(m, engine::Color(0.16f, 0.13f, 0.1f, 1.0f), 0.95f), root, 8);
    } else if (item == "flare_pistol" || item == "battery" || item == "radio_set" || item == "radio" || item == "igniter" ||
               item == "igniter_wet" || item == "dry_bag") {
        RescuePlan::part_model(item, root, m);
    } else if (item == "flare") {
        rod(m, 0.03f, 0.26f, {0.0f, 0.03f, 0.0f}, _flat(m, engine::Color(0.75f, 0.12f, 0.08f, 1.0f), 0.6f), root, 8);
    } else {
        engine::SphereParams sp;
        sp.radius = 0.5f;
        sp.height = 1.0f;
        sp.radial_segments = 12;
        sp.rings = 6;
        auto s = std::make_unique<engine::MeshInstance3D>("Lozenge");
        s->mesh = engine::SphereMesh::make(sp);
        const engine::Color c = item == "cooked_fish" ? engine::Color(0.45f, 0.3f, 0.16f, 1.0f) : engine::Color(0.62f, 0.66f, 0.68f, 1.0f);
        s->material_override = _flat(m, c, 0.6f, item == "raw_fish" ? 0.3f : 0.0f);
        s->set_position({0.0f, 0.035f, 0.0f});
        // The sphere is 1 m across, so the scale reads directly in metres: 34 cm long, 7 high, 10
        // wide. Raised by 0.035, half its height, it rests on y 0.
        s->set_scale({0.34f, 0.07f, 0.1f});
        root->add_child(std::move(s));
    }
    return root;
}

// `m.glint_mat` is shared, not copied, so it must have been made by `_build_dive_block` before
// this is called. The glint is a child of `node`, with `point` in that node's space, and so moves
// and goes with it.
engine::Node3D* _add_glint(Main& m, engine::Node3D* node, float size, const Vector3& point) {
    engine::PlaneParams p;
    p.size = {size, size};
    p.orientation = engine::PlaneOrientation::FaceZ;
    auto g = std::make_unique<engine::MeshInstance3D>("Glint");
    g->mesh = engine::PlaneMesh::make(p);
    g->material_override = m.glint_mat;
    g->cast_shadow = engine::ShadowCasting::Off;
    g->set_position(point);
    return node->add_child(std::move(g));
}

}  // namespace game
