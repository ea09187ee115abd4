/*
 * Runs the parsers, the command-line split and the locale lookup through tables of input and
 * expected result, and checks the version, environment and clock calls in the running process.
 * Environment cases set variables through a guard that puts them back, while the command line is
 * shared state that each row overwrites. The clock cases depend on real elapsed time and use loose
 * limits.
 */
#include "engine/core/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <limits>
#include <regex>
#include <string>

namespace engine {
namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    // A null `value` unsets the variable. The old text is copied before the change because setenv
    // may invalidate the pointer getenv returned.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        const char* old = std::getenv(name);
        _had = old != nullptr;
        if (_had) _old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // _had separates a variable that was empty from one that was absent, so each comes back as
        // it was.
        if (_had) setenv(_name.c_str(), _old.c_str(), 1);
        else unsetenv(_name.c_str());
    }

private:
    std::string _name, _old;
    bool _had = false;
};

TEST(OsParse, IntPrefix) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    struct Row {
        const char* text;
        int64_t expected;
    };
    // "9223372036854775807" is the maximum itself, one more needs the clamp, and the long run of
    // nines leaves the digit loop early. "0x10" gives 0 because the digits end at the x, and "- 4"
    // because no blank may follow the sign.
    const Row rows[] = {
        {"2x", 2},     {"abc", 0},  {"-1", -1},  {" 7", 7},    {"", 0},      {"+5", 5},   {"\t-12 m", -12},
        {"-", 0},      {"3.9", 3},  {"0x10", 0}, {"- 4", 0},   {"007", 7},
        {"9223372036854775807", MAX}, {"9223372036854775808", MAX}, {"99999999999999999999999", MAX},
        {"-9223372036854775808", MIN}, {"-99999999999999999999999", MIN},
    };
    for (const Row& r : rows) EXPECT_EQ(parse_int_prefix(r.text), r.expected) << '"' << r.text << '"';
}

TEST(OsParse, RealPrefix) {
    struct Row {
        const char* text;
        double expected;
    };
    // "2e+" shows that a sign without exponent digits is dropped, "7." that the point needs no
    // digits after it, and the two 1e999 rows that overflow stays finite with either sign.
    const Row rows[] = {
        {"1.5m", 1.5}, {".5", 0.5},   {"-2.25", -2.25}, {"1e3", 1000.0}, {"2e", 2.0},   {"2e+", 2.0},
        {"abc", 0.0},  {"", 0.0},     {"-", 0.0},       {".", 0.0},      {"inf", 0.0},  {"nan", 0.0},
        {"  +3", 3.0}, {"1e-999", 0.0}, {"1e999", std::numeric_limits<double>::max()},
        {"-1e999", -std::numeric_limits<double>::max()}, {"7.", 7.0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(parse_real_prefix(r.text), r.expected) << '"' << r.text << '"';
}

TEST(OsEnv, SetNonEmptyAndNumbers) {
    {
        ScopedEnv e("BF_TEST_SWITCH", "");
        EXPECT_TRUE(OS::has_env("BF_TEST_SWITCH"));
        EXPECT_FALSE(OS::env_nonempty("BF_TEST_SWITCH"));
        EXPECT_FALSE(OS::env_flag("BF_TEST_SWITCH"));      // set but empty counts as off
        EXPECT_EQ(OS::env_int("BF_TEST_SWITCH", 9), 9);    // and as unset for numbers
    }
    {
        ScopedEnv e("BF_TEST_SWITCH", "abc");
        EXPECT_TRUE(OS::env_flag("BF_TEST_SWITCH"));
        EXPECT_EQ(OS::env_int("BF_TEST_SWITCH", 9), 0);    // text without a number reads 0
    }
    {
        ScopedEnv e("BF_TEST_SWITCH", "-1");
        EXPECT_EQ(OS::env_int("BF_TEST_SWITCH", 9), -1);
        EXPECT_DOUBLE_EQ(OS::env_float("BF_TEST_SWITCH", 9.0), -1.0);
    }
    ScopedEnv e("BF_TEST_SWITCH", nullptr);
    EXPECT_FALSE(OS::has_env("BF_TEST_SWITCH"));
    EXPECT_EQ(OS::get_env("BF_TEST_SWITCH"), "");
    EXPECT_DOUBLE_EQ(OS::env_float("BF_TEST_SWITCH", 2.5), 2.5);
}

TEST(OsCmdline, UserArgumentsFollowTheFirstLoneDoubleDash) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> engine, user;
    };
    // Only an exact "--" splits, so "---" stays an engine argument. The last row passes no
    // arguments at all and must clear what the row before stored.
    const Row rows[] = {
        {{"game", "--fixed-fps", "30", "--", "--a=1", "--", "b"}, {"--fixed-fps", "30"}, {"--a=1", "--", "b"}},
        {{"game", "--headless"}, {"--headless"}, {}},
        {{"game", "--"}, {}, {}},
        {{"game", "---", "--x"}, {"---", "--x"}, {}},
        {{}, {}, {}},
    };
    for (const Row& r : rows) {
        OS::set_cmdline(r.args);
        EXPECT_EQ(OS::engine_args(), r.engine);
        EXPECT_EQ(OS::user_args(), r.user);
    }
    // Reaches the argc/argv overload with a null array, which it must not dereference.
    OS::set_cmdline(0, nullptr);
    EXPECT_TRUE(OS::user_args().empty());
}

TEST(OsFacts, LocaleFromEnvironment) {
    struct Row {
        const char* lc_all;
        const char* lang;
        const char* expected;
    };
    const Row rows[] = {
        {nullptr, "en_US.UTF-8", "en_US"}, {"de_DE.UTF-8", "en_US.UTF-8", "de_DE"}, {nullptr, "C", "en"},
        {nullptr, nullptr, "en"},          {"", "pt_BR", "pt_BR"},                   {nullptr, "sr_RS@latin", "sr_RS"},
        {nullptr, "in", "in"},
    };
    // LC_MESSAGES ranks between the two variables the rows set, so a value inherited from the
    // machine would hide LANG. The row with an empty LC_ALL shows that empty values are passed
    // over.
    ScopedEnv messages("LC_MESSAGES", nullptr);
    for (const Row& r : rows) {
        ScopedEnv a("LC_ALL", r.lc_all);
        ScopedEnv l("LANG", r.lang);
        EXPECT_EQ(OS::preferred_locale(), r.expected);
    }
}

TEST(OsFacts, AppVersionIsTheStampedProjectVersion) {
    // The menu prints "v" + this; an unstamped build would show "v?".
    EXPECT_TRUE(std::regex_match(OS::app_version(), std::regex(R"(\d+\.\d+\.\d+)"))) << OS::app_version();
}

TEST(OsClocks, FormatsAndMonotonicTicks) {
    EXPECT_TRUE(std::regex_match(OS::local_datetime_iso(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(OS::local_hour_minute(), std::regex(R"(\d\d:\d\d)")));
    const uint64_t a = OS::ticks_usec();
    const uint64_t b = OS::ticks_usec();
    // Equality is allowed because both reads may fall within the same microsecond.
    EXPECT_LE(a, b);
    EXPECT_GT(OS::unix_time(), 1.6e9);
    EXPECT_GE(OS::processor_count(), 1);
}

TEST(OsClocks, ThreadCpuTimeCountsWorkAndNotSleep) {
    const double slept_from = OS::thread_cpu_sec();
    OS::sleep_usec(60000);
    const double slept = OS::thread_cpu_sec() - slept_from;
    // The limit is half of the 60 ms sleep, so a clock that counted sleeping time would read at
    // least 0.06 and fail.
    EXPECT_LT(slept, 0.03) << "a sleeping thread was charged CPU time";
    // 20 ms of spinning by the wall clock: even on a loaded machine the thread runs part of it.
    const double busy_from = OS::thread_cpu_sec();
    const uint64_t spin_until = OS::ticks_usec() + 20000;
    // volatile keeps the compiler from removing the square roots, whose result is not otherwise
    // used.
    volatile double sink = 0.0;
    while (OS::ticks_usec() < spin_until)
        for (int i = 0; i < 1000; ++i) sink = sink + std::sqrt(double(i));
    // Asks for 1 ms of CPU time out of 20 ms of spinning, which leaves room for the thread to be
    // preempted.
    EXPECT_GT(OS::thread_cpu_sec() - busy_from, 0.001);
}

}  // namespace
}  // namespace engine
