#include "engine/core/rng.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/os.h"

namespace engine {

namespace {

constexpr uint64_t PCG_MULTIPLIER = 6364136223846793005ull;
// One fixed stream for every generator; only the state differs.
constexpr uint64_t PCG_INCREMENT = (0xda3e39cb94b95bdbull << 1u) | 1u;

}  // namespace

void Rng::seed(uint64_t seed) {
    // The reference PCG32 seeding: step, add the seed, step.
    _state = 0;
    randi();
    _state += seed;
    randi();
}

uint32_t Rng::randi() {
    const uint64_t old = _state;
    _state = old * PCG_MULTIPLIER + PCG_INCREMENT;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Rng::randf() { return randi() * (1.0 / 4294967296.0); }

double Rng::randf_range(double a, double b) { return a + (b - a) * randf(); }

uint64_t Rng::_rand64() {
    // Two statements: the order of two draws inside one expression is unspecified in C++.
    const uint64_t high = randi();
    return (high << 32u) | randi();
}

uint64_t Rng::_bounded(uint64_t span) {
    // Reject the low draws that would make some results more likely than others.
    if (span <= 0xffffffffull) {
        const auto s = static_cast<uint32_t>(span);
        const uint32_t threshold = static_cast<uint32_t>(-s) % s;
        for (;;) {
            const uint32_t r = randi();
            if (r >= threshold) return r % s;
        }
    }
    const uint64_t threshold = (0 - span) % span;
    for (;;) {
        const uint64_t r = _rand64();
        if (r >= threshold) return r % span;
    }
}

int64_t Rng::randi_range(int64_t a, int64_t b) {
    if (a > b) std::swap(a, b);
    // Work in unsigned arithmetic: b - a can exceed the int64 range.
    const uint64_t span = static_cast<uint64_t>(b) - static_cast<uint64_t>(a) + 1u;
    if (span == 0) return static_cast<int64_t>(_rand64());  // the whole int64 range
    return static_cast<int64_t>(static_cast<uint64_t>(a) + _bounded(span));
}

double Rng::randfn(double mean, double dev) {
    const double u1 = 1.0 - randf();  // (0, 1]: keeps the log finite
    const double u2 = randf();
    return mean + dev * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

uint32_t Rng::whole(uint32_t k) { return k == 0 ? 0 : randi() % k; }

size_t Rng::pick(size_t n) { return n == 0 ? 0 : static_cast<size_t>(_bounded(n)); }

uint64_t launch_seed() {
    if (OS::env_nonempty("BF_SEED")) return static_cast<uint64_t>(OS::env_int("BF_SEED", 0));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
           (OS::ticks_usec() << 20u);
}

Rng& global_rng() {
    static Rng rng(launch_seed());
    return rng;
}

}  // namespace engine
