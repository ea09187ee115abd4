#pragma once
// What the game-feel run's case groups share: flat speeds, lists as text, the centre of a ground
// rect, angles wrapped to a half turn and the world position of one of the survivor's bones.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton_3d.h"
#include "game/city/town_data.h"
#include "game/runs/scenario_script.h"
#include "game/survivor/player.h"

namespace game::feel_kit {

inline constexpr double PI = 3.14159265358979323846;

inline engine::Vector3 flat(engine::Vector3 v) { return {v.x, 0.0f, v.z}; }
inline float flat_speed(const engine::Vector3& v) { return glm::length(flat(v)); }

inline std::string list_text(const std::vector<double>& v, const char* f = "%.2f") {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + fmt(f, v[i]);
    return s + "]";
}

inline engine::Vector2 rect_centre(const GroundRect& r) { return {r.x + r.w * 0.5f, r.z + r.d * 0.5f}; }

inline double wrap_pi(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0.0) a += 2.0 * PI;
    return a - PI;
}

// The world position of a bone of the survivor's rig by its game name; none without the bone.
inline bool bone_at(const Player& p, std::string_view name, engine::Vector3& out) {
    if (!p.skel) return false;
    const int b = p.find_game_bone(name);
    if (b < 0) return false;
    out = p.skel->get_global_transform().xform(p.skel->get_bone_global_pose(b).origin);
    return true;
}

}  // namespace game::feel_kit
