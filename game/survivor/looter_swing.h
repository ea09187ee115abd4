#pragma once
// LooterSwing: a skeleton modifier under the looter's skeleton that poses his right arm and chest
// for a blow on top of whatever clip he plays. The looter's attack logic writes `wind` (the cocked
// arm and the chest turned away) and `strike` (the arm thrown through, the chest turned back and
// bent a little) every frame; with both at 0.001 or less the clip pose shows unchanged. Works on
// the "Bip01" rig family; without either upper arm it stays idle.
#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/core/math_types.h"

namespace game {

class LooterSwing : public engine::SkeletonModifier3D {
public:
    LooterSwing() : engine::SkeletonModifier3D("LooterSwing") {}
    const char* get_class() const override { return "LooterSwing"; }

    float wind = 0.0f;    // 0..1, the wind-up
    float strike = 0.0f;  // 0..1, the blow

    // Skeleton indices, -1 when the rig lacks the bone.
    int ua_r = -1, fa_r = -1, hand_r = -1, ua_l = -1, spine1 = -1, head = -1, pelvis = -1;
    // Body axes in skeleton space at rest; n points out of his chest and the swing runs along it.
    engine::Vector3 left{1.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f}, n{0.0f, 0.0f, 1.0f};
    bool ready_ok = false;

    void setup(engine::Skeleton3D& skel);

    // The inputs the attack timers give: `wind_t` seconds into the 0.5 s wind-up (negative: none
    // runs), `strike_left` seconds left of the 0.25 s blow (negative: none runs).
    static float wind_amount(float wind_t);
    static float strike_amount(float strike_left);

    void _process_modification(engine::Skeleton3D& skel, double delta) override;

private:
    // Turns `bone` so that its child points from where it points now toward `want`, by the fraction k.
    void _turn_toward(engine::Skeleton3D& skel, int bone, int child, const engine::Vector3& want, float k) const;
};

}  // namespace game
