#include "engine/render/gpu_timer.h"

#include <gtest/gtest.h>

#include <array>

namespace engine {
namespace {

// A stand-in driver: which slots have results, what they hold, and which were read.
struct FakeQueries {
    std::array<bool, GpuTimerRing::SIZE> ready{};
    std::array<uint64_t, GpuTimerRing::SIZE> ns{};
    std::array<int, GpuTimerRing::SIZE> reads{};

    void collect(GpuTimerRing& ring, bool disjoint = false) {
        ring.collect(
            disjoint, [this](int k) { return ready[size_t(k)]; },
            [this](int k) {
                ++reads[size_t(k)];
                return ns[size_t(k)];
            });
    }
};

// Times one frame and reads it back at once: the context's first interval, which is dropped.
void warm_up(GpuTimerRing& ring, FakeQueries& q, uint64_t first_ns = 827'146'000'000ull) {
    const int slot = ring.begin();
    ring.end(slot);
    q.ready[size_t(slot)] = true;
    q.ns[size_t(slot)] = first_ns;
    q.collect(ring);
    q.ready[size_t(slot)] = false;
}

TEST(GpuTimerRing, ReportsNothingUntilAResultIsAvailable) {
    GpuTimerRing ring;
    FakeQueries q;
    EXPECT_FALSE(ring.last_ms().has_value());  // read before any frame was timed

    // Three frames go out; the driver has finished none of them.
    for (int frame = 0; frame < 3; ++frame) {
        q.collect(ring);
        const int slot = ring.begin();
        ASSERT_EQ(slot, frame);
        ring.end(slot);
    }
    q.collect(ring);
    EXPECT_FALSE(ring.last_ms().has_value());
    EXPECT_EQ(q.reads, (std::array<int, 3>{0, 0, 0})) << "a result was read before it was available";
    EXPECT_EQ(ring.begin(), -1) << "every slot waits: this frame goes untimed";

    // The first frame's interval (the clock's whole reading on llvmpipe) says nothing.
    q.ready[0] = true;
    q.ns[0] = 827'146'000'000ull;
    q.collect(ring);
    EXPECT_FALSE(ring.last_ms().has_value());
    EXPECT_FALSE(ring.is_pending(0));

    // The third frame's result arrives before the second's, which stays pending.
    q.ready[2] = true;
    q.ns[2] = 6'500'000;
    q.collect(ring);
    ASSERT_TRUE(ring.last_ms().has_value());
    EXPECT_DOUBLE_EQ(*ring.last_ms(), 6.5);
    EXPECT_TRUE(ring.is_pending(1));
    EXPECT_FALSE(ring.is_pending(2));
    q.collect(ring);
    EXPECT_EQ(q.reads, (std::array<int, 3>{1, 0, 1})) << "each result is read once, and only when available";
}

TEST(GpuTimerRing, KeepsTheNewestResultAndWholeSixtyFourBitIntervals) {
    GpuTimerRing ring;
    FakeQueries q;
    warm_up(ring, q);  // slot 0
    for (int k = 0; k < 3; ++k) ring.end(ring.begin());  // slots 1, 2, 0
    // Slot 1's frame took 5 s (beyond what 32 bits of nanoseconds hold), slot 2's 2 ms.
    q.ready = {false, true, true};
    q.ns = {0, 5'000'000'000ull, 2'000'000};
    q.collect(ring);
    ASSERT_TRUE(ring.last_ms().has_value());
    EXPECT_DOUBLE_EQ(*ring.last_ms(), 2.0) << "oldest first, so the newest result wins";
    EXPECT_TRUE(ring.is_pending(0));
    EXPECT_EQ(ring.begin(), 1) << "the freed oldest slot is next";

    GpuTimerRing slow;
    FakeQueries one;
    warm_up(slow, one);
    slow.end(slow.begin());  // slot 1
    one.ready[1] = true;
    one.ns[1] = 5'000'000'000ull;
    one.collect(slow);
    ASSERT_TRUE(slow.last_ms().has_value());
    EXPECT_DOUBLE_EQ(*slow.last_ms(), 5000.0);
}

TEST(GpuTimerRing, DropsDisjointAndImplausibleIntervalsButFreesTheirSlots) {
    struct Case {
        const char* what;
        bool disjoint;
        uint64_t ns;
        bool kept;
    };
    const Case cases[] = {
        {"plain", false, 3'000'000, true},
        {"disjoint", true, 3'000'000, false},
        {"longer than any drawn frame", false, GpuTimerRing::MAX_NS + 1, false},
    };
    for (const Case& c : cases) {
        GpuTimerRing ring;
        FakeQueries q;
        warm_up(ring, q);
        const int slot = ring.begin();
        ring.end(slot);
        q.ready[size_t(slot)] = true;
        q.ns[size_t(slot)] = c.ns;
        q.collect(ring, c.disjoint);
        EXPECT_EQ(ring.last_ms().has_value(), c.kept) << c.what;
        EXPECT_FALSE(ring.is_pending(slot)) << c.what;
    }
}

}  // namespace
}  // namespace engine
