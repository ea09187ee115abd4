// The capture runs played headless on the test scene: the lines they print, the pictures they never
// write without a display, and their stagings where the world lacks what a shot looks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/render/image_decode.h"
#include "game/frame/run_scene_test_util.h"
#include "game/runs/char_shot_run.h"
#include "game/runs/run_output.h"
#include "game/runs/scenario_script.h"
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

std::set<std::string> files_in(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_regular_file()) out.insert(e.path().filename().string());
    return out;
}

// Plays the character-shot run on the test scene (no town: no ladders, urban details, floating
// junk, stranded survivors or roof life) with the given rows until it quits.
struct CharShots {
    Lines lines;
    EnvGuard env;
    std::unique_ptr<test::RunScene> s;
    int frames = 0;
    int drawn_3d = 0;  // frames drawn with the 3D view on
    CharShots(const std::string& only, const fs::path& out, bool display, const fs::path& loadart = {}) {
        env.set("ONLY", only.c_str());
        env.set("NOURBAN", "1");
        if (!loadart.empty()) env.set("LOADART", loadart.string().c_str());
        s = std::make_unique<test::RunScene>(std::vector<std::string>{"--charshots=" + out.string()});
        s->platform.fake->draws = display;
        for (; frames < 4000 && !s->tree.is_quitting(); ++frames) {
            s->frame(0.05);
            drawn_3d += s->platform.fake->draw_3d ? 1 : 0;
        }
    }
};

TEST(CharShots, RowsWhoseThingIsMissingSkipWithOneLineAndThePassGoesOn) {
    // Each of these looks up a first or nearest thing the bare scene lacks.
    const std::vector<std::string> rows = {"climb",       "ladder_wall", "ladder_top", "fx_spray", "fx_cables",
                                           "fx_junk",     "fx_escape",   "sl_stranded", "bundles", "str_signal",
                                           "npc_signal",  "sl_pigeons",  "con_garden", "int_pharmacy"};
    std::string only;
    for (const std::string& r : rows) only += (only.empty() ? "" : ",") + r;
    only += ",front";
    CharShots run(only, {}, false);
    EXPECT_TRUE(run.s->tree.is_quitting());
    for (const std::string& r : rows) {
        const auto skips = run.lines.starting("SKIP " + r + ": no ");
        EXPECT_EQ(skips.size(), 1u) << r;
        EXPECT_TRUE(run.lines.starting("pose " + r + " ").empty()) << r;
    }
    // The row with all it needs is still taken.
    EXPECT_EQ(run.lines.starting("pose front state 0").size(), 1u);
}

TEST(CharShots, OnlyTwoRowsSaveExactlyTheirTwoPicturesEachWithItsLines) {
    const fs::path out = fresh_dir("bf_charshots_two");
    CharShots run("front,ld_camp", out, true);
    EXPECT_TRUE(run.s->tree.is_quitting());
    EXPECT_EQ(files_in(out), (std::set<std::string>{"0_front.png", "167_ld_camp.png"}));
    const auto& all = run.lines.all;
    for (const char* name : {"0_front", "167_ld_camp"}) {
        const auto draws = std::find_if(all.begin(), all.end(), [&](const std::string& l) {
            return l.starts_with(std::string("DRAWS ") + name + ": ");
        });
        ASSERT_NE(draws, all.end()) << name;
        ASSERT_NE(draws + 1, all.end());
        EXPECT_EQ(*(draws + 1), std::string("shot ") + name);
    }
    EXPECT_TRUE(run.lines.starting("SHOT FAILED").empty());
    EXPECT_TRUE(run.lines.starting("pose ").empty());
    // Without LOADART every frame is drawn whole, as a player sees it.
    EXPECT_EQ(run.s->platform.fake->draw_3d_switches, 0);
}

TEST(CharShots, LoadartSavesTheBuildsPicturesWhereTheGameReadsThemDrawingOnlyTheTakenFrames) {
    const fs::path out = fresh_dir("bf_charshots_build"), ui = fresh_dir("bf_charshots_build_ui");
    // A table row that saves no build picture, a loading row, and one of each build family.
    CharShots run("front,ld_dive,ld_camp,mn_camp,pc_henge,st_s5", out, true, ui);
    EXPECT_TRUE(run.s->tree.is_quitting());
    EXPECT_EQ(files_in(ui / "loading"), (std::set<std::string>{"camp.jpg", "menu_camp.jpg"}));
    EXPECT_EQ(files_in(ui / "postcards"), (std::set<std::string>{"henge.jpg"}));
    EXPECT_EQ(files_in(ui / "story"), (std::set<std::string>{"s5.jpg"}));
    EXPECT_EQ(files_under(ui), 4u);
    EXPECT_EQ(run.lines.starting("LOADART saved ").size(), 4u);
    EXPECT_TRUE(run.lines.starting("LOADART FAILED").empty());
    // The postcard at the size the journal's card is drawn from, the others at the frame's.
    std::ifstream in(ui / "postcards" / "henge.jpg", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<engine::Image> card = engine::decode_jpeg(bytes);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->get_width(), 440);
    EXPECT_EQ(card->get_height(), 236);
    // Six rows taken: only the frame each is taken from is drawn with the 3D view, and the rows
    // left out are passed over in one frame (one a row would be over the table's 168).
    EXPECT_EQ(run.drawn_3d, 6);
    EXPECT_LT(run.frames, CharShotRun::ROWS);
}

TEST(CharShots, BuildPicturesAreNamedByTheirRows) {
    EXPECT_EQ(CharShotRun::build_picture("ld_rescue"), "loading/rescue.jpg");
    EXPECT_EQ(CharShotRun::build_picture("ld_dive"), "");  // no loading screen shows the dive
    EXPECT_EQ(CharShotRun::build_picture("mn_raft"), "loading/menu_raft.jpg");
    EXPECT_EQ(CharShotRun::build_picture("st_s1"), "story/s1.jpg");
    EXPECT_EQ(CharShotRun::build_picture("pc_tower"), "postcards/tower.jpg");
    EXPECT_EQ(CharShotRun::build_picture("front"), "");
    EXPECT_EQ(CharShotRun::build_picture("pc_nowhere"), "");
    EXPECT_EQ(CharShotRun::build_picture_size("pc_moai"), std::make_pair(440, 236));
    EXPECT_EQ(CharShotRun::build_picture_size("st_s2"), std::make_pair(0, 0));
    // Every build row saves a picture, each its own.
    std::set<std::string> files;
    for (const ShotRow& r : CharShotRun::BUILD_SHOTS()) {
        EXPECT_EQ(CharShotRun::row_index(r.name), -1) << r.name;
        files.insert(CharShotRun::build_picture(r.name));
    }
    files.erase("");
    EXPECT_EQ(files.size(), size_t(CharShotRun::BUILD_ROWS));
}

TEST(CharShots, SequenceSavesTwelveNumberedFramesWithoutAnIndex) {
    const fs::path out = fresh_dir("bf_charshots_walk");
    CharShots run("walk_seq", out, true);
    std::set<std::string> want;
    for (int i = 0; i < 12; ++i) want.insert(CharShotRun::sequence_name("walk_seq", i) + ".png");
    EXPECT_EQ(files_in(out), want);
}

TEST(CharShots, OnlyNamingNoRowSavesNothingAndQuitsAfterOneFrameARow) {
    const fs::path out = fresh_dir("bf_charshots_none");
    CharShots run("no_such_row", out, true);
    EXPECT_TRUE(run.s->tree.is_quitting());
    EXPECT_TRUE(files_in(out).empty());
    // The start delay (1 s at 0.05 s a frame), then one frame a skipped row and the quit.
    EXPECT_LT(run.frames, 40 + CharShotRun::ROWS + 5);
    EXPECT_GE(run.frames, CharShotRun::ROWS);
}

TEST(CharShots, TableHasItsRowsInOrderAndUniqueNames) {
    const auto& t = CharShotRun::SHOTS();
    std::set<std::string_view> names;
    for (const ShotRow& r : t) names.insert(r.name);
    EXPECT_EQ(names.size(), t.size());
    EXPECT_EQ(CharShotRun::row_index("front"), 0);
    EXPECT_EQ(CharShotRun::row_index("ui_bag"), 18);
    EXPECT_EQ(CharShotRun::row_index("walk_seq"), 97);
    EXPECT_EQ(CharShotRun::row_index("ico_heli_b15"), 154);
    EXPECT_EQ(CharShotRun::row_index("ld_camp"), 167);
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const ShotRow& r) { return r.kind == "view"; }), 125);
}

TEST(TrailerFrames, EveryThirdFrameAfterTheWarmUpNumberedByItsFrame) {
    Lines lines;
    EnvGuard env;
    env.set("ONLY", "b_run");
    env.set("EVERY", "3");
    const fs::path out = fresh_dir("bf_trailer_run");
    test::RunScene s({"--trailershots=" + out.string()});
    s.platform.fake->draws = true;
    for (int i = 0; i < 400 && !s.tree.is_quitting(); ++i) s.frame(1.0 / 30.0);
    EXPECT_TRUE(s.tree.is_quitting());
    std::set<std::string> want;
    for (int f = 0; f < 66; f += 3) want.insert(fmt("%04d.jpg", f));
    EXPECT_EQ(files_in(out / "b_run"), want);
    EXPECT_EQ(lines.starting("TRAILER "), (std::vector<std::string>{"TRAILER shot b_run", "TRAILER done b_run"}));
    // Health and hunger are held full through the shot.
    EXPECT_EQ(s.m->survival->health, 100.0);
}

TEST(StillRuns, ListsThatNameNothingKnownCloseAtOnce) {
    struct Case {
        const char* arg;
        const char* env;
        const char* closing;
    };
    for (const Case& c : {Case{"--storyshots=", "SHOTS", "STORYSHOTS DONE"}, Case{"--viewtest=", "VIEWS", "VIEWTEST DONE"}}) {
        Lines lines;
        EnvGuard env;
        env.set(c.env, "nothing_known");
        test::RunScene s({c.arg});
        for (int i = 0; i < 10 && !s.tree.is_quitting(); ++i) s.frame(0.1);
        EXPECT_TRUE(s.tree.is_quitting()) << c.arg;
        EXPECT_EQ(lines.starting(c.closing).size(), 1u) << c.arg;
        EXPECT_TRUE(lines.starting("STORY ").empty());
        EXPECT_TRUE(lines.starting("SHOT ").empty());
    }
}

TEST(StillRuns, TheMapOpensForItsViewAndClosesForTheNext) {
    Lines lines;
    EnvGuard env;
    env.set("VIEWS", "v12_hardware_sign,v13_map,v14_tower");
    test::RunScene s({"--viewtest="});
    // Each view is set up in the frame its predecessor's line is printed: the map as each comes.
    std::vector<bool> map_as_set_up;
    size_t seen = 0;
    for (int i = 0; i < 200 && !s.tree.is_quitting(); ++i) {
        s.frame(0.1);
        const size_t now = lines.starting("SHOT v").size();
        if (now > seen) map_as_set_up.push_back(s.m->map_on);
        seen = now;
    }
    const auto shots = lines.starting("SHOT v");
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(shots[1].starts_with("SHOT v13_map level="));
    ASSERT_EQ(map_as_set_up.size(), 3u);
    EXPECT_TRUE(map_as_set_up[0]);   // v13_map
    EXPECT_FALSE(map_as_set_up[1]);  // v14_tower
}

}  // namespace
}  // namespace game
