/*
 * Works through a table of picture rows: each is staged, held under its camera until it has
 * settled, then photographed or, without a display, described in text. _update drives this through
 * step: 0 waits and notes the home point, 1 picks and stages row n, 2 holds and takes it. The rows
 * share one survivor, day and helicopter, so _stage first clears what the last row left and then
 * hands over by the row's kind. The mark map carries one-time tags and small values between calls.
 * Environment variables read in _start choose the rows and conditions.
 */
#include "game/runs/char_shot_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/anim/skeleton_3d.h"
#include "engine/render/image.h"
#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/pick_probe.h"
#include "game/runs/run_output.h"
#include "game/services/platform.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/ladder_clearance.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"

namespace game {

namespace {

// World up, also the camera's up in _cam unless it looks straight along it.
constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};

// A row is name, kind, amount, camera offset and look height; the last three default when left
// out. The kind picks the staging and the settling time, while many name prefixes pick a scene of
// their own, so renaming a row can change what it does. A row's place is the number in its
// picture's file name, so a row put in the middle renumbers those after it. If ROWS is larger than
// the list, the rest are rows with empty names.
constexpr std::array<ShotRow, CharShotRun::ROWS> TABLE = {{
    {"front", "idle", 0.0f, {0.0f, 1.55f, 2.3f}, 1.1f},
    {"face", "idle", 0.0f, {0.25f, 1.65f, 0.85f}, 1.6f},
    {"side_walk", "walk", 0.55f, {2.6f, 1.4f, 0.3f}, 1.0f},
    {"back_run", "run", 1.0f, {0.6f, 1.7f, -2.6f}, 1.1f},
    {"ots", "game"},
    {"swim", "swim", 0.6f, {1.3f, 1.5f, 1.1f}, 0.0f},
    {"dive", "dive", 0.6f, {2.3f, 0.5f, 0.2f}, 0.0f},
    {"raft", "raft", 1.0f, {2.4f, 1.3f, 0.6f}, 0.0f},
    {"raft_front", "raft", 1.0f, {0.5f, 1.2f, 2.2f}, 0.0f},
    {"raft_close", "raft", 1.0f, {0.9f, 1.0f, 1.0f}, 0.0f},
    {"torch", "torch", 0.0f, {-1.0f, 1.5f, 1.6f}, 1.1f},
    {"face_neutral", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"face_effort", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"face_pant", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"face_smile", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"face_hurt", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"face_under", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"face_look", "face", 0.0f, {0.0f, 1.6f, 0.6f}, 1.58f},
    {"ui_bag", "ui"},
    {"ui_fonts", "ui"},
    {"ui_survivors", "ui"},
    {"ui_settings", "ui"},
    {"ui_revive", "ui"},
    {"ui_landmarks", "ui"},
    {"ui_boon", "ui"},
    {"ui_summary", "ui"},
    {"ui_craft", "ui"},
    {"ui_stash", "ui"},
    {"ui_plan_ach", "game"},
    {"ui_menu", "ui"},
    {"ui_credits", "ui"},
    {"ui_plan", "game"},
    {"sl_stranded", "view"},
    {"tank_hero", "view"},
    {"smoke", "view"},
    {"fx_body", "view"},
    {"fx_escape", "view"},
    {"fx_junk", "view"},
    {"fx_spray", "view"},
    {"fx_cables", "view"},
    {"fx_escape2", "view"},
    {"smoke_night", "view"},
    {"tank_near", "view"},
    {"str_signal", "view"},
    {"str_shelter", "view"},
    {"str_hide", "view"},
    {"str_injured", "view"},
    {"bundles", "view"},
    {"drop", "view"},
    {"lm_henge_air", "view", 1.0f, {9.0f, 8.0f, 13.0f}, 1.5f},
    {"lm_henge_raft", "view", 2.0f, {4.0f, 3.5f, 9.0f}, 0.0f},
    {"lm_moai_air", "view", 1.0f, {5.0f, 4.0f, 12.0f}, 2.6f},
    {"lm_moai_dive", "view", 2.0f, {1.5f, 2.6f, 6.0f}, 2.4f},
    {"lm_moai_close", "view", 1.0f, {1.2f, 4.2f, 5.5f}, 4.6f},
    {"lm_liberty_air", "view", 1.0f, {9.0f, 7.0f, 12.0f}, 2.5f},
    {"lm_liberty_dive", "view", 2.0f, {4.0f, 3.2f, 8.0f}, 2.0f},
    {"lm_tower_air", "view", 1.0f, {-12.0f, 6.0f, 16.0f}, 5.0f},
    {"lm_tower_dive", "view", 3.0f, {-4.0f, 3.0f, 8.0f}, 1.5f},
    {"trap_all", "view"},
    {"gfx_ots", "game"},
    {"gfx_city", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_facade", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_dusk", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_facade_dusk", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_water", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_storm", "view", 3.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_moon", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_water1", "view", 1.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_skyline_dusk", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_city_dawn", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_spout", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_heli", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_heli_side", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"gfx_heli_ladder", "view", 2.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"con_garden", "view"},
    {"con_garden_ots", "view"},
    {"con_garden_close", "view"},
    {"con_terrace", "view"},
    {"con_terrace_close", "view"},
    {"con_life", "view"},
    {"con_life_street", "view"},
    {"con_green", "view"},
    {"con_green_close", "view"},
    {"con_party", "view"},
    {"con_party_close", "view"},
    {"con_lite", "view"},
    {"sl_balcony", "view"},
    {"sl_ac", "view"},
    {"sl_laundry", "view"},
    {"sl_sign", "view"},
    {"sl_pigeons", "view"},
    {"sl_cat", "view"},
    {"con_ivy", "view"},
    {"sos_wide", "view"},
    {"sos_close", "view"},
    {"sos_can", "view"},
    {"sos_ots", "view"},
    {"walk_seq", "walk", 0.55f, {2.4f, 1.1f, 0.0f}, 0.9f},
    {"run_seq", "run", 1.0f, {2.6f, 1.1f, 0.0f}, 0.9f},
    {"swim_seq", "swim", 0.8f, {2.0f, 1.4f, 0.4f}, 0.0f},
    {"hand_idle", "idle", 0.0f, {-0.75f, 1.05f, 0.55f}, 0.85f},
    {"climb_close", "climb", 0.0f, {0.9f, 1.5f, 1.1f}, 0.0f},
    {"climb", "climb", 0.0f, {1.6f, 0.6f, 1.8f}, 0.0f},
    {"climb_back", "climb", 0.0f, {0.4f, 0.4f, -2.0f}, 0.0f},
    {"wet_waist", "view"},
    {"wet_waist_back", "view"},
    {"wet_half", "view"},
    {"wet_face", "view"},
    {"wet_dry", "view"},
    {"wet_drip", "view"},
    {"ladder_wall", "view"},
    {"ladder_top", "view"},
    {"ladder_top_side", "view"},
    {"npc_signal", "view"},
    {"npc_shelter", "view"},
    {"npc_hide", "view"},
    {"npc_injured", "view"},
    {"npc_looter", "view"},
    {"surge_mid", "view"},
    {"surge_after", "view"},
    {"surge_before", "view"},
    {"surge_close", "view"},
    {"pv_camp", "view"},
    {"pv_roof", "view"},
    {"pv_leanto", "view"},
    {"onb_search", "game"},
    {"onb_fire", "game"},
    {"onb_jump", "game"},
    {"int_pharmacy", "view"},
    {"int_shop", "view"},
    {"int_hardware", "view"},
    {"int_pharmacy_back", "view"},
    {"int_pharmacy_wet", "view"},
    {"int_shop_wet", "view"},
    {"int_shop_close", "view"},
    {"int_pharmacy_close", "view"},
    {"ico_edge", "view"},
    {"ico_face", "view"},
    {"ico_heli", "view"},
    {"ico_heli_b00", "view"},
    {"ico_heli_b01", "view"},
    {"ico_heli_b02", "view"},
    {"ico_heli_b03", "view"},
    {"ico_heli_b04", "view"},
    {"ico_heli_b05", "view"},
    {"ico_heli_b06", "view"},
    {"ico_heli_b07", "view"},
    {"ico_heli_b08", "view"},
    {"ico_heli_b09", "view"},
    {"ico_heli_b10", "view"},
    {"ico_heli_b11", "view"},
    {"ico_heli_b12", "view"},
    {"ico_heli_b13", "view"},
    {"ico_heli_b14", "view"},
    {"ico_heli_b15", "view"},
    {"ico_above", "view"},
    {"ico_below", "view"},
    {"act_search", "view", 0.45f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"act_chop", "view", 0.29f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"act_chop2", "view", 0.4f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"act_hit", "view", 0.2f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"act_hit2", "view", 0.29f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"act_looter", "view", 0.45f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {"ld_rescue", "view"},
    {"ld_dusk", "view"},
    {"ld_dive", "view"},
    {"ld_raft", "view"},
    {"ld_camp", "view"},
}};

// The build's pictures: the menu backdrops (the loading rows' scenes), the postcards (the
// landmark rows' staging with the row's day, camera offset and look height) and the story cards.
const std::array<ShotRow, CharShotRun::BUILD_ROWS> BUILD_TABLE = {{
    {"mn_rescue", "view"},
    {"mn_dusk", "view"},
    {"mn_raft", "view"},
    {"mn_camp", "view"},
    {"pc_henge", "view", 1.0f, {7.0f, 8.5f, 10.0f}, 0.0f},
    {"pc_moai", "view", 1.0f, {6.0f, 3.8f, 9.5f}, 2.4f},
    {"pc_liberty", "view", 1.0f, {6.5f, 3.6f, 8.5f}, 3.0f},
    {"pc_tower", "view", 1.0f, {-11.0f, 4.5f, 12.5f}, 5.0f},
    {"st_s1", "view"},
    {"st_s2", "view"},
    {"st_s3", "view"},
    {"st_s4", "view"},
    {"st_s5", "view"},
    {"st_s6", "view"},
}};

// Callers read an empty string as "not set".
std::string env(const char* name) { return engine::OS::get_env(name); }

}  // namespace

const std::array<ShotRow, CharShotRun::ROWS>& CharShotRun::SHOTS() { return TABLE; }

const std::array<ShotRow, CharShotRun::BUILD_ROWS>& CharShotRun::BUILD_SHOTS() { return BUILD_TABLE; }

// The picture's path under the LOADART folder, or "" for a row that feeds no picture of the build.
// "ld_dusk" gives "loading/dusk.jpg", "mn_dusk" gives "loading/menu_dusk.jpg", "pc_moai" gives
// "postcards/moai.jpg" and "st_s1" gives "story/s1.jpg".
std::string CharShotRun::build_picture(std::string_view row) {
    // The length test is needed because substr(3) throws on a name shorter than three characters.
    const std::string rest(row.size() > 3 ? row.substr(3) : std::string_view());
    if (row.starts_with("ld_")) {
        // The diving row is not in this list, so "ld_dive" yields no file although it can be shot
        // like the others.
        static constexpr std::string_view SCREENS[] = {"rescue", "dusk", "raft", "camp"};
        return std::find(std::begin(SCREENS), std::end(SCREENS), rest) != std::end(SCREENS) ? "loading/" + rest + ".jpg" : "";
    }
    // Any other row of the main table has no build file. The "ld_" rows stand in that table too,
    // which is why they are answered before this line.
    if (row_index(row) >= 0) return "";
    for (const ShotRow& r : BUILD_TABLE) {
        if (r.name != row) continue;
        if (row.starts_with("mn_")) return "loading/menu_" + rest + ".jpg";
        if (row.starts_with("pc_")) return "postcards/" + rest + ".jpg";
        // Only the "st_" rows of the build table are left at this point; a row with a new prefix
        // would land among the story cards.
        return "story/" + rest + ".jpg";
    }
    return "";
}

// A width of 0 tells _save_build_picture to keep the frame's own size.
std::pair<int, int> CharShotRun::build_picture_size(std::string_view row) {
    // The postcard files' own size (the journal draws them at 220 x 118, twice over for sharp screens).
    if (row.starts_with("pc_") && !build_picture(row).empty()) return {440, 236};
    return {0, 0};
}

// Looks in the main table only, so build rows give -1 just as unknown names do.
int CharShotRun::row_index(std::string_view name) {
    for (size_t i = 0; i < TABLE.size(); ++i)
        if (TABLE[i].name == name) return int(i);
    return -1;
}

// Seconds a row is held before it is taken. Climbing needs the longest, since its button press
// comes only after 0.8 seconds; kinds not named here, such as "view", "ui" and "face", get 1.0.
double CharShotRun::settle_time(std::string_view kind) {
    if (kind == "climb") return 3.2;
    if (kind == "raft") return 2.5;
    if (kind == "walk" || kind == "run" || kind == "swim" || kind == "dive") return 1.6;
    return 1.0;
}

// The row's number comes first, so "ots", the fifth row, becomes "4_ots". The length is passed
// along because a string_view need not end in a zero.
std::string CharShotRun::picture_name(int index, std::string_view row) { return fmt("%d_%.*s", index, int(row.size()), row.data()); }

// Two digits keep the frames in order when sorted by name: frame 3 of "walk_seq" is "walk_seq_03".
std::string CharShotRun::sequence_name(std::string_view row, int frame) {
    return fmt("%.*s_%02d", int(row.size()), row.data(), frame);
}

// Splits at commas, trims spaces and drops empty items: " front, ,raft" gives "front" and "raft".
// An empty text gives an empty list, which _chosen reads as every row.
std::vector<std::string> CharShotRun::split_list(std::string_view text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        // After the last comma find returns npos; the min turns that into the end of the text, and
        // the step past it then ends the loop.
        const size_t comma = std::min(text.find(',', at), text.size());
        std::string item(text.substr(at, comma - at));
        // An item of spaces only is emptied here, and the next line then erases from position 0 of
        // an empty string, which is allowed.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) out.push_back(std::move(item));
        at = comma + 1;
    }
    return out;
}

// ---- Shared pieces ----

engine::Camera3D* CharShotRun::cam() const { return rig ? rig->camera : nullptr; }

// Places the camera and aims it at a point. With no camera rig it does nothing.
void CharShotRun::_cam(const engine::Vector3& from, const engine::Vector3& to) {
    engine::Camera3D* c = cam();
    if (!c) return;
    c->set_global_position(from);
    const engine::Vector3 d = to - from;
    // A target on top of the camera gives no direction; the camera moves but keeps its last aim.
    if (glm::length(d) < 1e-4f) return;
    // Straight up or down: look with another up so the basis stays whole.
    const bool vertical = glm::length(glm::cross(glm::normalize(d), UP)) < 1e-3f;
    c->look_at(to, vertical ? engine::Vector3(0.0f, 0.0f, -1.0f) : UP);
}

void CharShotRun::_fov(float degrees) {
    if (engine::Camera3D* c = cam()) c->fov = degrees;
}

// Turns the camera about the world's up axis where it stands, in radians, positive to the left.
// Looking along -z, a quarter turn left gives -x. The y part of the direction is kept, so the view
// tilts up or down as before.
void CharShotRun::_turn_camera(float left) {
    engine::Camera3D* c = cam();
    if (!c) return;
    // The camera looks along its own negative z axis, so the third basis column is turned round.
    const engine::Vector3 f = -c->get_global_transform().basis[2];
    const float cs = std::cos(left), sn = std::sin(left);
    const engine::Vector3 at = c->get_global_position();
    _cam(at, at + engine::Vector3(f.x * cs + f.z * sn, f.y, -f.x * sn + f.z * cs));
}

void CharShotRun::_hide_hud() {
    if (main && main->hud && main->hud->root) main->hud->root->hide();
}

void CharShotRun::_rig_running(bool on) {
    if (!rig) return;
    rig->set_process(on);
    rig->set_physics_process(on);
}

// The zero speed keeps the light and the hour from moving on while a row settles.
void CharShotRun::_set_day_stopped(int day, double fraction) {
    if (!dc) return;
    dc->set_day(day, fraction);
    dc->speed = 0.0;
}

// True the first time a tag is seen, false afterwards. Tags share the map with values such as
// "climb_go", "fi" and "onb_yaw", so a new tag must not use one of those names.
bool CharShotRun::_once(const std::string& tag) {
    if (mark.count(tag)) return false;
    mark[tag] = 1.0;
    return true;
}

// Only prints. The caller must still return false, which makes _update pass over the row.
void CharShotRun::_skip(std::string_view what) {
    say("SKIP " + std::string(row().name) + ": no " + std::string(what));
}

// ---- Start ----

void CharShotRun::_start() {
    // The run's own steps must go on while the game is paused, or a row that pauses it would never
    // be taken.
    exempt_from_pausing();
    // The run names every picture itself ("DRAWS" and "shot" lines); the frame prints only a lost one.
    shot_rule = ShotRule::Silent;
    // Rows are named exactly as in the tables, separated by commas; with none given all rows are
    // drawn.
    _only = split_list(env("ONLY"));
    // Switches of this kind are on for any text at all, so STORE=0 turns it on too.
    _store = !env("STORE").empty();
    _postcard = !env("POSTCARD").empty();
    _probe = !env("PROBE").empty();
    _cond = env("COND");
    _weather = env("WEATHER");
    _planmode = env("PLANMODE");
    _plantab = env("PLANTAB");
    _featdemo = !env("FEATDEMO").empty();
    _intdbg = env("INTDBG");
    _loadart = env("LOADART");
    const std::string day_at = env("DAYAT");
    // A fraction of the day from 0 to 1: "1.7" becomes 1.0, and text that is no number counts as
    // 0.0. When DAYAT is not set _day_at is left alone, and the tests for >= 0 elsewhere tell the
    // two cases apart.
    if (!day_at.empty()) _day_at = std::clamp(std::atof(day_at.c_str()), 0.0, 1.0);
    const std::string pick = env("PICKAT");
    _pick_at = pick_probe::parse_point(pick);
    _pick_all = !env("PICKALL").empty();
    // Said only when something was given but could not be read; no PICKAT at all is silent.
    if (!pick.empty() && !_pick_at)
        say("PICKAT \"" + pick + "\" is not two numbers separated by a comma (x,y in viewport pixels); no pick listing");
    if (_postcard) _hide_hud();
    const std::string model = env("MODEL");
    if (!model.empty() && main && p) {
        const SurvivorDef* def = nullptr;
        for (const SurvivorDef& s : Meta::SURVIVORS())
            if (s.id == model) def = &s;
        if (!def) {
            say("MODEL " + model + " is no survivor; the survivor keeps its model");
        } else {
            // The saved choice and the model are changed together, so code that asks the meta data
            // sees the survivor who is on screen.
            main->meta.survivor = model;
            p->set_model(std::string(def->model));
        }
    }
}

// ---- Per frame ----

void CharShotRun::_store_clean() {
    Hud* hud = main ? main->hud : nullptr;
    if (!hud) return;
    hud->banner_t = -1.0;
    for (engine::Label* l : {hud->banner_title, hud->banner_sub})
        if (l) l->modulate.a = 0.0f;
    if (hud->hint) hud->hint->hide();
    hud->toast_t = -1.0;
    if (hud->toast_label) hud->toast_label->hide();
    // The mode is set only when it differs, so an idle card is not rebuilt each frame.
    if (hud->plan_card && hud->plan_card->mode != PlanCard::ICON) hud->plan_card->_set_mode(PlanCard::ICON);
}

// Written again on every held frame, because the running game keeps changing these values: breath
// stays full so a dive can be held, and COND keeps the survivor cold, hurt or winded.
void CharShotRun::_conditions() {
    if (p) p->breath = p->breath_max;
    if (_cond == "cold" && sv) sv->warmth = 5.0;
    if (_cond == "hurt" && sv) sv->health = 12.0;
    if (_cond == "winded" && p) {
        p->stamina = 2.0f;
        p->_winded = true;
    }
    // Any WEATHER text asks for a dry sky; "moon" adds a clear, full moon to it.
    if (!_weather.empty()) _fair_weather(_weather == "moon");
}

// Stops the rain at once and marks the current day as dry, so it does not start again. Only that
// day is marked; since _conditions repeats the call, a row that changes the day is covered as
// well.
void CharShotRun::_fair_weather(bool moon) {
    Threats* th = main ? main->threats : nullptr;
    if (!th || !dc) return;
    // The window covers the whole day; the end lies a little past 1 so that the last moment falls
    // inside too.
    th->dry_at[dc->day] = {0.0, 1.01};
    th->rain_k = 0.0;
    th->surface_wet = 0.0;
    if (moon) {
        th->night_clear[dc->day] = {0.0, 1.01};
        dc->moon = 1.0;
        dc->_moon_k = 1.0;
    }
}

// A storm_t of 0 or more means a storm is running. Its effects are ended only then, while the
// storm strength in the day cycle is cleared in any case.
void CharShotRun::_end_storm() {
    Threats* th = main ? main->threats : nullptr;
    if (th && th->storm_t >= 0.0) {
        th->storm_t = -1.0;
        th->_end_storm_fx();
    }
    if (th && dc) th->storm_day = dc->day;  // a storm due later this day does not start under the shot
    if (dc) dc->storm = 0.0;
}

// One step of the run per frame. step says what the run is waiting for and step_t how long it has
// waited; places that set step by hand must also put step_t back to 0, or the next wait would be
// cut short.
void CharShotRun::_update(double delta) {
    if (_store) _store_clean();
    if (!main || !p || !dc) {
        say("CHARSHOTS needs the survivor and the day cycle");
        if (get_tree()) get_tree()->quit(0);
        return;
    }
    if (step == 0) {
        _draw_3d_for_take(false);
        // The world gets one second to come to rest before anything is measured.
        if (step_t <= 1.0) return;
        // The time given by DAYAT, or else 0.35 of day 1. Rows that need another hour set it
        // themselves while being staged.
        _set_day_stopped(1, _day_at >= 0.0 ? _day_at : 0.35);
        // Noted before any row has moved the survivor; the pose, game and menu cameras all return
        // to this point.
        home = p->get_global_position();
        _next();
        return;
    }
    if (step == 1) {
        // A row left out costs a frame; the pass that draws the build's pictures passes over them
        // all in one, since every frame of the town costs seconds of software GL.
        while (n < _row_count() && !_chosen()) {
            ++n;
            if (_loadart.empty()) return;
        }
        // Checked before anything reads the row, since n now lies past the end of the table.
        if (n >= _row_count()) {
            if (get_tree()) get_tree()->quit(0);
            return;
        }
        if (_stage()) {
            _next();
            // A frame that alone lasts longer than the settling time means the very next update
            // takes the picture, so the 3D world must already be drawn now.
            _draw_3d_for_take(delta > settle_time(row().kind));
        } else {
            // A row that could not be staged is passed over and step stays 1, so the next update
            // tries the one after it.
            ++n;
        }
        return;
    }
    // Step 2: hold the row until it settles, then take it.
    _conditions();
    if (row().kind == "climb") _climb_press();
    // The camera is set on every held frame, the taken one included, because the survivor it
    // follows may still move.
    _frame_camera(delta);
    // Sequence rows save their own frames and never reach _take, so they do not wait for the
    // settling time either.
    if (row().name.ends_with("_seq")) {
        if (_sequence_frame()) {
            ++n;
            step = 1;
            step_t = 0.0;
        }
        return;
    }
    if (step_t <= settle_time(row().kind)) {
        // Looks one frame ahead, guessing that the next is as long as this one. With a settling
        // time of 1.0, a step_t of 0.95 and a frame of 0.1 the sum is 1.05, so drawing is switched
        // on for the frame about to be taken.
        _draw_3d_for_take(step_t + delta > settle_time(row().kind));
        return;
    }
    _take();
    // Off again only after the take, which uses the frame that has been drawn.
    _draw_3d_for_take(false);
    ++n;
    step = 1;
    step_t = 0.0;
}

void CharShotRun::_draw_3d_for_take(bool taken_next) {
    // Only the pass of the build's pictures: the table's own passes draw every frame, as a player
    // would see them.
    if (!_loadart.empty()) Platform::get().set_draw_3d(taken_next);
}

// Whole names are compared, so "raft" does not also pick "raft_front".
bool CharShotRun::_chosen() const { return _only.empty() || std::find(_only.begin(), _only.end(), row().name) != _only.end(); }

// Brings the world from wherever the last row left it to the start of row n. The common resets
// come first, then the kind's own staging, then what depends on the survivor's new place. False
// means the row is to be skipped.
bool CharShotRun::_stage() {
    _return_lent_camp();
    const ShotRow& r = row();
    Hud* hud = main->hud;
    // The menu rows leave the main menu up; the rows after them need the run again, from the camp
    // roof at the row table's day and time.
    if (main->in_menu && r.kind != "ui") {
        main->_start_run(false);
        _set_day_stopped(1, 0.35);
        if (_postcard) _hide_hud();
    }
    // The summary panel of an earlier ui row would cover this picture. It is closed unless the
    // game itself has the summary on.
    if (r.kind != "ui" && hud && hud->meta_ui && shown(hud->meta_ui->summary_panel) && !hud->summary_on) hud->hide_meta();
    // Only "game" rows are seen through the player's camera. For the others the rig must rest, or
    // it would move the camera away from where _cam puts it.
    _rig_running(r.kind == "game");
    if (r.name.starts_with("ui_plan")) _stage_plan_card();
    // Speed and stick are cleared before the staging below, because the pose rows push the stick
    // there.
    p->velocity = engine::Vector3(0.0f);
    p->move_input = engine::Vector2(0.0f);
    // Comes before the rig's yaw is set further down, which reads the "onb_yaw" mark.
    if (r.name.starts_with("onb_")) _stage_tip();
    bool ok = true;
    if (r.kind == "ui") {
        ok = _stage_ui();
    } else if (r.kind == "game") {
        p->face_override.clear();
        p->_set_state(Player::LAND);
        _place(home);
    } else if (r.kind == "view") {
        ok = _stage_view();
    } else {
        ok = _stage_pose();
    }
    if (!ok) return false;
    // The survivor has jumped to a new place; without the reset they would be drawn sliding there
    // from the old one.
    p->reset_physics_interpolation();
    if (rig) {
        // The count test avoids creating the mark by reading it. Rows other than the tips look
        // straight along yaw 0, all with the camera tilted 12 degrees down.
        rig->yaw = r.name.starts_with("onb_") && mark.count("onb_yaw") ? float(mark["onb_yaw"]) : 0.0f;
        rig->pitch = glm::radians(-12.0f);
    }
    return true;
}

// Hands the camera to the row's kind. Game rows are left out on purpose, since the rig drives
// them, and ui rows get a fixed view of the home point behind their panels.
void CharShotRun::_frame_camera(double /*delta*/) {
    const ShotRow& r = row();
    if (r.kind == "view") {
        _view_camera();
    } else if (r.kind == "ui") {
        _cam(home + engine::Vector3(-1.2f, 1.9f, 3.2f), home + engine::Vector3(0.0f, 1.1f, 0.0f));
    } else if (r.kind != "game") {
        _pose_camera();
    }
}

void CharShotRun::_take() {
    const ShotRow& r = row();
    // Without a display there is no picture to save, so the row reports its numbers as text
    // instead.
    if (!has_display()) {
        _headless_lines();
        return;
    }
    const std::string name = picture_name(n, r.name);
    _shot(name);
    const Platform& pf = Platform::get();
    say(fmt("DRAWS %s: %d draw calls, %d objects, %llu primitives", name.c_str(), pf.draw_calls(), pf.objects_drawn(),
            static_cast<unsigned long long>(pf.primitives())));
    say("shot " + name);
    // Lists what lies under the PICKAT point through the camera in use at the moment of the shot.
    if (_pick_at && get_tree())
        if (const engine::Camera3D* c = engine::current_camera(get_tree()))
            for (const std::string& line : pick_probe::list(get_tree()->get_root(), *c, *_pick_at, _pick_all)) say(line);
    if (!_loadart.empty()) _save_build_picture();
}

// Writes the frame just shot a second time, as a JPEG in the build's folders. Rows without a build
// path leave quietly; a lacking frame, a folder that cannot be made or a failed write all end in
// the FAILED line.
void CharShotRun::_save_build_picture() {
    const std::string_view name = row().name;
    const std::string picture = build_picture(name);
    if (picture.empty()) return;
    const std::filesystem::path file = std::filesystem::path(_loadart) / picture;
    const engine::Image* frame = last_frame();
    const auto [w, h] = build_picture_size(name);
    bool saved = false;
    if (frame && !frame->is_empty() && make_out_dir(file.parent_path().string())) {
        // Postcards are scaled to cover 440 x 236, the other pictures keep the frame's size.
        saved = w > 0 ? frame->cover_resized(w, h).save_jpg(file.string(), 90) : frame->save_jpg(file.string(), 90);
    }
    say((saved ? "LOADART saved " : "LOADART FAILED ") + picture);
}

// Prints what a picture would have shown: state and place for every row, rung and rail clearance
// while climbing, and how well the hands meet the paddle on the raft.
void CharShotRun::_headless_lines() {
    const ShotRow& r = row();
    say(fmt("pose %.*s state %d pos %s", int(r.name.size()), r.name.data(), p->state,
            vec_text(p->get_global_position(), 0.001).c_str()));
    // Clearance is measured only if the press really led to climbing; the printed state shows when
    // it did not.
    if (r.kind == "climb" && p->state == Player::CLIMB) {
        const LadderClearance c = ladder_clearance(*p, p->climb.ladder);
        say(fmt("  clear of rungs %.3f (%s) rails %.3f (%s)", double(c.rungs), c.rung_part.c_str(), double(c.rails),
                c.rail_part.c_str()));
    }
    if (r.kind != "raft") return;
    for (int side : {-1, 1}) {
        const engine::Vector3 g = p->grip_world(side);
        // A distance of -1 in the output means it could not be measured, as there was no paddle or
        // no hand bone.
        double d = -1.0, w = -1.0;
        if (p->paddle) {
            const engine::Transform3D pt = p->paddle->get_global_transform();
            // Normalized because a scaled paddle would have a longer axis and spoil the projection
            // below.
            const engine::Vector3 axis = glm::normalize(pt.basis[1]);
            const engine::Vector3 rel = g - pt.origin;
            // Distance from the grip to the shaft's line: the part along the axis is taken away
            // and the rest measured. With the axis (0, 1, 0) and a grip at (0.03, 0.5, 0.04) from
            // the origin, (0.03, 0, 0.04) is left, so 0.05.
            d = glm::length(rel - axis * glm::dot(rel, axis));
        }
        // Side 1 is the left hand and -1 the right.
        const int wrist = p->bone(side > 0 ? "L Hand" : "R Hand");
        if (wrist >= 0 && p->skel) {
            // The bone's pose is relative to the skeleton, so it is taken into the world before it
            // is compared with the grip.
            const engine::Vector3 at = p->skel->get_global_transform().xform(p->skel->get_bone_global_pose(wrist).origin);
            w = glm::length(g - at);
        }
        say(fmt("  grip %d dist to shaft %.3f wrist->grip %.3f", side, d, w));
    }
}

}  // namespace game
