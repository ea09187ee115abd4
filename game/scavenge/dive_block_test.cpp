/*
 * Checks the loot scatter, the shop fit-outs and the roof signs against small hand-made towns.
 * building() makes the records, Town reads back what a scatter left in m.loot, and BakeFolder with
 * fitted_shelf() puts bakes where the loader looks for them. The tests call the game's functions
 * directly, so they first set up the state those functions read, such as the dives, the interior
 * level and the furniture holder. Loot is random, so the loot tests check rules that must hold for
 * any draw, not one fixed result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/material.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/city/mesh_kit.h"
#include "game/city/district.h"
#include "game/city/props.h"
#include "engine/resource/resource_loader.h"
#include "engine/resource/scene_bake.h"
#include "game/frame/quiet_main.h"
#include "game/frame/test_env.h"
#include "game/scavenge/dive_block.h"
#include "game/scavenge/dive_signs.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/tags.h"
#include "game/ui/hud.h"

namespace game {
namespace {

using engine::Vector3;
using test::ScavengeScene;

// A 10 by 10 m building whose west edge is at `x`, with floors 3 m apart and one entry of
// `points_per_floor` for each. The loot points stand in a row 1 m apart: building("shop", 20, {3,
// 4}) has its upper points at x 21 to 24, y 3.1, z 5. An entry of 0 makes a floor without loot.
DiveBuilding building(const std::string& type, float x, std::vector<int> points_per_floor) {
    DiveBuilding b;
    b.type = type;
    b.rect = {x, 0.0f, 10.0f, 10.0f};
    b.h = 12.0f;
    for (size_t f = 0; f < points_per_floor.size(); ++f) {
        DiveFloor floor;
        floor.y = 3.0f * float(f);
        for (int i = 0; i < points_per_floor[f]; ++i) floor.loot.push_back({x + 1.0f + float(i), floor.y + 0.1f, 5.0f});
        b.floors.push_back(floor);
    }
    return b;
}

struct Town : ScavengeScene {
    // Finds per item, on one floor of all buildings together or, with a negative `floor`, on every
    // floor. A node without a floor tag reads as -1, so it is counted in the total but on no
    // particular floor.
    std::map<std::string, int> count(int floor = -1) const {
        std::map<std::string, int> out;
        for (const auto& r : m.loot) {
            const engine::Node3D* n = r.get();
            if (n && (floor < 0 || tag_i(n, "floor", -1) == floor)) ++out[tag_s(n, "item")];
        }
        return out;
    }
    // Keeps the order of m.loot, so the same finds lying at swapped points count as a different
    // scatter.
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        for (const auto& r : m.loot) out.push_back(tag_s(r.get(), "item"));
        return out;
    }
};

TEST(DiveLoot, EveryRunKeepsTheEscapePossible) {
    Town t;
    // A pickup gets its glint only when this material is set; without it the search for "Glint"
    // below would find nothing.
    t.m.glint_mat = std::make_shared<engine::StandardMaterial>();
    // The points add up to 10 + 7 + 5 = 22, the number of pickups expected below. Change one and
    // the other has to follow.
    t.m.dives = {building("apartments", 0.0f, {4, 3, 3}), building("shop", 20.0f, {3, 4}), building("hardware", 40.0f, {2, 3})};
    std::set<std::vector<std::string>> scatters;
    // One scatter could meet the guarantees by luck, so many are drawn. The pistol must come
    // exactly once, while cartridges and batteries may also turn up in the ordinary draw and only
    // have a minimum.
    for (int run = 0; run < 60; ++run) {
        _spawn_loot(t.m);
        const auto ground = t.count(0), all = t.count();
        EXPECT_EQ(all.count("flare_pistol") ? all.at("flare_pistol") : 0, 1) << "run " << run;
        EXPECT_EQ(ground.count("flare_pistol") ? ground.at("flare_pistol") : 0, 1) << "on a ground floor, run " << run;
        EXPECT_GE(ground.count("flare_kit") ? ground.at("flare_kit") : 0, 1) << "run " << run;
        EXPECT_GE(all.count("battery") ? all.at("battery") : 0, 1) << "run " << run;
        EXPECT_EQ(t.m.loot.size(), 22u) << "one pickup per loot point";
        for (const auto& r : t.m.loot) {
            const auto* glint = dynamic_cast<const engine::Node3D*>(r.get()->find_child("Glint", false));
            ASSERT_NE(glint, nullptr);
            EXPECT_FLOAT_EQ(glint->get_position().y, 0.45f) << "the glint stands 0.45 m over the point";
            EXPECT_EQ(tag_s(r.get(), "kind"), "loot");
        }
        scatters.insert(t.items());
    }
    EXPECT_GT(scatters.size(), 1u) << "runs scatter anew";
}

TEST(DiveLoot, PicksFromEmptySetsAreSkipped) {
    {
        Town t;  // a single ground-floor point: the flare kit takes it, the pistol finds none
        t.m.dives = {building("apartments", 0.0f, {1})};
        for (int run = 0; run < 10; ++run) {
            _spawn_loot(t.m);
            ASSERT_EQ(t.m.loot.size(), 1u);
            EXPECT_EQ(tag_s(t.m.loot[0].get(), "item"), "flare_kit");
        }
    }
    {
        Town t;  // no ground floor loot and no shop: nothing is forced
        // Both points are on floor 1, so the two ground-floor guarantees have no place to go, and
        // without a shop neither has the battery. The two points must still be filled by the
        // ordinary draw.
        t.m.dives = {building("apartments", 0.0f, {0, 2})};
        _spawn_loot(t.m);
        EXPECT_EQ(t.count(0).size(), 0u);
        EXPECT_EQ(t.m.loot.size(), 2u);
    }
}

// A find whose point lies beside a flat's furniture (a box 0.28 m off, as the town has it) steps
// off it, a short way and on its floor; a find in the open stays on its point.
TEST(DiveLoot, AFindStepsOffTheFurnitureBesideItsPoint) {
    test::QuietMain quiet;
    Main* m = quiet.main;
    DiveBuilding b = building("apartments", 0.0f, {0});
    DiveFloor& floor = b.floors[0];
    // `beside` is 0.2 m off the box on both axes, which is the 0.28 m named above. `open` is more
    // than 4 m from the box, so nothing should push it.
    const Vector3 box_at(5.0f, 0.1f, 5.0f), beside(5.2f, 0.1f, 5.2f), open(2.0f, 0.1f, 2.0f);
    floor.furniture.push_back({"cardboard_box_01", box_at, 0.0f});
    floor.loot = {beside, open};
    m->dives = {b};
    // The raft's blocker over the building, on the raft's layer: not furniture to step off.
    auto blocker = std::make_unique<engine::StaticBody3D>("RaftBlockers");
    // The blocker is centred on the footprint and encloses the point beside the box together with
    // every spot within 0.75 m of it. If the step-off counted this layer, it would find no clear
    // spot there.
    blocker->set_collision_layer(RAFT_LAYER);
    blocker->set_position({5.0f, 0.0f, 5.0f});
    blocker->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box({5.0f, 6.0f, 5.0f})));
    m->add_child(std::move(blocker));
    _build_dive_block(*m);
    ASSERT_EQ(m->loot.size(), 2u);
    engine::Node3D* furniture = m->furniture_holder.get();
    ASSERT_NE(furniture, nullptr);
    ASSERT_EQ(furniture->get_child_count(), 1);
    auto* box = dynamic_cast<engine::Node3D*>(furniture->get_child(0));
    const engine::AABB box_bounds = _visual_aabb(box).transformed(box->get_global_transform());
    for (const auto& ref : m->loot) {
        engine::Node3D* n = ref.get();
        // The model is child 0 because _spawn_loot_node adds it before the glint. With the order
        // reversed this would measure the glint's square.
        auto* model = dynamic_cast<engine::Node3D*>(n->get_child(0));
        const engine::AABB find = _visual_aabb(model).transformed(model->get_global_transform());
        const Vector3 at = n->get_global_position();
        // Tells the two finds apart by horizontal distance. The one beside the box may have moved
        // up to 0.75 m and still falls under 0.8 m, while the open one is about 4.5 m away.
        const bool was_beside = glm::length(Vector3(at.x, 0.0f, at.z) - Vector3(beside.x, 0.0f, beside.z)) < 0.8f;
        SCOPED_TRACE(tag_s(n, "item") + (was_beside ? " beside the box" : " in the open"));
        EXPECT_FLOAT_EQ(at.y, 0.1f);
        if (was_beside) {
            // Clear of each other along x or along z is enough, and touching edges count as clear.
            // Height is left out on purpose of the check: a find lying on top of the box would
            // still fail.
            const bool apart = find.end().x <= box_bounds.position.x || box_bounds.end().x <= find.position.x ||
                               find.end().z <= box_bounds.position.z || box_bounds.end().z <= find.position.z;
            EXPECT_TRUE(apart) << "the find stands in the box at " << at.x << ", " << at.z;
            EXPECT_LE(glm::length(at - beside), 0.75f + 1e-4f);
        } else {
            EXPECT_EQ(at, open);
        }
    }
}

TEST(DiveLoot, PickupsAreBroughtToHalfAMetre) {
    struct Case {
        float largest, want;
    };
    // 2 m gives 0.5 / 2 = 0.25. The scale is held between 0.2 and 1.5, so a 0.1 m item gets 1.5
    // instead of 5 and ends at 0.15 m, and a 5 m one gets 0.2 instead of 0.1 and ends at 1 m. An
    // extent of 0.005 m is too small to measure by and keeps scale 1.
    for (const Case& c : {Case{2.0f, 0.25f}, Case{0.1f, 1.5f}, Case{0.5f, 1.0f}, Case{5.0f, 0.2f}, Case{0.005f, 1.0f}}) {
        EXPECT_FLOAT_EQ(loot_model_scale(c.largest), c.want) << c.largest;
    }
}

// A fitted shop baked into a scratch asset folder: a shelf with its registration and a stale uid.
struct BakeFolder {
    std::filesystem::path dir;
    BakeFolder() {
        // The process id keeps test processes running side by side out of each other's folder.
        // Within one process the name is the same each time, so only one BakeFolder may be alive
        // at once: the first to go would delete the other's files.
        dir = std::filesystem::temp_directory_path() / ("bf_bake_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "city");
        engine::ResourceLoader::set_asset_dir(dir);
    }
    ~BakeFolder() {
        // The asset folder is a setting shared by the whole process, so it is reset before the
        // directory goes and later tests do not look there. The error_code form of remove_all
        // reports a failure without throwing, which a destructor must not do.
        engine::ResourceLoader::set_asset_dir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string file(const std::string& type, int level) const { return (dir / "city" / ("fitout_" + type + "_" + std::to_string(level) + ".bake")).string(); }
};

// Builds a holder as a registered shop would have it: `reg` holds what is needed to register the
// shelf again, uid and kind are what registration leaves behind. The child's name "Shelf" is how
// the tests recognise a fit-out that came from a bake.
std::unique_ptr<engine::Node3D> fitted_shelf(Main& m, const std::string& type) {
    auto holder = std::make_unique<engine::Node3D>("Fitout_" + type);
    engine::Node3D* shelf = holder->add_child(std::make_unique<engine::Node3D>("Shelf"));
    box(m, {1.0f, 2.0f, 0.4f}, {0.0f, 1.0f, 0.0f}, _flat(m, {0.5f, 0.5f, 0.5f, 1.0f}), false, shelf);
    engine::Dictionary data;
    data.set("prop", "shelf_" + type);
    data.set("range", 1.6);
    data.set("hy", 0.0);
    data.set("dive_ok", true);
    engine::Array reg;
    reg.push_back("scavenge");
    reg.push_back(data);
    shelf->set_meta("reg", reg);
    // A marker value: a shelf that still has 777 after loading was never registered again.
    shelf->set_meta("uid", int64_t(777));
    shelf->set_meta("kind", "scavenge");
    return holder;
}

TEST(FitoutBake, UpToDateBakeFitsTheShopAndMovesItsLoot) {
    BakeFolder folder;
    Town t;
    std::unique_ptr<engine::Node3D> made = fitted_shelf(t.m, "shop");
    // Two spots for the three loot points of the shop, so at least two of the points must end up
    // sharing a spot.
    const std::vector<std::vector<Vector3>> spots = {{{21.0f, 1.2f, 2.0f}, {22.0f, 1.2f, 2.0f}}};
    std::string error;
    ASSERT_TRUE(FitoutBake::save(*made, spots, folder.file("shop", 2), &error)) << error;
    EXPECT_EQ(made->find_child("Shelf", false)->get_meta("uid").as_int(), 777) << "the run-time tags are put back";

    t.m.dives = {building("shop", 20.0f, {3})};
    // Has to match the level in the file name saved above, or the bake is not found.
    t.m.interior_level = 2;
    // _fit_shop hangs the fit-out under this holder. It is called here without the build step, so
    // the test makes the holder itself.
    t.m.furniture_holder = t.m.add_child(std::make_unique<engine::Node3D>("DiveInterior"));
    _fit_shop(t.m, t.m.dives[0]);
    engine::Node* fit = t.m.furniture_holder.get()->find_child("Fitout_shop", false);
    ASSERT_NE(fit, nullptr);
    auto* shelf = dynamic_cast<engine::Node3D*>(fit->find_child("Shelf", false));
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(tag_s(shelf, "kind"), "scavenge");
    // The fallback is 777 as well, so a shelf with no uid at all fails just like one that kept the
    // baked uid.
    EXPECT_NE(tag_i(shelf, "uid", 777), 777) << "registered afresh, not with the baked uid";
    EXPECT_EQ(t.m.interactables.back().get(), shelf);
    for (const Vector3& p : t.m.dives[0].floors[0].loot) {
        EXPECT_TRUE(p == spots[0][0] || p == spots[0][1]) << "every loot point moved onto a shelf spot";
    }
}

TEST(FitoutBake, StaleOrDamagedBakesLoadAsNothing) {
    BakeFolder folder;
    Town t;
    // A bake of the last version but one.
    std::unique_ptr<engine::Node3D> old = fitted_shelf(t.m, "hardware");
    old->set_meta("bake_version", int64_t(4));
    // Written with the engine's own function because FitoutBake::save stamps the current version
    // on the root, which would undo the old one set above.
    ASSERT_TRUE(engine::save_scene_bake(*old, folder.file("hardware", 2)));
    // A bake cut short, and one of plain noise.
    std::unique_ptr<engine::Node3D> good = fitted_shelf(t.m, "pharmacy");
    ASSERT_TRUE(FitoutBake::save(*good, {}, folder.file("pharmacy", 2)));
    // The first half stays intact, so the file starts like a good bake and breaks off later.
    // Looking at its beginning alone would not reveal the damage.
    std::filesystem::resize_file(folder.file("pharmacy", 2), std::filesystem::file_size(folder.file("pharmacy", 2)) / 2);
    std::ofstream(folder.file("shop", 2), std::ios::binary) << "BFBAKE not really";

    // Each bad file is tried twice: loaded directly, to see that a reason is given, and through
    // _fit_shop, to see that the shop is still furnished live and a warning logged.
    for (const char* type : {"hardware", "pharmacy", "shop"}) {
        std::string why;
        EXPECT_FALSE(FitoutBake::load(FitoutBake::path(type, 2), &why).has_value()) << type;
        EXPECT_FALSE(why.empty()) << type;

        Town shop;
        shop.m.dives = {building(type, 20.0f, {2})};
        shop.m.dives[0].floors[0].furniture.push_back({"wooden_crate_01", {21.0f, 0.0f, 3.0f}, 0.0f});
        shop.m.interior_level = 2;
        shop.m.furniture_holder = shop.m.add_child(std::make_unique<engine::Node3D>("DiveInterior"));
        // Must exist before _fit_shop runs, since the warning is logged during that call.
        engine::LogCapture log;
        _fit_shop(shop.m, shop.m.dives[0]);
        engine::Node* fit = shop.m.furniture_holder.get()->find_child(std::string("Fitout_") + type, false);
        ASSERT_NE(fit, nullptr) << type;
        EXPECT_EQ(fit->find_child("Shelf", false), nullptr) << type << ": fitted live, not from the bake";
        EXPECT_NE(fit->find_child(std::string("ShopFitMesh_") + type + "_0", false), nullptr) << type << ": the live fit-out";
        bool warned = false;
        for (const engine::LogLine& l : log.lines()) warned = warned || l.text.find("cannot be used") != std::string::npos;
        EXPECT_TRUE(warned) << type;
    }
}

// Every node of a fit-out by name and class, with its instances' labels and floating flags, or its text.
std::vector<std::string> fitout_nodes(engine::Node* fit) {
    std::vector<std::string> out;
    fit->for_each_descendant<engine::Node>([&out](engine::Node* n) {
        std::string line = n->get_name() + " " + n->get_class();
        if (auto* mm = dynamic_cast<engine::MultiMeshInstance3D*>(n)) {
            line += " " + std::to_string(mm->multimesh->get_instance_count()) + (mm->multimesh->use_custom_data ? " data" : "");
            for (int i = 0; i < mm->multimesh->get_instance_count(); ++i) {
                const engine::Vector4 d = mm->multimesh->get_instance_custom_data(i);
                // Packs the label and the floating flag into one number: label 3 gives 3 when not
                // floating and 13 when floating.
                line += " " + std::to_string(d.x + 10.0f * d.z);
            }
        }
        if (auto* l = dynamic_cast<engine::Label3D*>(n)) line += " " + l->text;
        // Notes only that a node can be registered, not its data. Positions and meshes are not in
        // the line either, so equal lists say nothing about those.
        if (n->has_meta("reg")) line += " reg";
        out.push_back(line);
    });
    return out;
}

TEST(FitoutBake, ABakeOfTheLiveFitOutLoadsAsTheSameShop) {
    BakeFolder folder;
    // A fresh record for each town, because _fit_shop moves the loot points in the record it is
    // given; the second town must not start from points already moved.
    const auto record = [] {
        DiveBuilding b = building("shop", 20.0f, {4, 4});
        b.rect = {20.0f, 0.0f, 16.0f, 12.0f};
        return b;
    };
    Town live;
    live.m.interior_level = 3;
    live.m.dives = {record()};
    live.m.furniture_holder = live.m.add_child(std::make_unique<engine::Node3D>("DiveInterior"));
    _fit_shop(live.m, live.m.dives[0]);
    auto* fit = dynamic_cast<engine::Node3D*>(live.m.furniture_holder.get()->find_child("Fitout_shop", false));
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(fit->find_child("ShopFitMesh_shop_0", false), nullptr) << "fitted live: there is no bake yet";
    std::vector<std::vector<Vector3>> spots;
    // Held in a named variable so that the value lives as long as the loop over its floors. The
    // loop turns the nested arrays of the tag into the typed lists that save() takes.
    const engine::Variant live_spots = fit->get_meta("spots");
    for (const engine::Variant& floor : live_spots.as_array()) {
        spots.emplace_back();
        for (const engine::Variant& p : floor.as_array()) spots.back().push_back(p.as_vector3());
    }
    std::string error;
    ASSERT_TRUE(FitoutBake::save(*fit, spots, folder.file("shop", 3), &error)) << error;

    Town baked;
    baked.m.interior_level = 3;
    baked.m.dives = {record()};
    baked.m.furniture_holder = baked.m.add_child(std::make_unique<engine::Node3D>("DiveInterior"));
    engine::LogCapture log;
    _fit_shop(baked.m, baked.m.dives[0]);
    auto* from_bake = baked.m.furniture_holder.get()->find_child("Fitout_shop", false);
    ASSERT_NE(from_bake, nullptr);
    // A live fit-out could produce the same nodes and pass the comparisons below, so this is where
    // a rejected bake would show.
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "cannot be used"), 0u);
    EXPECT_EQ(fitout_nodes(from_bake), fitout_nodes(fit)) << "the same nodes, stock counts, signs and searchable shelves";
    EXPECT_EQ(from_bake->get_meta("spots"), fit->get_meta("spots"));
    EXPECT_EQ(baked.m.interactables.size(), live.m.interactables.size()) << "every searchable shelf registered again";
    // Without this, two towns that both registered nothing would pass the comparison above.
    EXPECT_GT(baked.m.interactables.size(), 0u);
    const engine::Variant baked_spots = from_bake->get_meta("spots");
    for (size_t fi = 0; fi < 2; ++fi) {
        const engine::Array spots = baked_spots.as_array()[fi].as_array();
        for (const Vector3& p : baked.m.dives[0].floors[fi].loot) {
            // Exact comparison works because a loot point is a copy of a spot, not a value
            // computed from it.
            EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [&p](const engine::Variant& v) { return v.as_vector3() == p; }))
                << "floor " << fi << ": the loot lies on the bake's spots";
        }
    }
}

TEST(DiveInteriors, InteriorZeroFurnishesShopsFromTheirRows) {
    EnvGuard env;
    // Must be set before the build step, which decides between fit-out and furniture rows.
    env.set("INTERIOR", "0");
    Town t;
    t.m.dives = {building("shop", 20.0f, {1}), building("apartments", 0.0f, {1})};
    t.m.dives[0].floors[0].furniture.push_back({"wooden_crate_01", {21.0f, 0.0f, 3.0f}, 0.0f});
    t.m.dives[1].floors[0].furniture.push_back({"sofa", {1.0f, 0.0f, 3.0f}, 0.5f});
    _build_dive_block(t.m);
    engine::Node* holder = t.m.furniture_holder.get();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->find_child("Fitout_shop", false), nullptr);
    std::map<std::string, int> kinds;
    // Pickups are registered in the same list as furniture, so the tag has to separate them. A
    // kind that never occurs reads as 0 from the map and fails its check below.
    for (const auto& r : t.m.interactables) ++kinds[tag_s(r.get(), "kind")];
    EXPECT_EQ(kinds["scavenge"], 1) << "the crate has a search table";
    EXPECT_EQ(kinds["furniture"], 1) << "the sofa breaks up for planks";
    EXPECT_GE(kinds["loot"], 1);
}

TEST(DiveSigns, ShopsGetSignsAndTheBannerComesOncePerType) {
    Town t;
    Hud hud;
    t.m.hud = &hud;
    t.m.player = &t.player;
    t.m.dives = {building("apartments", 0.0f, {1}), building("pharmacy", 20.0f, {1}), building("shop", 40.0f, {1}),
                 building("shop", 60.0f, {1})};
    t.m.dives[1].sign_side = "E";
    EXPECT_EQ(_building_sign(t.m, t.m.dives[0]), nullptr) << "apartments have no sign";
    engine::Node3D* sign = _building_sign(t.m, t.m.dives[1]);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->get_name(), "Sign_pharmacy");
    // The footprint runs from x 20 to 30, so the sign stands at 25 + (5 - 0.6) = 29.4. Its height
    // is the roof at 12 m plus 1.05 m.
    EXPECT_NEAR(sign->get_position().x, 29.4f, 1e-4f) << "0.6 m inside the east facade";
    EXPECT_NEAR(sign->get_position().y, 13.05f, 1e-4f);
    const auto* cross = dynamic_cast<engine::Node3D*>(sign->find_child("Cross", false));
    const auto* word = dynamic_cast<engine::Node3D*>(sign->find_child("Word", false));
    ASSERT_TRUE(cross && word);
    // The board for eight letters is 2 + 0.62 * 8 = 6.96 m wide, which puts the cross at x -2.88,
    // while the word is centred at 0.
    EXPECT_LT(cross->get_position().x, word->get_position().x) << "the cross stands left of the word";

    // Walking on a roof by the pharmacy brings nothing; swimming there does, once.
    t.player.state = Player::LAND;
    // 3 m north of the pharmacy and so within its 7 m reach, but beyond the apartments', which
    // ends at x 17. Only the player's state changes between the two calls, and the call on land
    // must not use up the banner.
    t.at({25.0f, 12.0f, -3.0f});
    _dive_hint(t.m);
    EXPECT_EQ(hud.last_banner, "");
    t.player.state = Player::SWIM;
    _dive_hint(t.m);
    EXPECT_EQ(hud.last_banner, "PHARMACY");
    hud.last_banner.clear();
    // 6.5 m south of the first shop and out of reach of the second, which begins at x 53.
    t.at({45.0f, 2.0f, 16.5f});
    _dive_hint(t.m);
    EXPECT_EQ(hud.last_banner, "CORNER SHOP");
    hud.last_banner.clear();
    // Within reach of the second shop alone. The type was already marked at the first one, so the
    // banner text cleared above must stay empty.
    t.at({65.0f, 2.0f, 16.5f});
    _dive_hint(t.m);
    EXPECT_EQ(hud.last_banner, "") << "a second corner shop brings no banner";
    // `hud` is declared after `t` and is destroyed before it, so the pointer is cleared while both
    // still exist.
    t.m.hud = nullptr;
    t.m.player = nullptr;
}

}  // namespace
}  // namespace game
