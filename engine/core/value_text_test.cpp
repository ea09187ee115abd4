/*
 * Checks the notation from both ends: exact text from the writer, exact values from the parser,
 * refusal of malformed text, and the edges of the limits. One dictionary with awkward keys and
 * numbers drives the round trip, and its text is then cut short to make broken input. The
 * remaining tests run tables of rows and print the offending text where a row fails to parse. The
 * display form has its own table because nothing reads it back.
 */
#include "engine/core/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// A dictionary shaped like a run save: int keys, nested lists, vectors, awkward strings and reals.
Dictionary _run_save_like() {
    // Int keys here are what the round trip must not turn into strings.
    Dictionary storm_at;
    storm_at.set(3, 120.5);
    storm_at.set(7, 0.1);
    Dictionary slot;
    slot.set("id", "plank");
    slot.set("n", 4);
    Dictionary d;
    d.set("v", 2);
    d.set("day", 3);
    d.set("storm_at", storm_at);
    // A list that holds dictionaries takes the multi-line layout; the Nil at the end checks that
    // an empty slot keeps its place.
    d.set("bag", Array{slot, slot, Variant()});
    d.set("boons", Array{"iron_gut", "light_step"});
    d.set("pos", Vector3(12.25f, -0.1f, 1e-7f));
    d.set("tint", Color(0.1f, 0.2f, 0.3f, 1.0f));
    d.set("map_at", Vector2(0.3f, 1e20f));
    d.set("note", "quote \" back\\slash\nnew line\ttab\r\x01 caf\xc3\xa9 \xe2\x9b\x88");
    d.set("clock", 1234.5678901234567);
    // These are the hard cases for shortest digits: a full-precision value, the largest finite
    // double and the smallest subnormal one.
    d.set("big", 1.7976931348623157e308);
    d.set("tiny", 4.9406564584124654e-324);
    d.set("neg_zero", -0.0);
    d.set("third", 1.0 / 3.0);
    // Must be written "30.0"; as "30" it would come back as an Int.
    d.set("whole", 30.0);
    d.set("min", std::numeric_limits<int64_t>::min());
    d.set("max", std::numeric_limits<int64_t>::max());
    // Keys need not be strings or ints: a real and a vector count as scalars too.
    d.set(1.5, true);
    d.set(Vector3(1, 2, 3), false);
    d.set("nested", Array{Array{}, Dictionary(), Array{Variant(Array{1})}});
    return d;
}

TEST(ValueText, RunSaveRoundTripIsExact) {
    const Variant save = _run_save_like();
    const std::string text = write_value_text(save);
    const std::optional<Variant> back = parse_value_text(text);
    // An assertion, not an expectation, because the lines below dereference the result.
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, save) << text;
    EXPECT_EQ(write_value_text(*back), text);  // deterministic

    const Dictionary& d = back->as_dictionary();
    // The int key stays an int: a string key "3" would lose the storm after a continue.
    EXPECT_TRUE(d.get("storm_at").as_dictionary().has(3));
    EXPECT_FALSE(d.get("storm_at").as_dictionary().has("3"));
    EXPECT_TRUE(d.get("whole").is_float());
    // The comparison with `save` cannot catch a lost sign, since Variant equality treats -0.0 and
    // 0.0 as the same.
    EXPECT_TRUE(std::signbit(d.get("neg_zero").as_float()));
    const double third = d.get("third").as_float();
    const double expected = 1.0 / 3.0;
    // Compares the bits, which is stricter than == on doubles.
    EXPECT_EQ(std::memcmp(&third, &expected, sizeof third), 0);
}

TEST(ValueText, WriterForms) {
    struct Row {
        Variant in;
        const char* text;
    };
    // Two rules show up side by side: a Float 2.0 keeps its ".0", while a vector component 1.0f is
    // written "1" because the constructor already fixes the type.
    const Row rows[] = {
        {Variant(), "null"},
        {Variant(30.0), "30.0"},
        {Variant(-0.0), "-0.0"},
        {Variant(2.5e-7), "2.5e-07"},
        {Variant(1e300), "1e+300"},
        {Variant(std::numeric_limits<double>::quiet_NaN()), "0.0"},
        {Variant(std::numeric_limits<double>::infinity()), "0.0"},
        {Variant(-12), "-12"},
        {Variant(Vector3(1.0f, 0.1f, -2.5f)), "Vector3(1, 0.1, -2.5)"},
        {Variant(Vector2(std::numeric_limits<float>::infinity(), 0.0f)), "Vector2(0, 0)"},
        {Variant(ObjectId{4, 2}), "null"},
        {Variant(Array{1, "a", 2.0}), "[1, \"a\", 2.0]"},
        {Variant(Array{Variant(Array{})}), "[\n  []\n]"},  // Variant(...) so no compiler takes it for a copy
        {Variant(Dictionary()), "{}"},
        {Variant("\x7f"), "\"\\u007f\""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(write_value_text(r.in), r.text);
        // Only acceptance is checked, not equality: NaN, infinities and Object handles are written
        // as something else and cannot come back as they were.
        EXPECT_TRUE(parse_value_text(r.text).has_value()) << r.text;  // anything written reads back
    }
    // Layout is chosen per container, so a flat list stays on one line inside a dictionary that is
    // spread out.
    Dictionary d;
    d.set(3, Array{1, 2});
    EXPECT_EQ(write_value_text(d), "{\n  3: [1, 2]\n}");
}

TEST(ValueText, ReaderAcceptsWellFormedVariants) {
    struct Row {
        const char* text;
        Variant expected;
    };
    // Expected result for a row whose keys are a null, a negative int and a real, each of which
    // must keep its type.
    Dictionary keyed;
    keyed.set(Variant(), 1);
    keyed.set(-4, 2);
    keyed.set(2.0, 3);
    // Spellings that the writer does not produce but the parser takes: outer whitespace, "-0" as
    // an Int, a capital exponent, loose spacing in constructors, a surrogate pair, "\/" and a
    // repeated key.
    const Row rows[] = {
        {"  \n\ttrue \r\n", Variant(true)},
        {"-0", Variant(0)},
        {"1E3", Variant(1000.0)},
        {"-9223372036854775808", Variant(std::numeric_limits<int64_t>::min())},
        {"Vector3( 1 , 2.5,3 )", Variant(Vector3(1.0f, 2.5f, 3.0f))},
        {"Color(1, 0, 0, 0.5)", Variant(Color(1.0f, 0.0f, 0.0f, 0.5f))},
        {"\"\\u00e9\\ud83d\\ude00\\/\"", Variant("\xc3\xa9\xf0\x9f\x98\x80/")},
        {"{null: 1, -4: 2, 2.0: 3}", Variant(keyed)},
        {"{\"a\": 1, \"a\": 2}", Variant([] {
             Dictionary d;
             d.set("a", 2);
             return d;
         }())},
    };
    for (const Row& r : rows) {
        const std::optional<Variant> v = parse_value_text(r.text);
        // Stops the test at the first row that fails, before the empty optional is dereferenced.
        ASSERT_TRUE(v.has_value()) << r.text;
        EXPECT_EQ(*v, r.expected) << r.text;
    }
}

TEST(ValueText, MalformedInputGivesNothing) {
    const std::string valid = write_value_text(_run_save_like());
    // If the full text did not parse, the cut versions below would fail for the wrong reason and
    // prove nothing.
    ASSERT_TRUE(parse_value_text(valid).has_value());
    // Groups, in order: empty text, unknown or misused constructors, non-finite and oversized
    // numbers, incomplete numbers, trailing text, bad separators, container keys, broken strings,
    // wrong words and excess depth. The cuts added later always lose the outer closing brace, so
    // none of them can be complete. The last entry is 4194306 bytes, two over the default limit
    // because of its quotes.
    std::vector<std::string> bad = {
        "",
        "   ",
        "Object(1)",
        "Resource(\"res://x\")",
        "{\"node\": Object(\"Node\", 3)}",
        "Vector3(1, 2)",
        "Vector3(1, 2, 3, 4)",
        "Vector2(1, 2,)",
        "Color(1, 2, 3)",
        "Vector3(nan, 0, 0)",
        "Vector3(1e39, 0, 0)",  // overflows a float component
        "nan",
        "-inf",
        "inf",
        "NaN",
        "1e999",
        "9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
        "1.",
        ".5",
        "+1",
        "1e",
        "--1",
        "[1, 2] x",
        "12abc",
        "1 2",
        "[1, 2,]",
        "[1 2]",
        "{1 2}",
        "{[1]: 2}",   // a list is no key
        "{{}: 2}",
        "{\"a\" 1}",
        "\"unterminated",
        "\"bad escape \\q\"",
        "\"lone surrogate \\ud800\"",
        "\"low surrogate \\udc00\"",
        "\"short \\u12\"",
        "\"ends in backslash \\",
        "True",
        "nil",
        std::string(1000, '['),
        std::string(1000, '{'),
        std::string(33, '[') + std::string(33, ']'),  // one past the default depth
    };
    // A valid save cut short at several points.
    for (size_t cut : {size_t{1}, valid.size() / 4, valid.size() / 2, valid.size() - 2, valid.size() - 1})
        bad.push_back(valid.substr(0, cut));
    // Text over the size limit is refused even when it would parse.
    bad.push_back("\"" + std::string(4u * 1024u * 1024u, 'a') + "\"");

    // Messages show at most 60 characters, since one entry is over four megabytes long.
    for (const std::string& text : bad)
        EXPECT_FALSE(parse_value_text(text).has_value()) << text.substr(0, 60);
}

TEST(ValueText, LimitsAreInclusive) {
    // Exactly the default max_depth; the table of malformed input holds the same shape with 33
    // levels.
    const std::string deep = std::string(32, '[') + std::string(32, ']');
    EXPECT_TRUE(parse_value_text(deep).has_value());
    ValueTextLimits limits;
    limits.max_elements = 4;
    EXPECT_TRUE(parse_value_text("[1, 2, 3]", limits).has_value());  // the list counts as one
    EXPECT_FALSE(parse_value_text("[1, 2, 3, 4]", limits).has_value());
    // "[1,2]" is five bytes and three values, so it fits both limits. The extra space in the next
    // line would be harmless whitespace, so only the byte limit can refuse it.
    limits.max_bytes = 5;
    EXPECT_TRUE(parse_value_text("[1,2]", limits).has_value());
    EXPECT_FALSE(parse_value_text("[1,2] ", limits).has_value());
}

TEST(ValueText, DisplayForm) {
    struct Row {
        Variant in;
        const char* text;
    };
    // Its String key must come out quoted because it is nested, while the row "plain" stands alone
    // and must not be.
    Dictionary d;
    d.set("garden", 3);
    d.set(2, 0.5);
    // Reals have no forced ".0" here, so 30.0 shows as "30", but a negative zero keeps its sign as
    // "-0".
    const Row rows[] = {
        {Variant(), "null"},
        {Variant(true), "true"},
        {Variant(30.0), "30"},
        {Variant(0.1), "0.1"},
        {Variant(Vector3(1.0f, 2.5f, 3.0f)), "(1, 2.5, 3)"},
        {Variant(Vector3(0.1f, -0.0f, 1e-7f)), "(0.1, -0, 1e-07)"},
        {Variant(Vector2(1.0f, 2.0f)), "(1, 2)"},
        {Variant(Color(1.0f, 0.5f, 0.0f, 1.0f)), "(1, 0.5, 0, 1)"},
        {Variant("plain"), "plain"},
        {Variant(Array{1, "a", Vector2(0.0f, 1.0f)}), "[1, \"a\", (0, 1)]"},
        {Variant(d), "{\"garden\": 3, 2: 0.5}"},
        {Variant(ObjectId{}), "<null>"},
    };
    for (const Row& r : rows) EXPECT_EQ(to_display_text(r.in), r.text);
}

}  // namespace
}  // namespace engine
