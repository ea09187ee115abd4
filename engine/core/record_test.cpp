/*
 * Feeds damaged input to the record readers at three levels: JSON text read into a small struct,
 * single Variants, and the elements or entries of lists. Tables pair each input with the value
 * expected, and the defaults are chosen so that a refusal shows up as a different result from a
 * lenient conversion. The last test combines the readers with RecordStats in the loop a caller
 * would write.
 */
#include "engine/core/record.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/json.h"

namespace engine {
namespace {

// Reads as a meta-file reader would, from text that may be damaged anywhere.
struct Meta {
    // These initial values double as the defaults that _read passes for each field.
    int64_t supplies = 0;
    double volume = 0.8;
    bool vibrate = true;
    std::string survivor = "rider";
    Vector3 spawn{0.0f, 2.0f, 0.0f};
};

Meta _read(const std::string& json) {
    Meta m;
    // Text that does not parse, or whose root is not an object, becomes an empty dictionary, so
    // every field below falls back in the ordinary way.
    const Dictionary d = parse_json_object(json).value_or(Dictionary());
    // The argument m.supplies is read before the assignment, so it still holds the initial value
    // when it serves as the default.
    m.supplies = rec_int(d, "supplies", m.supplies, 0, 1'000'000);
    m.volume = rec_float(d, "volume", m.volume, 0.0, 1.0);
    m.vibrate = rec_bool(d, "vibrate", m.vibrate);
    m.survivor = rec_string(d, "survivor", m.survivor);
    m.spawn = rec_vector3(d, "spawn", m.spawn);
    return m;
}

TEST(Record, CorruptedFieldsTakeTheirDefaults) {
    // Supplies the expected value wherever a row's field is absent or refused, so the table
    // follows any change to Meta's initial values.
    const Meta def;
    struct Row {
        const char* json;
        int64_t supplies;
        double volume;
    };
    // Values just outside a bound show that nothing is clamped: 1.0000001 gives the default 0.8,
    // not 1.0. 18446744073709551615 is the largest uint64 and does not fit an int64. In the mixed
    // rows each field is judged on its own.
    const Row rows[] = {
        {R"({"supplies": 40, "volume": 0.5})", 40, 0.5},
        {R"({"supplies": 40.0, "volume": 1})", 40, 1.0},       // a whole real; an int where a real goes
        {R"({"supplies": 40.9})", 40, def.volume},             // the fraction is dropped
        {R"({"supplies": "40", "volume": "0.5"})", def.supplies, def.volume},
        {R"({"supplies": -1, "volume": 1.0000001})", def.supplies, def.volume},
        {R"({"supplies": 1000001, "volume": -0.1})", def.supplies, def.volume},
        {R"({"supplies": 1000000, "volume": 0})", 1000000, 0.0},  // the bounds themselves are in range
        {R"({"supplies": 1e300, "volume": 1e300})", def.supplies, def.volume},
        {R"({"supplies": 18446744073709551615})", def.supplies, def.volume},
        {R"({"supplies": true, "volume": null})", def.supplies, def.volume},
        {R"({"supplies": [4], "volume": {"v": 1}})", def.supplies, def.volume},
        {R"([1, 2])", def.supplies, def.volume},
        {R"({"supplies": )", def.supplies, def.volume},
    };
    for (const Row& r : rows) {
        const Meta m = _read(r.json);
        EXPECT_EQ(m.supplies, r.supplies) << r.json;
        // Exact comparison works because var_float returns the stored double or the default
        // unchanged.
        EXPECT_EQ(m.volume, r.volume) << r.json;
    }
}

TEST(Record, ValueReadersRefuseBadKinds) {
    constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    // No row below contains a 9, so a result of (9, 9, 9) can only be the default.
    const Vector3 def3(9.0f);
    EXPECT_EQ(var_float(Variant(NAN_), 2.0), 2.0);
    EXPECT_EQ(var_float(Variant(-double(INF)), 2.0), 2.0);
    EXPECT_EQ(var_int(Variant(NAN_), 7), 7);
    // The lowest int64 is also the default lower bound, so this shows that the bound is inclusive.
    EXPECT_EQ(var_int(Variant(std::numeric_limits<int64_t>::min()), 7), std::numeric_limits<int64_t>::min());
    // 0 and 1 are the two probe defaults inside var_int. These two checks prove that a real value
    // equal to a probe is not mistaken for a refusal.
    EXPECT_EQ(var_int(Variant(0), 7), 0);
    EXPECT_EQ(var_int(Variant(1), 7), 1);
    // A number is no bool: converting 1 would give true, so false shows the default was taken.
    EXPECT_EQ(var_bool(Variant(1), false), false);
    EXPECT_EQ(var_string(Variant(5), "x"), "x");

    struct Row {
        Variant in;
        Vector3 expected;
    };
    const Row rows[] = {
        {Variant(Vector3(1, 2, 3)), Vector3(1, 2, 3)},
        {Variant(Array{1, 2.5, -3}), Vector3(1, 2.5f, -3)},  // as JSON writes a vector
        {Variant(Array{1, 2}), def3},
        {Variant(Array{1, 2, 3, 4}), def3},
        {Variant(Array{1, "2", 3}), def3},
        {Variant(Array{1, 2, 1e300}), def3},  // beyond a float
        {Variant(Array{1, 2, NAN_}), def3},
        {Variant(Vector3(1, INF, 3)), def3},
        {Variant(Vector2(1, 2)), def3},
        {Variant(), def3},
    };
    for (const Row& r : rows) EXPECT_EQ(var_vector3(r.in, def3), r.expected) << r.in.type_name();

    // Three numbers leave alpha at 1, while the two-number list on the next line matches neither
    // accepted length and yields the default.
    EXPECT_EQ(var_color(Variant(Array{1, 0.5, 0}), Color()), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(var_color(Variant(Array{1, 0.5}), Color(0, 0, 1)), Color(0, 0, 1));
    EXPECT_EQ(var_vector2(Variant(Array{3, 4}), Vector2(0.0f)), Vector2(3, 4));
}

TEST(Record, ElementsAreLengthChecked) {
    // One element of each kind, so an index also selects the kind: 0 int, 1 real, 2 string, 3
    // list, 4 dictionary.
    const Array a{1, 2.5, "s", Array{1}, Dictionary()};
    EXPECT_EQ(elem_int(a, 0, -1), 1);
    EXPECT_EQ(elem_int(a, 1, -1), 2);
    EXPECT_EQ(elem_int(a, 2, -1), -1);
    EXPECT_EQ(elem_int(a, -1, -1), -1);  // no counting from the end
    EXPECT_EQ(elem_int(a, 5, -1), -1);   // one past the end
    EXPECT_EQ(elem_int(a, std::numeric_limits<int64_t>::max(), -1), -1);
    // The 2.5 stored here exceeds the upper bound 2.0, so the default 0.0 comes back.
    EXPECT_EQ(elem_float(a, 1, 0.0, 0.0, 2.0), 0.0);
    EXPECT_EQ(elem_string(a, 2), "s");
    EXPECT_EQ(elem_array(a, 3).size(), 1u);
    EXPECT_TRUE(elem_array(a, 4).empty());
    EXPECT_TRUE(elem_dict(a, 99).empty());
}

TEST(Record, SkippedEntriesAreCounted) {
    const JsonResult r = parse_json(R"({"facades": [{"t": 1}, 3, {"t": "x"}, null, {"t": 2}]})");
    // Stops the test here on a parse failure, since everything below reads r.value.
    ASSERT_TRUE(r.ok);
    RecordStats stats;
    int64_t sum = 0;
    for (const Variant& e : rec_array(r.value.as_dictionary(), "facades")) {
        // For the entries 3 and null, as_dictionary gives an empty dictionary, so the lookup finds
        // Nil and t becomes -1. The entry with "x" also reads -1.
        const int64_t t = var_int(rec_field(e.as_dictionary(), "t"), -1);
        // Only t = 1 and t = 2 pass, which gives the sum 3 with two entries kept and three
        // skipped.
        if (!stats.keep(e.is_dictionary() && t >= 0)) continue;
        sum += t;
    }
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(stats.kept, 2);
    EXPECT_EQ(stats.skipped, 3);
    EXPECT_TRUE(rec_array(r.value.as_dictionary(), "missing").empty());
    EXPECT_TRUE(rec_dict(r.value.as_dictionary(), "facades").empty());  // a list is no dictionary
}

}  // namespace
}  // namespace engine
