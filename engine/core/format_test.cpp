/*
 * Runs tables of format strings, arguments and expected texts through the formatter, grouped by
 * outcome: arguments that fit, arguments that don't but still give a text, and translations that
 * may give way to their source. Table rows mostly go through format_checked, which returns its
 * verdict in `ok` instead of logging. format and format_translated are called where the logged
 * warnings are counted, with a LogCapture declared ahead of those calls.
 */
#include "engine/core/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"

namespace engine {
namespace {

TEST(Format, Table) {
    struct Row {
        const char* fmt;
        // A vector because rows differ in argument count; it converts to the span that
        // format_checked takes.
        std::vector<FormatArg> args;
        const char* expected;
    };
    // The sign counts toward a zero-padded width: -7 at %04d gives "-007", four characters in all.
    // The int64 minimum is here because its magnitude does not fit in int64. 9.995 gives "9.99"
    // because the stored double lies just below the tie, while 99.996 carries into a new leading
    // digit.
    const Row rows[] = {
        {"Day %d of %d", {3, 10}, "Day 3 of 10"},
        {"%i%%", {45}, "45%"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%04d", {7}, "0007"},
        {"%04d", {-7}, "-007"},
        {"%+d", {7}, "+7"},
        {"%.3d", {7}, "007"},
        {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"Need %s", {"rope"}, "Need rope"},
        {"%-6s|", {"ab"}, "ab    |"},
        {"%6s|", {"ab"}, "    ab|"},
        {"%-6s|", {"日本"}, "日本    |"},  // width counts code points, not bytes
        {"%.2s", {"ñandú"}, "ña"},
        {"%s/%s", {5, 2.5}, "5/2.5"},
        {"%f", {1.5}, "1.500000"},
        {"%.1f", {2.25}, "2.3"},
        {"%7.2f|", {3.14159}, "   3.14|"},
        {"%07.2f", {-3.14159}, "-003.14"},
        {"%-7.1f|", {2.0}, "2.0    |"},
        {"%.1f", {4}, "4.0"},  // an integer is fine for %f
        {"%.0f", {0.4}, "0"},
        {"%.1f", {-0.04}, "0.0"},  // no "-0.0" in player texts
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {1.005}, "1.00"},  // 1.005 is stored as 1.00499999999999989...
        {"%.3f", {9.9995}, "9.999"},
        {"%.2f", {9.995}, "9.99"},
        {"%.2f", {99.996}, "100.00"},
        {"%.0f", {1e20}, "100000000000000000000"},
        {"%.1f", {std::numeric_limits<double>::quiet_NaN()}, "nan"},
        {"%.1f", {-std::numeric_limits<double>::infinity()}, "-inf"},
        {"100%% sure", {}, "100% sure"},
        {"", {}, ""},
    };
    for (const Row& r : rows) {
        const FormatResult got = format_checked(r.fmt, r.args);
        EXPECT_EQ(got.text, r.expected) << r.fmt;
        // Checked apart from the text, since a mismatch can also produce the expected text.
        EXPECT_TRUE(got.ok) << r.fmt;
    }
}

TEST(Format, HalfAwayFromZeroAtWholeNumbers) {
    // printf's ties-to-even would print "12" for both.
    struct Row {
        double v;
        const char* expected;
    };
    // 0.5, 12.5 and -12.5 tell the two tie rules apart; 11.5 and 1.5 round the same under both.
    // 12.4999 would become 13 if it were first rounded to 12.5.
    const Row rows[] = {{11.5, "12"}, {12.5, "13"}, {0.5, "1"}, {1.5, "2"}, {-11.5, "-12"}, {-12.5, "-13"}, {12.4999, "12"}};
    for (const Row& r : rows) EXPECT_EQ(format("day %d water at %.0f m", {9, r.v}), std::string("day 9 water at ") + r.expected + " m");
}

TEST(Format, MismatchesNeverCrashAndAreReported) {
    LogCapture cap;
    struct Row {
        const char* fmt;
        std::vector<FormatArg> args;
        const char* expected;  // best effort
    };
    // A right-looking text is not enough to pass: {1, 2} for one %d prints "1" and still counts as
    // a failure.
    const Row rows[] = {
        {"%d", {2.7}, "2"},           // a real for %d: truncated toward zero
        {"%d", {-2.7}, "-2"},
        {"%d", {1e30}, "1000000000000000019884624838656"},  // beyond int64: still whole digits
        {"%d items", {"many"}, "many items"},
        {"%.1f", {"x"}, "x"},
        {"%d and %d", {1}, "1 and %d"},  // too few: the placeholder stays
        {"%d", {1, 2}, "1"},              // too many
        {"50%", {}, "50%"},               // dangling percent
        {"%q", {1}, "%q"},
        {"%99999d", {1}, "%99999d"},      // absurd width refused
    };
    for (const Row& r : rows) {
        const FormatResult got = format_checked(r.fmt, r.args);
        EXPECT_EQ(got.text, r.expected) << r.fmt;
        EXPECT_FALSE(got.ok) << r.fmt;
    }
    // format() logs each bad format string once, however often it is used.
    for (int i = 0; i < 3; ++i) format("%d apples", {"three"});
    // Three failing calls, one warning. Logging happens once per format string, so this string
    // must not have failed earlier in the same process.
    EXPECT_EQ(cap.count(LogLevel::Warning, "%d apples"), 1u);
}

TEST(Format, TranslationWithOtherPlaceholdersFallsBackToSource) {
    LogCapture cap;
    struct Row {
        const char* source;
        const char* translated;
        bool match;
    };
    // Order and kind decide, so %i matches %d, but an extra %s at the end does not.
    const Row rows[] = {
        {"Need %s", "Falta %s", true},
        {"Day %d of %d", "Tag %i von %d", true},
        {"%-28s%5d", "%s%d", true},           // widths may change
        {"Need %s", "Falta %d", false},
        {"Day %d of %d", "Tag %d", false},
        {"%d%%", "%d %", false},             // a broken placeholder
        {"%.1f m", "%.1f m %s", false},
    };
    for (const Row& r : rows) EXPECT_EQ(placeholders_match(r.source, r.translated), r.match) << r.translated;

    EXPECT_EQ(format_translated("Need %s", "Falta %d", {"rope"}), "Need rope");
    // Repeated so that the count below can show the second fallback stays silent.
    EXPECT_EQ(format_translated("Need %s", "Falta %d", {"rope"}), "Need rope");
    EXPECT_EQ(cap.count(LogLevel::Warning, "Falta %d"), 1u);
    EXPECT_EQ(format_translated("Need %s", "Falta %s", {"cuerda"}), "Falta cuerda");
    EXPECT_EQ(format_translated("Need %s", "", {"rope"}), "Need rope");  // untranslated entry
}

}  // namespace
}  // namespace engine
