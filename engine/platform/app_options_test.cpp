/*
 * Feeds whole argument lists, program name first, to the parser and checks the result it returns.
 * The cases cover a valid mixed line, a table of refused ones, sizes at the limits and a bare
 * program name. No window or device is needed, since parsing only reads strings.
 */
#include "engine/platform/app_options.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(AppOptions, EngineOptionsAndUserArguments) {
    const auto r = parse_app_options({"brinefall", "--headless", "--test-tone", "--fixed-fps", "30", "--quit-after", "120",
                                      "--resolution", "800x600", "--", "--feeltest=out", "--headless"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_TRUE(r.options.test_tone);
    EXPECT_EQ(r.options.fixed_fps, 30);
    EXPECT_EQ(r.options.quit_after, 120);
    EXPECT_EQ(r.options.width, 800);
    EXPECT_EQ(r.options.height, 600);
    // Everything after "--" reaches the game untouched, even text that looks like an engine option.
    EXPECT_EQ(r.options.user_args, (std::vector<std::string>{"--feeltest=out", "--headless"}));
}

TEST(AppOptions, BadOptionsAreClearErrors) {
    // Each row must fail by itself. The last one shows that a game argument without the "--"
    // before it counts as an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"b", "--bogus"},
        {"b", "--fixed-fps"},
        {"b", "--fixed-fps", "0"},
        {"b", "--fixed-fps", "60x"},
        {"b", "--fixed-fps", "-5"},
        {"b", "--quit-after", "abc"},
        {"b", "--resolution", "800"},
        {"b", "--resolution", "0x600"},
        {"b", "--resolution", "99999x600"},
        {"b", "--resolution", "16384x16384"},  // 6 GB of buffers
        {"b", "--resolution", "8193x600"},
        {"b", "--resolution", "8192x8192"},    // over 8K UHD's pixel count
        {"b", "--headless", "--offscreen"},
        {"b", "feeltest=out"},
    };
    for (const auto& argv : cases) {
        const auto r = parse_app_options(argv);
        // The row's last argument labels a failure, which is usually the offending text.
        EXPECT_FALSE(r.ok) << argv.back();
        EXPECT_FALSE(r.error.empty()) << argv.back();
    }
}

TEST(AppOptions, LargestWindowsWithinTheLimit) {
    // The first size meets the pixel limit exactly, and the other two put one side at exactly
    // 8192, so a strict comparison in either check would fail here.
    for (const char* size : {"7680x4320", "8192x1024", "1x8192"}) {
        const auto r = parse_app_options({"b", "--offscreen", "--resolution", size});
        EXPECT_TRUE(r.ok) << size << ": " << r.error;
    }
}

TEST(AppOptions, NoArgumentsGiveDefaults) {
    const auto r = parse_app_options({"brinefall"});
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.fixed_fps, 0);
    EXPECT_TRUE(r.options.user_args.empty());
}

}  // namespace
}  // namespace engine
