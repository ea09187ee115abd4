#include "game/runs/feel_run.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// The case table: ten groups of 6, 9, 7, 6, 14, 4, 6, 6, 12 and 18 cases (88); the default runs
// groups 1 to 4 (28 cases); the "g11_", "g12_" and "g13_" ids are counted in group 10, so asking
// for group 11, 12, 13 or 0 (or something that is not a number) selects nothing.
TEST(FeelRunCases, GroupsAndSelection) {
    std::vector<size_t> sizes;
    size_t all = 0;
    for (const FeelRun::Group& g : FeelRun::GROUPS()) {
        sizes.push_back(g.cases.size());
        all += g.cases.size();
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{6, 9, 7, 6, 14, 4, 6, 6, 12, 18}));
    EXPECT_EQ(all, 88u);

    EXPECT_EQ(FeelRun::groups_from(""), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(FeelRun::cases_for(FeelRun::groups_from("")).size(), 28u);
    const std::vector<std::string> ten = FeelRun::cases_for(FeelRun::groups_from("10"));
    ASSERT_EQ(ten.size(), 18u);
    EXPECT_EQ(ten.back(), "g13_partial_grab");
    for (const char* none : {"11", "12", "13", "0", "x"})
        EXPECT_TRUE(FeelRun::cases_for(FeelRun::groups_from(none)).empty()) << none;
    EXPECT_EQ(FeelRun::cases_for(FeelRun::groups_from("2")).front(), "g2_curves");
}

}  // namespace
}  // namespace game
