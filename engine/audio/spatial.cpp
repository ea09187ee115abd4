#include "engine/audio/spatial.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float FADE_PART = 0.2f;  // the share of the range over which the last fade runs
}

float spatial_distance_gain(float distance, const SpatialSettings& s) {
    const float max_d = std::max(finite_or(s.max_distance, 0.0f), 0.0f);
    const float unit = std::max(finite_or(s.unit_size, 1.0f), 0.01f);
    const float d = std::max(finite_or(distance, max_d), 0.0f);
    if (d >= max_d) return 0.0f;
    const float inverse = d <= unit ? 1.0f : unit / d;
    const float fade_start = max_d * (1.0f - FADE_PART);
    if (d <= fade_start) return inverse;
    const float t = (max_d - d) / (max_d - fade_start);  // 1 at the fade's start, 0 at max distance
    return inverse * t * t * (3.0f - 2.0f * t);
}

VoiceSpatial compute_voice_spatial(const Transform3D& listener, const Vector3& source, const SpatialSettings& s) {
    const Vector3 local = listener.affine_inverse().xform(source);
    const float distance = glm::length(local);
    const float gain = spatial_distance_gain(distance, s);

    // Panning from the side-to-side share of the direction; a source on the listener is centred.
    float pan = distance > 1e-4f ? std::clamp(local.x / distance, -1.0f, 1.0f) : 0.0f;
    pan *= std::clamp(finite_or(s.panning, 0.0f), 0.0f, 1.0f);
    VoiceSpatial out;
    out.pan_l = gain * (1.0f - std::max(pan, 0.0f));
    out.pan_r = gain * (1.0f + std::min(pan, 0.0f));

    // The low-pass closes as the inverse-distance gain falls: open at the reference distance,
    // halfway (in octaves) to its cutoff at twice the distance, and so on.
    const float unit = std::max(finite_or(s.unit_size, 1.0f), 0.01f);
    const float inverse = distance <= unit ? 1.0f : unit / distance;
    const float cutoff = std::clamp(finite_or(s.cutoff_hz, AUDIO_CUTOFF_OPEN_HZ), 10.0f, AUDIO_CUTOFF_OPEN_HZ);
    const float k = 1.0f - inverse;
    out.cutoff_hz = k <= 0.0f || cutoff >= AUDIO_CUTOFF_OPEN_HZ
                        ? AUDIO_CUTOFF_OPEN_HZ
                        : std::exp(std::log(AUDIO_CUTOFF_OPEN_HZ) + (std::log(cutoff) - std::log(AUDIO_CUTOFF_OPEN_HZ)) * k);
    return out;
}

}  // namespace engine
