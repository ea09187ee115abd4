/*
 * Checks that ids and typed handles stop resolving once their object dies, even after the slot is
 * taken again, and that tags and printable names keep their rules. Slot reuse is provoked by
 * destroying one object just before creating the next, so that case relies on no other object
 * being created or freed in between.
 */
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace engine {
namespace {

struct Thing : Object {
    const char* get_class() const override { return "Thing"; }
};
// An Object that is not a Thing, so the cast in ObjRef<Thing>::get() fails on a live id.
struct Other : Object {};

TEST(Object, StaleIdStaysNullAfterItsSlotIsReused) {
    auto a = std::make_unique<Thing>();
    const ObjectId old_id = a->get_instance_id();
    ObjRef<Thing> ref(a.get());
    EXPECT_EQ(object_from_id(old_id), a.get());
    a.reset();
    EXPECT_EQ(object_from_id(old_id), nullptr);
    EXPECT_FALSE(ref.is_valid());

    // The freed slot is reused by the next object, under a new generation.
    auto b = std::make_unique<Thing>();
    // Holds because the constructor takes the most recently freed slot first.
    EXPECT_EQ(b->get_instance_id().slot, old_id.slot);
    EXPECT_NE(b->get_instance_id().generation, old_id.generation);
    EXPECT_EQ(ref.get(), nullptr);
    // Generation 0 is never handed out, so this misses although the slot is occupied.
    EXPECT_EQ(object_from_id(ObjectId{old_id.slot, 0}), nullptr);
    EXPECT_EQ(object_from_id(ObjectId{}), nullptr);
    // Slot 1073741824 lies past the end of the table and exercises the bounds check.
    EXPECT_EQ(object_from_id(ObjectId{1u << 30, 1}), nullptr);
}

TEST(Object, TypedRefAnswersNullForAnotherKind) {
    Other o;
    ObjRef<Thing> as_thing = ObjRef<Thing>::from_id(o.get_instance_id());
    ObjRef<Object> as_object = ObjRef<Object>::from_id(o.get_instance_id());
    EXPECT_EQ(as_thing.get(), nullptr);
    EXPECT_EQ(as_object.get(), &o);
}

TEST(Object, RefRoundTripsThroughVariant) {
    Thing t;
    ObjRef<Thing> ref(&t);
    EXPECT_EQ(ObjRef<Thing>::from_variant(ref.to_variant()).get(), &t);
    // A tag of another kind reads as no object.
    EXPECT_TRUE(ObjRef<Thing>::from_variant(Variant(int64_t(5))).is_null());
}

TEST(Object, MetaKeepsFirstSetOrderAndDefaults) {
    Thing t;
    t.set_meta("b", 1);
    t.set_meta("a", "x");
    t.set_meta("b", 2.5);  // replacing keeps the place
    EXPECT_EQ(t.meta_keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(t.get_meta("b"), Variant(2.5));
    EXPECT_EQ(t.get_meta("missing", 7), Variant(7));
    EXPECT_TRUE(t.get_meta("missing").is_nil());
    t.remove_meta("b");
    // Removing a name that was never set does nothing.
    t.remove_meta("never");
    EXPECT_FALSE(t.has_meta("b"));
    EXPECT_EQ(t.meta_keys(), (std::vector<std::string>{"a"}));
}

TEST(Object, UniqueNamesAreNeverReused) {
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i) {
        Thing t;  // each takes the slot the previous one freed
        EXPECT_EQ(t.unique_name()[0], 'm');
        names.insert(t.unique_name());
    }
    EXPECT_EQ(names.size(), 4u);
}

}  // namespace
}  // namespace engine
