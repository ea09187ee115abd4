#pragma once
// PoseRecord: a procedural pose of the survivor, limb key ("neck", "ua_l", "fa_r", "th_l" ...) to
// the direction the bone points in the body frame (x the character's left, y up, z forward). Keys
// keep the order they were added in (the jitter reads it); setting a key that is there keeps its
// place. A key that is absent leaves its bone at rest. `grip` marks the raft boarding pose.
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"

namespace game {

struct PoseRecord {
    std::vector<std::pair<std::string_view, engine::Vector3>> keys;
    bool grip = false;

    const engine::Vector3* find(std::string_view k) const {
        for (const auto& [name, dir] : keys)
            if (name == k) return &dir;
        return nullptr;
    }
    bool has(std::string_view k) const { return find(k) != nullptr; }
    void set(std::string_view k, const engine::Vector3& dir) {
        for (auto& [name, d] : keys)
            if (name == k) {
                d = dir;
                return;
            }
        keys.emplace_back(k, dir);
    }
    void erase(std::string_view k) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].first == k) {
                keys.erase(keys.begin() + long(i));
                return;
            }
    }
};

// A timed key list: rows [time in seconds, pose] with non-decreasing times, all with the same keys.
using TimedKeys = std::vector<std::pair<float, PoseRecord>>;

}  // namespace game
