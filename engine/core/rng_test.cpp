/*
 * Pins the generator's exact output for given seeds, then checks the mappings built on it for
 * bounds, reachability and distribution. The generators under test have fixed seeds, so a
 * statistical check gives the same answer on each run. The last test changes the process
 * environment and puts it back afterwards.
 */
#include "engine/core/rng.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine {
namespace {

TEST(Rng, FixedSeedsGiveFixedSequences) {
    // Reference PCG32 (XSH-RR, seeded the reference way on our one stream); these values must
    // never change, or every seeded town changes with them.
    struct Row {
        uint64_t seed;
        std::array<uint32_t, 4> draws;
    };
    const Row rows[] = {
        {0, {174444157u, 2543941438u, 3225358906u, 4049947941u}},
        {42, {1898997482u, 1014631766u, 4096008554u, 633901381u}},
        {2929, {1114862879u, 4133742543u, 3321522513u, 4237410592u}},
    };
    for (const Row& r : rows) {
        Rng rng(r.seed);
        for (uint32_t expected : r.draws) EXPECT_EQ(rng.randi(), expected) << "seed " << r.seed;
    }
    // randf takes one raw draw and divides it by 2^32, so the expected value is the first draw of
    // the 2929 row.
    Rng f(2929);
    EXPECT_DOUBLE_EQ(f.randf(), 1114862879.0 / 4294967296.0);
}

TEST(Rng, StateRestoresTheSequence) {
    Rng a(7);
    a.randi();
    // The increment is a constant, so this one number is the generator's whole position in its
    // sequence.
    const uint64_t saved = a.get_state();
    const uint32_t next = a.randi();
    Rng b;
    b.set_state(saved);
    EXPECT_EQ(b.randi(), next);
    // seed clears the old state first, so the draws already made leave no trace.
    a.seed(7);
    Rng c(7);
    EXPECT_EQ(a.randi(), c.randi());
}

TEST(Rng, RangesAreInclusiveInEitherOrder) {
    struct Row {
        int64_t a, b;
    };
    // Covers reversed ends, a range of one value, and the top of int64, where adding 1 to the
    // upper end in signed arithmetic would overflow.
    const Row rows[] = {{1, 3}, {3, 1}, {-2, 2}, {5, 5}, {std::numeric_limits<int64_t>::max() - 1, std::numeric_limits<int64_t>::max()}};
    Rng rng(99);
    for (const Row& r : rows) {
        const int64_t lo = std::min(r.a, r.b), hi = std::max(r.a, r.b);
        bool seen_lo = false, seen_hi = false;
        // The widest range has five values, so missing a given end in 400 fair draws has a chance
        // of 0.8^400, about 1e-39.
        for (int i = 0; i < 400; ++i) {
            const int64_t v = rng.randi_range(r.a, r.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seen_lo = seen_lo || v == lo;
            seen_hi = seen_hi || v == hi;
        }
        EXPECT_TRUE(seen_lo && seen_hi) << r.a << ".." << r.b;
    }
    // The full int64 range does not overflow.
    rng.randi_range(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

TEST(Rng, RealsStayInTheirRanges) {
    Rng rng(3);
    for (int i = 0; i < 2000; ++i) {
        const double f = rng.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        // With reversed ends the value runs from 5 down towards 2.
        const double r = rng.randf_range(5.0, 2.0);
        ASSERT_GE(r, 2.0);
        ASSERT_LE(r, 5.0);
        ASSERT_TRUE(std::isfinite(rng.randfn(0.0, 1.0)));
    }
    EXPECT_EQ(rng.whole(0), 0u);
    EXPECT_EQ(rng.pick(0), 0u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_LT(rng.whole(6), 6u);
        ASSERT_LT(rng.pick(3), 3u);
    }
}

TEST(Rng, NormalHasRequestedMeanAndSpread) {
    Rng rng(11);
    double sum = 0.0, sq = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double v = rng.randfn(10.0, 2.0);
        sum += v;
        sq += v * v;
    }
    const double mean = sum / n;
    // The standard error of the mean is 2 / sqrt(20000), about 0.014, so the tolerance is roughly
    // seven of them.
    EXPECT_NEAR(mean, 10.0, 0.1);
    // The spread is the root of the mean square less the squared mean, which needs only the two
    // running sums.
    EXPECT_NEAR(std::sqrt(sq / n - mean * mean), 2.0, 0.1);
}

TEST(Rng, LaunchSeedComesFromTheEnvironment) {
    const char* old = std::getenv("BF_SEED");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("BF_SEED", "1234", 1);
    EXPECT_EQ(launch_seed(), 1234u);
    setenv("BF_SEED", "77abc", 1);  // prefix parse, as for every integer switch
    EXPECT_EQ(launch_seed(), 77u);
    // A null `old` means the variable was unset, which differs from set but empty, so it is
    // removed again.
    if (old) setenv("BF_SEED", saved.c_str(), 1);
    else unsetenv("BF_SEED");
}

}  // namespace
}  // namespace engine
