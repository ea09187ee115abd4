#pragma once
// How a positional voice sounds from the listener: inverse-distance attenuation that fades to
// silence at the maximum distance, left/right panning, and a low-pass that closes with distance.
// Pure functions of the listener's transform and the source's position, so they are tested alone
// and shared by every positional player.
#include "engine/audio/audio_server.h"
#include "engine/core/math_types.h"

namespace engine {

struct SpatialSettings {
    float unit_size = 1.0f;        // reference distance in m: full volume up to here
    float max_distance = 100.0f;   // m; silent at and beyond
    float cutoff_hz = 5000.0f;     // the distance low-pass reached where attenuation is strong
    float panning = 0.6f;          // 0 keeps both sides equal, 1 silences the far side when side-on
};

// The distance gain alone: min(1, unit / d), faded to 0 over the last fifth of the range so the
// voice never stops with a jump. 0 at and beyond max_distance.
float spatial_distance_gain(float distance, const SpatialSettings& s);

// The voice's per-side gains and its low-pass cutoff. The listener looks down its -z axis with +x
// to its right (a camera's convention).
VoiceSpatial compute_voice_spatial(const Transform3D& listener, const Vector3& source, const SpatialSettings& s);

}  // namespace engine
