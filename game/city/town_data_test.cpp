/*
 * Runs the readers on short JSON literals and the key and footprint helpers on plain numbers, so
 * no asset file is needed. Good and bad rows are mixed in one text, which checks that a bad row is
 * counted and its neighbours still arrive.
 */
#include "game/city/town_data.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(TownData, DiveListFallsBackToTheSingleForm) {
    struct Case {
        const char* json;
        size_t dives;
        bool has_info;
        const char* first_type;
    };
    // The three cases are the single form alone, both forms together, where the list wins, and
    // neither.
    const Case cases[] = {
        {R"({"all": [], "near": [], "dive": {"type": "pharmacy", "rect": [1, 2, 3, 4], "h": 9}})", 1, true, "pharmacy"},
        {R"({"all": [], "near": [], "dive": {"type": "pharmacy"}, "dives": [{"type": "shop"}, {"type": "hardware"}]})", 2,
         true, "shop"},
        {R"({"all": [], "near": []})", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const TownData t = parse_town_data(c.json);
        // Fatal on failure, since the checks after it mean nothing for a refused text.
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.dives.size(), c.dives);
        EXPECT_EQ(t.dive_info.has_value(), c.has_info);
        if (c.dives > 0) {
            EXPECT_EQ(t.dives[0].type, c.first_type);
        }
    }
    const TownData single = parse_town_data(cases[0].json);
    EXPECT_EQ(single.dive_info->rect.w, 3.0f);
    EXPECT_EQ(single.dives[0].sign_side, "S");  // default side
    EXPECT_EQ(parse_town_data(cases[1].json).dive_info->type, "pharmacy");
}

TEST(TownData, RequiredListsAndMalformedRows) {
    EXPECT_FALSE(parse_town_data("not json").ok);
    EXPECT_FALSE(parse_town_data("[1, 2]").ok);
    EXPECT_FALSE(parse_town_data(R"({"all": []})").ok);
    EXPECT_FALSE(parse_town_data(R"({"near": [], "all": {}})").ok);
    // Only the first row of each list is good. Three bad footprints, a near roof without a rect
    // and the bare 7 make the five skipped.
    const TownData t = parse_town_data(R"({"all": [[0, 0, 10, 10, 12], [1, 2, 3], "x", [0, 0, 5, "a", 3]],
        "near": [{"rect": [-11, -9, 22, 18], "h": 13, "hero": true, "street_n": [0, 1]}, {"h": 4}, 7]})");
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.rects.size(), 1u);
    EXPECT_EQ(t.all_roofs.size(), 1u);
    ASSERT_EQ(t.near_roofs.size(), 1u);
    EXPECT_TRUE(t.near_roofs[0].hero);
    EXPECT_FALSE(t.near_roofs[0].helipad);
    EXPECT_EQ(t.near_roofs[0].street_n, engine::Vector2(0, 1));
    EXPECT_EQ(t.skipped, 5);
}

// A tank entry must carry four numbers; lod outside 0..1 is clamped; non-objects are ignored.
TEST(TownData, FacadeTanksAreReadChecked) {
    const FacadeList list = parse_facades(R"([
        {"tank": [1, 2, 3, 1.5]},
        {"tank": [4, 5, 6, 1.2], "lod": 2},
        {"tank": [7, 8, 9]},
        {"tank": [1, 2, "x", 1]},
        {"tank": [1, 2, 3, -1]},
        {"tank": [1, 2, 3, 1], "lod": -4},
        12, [1, 2],
        {"p": [0, 3.95, 5], "t": [1, 0], "n": [0, 1], "f": 1, "b": "3_4", "kind": "resi"}
    ])");
    ASSERT_TRUE(list.ok);
    const std::vector<TankRecord> tanks = tank_records(list);
    // Must be fatal, because the lines below index up to tanks[2].
    ASSERT_EQ(tanks.size(), 3u);
    EXPECT_EQ(tanks[0].pos, engine::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(tanks[0].radius, 1.5f);
    EXPECT_EQ(tanks[0].lod, 0);
    EXPECT_EQ(tanks[1].lod, 1);
    EXPECT_EQ(tanks[2].lod, 0);
    EXPECT_EQ(list.skipped, 5);  // two short or bad tanks, one of radius -1, two non-objects
    // Relies on the window being the last entry of the text and on its being kept.
    const FacadeEntry& win = list.entries.back();
    EXPECT_EQ(win.kind, FacadeEntry::Kind::Window);
    EXPECT_FLOAT_EQ(win.w, 1.4f);  // absent width
    EXPECT_EQ(win.b, "3_4");
    // A good tank outside an array is still refused, as the top level must be a list.
    EXPECT_FALSE(parse_facades(R"({"tank": [1, 2, 3, 1]})").ok);
}

TEST(TownData, KeysTruncateAndRound) {
    EXPECT_EQ(roof_key(12.7f, -3.2f), "12_-3");
    EXPECT_EQ(roof_key(-11.0f, -9.0f), "-11_-9");
    // Both signs collapse to 0, and no "-0" appears because the value is an integer before it is
    // printed.
    EXPECT_EQ(roof_key(-0.5f, 0.9f), "0_0");
    // Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(rounded_corner_key(2.5f, -2.5f), "3_-3");
    EXPECT_EQ(rounded_corner_key(-11.4f, 0.49f), "-11_0");
}

TEST(TownData, InsideBuildingIsStrict) {
    // With the default pad of 0.6 this square reaches from -0.6 to 10.6 on both axes, edges
    // excluded.
    const std::vector<RoofRow> rects = {{{0, 0, 10, 10}, 12}};
    EXPECT_TRUE(inside_any_footprint(rects, 5, 5));
    EXPECT_FALSE(inside_any_footprint(rects, -0.6f, 5));   // exactly on the grown west edge
    EXPECT_FALSE(inside_any_footprint(rects, 5, 10.6f));   // exactly on the grown south edge
    EXPECT_TRUE(inside_any_footprint(rects, -0.5f, 5));
    // Shrunk by 0.6 the square starts at 0.6, so x = 0.5 falls outside although it lies within the
    // real footprint.
    EXPECT_FALSE(inside_any_footprint(rects, 0.5f, 5, -0.6f));  // a negative pad shrinks
    EXPECT_FALSE(inside_any_footprint({}, 0, 0));
}

}  // namespace
}  // namespace game
