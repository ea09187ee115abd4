#pragma once
// The recipe of every sound id: how its samples are made. A recipe gets its own seeded random
// source, the wanted length and the variant number, and returns one buffer per channel.
// Loop recipes return buffers that repeat seamlessly: sample 0 follows the last sample.

#include <string>
#include <vector>

#include "tools/sfxgen/dsp.h"

namespace sfxgen {

struct Sound {
    std::vector<Buffer> channels;
    double peak_db = -2.0;   // the level the generator normalises the peak to (dBFS)
};

using Recipe = Sound (*)(Rng& rng, double seconds, int variant);

struct RecipeEntry {
    const char* id;
    Recipe recipe;
};

// All recipes, one-shots, loops and music together. Returns null for an id without a recipe.
Recipe find_recipe(const std::string& id);

// The per-family lists the registry joins (oneshots.cpp, loops.cpp, music.cpp).
const std::vector<RecipeEntry>& oneshot_recipes();
const std::vector<RecipeEntry>& loop_recipes();
const std::vector<RecipeEntry>& music_recipes();

// Helpers for loop recipes: runs `step` for two periods of `period` samples and keeps the second,
// so every filter is in its steady state and the result repeats without a seam. `step` gets the
// sample index modulo the period and returns one value per channel through `out`.
template <class Step>
std::vector<Buffer> render_periodic(size_t period, int channels, Step step) {
    std::vector<Buffer> result(size_t(channels), Buffer(period, 0.0f));
    float out[2] = {0.0f, 0.0f};
    for (size_t i = 0; i < period * 2; ++i) {
        step(i % period, out);
        if (i >= period)
            for (int c = 0; c < channels; ++c) result[size_t(c)][i - period] = out[c];
    }
    return result;
}

// White noise that repeats every `period` samples.
Buffer periodic_white(Rng& rng, size_t period);

inline Sound mono(Buffer b, double peak_db = -2.0) { return Sound{{std::move(b)}, peak_db}; }

}  // namespace sfxgen
