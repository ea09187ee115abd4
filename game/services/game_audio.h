#pragma once
// GameAudio: the first global service. Until the audio and platform services land it holds the
// settings fields the run frame reads, with their defaults, and plays nothing.
#include <string>

#include "engine/core/math_types.h"
#include "engine/scene/node.h"

namespace game {

class GameAudio : public engine::Node {
public:
    GameAudio() { set_name("GameAudio"); }
    const char* get_class() const override { return "GameAudio"; }

    // Settings (saved as one record by the full service).
    int frame_cap = 60;        // 30 or 60
    bool auto_res = true;      // automatic render scaling
    int quality = -1;          // chosen preset index; -1 = the device's default
    bool seen_intro = false;
    double look_speed = 1.0;   // 0.4..2.0
    bool invert_y = false;
    bool look_smooth = true;
    bool cam_follow = false;
    bool show_fps = false;
    double hud_margin = 0.0;   // 0..40 px

    void save_settings() {}
    void play(const std::string& /*id*/, double /*db*/ = 0.0, double /*pitch_var*/ = 0.06, int /*variant*/ = -1) {}
    void play_at(const std::string& /*id*/, const engine::Vector3& /*at*/, double /*db*/ = 0.0, double /*reach*/ = 40.0,
                 double /*pitch_var*/ = 0.06) {}
    void ambience(const std::string& /*loop*/, double /*level*/) {}
    void silence_ambience() {}
    void set_underwater(bool on) { underwater = on; }
    void play_music(const std::string& /*id*/, double /*level*/) {}

    bool underwater = false;
};

}  // namespace game
