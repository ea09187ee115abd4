#pragma once
// Animation: a clip of keyed tracks, shared by every player (and every instance of a model) that
// uses it. A track drives one value of one target:
//
//   - a bone of a Skeleton3D: `path` names the skeleton node from the player's root node, `sub`
//     the bone ("Armature/Skeleton3D", "Spine2");
//   - a Node3D's own transform: `path` names the node, `sub` is empty;
//   - a blend shape weight: `path` names a MeshInstance3D, `sub` the mesh's shape ("smile").
//
// Keys are sorted by time. Values are Vector4: xyz for positions and scales, a quaternion as
// (x, y, z, w) for rotations, x for blend weights. Sampling before the first key gives the first
// value, after the last the last one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {

enum class TrackType : uint8_t { Position, Rotation, Scale, BlendShape };

struct AnimationTrack {
    TrackType type = TrackType::Position;
    std::string path;   // target node, relative to the player's root node ("" or "." for the root)
    std::string sub;    // bone or blend shape name; empty for a node's own transform
    bool step = false;  // hold each key until the next one (no interpolation)
    std::vector<float> times;
    std::vector<Vector4> values;

    size_t key_count() const { return times.size(); }
    // The value at `time` (seconds); a track without keys gives zero.
    Vector4 sample(float time) const;
    void remove_key(size_t index);
};

class Animation {
public:
    std::string name;
    float length = 0.0f;  // seconds
    bool loop = false;    // shared: every player of this clip sees a change
    // Ground speed of the clip played at speed 1 once its root travel was stripped (clip units per
    // second); 0 when the clip does not travel, below 0 while it was never measured.
    float natural_speed = -1.0f;
    std::vector<AnimationTrack> tracks;

    // Index of the track with that target and type, or -1.
    int find_track(std::string_view path, std::string_view sub, TrackType type) const;
    // Index of the first track of `type` whose bone (sub) is `sub`, whatever the path, or -1.
    int find_bone_track(std::string_view sub, TrackType type) const;
    AnimationTrack& add_track(TrackType type, std::string path, std::string sub = {});
};

// Makes a travelling clip play in place and measures how fast it travels. Done once per shared clip:
// a clip whose natural_speed was already measured (>= 0) is left alone and its speed returned.
//  1. With `drop_repeated_second_key`: every track with more than 3 keys whose second key equals
//     its first loses the second key.
//  2. The position track of the first of `root_bones` that has one is the root; without one or with
//     fewer than 2 keys, natural_speed becomes 0.
//  3. drift = last value - first value with its vertical part zeroed, period = max(last time -
//     first time, 0.001); every key loses drift * (time - first time) / period, so the forward
//     travel is removed linearly and the vertical bob stays; the clip's length becomes the last key's
//     time; natural_speed = |drift| / period when |drift| > 0.01, else 0.
float strip_root_travel(Animation& clip, const std::vector<std::string>& root_bones, bool drop_repeated_second_key);

}  // namespace engine
