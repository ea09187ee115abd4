/*
 * Exercises Variant and Dictionary through their public interface: typed reads, narrowing to
 * integers, deep copies, the moved-from state, equality with hashing, and ordered keyed storage.
 * Each test builds its own values, so none depends on another having run. Many getters are given
 * defaults such as -99 that a conversion would not produce, so a silent conversion shows up as a
 * mismatch. The Dictionary tests rest on the Variant rules, because keys are matched by Variant
 * equality and hash.
 */
#include "engine/core/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(Variant, KindsNeverConvertSilently) {
    const Variant i = 1;
    const Variant f = 1.0;
    EXPECT_NE(i, f);  // Int and Float are different values
    EXPECT_EQ(i.as_float(-1.0), -1.0);
    EXPECT_EQ(f.as_int(-1), -1);
    EXPECT_EQ(i.to_float(), 1.0);
    EXPECT_EQ(Variant("1").to_int(-7), -7);
    EXPECT_EQ(Variant(true).as_int(-3), -3);
    EXPECT_EQ(Variant(3).as_bool(true), true);
    EXPECT_EQ(Variant(2.5f).type(), VariantType::Float);
    EXPECT_EQ(Variant(uint32_t{7}).type(), VariantType::Int);
    EXPECT_EQ(Variant(nullptr).type(), VariantType::Nil);
}

TEST(Variant, ToIntDropsTheFractionOfFiniteRealsInRange) {
    constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Row {
        Variant in;
        int64_t expected;
    };
    // -99 marks a refused value. The accepted range is half open: -2^63 is exactly the int64
    // minimum, while 2^63 is one past the maximum, and casting it would be undefined behaviour.
    const Row rows[] = {
        {Variant(30.0), 30},
        {Variant(2.9), 2},
        {Variant(-2.9), -2},
        {Variant(int64_t{-5}), -5},
        {Variant(NAN_), -99},
        {Variant(INF), -99},
        {Variant(-INF), -99},
        {Variant(9223372036854775808.0), -99},  // 2^63: just outside int64
        {Variant(-9223372036854775808.0), std::numeric_limits<int64_t>::min()},
        {Variant(1e300), -99},
        {Variant("30"), -99},
        {Variant(), -99},
    };
    for (const Row& r : rows) EXPECT_EQ(r.in.to_int(-99), r.expected) << r.in.type_name();
}

TEST(Variant, ContainersAreCopiedNotShared) {
    Variant bag = Array{1, 2};
    bag.array().push_back(Dictionary());
    Variant stash = bag;  // a deep copy
    stash.array()[0] = 10;
    // The write goes two levels down. Copying the outer array copied the nested dictionary too, so
    // bag must still see an empty one at index 2.
    stash.array()[2].dictionary().set("plank", 3);
    EXPECT_EQ(bag.as_array()[0], Variant(1));
    EXPECT_TRUE(bag.as_array()[2].as_dictionary().empty());
    EXPECT_NE(bag, stash);

    Variant moved = std::move(stash);
    EXPECT_TRUE(stash.is_nil());  // NOLINT: a moved-from Variant is Nil by contract
    EXPECT_EQ(moved.as_array()[2].as_dictionary().get("plank"), Variant(3));
}

TEST(Variant, WrongKindContainerAccess) {
    const Variant n = 5;
    EXPECT_TRUE(n.as_array().empty());
    EXPECT_TRUE(n.as_dictionary().empty());
    Variant nil;
    nil.dictionary().set("a", 1);  // Nil turns into an empty dictionary
    EXPECT_TRUE(nil.is_dictionary());
    Variant s = "text";
    s.array().push_back(1);  // another kind is replaced
    EXPECT_EQ(s, Variant(Array{1}));
}

TEST(Variant, EqualityAndHashAgree) {
    constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
    // A Dictionary finds keys by hash, so equal values must hash alike. 0.0 and -0.0 differ in
    // their bits, as do NaN and -NaN, so hashing raw bits would lose such keys.
    const std::pair<Variant, Variant> equal[] = {
        {Variant(0.0), Variant(-0.0)},
        {Variant(NAN_), Variant(-NAN_)},
        {Variant(Vector3(0.0f, 1.0f, -0.0f)), Variant(Vector3(-0.0f, 1.0f, 0.0f))},
        {Variant(Array{1, "a"}), Variant(Array{1, "a"})},
        {Variant(ObjectId{3, 1}), Variant(ObjectId{3, 1})},
    };
    for (const auto& [a, b] : equal) {
        EXPECT_EQ(a, b) << a.type_name();
        EXPECT_EQ(std::hash<Variant>{}(a), std::hash<Variant>{}(b)) << a.type_name();
    }
    EXPECT_NE(Variant(ObjectId{3, 1}), Variant(ObjectId{3, 2}));  // a stale handle is another value
    EXPECT_NE(Variant(Array{1, 2}), Variant(Array{2, 1}));
}

TEST(Dictionary, KeysKeepTheirKindAndOrder) {
    Dictionary d;
    d.set(3, "int");
    d.set("3", "string");
    d.set(3.0, "float");
    d.set(Vector3(1, 2, 3), "vec");
    d.set(Variant(), "nil");
    EXPECT_EQ(d.size(), 5u);
    EXPECT_EQ(d.get(3), Variant("int"));
    EXPECT_EQ(d.get("3"), Variant("string"));
    EXPECT_EQ(d.get(3.0), Variant("float"));
    EXPECT_EQ(d.get(4, "none"), Variant("none"));
    EXPECT_EQ(d.find(4), nullptr);

    d.set(3, "again");  // a replaced key keeps its place
    const std::vector<Variant> keys = d.keys();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], Variant(3));
    EXPECT_EQ(d.entry_at(0).second, Variant("again"));

    EXPECT_FALSE(d.set(Array{1}, 1));  // non-scalar keys are refused
    // operator[] has to return a reference even for a refused key, so the 5 lands in a scratch
    // value and the size stays 5.
    d[Dictionary()] = 5;
    EXPECT_EQ(d.size(), 5u);
}

TEST(Dictionary, EraseKeepsLookupsRight) {
    Dictionary d;
    for (int i = 0; i < 6; ++i) d[i] = i * 10;
    EXPECT_TRUE(d.erase(1));
    EXPECT_FALSE(d.erase(1));
    // Keys 0, 2, 3 and 5 remain, and key 5 has gone from position 5 to 3, so the positions held in
    // the index must follow.
    EXPECT_TRUE(d.erase(4));
    // Entries after an erased one moved; each key must still find its own value.
    for (int i : {0, 2, 3, 5}) EXPECT_EQ(d.get(i), Variant(i * 10)) << i;
    EXPECT_FALSE(d.has(1));
    d[1] = "back";  // re-inserted at the end
    EXPECT_EQ(d.keys().back(), Variant(1));
    EXPECT_EQ(d[7], Variant());  // operator[] inserts Nil
    EXPECT_EQ(d.size(), 6u);
    d.clear();
    EXPECT_FALSE(d.has(0));
}

TEST(Dictionary, EqualityIsOrderSensitive) {
    Dictionary a, b;
    a.set("x", 1);
    a.set("y", 2);
    b.set("y", 2);
    b.set("x", 1);
    EXPECT_NE(a, b);
    // Erasing first sends y to the end, giving x, y as in a. Setting it without the erase would
    // only replace the value at the front.
    b.erase("y");
    b.set("y", 2);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace engine
