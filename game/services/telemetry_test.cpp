/*
 * Runs Telemetry, and Ads on top of it, against a fake platform that records the events, log
 * lines, keys and errors it is handed. The platform is set up before the service is added, because
 * Telemetry asks for the glue as it enters the tree. The static text helpers are tested without a
 * platform or a tree.
 */
#include "game/services/telemetry.h"

#include <gtest/gtest.h>

#include "engine/core/record.h"
#include "engine/scene/scene_tree.h"
#include "game/services/ads.h"
#include "game/services/services_test_support.h"

namespace game {
namespace {

TEST(Telemetry, WithoutTheGlueEveryCallDoesNothing) {
    ScopedPlatform platform;  // no analytics glue
    engine::SceneTree tree;
    Telemetry* tel = tree.add_service(std::make_unique<Telemetry>());
    EXPECT_FALSE(tel->available());
    tel->event("run_start");
    tel->crumb("x");
    tel->key("day", 3);
    tel->error("e");
    tel->test_crash();
    const FakeAnalytics& a = platform.fake->fake_analytics;
    EXPECT_TRUE(a.events.empty() && a.log.empty() && a.keys.empty() && a.errors.empty());
    EXPECT_EQ(a.crashes, 0);
}

TEST(Telemetry, ForwardsWithItsCrashLogLineAndTextKeys) {
    ScopedPlatform platform;
    // Has to be set before add_service(): turned on later, it would leave the service without a
    // backend until another start().
    platform.fake->with_analytics = true;
    engine::SceneTree tree;
    Telemetry* tel = tree.add_service(std::make_unique<Telemetry>());
    // A reference, not a copy, so the checks below see what later calls record.
    const FakeAnalytics& a = platform.fake->fake_analytics;
    ASSERT_TRUE(tel->available());
    EXPECT_TRUE(a.keys.contains("build"));
    EXPECT_EQ(a.properties.at("quality"), "auto");  // no settings service: automatic

    tel->event("run_start");
    engine::Dictionary p;
    p.set("day", 4);
    tel->event("day_reached", p);
    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(a.events[1].first, "day_reached");
    // An event without parameters still logs "{}", so a log line has the same two parts either
    // way.
    EXPECT_EQ(a.log, (std::vector<std::string>{"run_start {}", "day_reached {\"day\":4}"}));

    tel->key("quality", 3);
    // A string goes out as it is; as JSON it would arrive with quotes around it.
    tel->key("survivor", std::string("rider"));
    EXPECT_EQ(a.keys.at("quality"), "3");
    EXPECT_EQ(a.keys.at("survivor"), "rider");
    tel->error("load failed: x");
    tel->test_crash();
    EXPECT_EQ(a.errors, std::vector<std::string>{"load failed: x"});
    EXPECT_EQ(a.crashes, 1);
}

TEST(Telemetry, QualityPropertyAndRunEndResult) {
    // -5 and 7 lie outside the named levels and show that both ends are open.
    const std::pair<int, const char*> q[] = {{-5, "auto"}, {-1, "auto"}, {0, "low"}, {1, "medium"}, {2, "high"}, {7, "high"}};
    for (const auto& [in, out] : q) EXPECT_EQ(Telemetry::quality_property(in), out) << in;

    EXPECT_EQ(Telemetry::run_end_result("THE HELICOPTER LEFT WITHOUT YOU"), "the helicopter left without you");
    const std::string longer = "TAKEN BY THE SHARK IN THE DARK WATER OF THE HARBOUR";
    // The 36th character is the last letter of "water", so the cut drops the blank after it and
    // the rest.
    EXPECT_EQ(Telemetry::run_end_result(longer), "taken by the shark in the dark water");
    EXPECT_EQ(Telemetry::run_end_result(longer).size(), 36u);
}

// The rewarded bonuses: granted after their event, at the end of the frame.
TEST(Ads, EachRequestSendsOneEventAndRewardsAfterTheFrame) {
    ScopedPlatform platform;
    platform.fake->with_analytics = true;
    engine::SceneTree tree;
    tree.add_service(std::make_unique<Telemetry>());
    Ads* ads = tree.add_service(std::make_unique<Ads>());
    int revived = 0, doubled = 0, failed = 0;
    ads->show_rewarded("revive", [&] { ++revived; }, [&](const std::string&) { ++failed; });
    // Passes no failure callback, which may be left out.
    ads->show_rewarded("double", [&] { ++doubled; });
    EXPECT_EQ(revived + doubled, 0) << "never inside the call";
    EXPECT_EQ(ads->shown_count, 2);
    EXPECT_TRUE(ads->_pending.empty()) << "no request waits for a video";
    // The rewards are held until a frame is processed; this one delivers both.
    tree.process_frame(1.0 / 60);
    EXPECT_EQ(revived, 1);
    EXPECT_EQ(doubled, 1);
    EXPECT_EQ(failed, 0);
    const auto& ev = platform.fake->fake_analytics.events;
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].first, "rewarded_ad");
    EXPECT_EQ(engine::rec_string(ev[0].second, "placement"), "revive");
    EXPECT_EQ(engine::rec_string(ev[1].second, "placement"), "double");
    EXPECT_TRUE(ads->needs_ad);
    EXPECT_FALSE(ads->privacy_options_required);
    EXPECT_EQ(ads->status_text(), "Ads: no SDK here (rewards are free)");
    // The switch comes before the second Ads is made, in a tree of its own, so its text is that of
    // an Android build.
    platform.fake->android = true;
    engine::SceneTree phone;
    EXPECT_EQ(phone.add_service(std::make_unique<Ads>())->status_text(), "Ads: no AdMob plugin in this build");
}

}  // namespace
}  // namespace game
