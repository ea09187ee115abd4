#include "game/survivor/ladder_clearance.h"

#include <array>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/core/segments.h"
#include "game/survivor/player.h"

namespace game {

namespace {

using engine::Vector3;

// Each piece from one joint to the next with the flesh's radius round the bone line.
struct Part {
    const char* from;
    const char* to;
    float radius;
};
constexpr std::array<Part, 9> PARTS = {{
    {"Pelvis", "Spine2", 0.12f},
    {"Spine2", "Neck", 0.12f},
    {"L Thigh", "L Calf", 0.07f},
    {"R Thigh", "R Calf", 0.07f},
    {"L Calf", "L Foot", 0.05f},
    {"R Calf", "R Foot", 0.05f},
    {"L UpperArm", "L Forearm", 0.045f},
    {"R UpperArm", "R Forearm", 0.045f},
    {"Neck", "Head", 0.06f},
}};
constexpr float RUNG_RADIUS = 0.018f;
constexpr float RAIL_RADIUS = 0.03f;  // the square rail's half width and a little of its corners
constexpr float REACH = 1.6f;         // rungs farther above or below the pelvis are not looked at
constexpr float RAIL_ABOVE = 0.77f;   // how far the rails rise over the ladder's top (into the hoops)

}  // namespace

LadderClearance ladder_clearance(const Player& p, const LadderRecord& l) {
    LadderClearance out;
    if (!p.skel || l.empty()) return out;
    const engine::Transform3D g = p.skel->get_global_transform();
    const auto joint = [&](const char* name, Vector3& at) {
        const int b = p.find_game_bone(name);
        if (b < 0) return false;
        at = g.xform(p.skel->get_bone_global_pose(b).origin);
        return true;
    };
    Vector3 pelvis;
    if (!joint("Pelvis", pelvis)) return out;
    const float step = std::max(l.step, 0.05f);
    const Vector3 axis = l.wall + l.n * l.out;  // the rungs' centre line, at height 0
    // The ladders' builder puts rungs a step apart from `rung0` to 0.35 m over the climb's top.
    const int top_rung = int(std::floor((l.top_y + 0.35f - l.rung0) / step)) - 1;
    for (const Part& part : PARTS) {
        Vector3 a, b;
        if (!joint(part.from, a) || !joint(part.to, b)) continue;
        const int lo = std::max(0, int(std::floor((pelvis.y - REACH - l.rung0) / step)));
        const int hi = std::min(int(std::ceil((pelvis.y + REACH - l.rung0) / step)), top_rung);
        for (int i = lo; i <= hi; ++i) {
            const Vector3 c = axis + Vector3(0.0f, l.rung0 + step * float(i), 0.0f);
            const float gap = engine::segment_distance(a, b, c - l.tan * l.rail, c + l.tan * l.rail) - part.radius - RUNG_RADIUS;
            if (gap < out.rungs) out.rungs = gap, out.rung_part = part.from;
        }
        for (float k : {-l.rail, l.rail}) {
            const Vector3 foot = axis + l.tan * k + Vector3(0.0f, l.rung0 - step, 0.0f);
            const Vector3 top = axis + l.tan * k + Vector3(0.0f, l.top_y + RAIL_ABOVE, 0.0f);
            const float gap = engine::segment_distance(a, b, foot, top) - part.radius - RAIL_RADIUS;
            if (gap < out.rails) out.rails = gap, out.rail_part = part.from;
        }
    }
    return out;
}

}  // namespace game
