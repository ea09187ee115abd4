#include "game/runs/dive_run.h"

#include <gtest/gtest.h>

#include "game/city/town_data.h"
#include "game/frame/meta.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"

namespace game {
namespace {

// A two-floor block 20 m by 10 m: windows on the east wall (normal +x) on both floors and one on the
// south wall (normal +z) that is nearer the first-floor window than the east window below it.
DiveBuilding block() {
    DiveBuilding b;
    b.rect = {0.0f, 0.0f, 20.0f, 10.0f};
    b.floors.resize(2);
    b.floors[0].loot = {{18.0f, 0.0f, 3.0f}, {2.0f, 0.0f, 8.0f}};
    b.floors[1].y = 3.0f;
    b.floors[1].loot = {{3.0f, 3.0f, 5.0f}, {18.5f, 3.0f, 6.5f}};
    b.openings = {{{20.0f, 4.45f, 2.0f}, {1.0f, 0.0f}, 1}, {{20.0f, 4.45f, 7.0f}, {1.0f, 0.0f}, 1},
                  {{19.0f, 1.2f, 10.0f}, {0.0f, 1.0f}, 0}, {{20.0f, 1.2f, 2.5f}, {1.0f, 0.0f}, 0}};
    return b;
}

TEST(DivePlan, NearestWindowAndFindThenTheWindowBelowOnTheSameWall) {
    const std::optional<DivePlan> plan = make_dive_plan(block());
    ASSERT_TRUE(plan);
    // The east window at z 7 lies 1.5 m from the find at (18.5, 6.5): nearer than any other pair.
    EXPECT_EQ(plan->wc, engine::Vector3(20.0f, 4.45f, 7.0f));
    EXPECT_EQ(plan->n, engine::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(plan->l1, engine::Vector3(18.5f, 3.0f, 6.5f));
    // The south window is nearer on the ground plane, but on another wall.
    EXPECT_EQ(plan->wc0, engine::Vector3(20.0f, 1.2f, 2.5f));
    EXPECT_EQ(plan->l0, engine::Vector3(18.0f, 0.0f, 3.0f));
    EXPECT_FLOAT_EQ(plan->y1, 4.0f);
    EXPECT_FLOAT_EQ(plan->y0, 0.75f);
}

TEST(DivePlan, NoneWithoutAWindowOrFindItNeeds) {
    DiveBuilding no_upper = block();
    std::erase_if(no_upper.openings, [](const DiveOpening& o) { return o.floor == 1; });
    DiveBuilding no_below = block();
    no_below.openings.pop_back();  // the south window is left: wrong wall
    DiveBuilding no_find = block();
    no_find.floors[1].loot.clear();
    DiveBuilding one_floor = block();
    one_floor.floors.resize(1);
    for (const DiveBuilding* b : {&no_upper, &no_below, &no_find, &one_floor}) EXPECT_FALSE(make_dive_plan(*b));
}

TEST(DiveRunFinds, DeepItemsAreTheGroundFloorsOwn) {
    const struct {
        const char* item;
        bool deep;
    } cases[] = {{"fuel", true}, {"scrap", true}, {"bandage", true}, {"flare_kit", true}, {"flare_pistol", true},
                 {"battery", true}, {"rope", false}, {"canned", false}, {"water", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(deep_find(c.item), c.deep) << c.item;
}

// The new run after the drowning carries the kit of the survivor it starts with: three items for the
// rider, six for the nurse. A fixed three fails the nurse's run that is right.
TEST(DiveRunRestart, TheNewRunCarriesTheChosenSurvivorsKit) {
    for (const SurvivorDef& def : Meta::SURVIVORS()) {
        Survival sv;
        sv.reset(def.kit);
        RestartState s{.day = 1, .loot = 30, .loot_at_start = 30, .carried = sv.total_items(),
                       .kit = kit_items(def.kit), .breath = Player::BREATH_MAX};
        EXPECT_EQ(restart_faults(s), "") << def.id;
        if (def.id == "nurse") {
            EXPECT_EQ(s.kit, 6);
            s.kit = 3;
            EXPECT_EQ(restart_faults(s), "carrying 6, the kit is 3");
        }
    }
    const RestartState wrong{.day = 2, .loot = 28, .loot_at_start = 30, .carried = 5, .kit = 3, .breath = 12.0f};
    EXPECT_EQ(restart_faults(wrong), "day 2, loot 28/30, carrying 5, the kit is 3, breath 12.0");
}

TEST(InteriorViews, TheLastApartmentsElseTheThirdElseTheSingleRecord) {
    auto make = [](std::initializer_list<const char*> types) {
        std::vector<DiveBuilding> v;
        for (const char* t : types) v.push_back(DiveBuilding{.type = t});
        return v;
    };
    const std::optional<DiveBuilding> single = DiveBuilding{.type = "single"};
    const std::vector<DiveBuilding> two_flats = make({"apartments", "shop", "apartments", "hardware"});
    EXPECT_EQ(interior_view_building(two_flats, single), &two_flats[2]);
    const std::vector<DiveBuilding> shops = make({"shop", "pharmacy", "hardware"});
    EXPECT_EQ(interior_view_building(shops, single), &shops[2]);
    const std::vector<DiveBuilding> few = make({"shop", "pharmacy"});
    EXPECT_EQ(interior_view_building(few, single)->type, "single");
    EXPECT_EQ(interior_view_building(few, std::nullopt), nullptr);
}

}  // namespace
}  // namespace game
