// Tests of the warm list: which files of the asset folder it takes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "tools/warmlist/warm_list.h"

namespace warmlist {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, named after the test, so tests do not see each other's files.
// SetUp also clears what an interrupted run left behind.
class AssetFolder : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = ::testing::TempDir() + "/assetlist_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Creates the parent folders first, because ofstream does not. The stream is a temporary, so
    // the file is closed and complete when the statement ends.
    void put(const std::string& rel, size_t bytes = 4) {
        fs::create_directories(fs::path(dir + "/" + rel).parent_path());
        std::ofstream(dir + "/" + rel, std::ios::binary) << std::string(bytes, 'x');
    }
};

TEST_F(AssetFolder, ListingHoldsEveryFileSortedWithoutPartialWritesOrTheList) {
    for (const char* f : {"props/b.glb", "audio/step_0.ogg", "props/a.glb", "fonts/fallback/x.woff2",
                          "audio/half.ogg.part", "x.tmp", WARM_LIST_NAME})
        put(f);
    // Folders must not show up in the listing, even empty ones.
    fs::create_directories(dir + "/empty/folder");
    std::vector<std::string> paths;
    for (const AssetFile& f : list_assets(dir)) paths.push_back(f.path);
    // Comparing whole vectors checks the order and the '/' separators as well as which files are
    // present.
    EXPECT_EQ(paths, (std::vector<std::string>{"audio/step_0.ogg", "fonts/fallback/x.woff2", "props/a.glb", "props/b.glb"}));
    EXPECT_TRUE(list_assets(dir + "/no_such_folder").empty());
}

// Works on a made-up listing, since warm_list reads only paths and sizes; no 50 MB file is needed.
// The two brick rows sit on either side of the size limit: 1048575 bytes is refused, 1048576 is
// taken. The sky .hdr row passes _wanted and is held back by _reserved, while the .glb rows
// outside props/ already drop out in _wanted.
TEST(WarmList, TakesSubfolderPropsFontsAtlasesSkyAndWaterButNeverHeavyOrMain) {
    struct Row {
        const char* path;
        long bytes;
        bool warmed;
    };
    const Row ROWS[] = {
        {"props/crate.glb", 10, false},                 // top-level props are the props list already
        {"props/roof/planter.glb", 10, true},
        {"props/roof/planter.gltf", 10, true},
        {"props/roof/planter.bin", 10, false},
        {"fonts/Barlow-SemiBold.ttf", 10, true},
        {"fonts/fallback/NotoSansCJK-JP-Medium-subset.woff2", 10, true},
        {"fonts/licenses/OFL.txt", 10, false},
        {"textures/stock_atlas.png", 10, true},
        {"fx/roof_life/foliage_atlas.png", 10, true},
        {"textures/brick.png", BIG_TEXTURE_BYTES - 1, false},
        {"textures/brick_big.png", BIG_TEXTURE_BYTES, true},
        {"sky/clouds.png", 10, true},
        {"sky/overcast_2k.hdr", 50000000, false},         // heavy
        {"water/normal.png", 10, true},
        {"fx/water_foam.jpg", 10, true},
        {"characters/looter/looter.glb", 10, false},      // heavy, named without its extension
        {"city/district.glb", 10, false},
        {"scenes/main.glb", 10, false},                   // the main scene
        {"audio/amb_rain.ogg", 5000000, false},
        {"ui/loading/raft.jpg", 10, false},
    };
    std::vector<AssetFile> files;
    std::vector<std::string> expected;
    for (const Row& r : ROWS) {
        files.push_back({r.path, r.bytes});
        if (r.warmed) expected.push_back(std::string("assets/") + r.path);
    }
    // The rows are not sorted by path, so this also checks that warm_list keeps the order of its
    // input.
    EXPECT_EQ(warm_list(files), expected);
    nlohmann::json j = nlohmann::json::parse(warm_list_json(expected));
    ASSERT_TRUE(j.is_array());
    EXPECT_EQ(j.size(), expected.size());
}

TEST_F(AssetFolder, WriteIfChangedLeavesAnUnchangedFileAlone) {
    std::string path = dir + "/sub/list.json";
    ASSERT_TRUE(write_if_changed(path, "[1]\n"));
    auto first = fs::last_write_time(path);
    // Moves the time stamp back an hour, so a rewrite shows even on a file system with coarse time
    // stamps. The same text must then keep the old stamp, and new text must change it.
    fs::last_write_time(path, first - std::chrono::hours(1));
    auto backdated = fs::last_write_time(path);
    ASSERT_TRUE(write_if_changed(path, "[1]\n"));
    EXPECT_EQ(fs::last_write_time(path), backdated);
    ASSERT_TRUE(write_if_changed(path, "[2]\n"));
    EXPECT_NE(fs::last_write_time(path), backdated);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[2]\n");
    // The temporary file must be gone after a successful write, as the rename moved it into place.
    EXPECT_FALSE(fs::exists(path + ".part"));
    // list.json is a regular file, so it cannot serve as a folder: the temporary file fails to
    // open and the call returns false.
    EXPECT_FALSE(write_if_changed(dir + "/sub/list.json/inside", "x"));   // a file is in the way
}

}  // namespace
}  // namespace warmlist
