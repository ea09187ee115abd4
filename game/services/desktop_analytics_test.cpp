// The desktop's analytics glue behind Telemetry: the crash log it keeps and the report a test crash
// leaves in the user data folder before the game closes.
#include "game/services/desktop_analytics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/user_files.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/test_user_dir.h"
#include "game/services/desktop_platform.h"
#include "game/services/telemetry.h"

namespace game {
namespace {

struct DesktopScene {
    TestUserDir user;
    int closed = 0;
    engine::SceneTree tree;
    Telemetry* tel = nullptr;
    DesktopScene() {
        Platform::set(std::make_unique<DesktopPlatform>(nullptr, nullptr, [this] { ++closed; }));
        tel = tree.add_service(std::make_unique<Telemetry>());
    }
    ~DesktopScene() { Platform::set(nullptr); }
    static std::string report() {
        return engine::UserFiles::read_text(DesktopAnalytics::REPORT_FILE).value_or("(none)");
    }
};

TEST(DesktopAnalytics, ATestCrashWritesTheNewestCrashLogAndClosesTheGame) {
    DesktopScene s;
    ASSERT_TRUE(s.tel->available());
    for (int day = 1; day <= 70; ++day) {
        engine::Dictionary p;
        p.set("day", day);
        s.tel->event("day_reached", p);
    }
    s.tel->key("survivor", std::string("rider"));
    s.tel->error("load failed: no town");
    EXPECT_FALSE(engine::UserFiles::exists(DesktopAnalytics::REPORT_FILE));
    EXPECT_EQ(s.closed, 0);

    s.tel->test_crash();
    EXPECT_EQ(s.closed, 1);
    const std::string r = DesktopScene::report();
    EXPECT_TRUE(r.starts_with("Test crash report\n")) << r;
    for (const char* part : {"  survivor = rider\n", "  build = ", "  quality = auto\n", "events sent: 70\n",
                             "  day_reached {\"day\":8}\n", "  day_reached {\"day\":70}\n",
                             "  error: load failed: no town\n"})
        EXPECT_NE(r.find(part), std::string::npos) << part << "\n" << r;
    // 71 lines were logged; the oldest seven fell out.
    EXPECT_EQ(r.find("{\"day\":7}"), std::string::npos) << r;

    // A report that cannot be written still closes the game and leaves the last one as it was.
    engine::UserFiles::fault_after_temp_write = [] { return true; };
    s.tel->crumb("after the first report");
    s.tel->test_crash();
    engine::UserFiles::fault_after_temp_write = nullptr;
    EXPECT_EQ(s.closed, 2);
    EXPECT_EQ(DesktopScene::report(), r);
}

}  // namespace
}  // namespace game
