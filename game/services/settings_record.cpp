/*
 * Converts the settings between the record's fields and a JSON object on disk. Loading goes from
 * text to dictionary to read_from, and the record is touched only after the whole text has parsed;
 * saving goes through to_dict. The key strings are the only link between the two directions, so a
 * new field needs the same key in both read_from and to_dict.
 */
#include "game/services/settings_record.h"

#include <algorithm>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "game/services/quality.h"

namespace game {

namespace {

double clamped(const engine::Dictionary& d, const char* key, double def, double lo, double hi) {
    return std::clamp(engine::rec_float(d, key, def), lo, hi);
}

// The clamp works on 64 bits before the cast: a stored 4294967297 becomes the upper bound, where
// narrowing first would wrap it to 1.
int clamped_int(const engine::Dictionary& d, const char* key, int def, int lo, int hi) {
    return static_cast<int>(std::clamp<int64_t>(engine::rec_int(d, key, def), lo, hi));
}

}  // namespace

void SettingsRecord::read_from(const engine::Dictionary& d) {
    music_vol = clamped(d, "music", music_vol, 0.0, 1.0);
    sfx_vol = clamped(d, "sfx", sfx_vol, 0.0, 1.0);
    // Only -1..2 are ever stored; anything else (a newer build, a hand edit) is brought into the
    // table so no reader indexes past it.
    quality = clamped_int(d, "quality", -1, -1, Quality::HIGH);
    // A file without "fps_v" counts as version 1, which is below 2, so its "fps" value is ignored.
    const int64_t fps_version = engine::rec_int(d, "fps_v", 1);
    show_fps = fps_version >= SETTINGS_FPS_VERSION && engine::rec_bool(d, "fps", false);
    seen_intro = engine::rec_bool(d, "seen_intro", false);
    // A range clamp would let 45 through; this test turns everything except 30 into 60.
    frame_cap = engine::rec_int(d, "cap", 60) == 30 ? 30 : 60;
    auto_res = engine::rec_bool(d, "auto_res", true);
    // The literal defaults from here on repeat the initialisers in SettingsRecord, so a changed
    // default has to be changed in both places.
    vibration = clamped_int(d, "vib", 2, 0, 2);
    look_speed = clamped(d, "look", 1.0, 0.4, 2.0);
    hud_margin = clamped_int(d, "hud_margin", 0, 0, 40);
    invert_y = engine::rec_bool(d, "inv_y", false);
    cam_follow = engine::rec_bool(d, "cam_follow", false);
    look_smooth = engine::rec_bool(d, "look_smooth", true);
    text_scale = clamped(d, "text", 1.0, 0.9, 1.3);
    language = engine::rec_string(d, "lang", "");
}

engine::Dictionary SettingsRecord::to_dict() const {
    engine::Dictionary d;
    d.set("music", music_vol);
    d.set("sfx", sfx_vol);
    d.set("quality", quality);
    d.set("fps", show_fps);
    // Writes the current version, not the one that was read, so "fps" is honoured on the next
    // load.
    d.set("fps_v", SETTINGS_FPS_VERSION);
    d.set("seen_intro", seen_intro);
    d.set("cap", frame_cap);
    d.set("auto_res", auto_res);
    d.set("vib", vibration);
    d.set("look", look_speed);
    d.set("hud_margin", hud_margin);
    d.set("inv_y", invert_y);
    d.set("cam_follow", cam_follow);
    d.set("look_smooth", look_smooth);
    d.set("text", text_scale);
    d.set("lang", language);
    return d;
}

bool read_settings_file(SettingsRecord& record) {
    const std::optional<std::string> text = engine::UserFiles::read_text(SETTINGS_PATH);
    // A missing file is normal on a first start, so it returns without logging.
    if (!text) return false;
    std::string why;
    const std::optional<engine::Dictionary> d = engine::parse_json_object(*text, &why);
    if (!d) {
        engine::log_once("settings.damaged", "Settings: settings.json is damaged (" + why + "); defaults are used");
        return false;
    }
    record.read_from(*d);
    return true;
}

bool write_settings_file(const SettingsRecord& record) {
    return engine::UserFiles::write_atomic(SETTINGS_PATH, engine::to_json(engine::Variant(record.to_dict())));
}

}  // namespace game
