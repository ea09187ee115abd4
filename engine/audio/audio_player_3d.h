#pragma once
// AudioPlayer3D: a sound at the node's global position, heard from the listener (the current
// camera). Put it under a moving node to follow it; it goes when its parent goes.
//
// Loudness: full up to `unit_size`, then unit_size / distance, faded to silence over the last
// fifth of `max_distance` and silent beyond. The distance low-pass closes toward
// `attenuation_filter_cutoff_hz` as that inverse-distance gain falls (open at unit_size).
#include "engine/audio/audio_player_core.h"
#include "engine/audio/spatial.h"
#include "engine/scene/node_3d.h"

namespace engine {

class AudioPlayer3D : public Node3D, public AudioPlayerCore {
public:
    float unit_size = 1.0f;                       // m, the reference distance
    float max_distance = 100.0f;                  // m
    float attenuation_filter_cutoff_hz = 5000.0f;
    float panning_strength = 0.6f;                // 0..1

    AudioPlayer3D() = default;
    explicit AudioPlayer3D(std::string name) : Node3D(std::move(name)) {}
    const char* get_class() const override { return "AudioPlayer3D"; }

    SpatialSettings spatial_settings() const {
        return {unit_size, max_distance, attenuation_filter_cutoff_hz, panning_strength};
    }

protected:
    void _on_tree_attach() override {
        Node3D::_on_tree_attach();
        _attach_voice(this, true);
    }
    void _on_tree_detach() override {
        _detach_voice();
        Node3D::_on_tree_detach();
    }
    VoiceSpatial _spatial(const Transform3D& listener) const override {
        return compute_voice_spatial(listener, get_global_position(), spatial_settings());
    }
};

}  // namespace engine
