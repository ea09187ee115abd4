#pragma once
// The player's settings: one record held as public fields of GameAudio and stored as one JSON
// object in "settings.json" in the user data folder. Reading clamps every value into its range and
// takes a missing or mistyped key as its documented default; writing stores the whole record.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace game {

inline constexpr const char* SETTINGS_PATH = "settings.json";
// Keys that belong to the device and never travel with the cloud saved game.
inline constexpr std::array<const char*, 3> LOCAL_ONLY_SETTINGS = {"quality", "cap", "auto_res"};
// Version of the "fps" key: older files stored it with another meaning, so it is honoured only
// from this version on.
inline constexpr int SETTINGS_FPS_VERSION = 2;

struct SettingsRecord {
    double music_vol = 0.7;    // "music", 0..1, music bus gain
    double sfx_vol = 0.9;      // "sfx", 0..1, ambience and effects bus gain
    int quality = -1;          // "quality", -1 automatic, else 0 LOW .. 2 HIGH
    bool show_fps = false;     // "fps", the HUD's performance line
    bool seen_intro = false;   // "seen_intro"
    int frame_cap = 60;        // "cap", 30 or 60
    bool auto_res = true;      // "auto_res", automatic render scaling
    int vibration = 2;         // "vib", 0 off, 1 light, 2 full
    double look_speed = 1.0;   // "look", 0.4..2.0
    int hud_margin = 0;        // "hud_margin", 0..40 px
    bool invert_y = false;     // "inv_y"
    bool cam_follow = false;   // "cam_follow"
    bool look_smooth = true;   // "look_smooth"
    double text_scale = 1.0;   // "text", 0.9..1.3
    std::string language;      // "lang", empty = the phone's language

    // Reads a stored object into the fields. "music" and "sfx" keep the current value when
    // missing; every other key takes its default.
    void read_from(const engine::Dictionary& d);
    // All sixteen keys, "fps_v" included.
    engine::Dictionary to_dict() const;
};

// The record's file: false when the file is missing or is not a JSON object (a damaged file is
// logged once). The fields are left untouched then.
bool read_settings_file(SettingsRecord& record);
// Writes the whole record atomically; false when the write failed.
bool write_settings_file(const SettingsRecord& record);

}  // namespace game
