#pragma once
// HandGrip: a skeleton modifier that curls the fingers of both hands toward two grip targets
// (0 open, 1 fist), eased, once a frame after the clips and the survivor's posing. Before it curls
// it runs its hook `pre` (the survivor's land overlay). It also tells the reaching code where a
// hand's grip point lies (just off the palm, most of the way to the middle knuckle) and which way
// its knuckles run. Works with both rig families; a hand whose wrist or index, middle or pinky
// root is missing leaves it unready: no curl and no hook.
#include <array>
#include <functional>
#include <vector>

#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/core/math_types.h"

namespace game {

class HandGrip : public engine::SkeletonModifier3D {
public:
    static constexpr std::array<float, 3> MAX = {1.25f, 1.6f, 1.1f};        // rad, finger joints 1..3
    static constexpr std::array<float, 3> THUMB_MAX = {0.55f, 0.6f, 0.7f};  // rad, thumb joints 1..3
    static constexpr float PINKY_K = 1.08f;

    HandGrip() : engine::SkeletonModifier3D("HandGrip") {}
    const char* get_class() const override { return "HandGrip"; }

    struct Joint {
        int bone = -1;
        engine::Quaternion rest{1.0f, 0.0f, 0.0f, 0.0f};
        engine::Vector3 axis{1.0f, 0.0f, 0.0f};  // in the bone's rest frame
        float max = 0.0f;
    };

    float grip_l = 0.3f, grip_r = 0.3f;
    std::array<float, 2> _cur{0.3f, 0.3f};
    std::array<std::vector<Joint>, 2> joints;  // 0 left, 1 right
    std::array<std::array<int, 2>, 2> palm{{{-1, -1}, {-1, -1}}};  // wrist, middle finger's first joint
    std::array<engine::Vector3, 2> palm_n{engine::Vector3(0.0f), engine::Vector3(0.0f)};
    std::array<engine::Vector3, 2> palm_a{engine::Vector3(0.0f), engine::Vector3(0.0f)};
    bool ready_ok = false;
    bool rb = false;  // the "Bip01" family
    std::function<void()> pre;

    void setup(engine::Skeleton3D& skel);
    // Skeleton-space grip point and knuckle axis of a hand (0 left, 1 right).
    // With `drawn`, from the pose the modifiers left this frame (the one that is drawn).
    engine::Vector3 grip_point(const engine::Skeleton3D& skel, int side, bool drawn = false) const;
    engine::Vector3 knuckle_axis(const engine::Skeleton3D& skel, int side) const;

    void _process_modification(engine::Skeleton3D& skel, double delta) override;
};

}  // namespace game
