// The survivor's face inputs, once a frame after the grip targets: effort by what the body is
// doing, panting when winded, a held breath under water, a cold grimace, a wince when health drops
// at once, a smile when something new goes into the bag, and eyes that look toward the camera. The
// face is left alone while the camera looks at the back of the head (except on a ladder); a
// capture's face override replaces all of it.
#include <algorithm>
#include <cmath>

#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/survival.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {
constexpr float PI = 3.14159265358979f;
}

float Player::face_effort(float spd) const {
    switch (state) {
        case CLIMB: return 0.8f;
        case RAFT: return glm::length(_input_vec()) > 0.1f ? 0.55f : 0.1f;
        case SWIM: return 0.3f + 0.4f * std::clamp(spd / 2.0f, 0.0f, 1.0f);
        case DIVE: return 0.5f;
        case LEAP: return 0.6f;
        case DROWN: return 1.0f;
        default: return current_anim == "run" ? 0.35f : 0.0f;
    }
}

void Player::_face_step(float spd) {
    if (!face) return;
    engine::Camera3D* cam = get_tree() ? engine::current_camera(get_tree()) : nullptr;
    if (cam && face_override.empty()) {
        engine::Vector3 view = -cam->get_global_transform().basis[2];
        view.y = 0.0f;
        view = engine::safe_normalize(view);
        face->skip = glm::dot(view, engine::Vector3(std::sin(vis_yaw), 0.0f, std::cos(vis_yaw))) > 0.45f && state != CLIMB;
    } else {
        face->skip = false;
    }
    if (!face_override.empty()) {
        for (const auto& [name, value] : face_override) face->set_input(name, value);
        return;
    }
    _update_face(spd);
}

void Player::_update_face(float spd) {
    if (!face) return;
    FaceRig& f = *face;
    f.effort = face_effort(spd);
    f.pant = head_under ? 0.0f : std::clamp((0.55f - stamina / 100.0f) * 2.2f, 0.0f, 1.0f);
    f.under = head_under ? 1.0f : 0.0f;
    if (survival) {
        f.cold = float(std::clamp((40.0 - survival->warmth) / 30.0, 0.0, 1.0));
        const float hp = float(survival->health);
        if (_face_hp >= 0.0f && hp < _face_hp - 0.35f) f.wince(std::clamp((_face_hp - hp) / 4.0f, 0.5f, 1.0f));
        _face_hp = hp;
        int items = 0;
        for (const BagSlot& s : survival->bag) items += s.n;
        if (_face_items >= 0 && items > _face_items) f.flash_smile(0.8f);
        _face_items = items;
    }
    if (rig) {
        float d = rig->yaw + PI - vis_yaw;
        d = std::remainder(d, 2.0f * PI);
        const float k = std::clamp(2.2f - std::abs(d), 0.0f, 1.0f);
        f.look = {-0.6f * d * k, -0.4f * rig->pitch};
    }
}

}  // namespace game
