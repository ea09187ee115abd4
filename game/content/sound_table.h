/*
 * Lists the sounds as one compile-time array, so the generator and the game can walk the same rows
 * without loading or building anything at run time. A row's id and file count together determine
 * its file names, while its kind sorts it into one of four groups. Rows are grouped by kind, and
 * the one-shots run from the most recordings down to one.
 */
#pragma once
// The game's sound set: every sound id the game plays, its kind and how many recordings it has.
// The sound generator makes exactly these files; the game loads them by the same names:
// "audio/<id>.ogg" for one recording, "audio/<id>_<n>.ogg" for n = 0.. for several.
#include <array>
#include <string_view>

namespace game::content {

// The kind can't be read off an id: amb_fire is an Emitter although other amb_ ids are Ambience,
// and bubbles_loop is Ambience while heli_loop is an Emitter.
enum class SoundKind { OneShot, Ambience, Emitter, Music };

struct SoundEntry {
    // Part of the file name, so renaming an id also renames its recordings.
    std::string_view id;
    SoundKind kind;
    // At least 1 in the rows below. Going from 1 to 2 also renames the first file, since "_0"
    // appears only when there are several: ui_click is audio/ui_click.ogg, thunder is thunder_0
    // and thunder_1.
    int files;
};

// The size must change with the rows: an extra row fails to compile, but a missing one leaves a
// blank entry with an empty id and 0 files.
inline constexpr std::array<SoundEntry, 65> SOUNDS = {{
    {"splash_big", SoundKind::OneShot, 5},      {"punch", SoundKind::OneShot, 5},
    {"wave_slap", SoundKind::OneShot, 4},       {"step", SoundKind::OneShot, 4},
    {"cloth", SoundKind::OneShot, 4},           {"hammer", SoundKind::OneShot, 4},
    {"splash_small", SoundKind::OneShot, 3},    {"bubble", SoundKind::OneShot, 3},
    {"step_wet", SoundKind::OneShot, 3},        {"wood_hit", SoundKind::OneShot, 3},
    {"chop", SoundKind::OneShot, 3},            {"rung", SoundKind::OneShot, 3},
    {"spark", SoundKind::OneShot, 3},           {"raft_creak", SoundKind::OneShot, 3},
    {"gull", SoundKind::OneShot, 3},            {"pigeon_coo", SoundKind::OneShot, 3},
    {"paddle", SoundKind::OneShot, 3},          {"cans_rattle", SoundKind::OneShot, 3},
    {"drip", SoundKind::OneShot, 3},            {"thunder", SoundKind::OneShot, 2},
    {"cat_meow", SoundKind::OneShot, 2},        {"gasp", SoundKind::OneShot, 2},
    {"shark_bite", SoundKind::OneShot, 2},      {"splash_jump", SoundKind::OneShot, 1},
    {"wood_crack", SoundKind::OneShot, 1},      {"flare_launch", SoundKind::OneShot, 1},
    {"fire_light", SoundKind::OneShot, 1},      {"items", SoundKind::OneShot, 1},
    {"drown", SoundKind::OneShot, 1},           {"heartbeat", SoundKind::OneShot, 1},
    {"surge", SoundKind::OneShot, 1},           {"eat", SoundKind::OneShot, 1},
    {"zap", SoundKind::OneShot, 1},             {"siren_far", SoundKind::OneShot, 1},
    {"strobe_tick", SoundKind::OneShot, 1},     {"wing_flap", SoundKind::OneShot, 1},
    {"alarm_far", SoundKind::OneShot, 1},       {"groan_far", SoundKind::OneShot, 1},
    {"snare_snap", SoundKind::OneShot, 1},      {"nail_board", SoundKind::OneShot, 1},
    {"shark_drone", SoundKind::OneShot, 1},     {"loudspeaker_far", SoundKind::OneShot, 1},
    {"ui_click", SoundKind::OneShot, 1},        {"ui_open", SoundKind::OneShot, 1},
    {"ui_close", SoundKind::OneShot, 1},        {"ui_confirm", SoundKind::OneShot, 1},
    {"ui_error", SoundKind::OneShot, 1},        {"ui_boon", SoundKind::OneShot, 1},
    {"ui_select", SoundKind::OneShot, 1},       {"amb_rain", SoundKind::Ambience, 1},
    {"amb_storm", SoundKind::Ambience, 1},      {"amb_wind", SoundKind::Ambience, 1},
    {"amb_wind_storm", SoundKind::Ambience, 1}, {"amb_water", SoundKind::Ambience, 1},
    {"amb_under", SoundKind::Ambience, 1},      {"bubbles_loop", SoundKind::Ambience, 1},
    {"radio_static", SoundKind::Ambience, 1},   {"amb_fire", SoundKind::Emitter, 1},
    {"drain_pour", SoundKind::Emitter, 1},      {"tarp_rain", SoundKind::Emitter, 1},
    {"heli_loop", SoundKind::Emitter, 1},       {"generator_loop", SoundKind::Emitter, 1},
    {"wire_buzz", SoundKind::Emitter, 1},       {"music_menu", SoundKind::Music, 1},
    {"music_calm", SoundKind::Music, 1},
}};

}  // namespace game::content
