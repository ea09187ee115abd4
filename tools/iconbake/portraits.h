#pragma once
// Survivor portraits for the survivors screen: each playable character standing in its idle pose,
// head and shoulders seen from a little to its left of straight ahead, on a transparent background,
// written to <dir>/<id>.png at twice the card's 204 x 196 picture area.
#include <string>
#include <string_view>

#include "game/content/rig_bones.h"
#include "tools/iconbake/bake.h"

namespace iconbake {

struct PortraitModel {
    std::string_view id;     // the survivor's id in the meta progression
    std::string_view model;  // its character model under the asset folder
};
inline constexpr PortraitModel PORTRAITS[] = {
    {"rider", game::rig::MODEL_SURVIVOR}, {"lifeguard", game::rig::MODEL_LIFEGUARD}, {"nurse", game::rig::MODEL_NURSE}};
constexpr int PORTRAIT_W = 408;
constexpr int PORTRAIT_H = 392;
constexpr float PORTRAIT_FOV_DEG = 24.0f;  // vertical
constexpr float PORTRAIT_SPAN = 0.62f;     // m of the body from the chest to above the head

// The view of a posed character: the head bone's point, the eye in front of it, so that
// PORTRAIT_SPAN fills the picture's height. False when the model has no head bone.
bool frame_portrait(engine::Node3D& model, IconView& out);

// One survivor's portrait; empty when its model did not load or has no head bone.
engine::Image bake_portrait(IconBaker& baker, const PortraitModel& p);

// Bakes every portrait; returns the number that failed (each named on stderr).
int bake_portraits(IconBaker& baker, const std::string& out_dir, bool quiet = false);

}  // namespace iconbake
