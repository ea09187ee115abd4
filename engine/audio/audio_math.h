#pragma once
// Level conversions and limits shared by the mixer, its effects and the players.
#include <algorithm>
#include <cmath>

namespace engine {

constexpr float AUDIO_SILENCE_DB = -80.0f;      // volumes at or below this are silent
constexpr float AUDIO_CUTOFF_OPEN_HZ = 20000.0f;  // a low-pass at or above this passes everything

// dB to a linear gain; at or below AUDIO_SILENCE_DB (and for NaN) the gain is exactly 0.
inline float db_to_linear(float db) {
    if (!(db > AUDIO_SILENCE_DB)) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

// A linear gain to dB; 0 and below read as AUDIO_SILENCE_DB.
inline float linear_to_db(float gain) {
    if (!(gain > 0.0f)) return AUDIO_SILENCE_DB;
    return std::max(AUDIO_SILENCE_DB, 20.0f * std::log10(gain));
}

// Replaces NaN and infinities from outside callers by a fallback, so one bad value never spreads
// through the mix.
inline float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace engine
