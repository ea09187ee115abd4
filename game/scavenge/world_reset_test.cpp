#include "game/scavenge/world_reset.h"

#include <gtest/gtest.h>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/light_3d.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/structures.h"

namespace game {
namespace {

using test::dict;
using test::give_rows;
using test::ScavengeScene;

TEST(WorldReset, PutsTheTownBackAndClearsTheRun) {
    ScavengeScene s;
    // A searched crate with its collider, a chopped table, a built campfire, the camp pit taken by
    // the water, loot lying about, a stash and a full bag.
    engine::Node3D* crate = s.add("scavenge", {0, 0, 1}, dict({{"give", give_rows({{"plank", 1, 1.0}})}}));
    auto* shape = crate->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box({0.3f, 0.3f, 0.3f})));
    engine::Node3D* table = s.add("furniture", {0, 0, 2});
    interact(s.m, "SEARCH", crate);
    set_prop_present(s.m, table, false);
    table->set_meta("searched", true);
    s.tree.process_frame(1.0 / 60.0);  // the collider change waits for the frame's end
    EXPECT_TRUE(shape->is_disabled());

    auto* build = s.world->add_child(std::make_unique<engine::Node3D>("Campfire"));
    build->set_meta("built", true);
    auto* fire = build->add_child(std::make_unique<engine::Node3D>("FirePit"));
    _register(s.m, fire, "firepit", dict({{"lit", true}}));
    s.m.structures.emplace_back(fire);

    auto* camp = s.world->add_child(std::make_unique<engine::Node3D>("FirePit"));
    auto* light = camp->add_child(std::make_unique<engine::OmniLight3D>("Light"));
    light->set_visible(false);
    camp->set_meta("light", light->get_instance_id());
    camp->set_meta("lit", true);
    s.m.camp_pit = camp;  // out of both lists, as after the flood

    engine::Node3D* pile = s.add("loot", {0, 0, 3}, dict({{"item", "rope"}}));
    s.m.loot.emplace_back(pile);
    s.m.stash_items = {{"rope", 2, 0}};
    s.survival.add("plank", 5, true);

    _reset_world(s.m);
    s.tree.process_frame(1.0 / 60.0);

    EXPECT_FALSE(crate->get_meta("searched", true).as_bool());
    EXPECT_TRUE(crate->is_visible());
    EXPECT_FALSE(shape->is_disabled());
    EXPECT_TRUE(table->is_visible());
    EXPECT_EQ(s.world->find_child("Campfire", false), nullptr);  // the build is freed whole
    EXPECT_TRUE(s.m.loot.empty());
    ASSERT_EQ(s.m.structures.size(), 1u);
    EXPECT_EQ(s.m.structures[0].get(), camp);
    EXPECT_EQ(s.m.interactables.back().get(), camp);
    EXPECT_TRUE(light->is_visible());
    EXPECT_FALSE(camp->get_meta("lit", true).as_bool());
    EXPECT_TRUE(s.m.stash_items.empty());
    ASSERT_EQ(s.survival.bag.size(), 1u);
    EXPECT_EQ(s.survival.bag[0].id, "water");
    for (const auto& ref : s.m.interactables) EXPECT_NE(ref.get(), nullptr);
}

}  // namespace
}  // namespace game
