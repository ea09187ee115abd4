// The capture runs played headless on the test scene: the lines they print, the pictures they never
// write without a display, and their stagings where the world lacks what a shot looks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/frame/run_scene_test_util.h"
#include "game/runs/run_output.h"
#include "game/ui/bag_view.h"

namespace game {
namespace {

namespace fs = std::filesystem;

struct Lines {
    std::vector<std::string> all;
    Lines() {
        run_output::set_sink([this](std::string_view l) { all.emplace_back(l); });
    }
    ~Lines() { run_output::set_sink(nullptr); }
    std::vector<std::string> starting(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : all)
            if (l.starts_with(prefix)) out.push_back(l);
        return out;
    }
};

fs::path fresh_dir(const char* name) {
    const fs::path d = fs::temp_directory_path() / name;
    std::error_code ec;
    fs::remove_all(d, ec);
    return d;
}

size_t files_under(const fs::path& root) {
    size_t n = 0;
    std::error_code ec;
    if (!fs::exists(root, ec)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) ++n;
    return n;
}

TEST(HudShots, HeadlessPrintsTheFiveLinesInOrderWritesNothingAndQuits) {
    Lines lines;
    const fs::path out = fresh_dir("bf_hudshots_headless");
    test::RunScene s({"--hudshots=" + out.string()});
    ASSERT_TRUE(s.m);
    for (int i = 0; i < 120 && !s.tree.is_quitting(); ++i) s.frame(0.1);
    EXPECT_TRUE(s.tree.is_quitting());
    EXPECT_EQ(lines.starting("HUDSHOT "),
              (std::vector<std::string>{"HUDSHOT 01_buttons", "HUDSHOT 02_bag_eat", "HUDSHOT 03_bag_tool",
                                        "HUDSHOT 04_craft", "HUDSHOT 05_map"}));
    EXPECT_TRUE(lines.starting("SHOT FAILED").empty());
    EXPECT_EQ(files_under(out), 0u);
    // The map is still open over the paused game when the program quits.
    EXPECT_TRUE(s.m->map_on);
}

TEST(HudShots, FullBagKeepsSlotZeroForFoodAndTheFoodSelectionForTools) {
    Lines lines;
    test::RunScene s({"--hudshots="});
    ASSERT_TRUE(s.m && s.m->survival && s.m->hud && s.m->hud->bag_view);
    // Planks in every slot: neither the tins nor the tools fit.
    s.m->survival->bag.clear();
    while (s.m->survival->can_add("plank", 1)) s.m->survival->add("plank", 1, true);
    ASSERT_EQ(s.m->survival->count("canned"), 0);
    BagView* view = s.m->hud->bag_view;
    int after_eat = -2, after_tool = -2;
    for (int i = 0; i < 120 && !s.tree.is_quitting(); ++i) {
        s.frame(0.1);
        if (after_eat == -2 && lines.starting("HUDSHOT 02_bag_eat").size() == 1) after_eat = view->selected;
        if (after_tool == -2 && lines.starting("HUDSHOT 03_bag_tool").size() == 1) after_tool = view->selected;
    }
    EXPECT_EQ(after_eat, 0);
    EXPECT_EQ(after_tool, 0);
    EXPECT_EQ(s.m->survival->count("axe"), 0);
}

}  // namespace
}  // namespace game
