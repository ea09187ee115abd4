#pragma once
// Rng: PCG32 (XSH-RR, 64-bit state) with the engine's own mappings to ranges and reals, so a
// seed gives the same sequence with every compiler and standard library. Never feed it to a
// std:: distribution: those differ between libraries.
#include <cstddef>
#include <cstdint>

namespace engine {

class Rng {
public:
    explicit Rng(uint64_t seed = 0) { this->seed(seed); }

    void seed(uint64_t seed);
    uint32_t randi();                                   // the next raw 32-bit draw
    double randf();                                     // [0, 1), 32 bits of resolution
    double randf_range(double a, double b);             // between a and b (either order)
    int64_t randi_range(int64_t a, int64_t b);          // inclusive of both ends, either order
    double randfn(double mean = 0.0, double dev = 1.0); // normal (Box-Muller, one draw pair each)
    uint32_t whole(uint32_t k);                         // randi() mod k; k == 0 gives 0
    size_t pick(size_t n);                              // an index in [0, n) without bias; 0 if n == 0

    uint64_t get_state() const { return _state; }
    void set_state(uint64_t state) { _state = state; }

private:
    uint64_t _rand64();
    uint64_t _bounded(uint64_t span);  // unbiased value in [0, span); span > 0
    uint64_t _state = 0;
};

// The process-wide generator: seeded once per launch from the clock, or from the environment
// variable BF_SEED (an integer) when it is set and non-empty, so tests can pin it.
Rng& global_rng();
// The seed global_rng() takes at its first use: BF_SEED when set, else one from the clock.
uint64_t launch_seed();

}  // namespace engine
