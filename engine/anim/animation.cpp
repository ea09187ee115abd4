/*
 * Samples keyed tracks at a given time, finds tracks by target, and takes the linear ground travel
 * out of a clip. Sampling relies on sorted times with one value per time, which is why removing a
 * key edits both vectors. The travel pass uses the same lookups to find the root bone's track and
 * records its result in natural_speed, which also marks the clip as done.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

namespace {

Vector4 _mix(TrackType type, const Vector4& a, const Vector4& b, float t) {
    if (type != TrackType::Rotation) return a + (b - a) * t;
    // Keys store x, y, z, w while the quaternion constructor takes w first.
    const Quaternion qa(a.w, a.x, a.y, a.z);
    const Quaternion qb(b.w, b.x, b.y, b.z);
    const Quaternion q = slerp(qa, qb, t);
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

Vector4 AnimationTrack::sample(float time) const {
    if (times.empty() || values.size() != times.size()) return Vector4(0.0f);
    if (time <= times.front()) return values.front();
    if (time >= times.back()) return values.back();
    // First key strictly after `time`; the one before it starts the span.
    const size_t hi = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // The two checks on front and back leave a time strictly between them, so hi is at least 1 and
    // at most the last index.
    const size_t lo = hi - 1;
    if (step) return values[lo];
    const float span = times[hi] - times[lo];
    const float t = span > 0.0f ? (time - times[lo]) / span : 0.0f;
    return _mix(type, values[lo], values[hi], t);
}

void AnimationTrack::remove_key(size_t index) {
    if (index >= times.size()) return;
    times.erase(times.begin() + std::ptrdiff_t(index));
    if (index < values.size()) values.erase(values.begin() + std::ptrdiff_t(index));
}

int Animation::find_track(std::string_view path, std::string_view sub, TrackType type) const {
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AnimationTrack& t = tracks[i];
        if (t.type == type && t.path == path && t.sub == sub) return int(i);
    }
    return -1;
}

int Animation::find_bone_track(std::string_view sub, TrackType type) const {
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].type == type && !tracks[i].sub.empty() && tracks[i].sub == sub) return int(i);
    }
    return -1;
}

AnimationTrack& Animation::add_track(TrackType type, std::string path, std::string sub) {
    // The returned reference is good only until the next track is added, as the vector may
    // reallocate.
    AnimationTrack& t = tracks.emplace_back();
    t.type = type;
    t.path = std::move(path);
    t.sub = std::move(sub);
    return t;
}

float strip_root_travel(Animation& clip, const std::vector<std::string>& root_bones, bool drop_repeated_second_key) {
    if (clip.natural_speed >= 0.0f) return clip.natural_speed;
    // Set before the early return below, so a clip without a usable root also counts as measured
    // and is not processed again.
    clip.natural_speed = 0.0f;
    if (drop_repeated_second_key) {
        for (AnimationTrack& t : clip.tracks) {
            if (t.key_count() > 3 && t.values.size() == t.times.size() && t.values[1] == t.values[0]) t.remove_key(1);
        }
    }
    AnimationTrack* root = nullptr;
    for (const std::string& bone : root_bones) {
        const int i = clip.find_bone_track(bone, TrackType::Position);
        if (i >= 0) {
            root = &clip.tracks[size_t(i)];
            break;
        }
    }
    if (!root || root->key_count() < 2 || root->values.size() != root->times.size()) return 0.0f;

    // Taken as a copy before the loop, because the loop changes the last key it was computed from.
    Vector4 drift = root->values.back() - root->values.front();
    drift.y = 0.0f;
    drift.w = 0.0f;
    const float t0 = root->times.front();
    const float period = std::max(root->times.back() - t0, 0.001f);
    // With times 0, 0.5, 1 and z values 0, 1, 2 the drift is 2 and the period 1, so the keys lose
    // 0, 1 and 2 and z stays at 0.
    for (size_t k = 0; k < root->times.size(); ++k) root->values[k] -= drift * ((root->times[k] - t0) / period);
    clip.length = root->times.back();
    const float travel = glm::length(Vector3(drift));
    if (travel > 0.01f) clip.natural_speed = travel / period;
    return clip.natural_speed;
}

}  // namespace engine
