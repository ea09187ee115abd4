/*
 * Checks the JSON reader and writer against fixed texts and against each other. Most tests walk a
 * table of rows: parse_json turns a text into a JsonResult, whose ok, error and value are checked
 * together, and to_json turns a Variant back into text. Refused input has to leave ok false, a
 * non-empty error and a nil value, so a caller never sees half a document. The limits on depth and
 * entries are probed on both sides of the boundary, and the last test covers parse_json_object,
 * which accepts nothing but an object at the top.
 */
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

TEST(Json, RoundTripKeepsKindsAndOrder) {
    const char* text = R"({"version":1,"supplies":30,"ratio":0.7,"whole":30.0,"unlocked":["rider","swimmer"],)"
                       R"("journal":{"axe":true},"zeta":null,"alpha":"caf\u00e9 \"q\"\n"})";
    const JsonResult r = parse_json(text);
    ASSERT_TRUE(r.ok) << r.error;
    const Dictionary& d = r.value.as_dictionary();
    EXPECT_TRUE(d.get("supplies").is_int());
    EXPECT_TRUE(d.get("ratio").is_float());
    EXPECT_TRUE(d.get("whole").is_float());
    // The value is stored as a real, as the check above shows, and to_int converts it on reading.
    EXPECT_EQ(d.get("whole").to_int(), 30);  // an int field written "30.0" still reads 30
    EXPECT_EQ(d.get("alpha"), Variant("caf\xc3\xa9 \"q\"\n"));
    // Sorting would have moved "alpha" to the front and left "zeta" last.
    EXPECT_EQ(d.keys().back(), Variant("alpha"));  // the text's key order, not sorted

    const std::string compact = to_json(r.value);
    // The first blank in the whole text must be the one inside alpha's string, just before its
    // escaped quote. As alpha is the last entry, this covers each separator written before it.
    EXPECT_EQ(compact.find(' '), compact.find(" \\\"q"));  // no blanks outside strings
    EXPECT_NE(compact.find("\"whole\":30.0"), std::string::npos);
    EXPECT_NE(compact.find("\"ratio\":0.7"), std::string::npos);
    const std::string pretty = to_json(r.value, true);
    EXPECT_NE(pretty, compact);
    // Pretty form puts an entry on its own line, indented by two blanks, with one blank after the
    // colon.
    EXPECT_NE(pretty.find("\n  \"version\": 1,"), std::string::npos);
    // Both layouts must read back to an equal value, so the added white space carries no meaning.
    for (const std::string& out : {compact, pretty}) {
        const JsonResult back = parse_json(out);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.value, r.value);
    }
}

TEST(Json, WriterForms) {
    struct Row {
        Variant in;
        const char* json;
    };
    // JSON allows only strings as keys, so the integer 3 and the boolean true have to come out as
    // "3" and "true".
    Dictionary keyed;
    keyed.set(3, 120.5);
    keyed.set(true, 1);
    // Whole reals keep their ".0", which is what lets the reader tell 30.0 from 30. NaN, the
    // infinities and object ids have no JSON form and become null. Vector and colour parts are
    // floats and must print in short form: 0.1f is "0.1", not the longer digits it shows once
    // widened to double.
    const Row rows[] = {
        {Variant(30.0), "30.0"},
        {Variant(30), "30"},
        {Variant(-0.5), "-0.5"},
        {Variant(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Variant(-std::numeric_limits<double>::infinity()), "null"},
        {Variant(Vector3(1.0f, 0.1f, -2.0f)), "[1.0,0.1,-2.0]"},
        {Variant(Color(0.2f, 0.4f, 0.6f, 1.0f)), "[0.2,0.4,0.6,1.0]"},
        {Variant(ObjectId{2, 1}), "null"},
        {Variant(keyed), R"({"3":120.5,"true":1})"},
        {Variant(Array{}), "[]"},
        {Variant(Dictionary()), "{}"},
    };
    for (const Row& r : rows) EXPECT_EQ(to_json(r.in), r.json);
}

TEST(Json, NumbersAtTheEdges) {
    struct Row {
        const char* text;
        Variant expected;
    };
    // The first two rows are the ends of the int64 range and must stay exact. One past the top no
    // longer fits and is expected as a double. An exponent makes a real even of a whole number, so
    // "1e2" is 100.0, while "-0" is expected as the integer 0.
    const Row rows[] = {
        {"9223372036854775807", Variant(std::numeric_limits<int64_t>::max())},
        {"-9223372036854775808", Variant(std::numeric_limits<int64_t>::min())},
        {"9223372036854775808", Variant(9223372036854775808.0)},  // past int64: a real
        {"1e2", Variant(100.0)},
        {"-0", Variant(0)},
    };
    for (const Row& r : rows) {
        const JsonResult j = parse_json(r.text);
        ASSERT_TRUE(j.ok) << r.text;
        EXPECT_EQ(j.value, r.expected) << r.text;
    }
}

TEST(Json, GarbageNeverThrows) {
    // The rows cover cut-off text, missing parts, a number too big for a double, half a surrogate
    // pair, text after the end and bytes that are not UTF-8. The explicit lengths matter: built
    // from a plain C string, the row with the NUL byte would stop at that byte instead of holding
    // all 9. In the last row the brackets balance, so its depth is the one thing wrong with it.
    const std::string garbage[] = {
        "",
        "{",
        "{\"a\":}",
        "{\"a\" 1}",
        "[1,]",
        "nul",
        "NaN",
        "1e999",
        "\"\\ud800\"",
        "{\"a\":1} trailing",
        std::string("\xff\xfe{}", 4),
        std::string("{\"a\":\"\0\"}", 9),
        std::string(100000, '['),
        std::string(JSON_MAX_DEPTH + 1, '[') + std::string(JSON_MAX_DEPTH + 1, ']'),
    };
    for (const std::string& text : garbage) {
        // Declared outside the macro because EXPECT_NO_THROW runs its statement in a block of its
        // own, and the checks below need the result.
        JsonResult r;
        EXPECT_NO_THROW(r = parse_json(text));
        // Only the first 40 characters are shown on failure, since one row is 100000 brackets
        // long.
        EXPECT_FALSE(r.ok) << text.substr(0, 40);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.value.is_nil());
    }
    // The limit is inclusive: exactly JSON_MAX_DEPTH levels pass, one more is refused in the table
    // above.
    const std::string deepest = std::string(JSON_MAX_DEPTH, '[') + std::string(JSON_MAX_DEPTH, ']');
    EXPECT_TRUE(parse_json(deepest).ok);
    // Writing a string that is not UTF-8 replaces the bad bytes instead of throwing.
    EXPECT_NO_THROW(EXPECT_TRUE(parse_json(to_json(Variant(std::string("a\xff" "b")))).ok));
}

// A value nested far past the limit in front of other keys: refused while parsing (the old reader
// built the whole document first and ran out of stack), with a reason a log line can carry.
TEST(Json, DeepNestingIsRefusedWhileParsing) {
    // Lists and objects are tried separately, so a depth check made for just one of them would
    // fail here.
    for (const char open : {'[', '{'}) {
        std::string text = "{\"journal\":";
        for (int i = 0; i < 100000; ++i) text += open == '[' ? "[" : "{\"k\":";
        text += "1";
        text += std::string(100000, open == '[' ? ']' : '}');
        // The closers match and "supplies" follows, so the text is well formed and depth is the
        // only ground for refusing it. The nil value below shows that the later key is not
        // salvaged.
        text += ",\"supplies\":5}";
        const JsonResult r = parse_json(text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "nested too deeply");
        EXPECT_TRUE(r.value.is_nil());
    }
}

TEST(Json, LimitsAreEnforcedWhileParsing) {
    JsonLimits small;
    small.max_depth = 2;
    // Entries are counted per container, not over the document: "[[1, 2, 3], [4, 5, 6], []]" holds
    // six numbers but no list has more than three. Depth counts empty containers too, so "[[[]]]"
    // is three levels and fails with max_depth 2.
    small.max_entries = 3;
    struct Row {
        const char* text;
        bool ok;
    };
    const Row rows[] = {
        {"[1, 2, 3]", true},
        {"[1, 2, 3, 4]", false},
        {R"({"a": 1, "b": 2, "c": 3, "a": 5})", true},  // a repeated key takes no new entry
        {R"({"a": 1, "b": 2, "c": 3, "d": 5})", false},
        {"[[1, 2, 3], [4, 5, 6], []]", true},
        {"[[[]]]", false},
        {"[[], [1, 2, 3, 4]]", false},
    };
    for (const Row& r : rows) {
        const JsonResult j = parse_json(r.text, small);
        EXPECT_EQ(j.ok, r.ok) << r.text << ": " << j.error;
        if (!j.ok) {
            // A row does not say which limit it breaks, so either message will do. The 3 in the
            // text is max_entries from above.
            EXPECT_TRUE(j.error == "nested too deeply" || j.error == "more than 3 entries in one list or object")
                << j.error;
        }
    }
}

TEST(Json, ManyKeysKeepTheirOrderAndRepeatsKeepTheFirstPlace) {
    std::string text = "{";
    for (int i = 0; i < 20000; ++i) text += "\"id" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The repeat also ends the text properly, as the loop leaves a comma after its last entry.
    text += "\"id7\":\"again\"}";
    const JsonResult r = parse_json(text);
    ASSERT_TRUE(r.ok) << r.error;
    const Dictionary& d = r.value.as_dictionary();
    ASSERT_EQ(d.size(), 20000u);
    // A sample every 997 entries, 21 in all, is enough to catch a changed order.
    for (size_t i = 0; i < d.size(); i += 997) EXPECT_EQ(d.entry_at(i).first, Variant("id" + std::to_string(i)));
    EXPECT_EQ(d.entry_at(7).second, Variant("again"));  // the later value, in the first one's place

    // Written back in the same order; key 3 and key "3" meet, and the later one wins in place.
    Dictionary mixed;
    mixed.set("3", 1);
    mixed.set("b", 2);
    mixed.set(3, 4);
    // The keys 3 and "3" are separate in the Dictionary but share one spelling in JSON, so the
    // writer has to merge them to avoid a repeated key.
    EXPECT_EQ(to_json(Variant(mixed)), R"({"3":4,"b":2})");
    EXPECT_EQ(parse_json(to_json(r.value)).value, r.value);
}

TEST(Json, ObjectHelperTellsInvalidFromNotAnObject) {
    struct Row {
        const char* text;
        bool parsed;
        bool not_object;
    };
    const Row rows[] = {
        {R"({"supplies": 4})", true, false},
        {"{}", true, false},
        {"[1, 2]", false, true},
        {"\"text\"", false, true},
        {"null", false, true},
        {"{\"supplies\": 4", false, false},
        {"", false, false},
    };
    for (const Row& r : rows) {
        // Starts non-empty so that the check for an empty error proves a success clears the
        // string.
        std::string error = "stale";
        const std::optional<Dictionary> d = parse_json_object(r.text, &error);
        EXPECT_EQ(d.has_value(), r.parsed) << r.text;
        // Text that is not valid JSON must give some other message, so callers can tell a damaged
        // text from a well-formed one of the wrong shape.
        EXPECT_EQ(error == "not an object", r.not_object) << r.text << ": " << error;
        EXPECT_EQ(error.empty(), r.parsed) << r.text;
    }
    EXPECT_EQ(parse_json_object(R"({"supplies": 4})")->get("supplies"), Variant(4));
}

}  // namespace
}  // namespace engine
