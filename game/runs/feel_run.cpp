#include "game/runs/feel_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "engine/anim/animation_player.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/core/os.h"
#include "engine/core/json.h"
#include "engine/core/rng.h"
#include "engine/physics/character_body_3d.h"
#include "engine/platform/app.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "game/city/currents.h"
#include "game/city/floating.h"
#include "game/city/ladders.h"
#include "game/content/items.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/frame/loader.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/life/shop_fitout.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/scavenge/world_reset.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/services/world_ambience.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/looter_swing.h"
#include "game/survivor/player.h"
#include "game/runs/text_fit.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/main_menu.h"
#include "game/ui/map_view.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"
#include "game/ui/settings_panel.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

engine::Vector3 flat(engine::Vector3 v) { return {v.x, 0.0f, v.z}; }
float flat_speed(const engine::Vector3& v) { return glm::length(flat(v)); }

std::string list_text(const std::vector<double>& v, const char* f = "%.2f") {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + fmt(f, v[i]);
    return s + "]";
}

engine::Vector2 rect_centre(const GroundRect& r) { return {r.x + r.w * 0.5f, r.z + r.d * 0.5f}; }

double wrap_pi(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0.0) a += 2.0 * PI;
    return a - PI;
}

// The world position of a bone of the survivor's rig by its game name; none without the bone.
bool bone_at(const Player& p, std::string_view name, engine::Vector3& out) {
    if (!p.skel) return false;
    const int b = p.find_game_bone(name);
    if (b < 0) return false;
    out = p.skel->get_global_transform().xform(p.skel->get_bone_global_pose(b).origin);
    return true;
}

}  // namespace

// ---- Groups ----

const std::vector<FeelRun::Group>& FeelRun::GROUPS() {
    static const std::vector<Group> groups = {
        {1, {"g1_search_full", "g1_dive_stamina", "g1_heartbeat", "g1_hurt", "g1_banner", "g1_pickup_haptic"}},
        {2,
         {"g2_curves", "g2_steer", "g2_reverse", "g2_walk_steps", "g2_run_fov", "g2_shake", "g2_waterline",
          "g2_surge_haptic", "g2_craft_sound"}},
        {3, {"g3_consts", "g3_swim_speed", "g3_breath", "g3_drying", "g3_storm", "g3_fire", "g3_exhaustion"}},
        {4, {"g4_search", "g4_dive_pose", "g4_looter", "g4_shark_miss", "g4_raft", "g4_follow"}},
        {5,
         {"g5_act_cleared", "g5_double_tap", "g5_wind", "g5_storm_reset", "g5_steal", "g5_status", "g5_title",
          "g5_spear_height", "g5_shallow_exhausted", "g5_ceiling", "g5_ladder_flooded", "g5_save_uid", "g5_shark_line",
          "g5_revive_menu"}},
        {6, {"g6_flood_pacing", "g6_storms", "g6_dry_spell", "g6_collector"}},
        {7, {"g7_rod_bite", "g7_spear_stock", "g7_floats", "g7_sickness", "g7_pot_boil", "g7_fire_fuel"}},
        {8, {"g8_looter_raid", "g8_survivors", "g8_boons", "g8_heli", "g8_sleep", "g8_supply"}},
        {9,
         {"g9_text_hud", "g9_text_bag", "g9_text_craft", "g9_text_stash", "g9_text_settings", "g9_text_survivors",
          "g9_text_boon", "g9_text_summary", "g9_text_revive", "g9_text_landmarks", "g9_text_menu", "g9_text_credits"}},
        // The ids beginning "g11_", "g12_" and "g13_" are cases of this group.
        {10,
         {"g10_weather", "g10_wind", "g10_lightning", "g10_float_waves", "g10_current", "g10_surge_push",
          "g10_debris_push", "g10_body", "g10_footprints", "g10_wind_chill", "g11_fitout_bake", "g11_interact_grid",
          "g12_dry_quiet", "g12_district_merge", "g13_full_bag", "g13_fire_vs_pickup", "g13_boil_full",
          "g13_partial_grab"}},
    };
    return groups;
}

std::vector<int> FeelRun::groups_from(std::string_view feelgroup) {
    if (feelgroup.empty()) return {1, 2, 3, 4};
    const std::string text(feelgroup);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return {};  // not a number: no group
    return {int(v)};
}

std::vector<std::string> FeelRun::cases_for(const std::vector<int>& groups) {
    std::vector<std::string> out;
    for (int g : groups)
        for (const Group& group : GROUPS())
            if (group.number == g)
                for (std::string_view id : group.cases) out.emplace_back(id);
    return out;
}

// ---- Frame ----

void FeelRun::_start() {
    exempt_from_pausing();
    closing_name = "FEELTEST";
    if (dc) dc->paused = true;
    groups = groups_from(engine::OS::get_env("FEELGROUP"));
    for (std::string& id : cases_for(groups)) queue.push_back(std::move(id));
    // The text-fit cases measure against a phone's wide screen.
    if (std::find(groups.begin(), groups.end(), 9) != groups.end())
        if (engine::App* app = engine::App::current()) app->set_window_size({2400, 1080});
}

void FeelRun::_update(double delta) {
    if (closing()) return;
    ct += delta;
    if (step == 0) {
        if (ct < START_DELAY) return;
        step = 1;
        ct = 0.0;
    }
    if (queue.empty()) {
        _close();
        return;
    }
    if (run_case(queue.front())) {
        queue.pop_front();
        mark.clear();
        _text.clear();
        ct = 0.0;
    }
}

bool FeelRun::_setup() {
    if (mark.count("s")) return false;
    mark["s"] = 1.0;
    return true;
}

bool FeelRun::_once(const std::string& flag) {
    if (mark.count(flag)) return false;
    mark[flag] = 1.0;
    return true;
}

void FeelRun::_put_dive() {
    if (!p) return;
    const float level = dc ? float(dc->level) : p->water_y;
    _place({20.0f, level - 1.8f, -14.0f});
    p->water_y = level;
    p->_set_state(Player::DIVE);
    p->reset_physics_interpolation();
}

void FeelRun::_put_surface() {
    _put_dive();
    if (!p) return;
    const float level = dc ? float(dc->level) : p->water_y;
    _place({20.0f, level - Player::SWIM_ORIGIN, -14.0f});
    p->_set_state(Player::SWIM);
    p->reset_physics_interpolation();
}

void FeelRun::_back_on_roof() {
    if (!p) return;
    p->move_input = engine::Vector2(0.0f);
    p->_set_state(Player::LAND);
    _place(p->spawn_point);
    p->reset_physics_interpolation();
}

engine::Node3D* FeelRun::_nearest_searchable() const {
    const engine::Vector3 at = p->get_global_position();
    engine::Node3D* best = nullptr;
    float best_d = 0.0f;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || n->get_meta("kind").as_string() != "scavenge" || n->get_meta("searched", false).as_bool()) continue;
        const engine::Vector3 np = n->get_global_position();
        if (std::abs(np.y - at.y) > 1.0f) continue;
        const float d = glm::length(np - at);
        if (!best || d < best_d) {
            best = n;
            best_d = d;
        }
    }
    return best;
}

bool FeelRun::run_case(const std::string& id) {
    using Case = bool (FeelRun::*)();
    static const std::map<std::string, Case, std::less<>> CASES = {
        {"g1_search_full", &FeelRun::g1_search_full},
        {"g1_dive_stamina", &FeelRun::g1_dive_stamina},
        {"g1_heartbeat", &FeelRun::g1_heartbeat},
        {"g1_hurt", &FeelRun::g1_hurt},
        {"g1_banner", &FeelRun::g1_banner},
        {"g1_pickup_haptic", &FeelRun::g1_pickup_haptic},
        {"g2_curves", &FeelRun::g2_curves},
        {"g2_steer", &FeelRun::g2_steer},
        {"g2_reverse", &FeelRun::g2_reverse},
        {"g2_walk_steps", &FeelRun::g2_walk_steps},
        {"g2_run_fov", &FeelRun::g2_run_fov},
        {"g2_shake", &FeelRun::g2_shake},
        {"g2_waterline", &FeelRun::g2_waterline},
        {"g2_surge_haptic", &FeelRun::g2_surge_haptic},
        {"g2_craft_sound", &FeelRun::g2_craft_sound},
        {"g3_consts", &FeelRun::g3_consts},
        {"g3_swim_speed", &FeelRun::g3_swim_speed},
        {"g3_breath", &FeelRun::g3_breath},
        {"g3_drying", &FeelRun::g3_drying},
        {"g3_storm", &FeelRun::g3_storm},
        {"g3_fire", &FeelRun::g3_fire},
        {"g3_exhaustion", &FeelRun::g3_exhaustion},
        {"g4_search", &FeelRun::g4_search},
        {"g4_dive_pose", &FeelRun::g4_dive_pose},
        {"g4_looter", &FeelRun::g4_looter},
        {"g4_shark_miss", &FeelRun::g4_shark_miss},
        {"g4_raft", &FeelRun::g4_raft},
        {"g4_follow", &FeelRun::g4_follow},
        {"g5_act_cleared", &FeelRun::g5_act_cleared},
        {"g5_double_tap", &FeelRun::g5_double_tap},
        {"g5_wind", &FeelRun::g5_wind},
        {"g5_storm_reset", &FeelRun::g5_storm_reset},
        {"g5_steal", &FeelRun::g5_steal},
        {"g5_status", &FeelRun::g5_status},
        {"g5_title", &FeelRun::g5_title},
        {"g5_spear_height", &FeelRun::g5_spear_height},
        {"g5_shallow_exhausted", &FeelRun::g5_shallow_exhausted},
        {"g5_ceiling", &FeelRun::g5_ceiling},
        {"g5_ladder_flooded", &FeelRun::g5_ladder_flooded},
        {"g5_save_uid", &FeelRun::g5_save_uid},
        {"g5_shark_line", &FeelRun::g5_shark_line},
        {"g5_revive_menu", &FeelRun::g5_revive_menu},
        {"g6_flood_pacing", &FeelRun::g6_flood_pacing},
        {"g6_storms", &FeelRun::g6_storms},
        {"g6_dry_spell", &FeelRun::g6_dry_spell},
        {"g6_collector", &FeelRun::g6_collector},
        {"g7_rod_bite", &FeelRun::g7_rod_bite},
        {"g7_spear_stock", &FeelRun::g7_spear_stock},
        {"g7_floats", &FeelRun::g7_floats},
        {"g7_sickness", &FeelRun::g7_sickness},
        {"g7_pot_boil", &FeelRun::g7_pot_boil},
        {"g7_fire_fuel", &FeelRun::g7_fire_fuel},
        {"g8_looter_raid", &FeelRun::g8_looter_raid},
        {"g8_survivors", &FeelRun::g8_survivors},
        {"g8_boons", &FeelRun::g8_boons},
        {"g8_heli", &FeelRun::g8_heli},
        {"g8_sleep", &FeelRun::g8_sleep},
        {"g8_supply", &FeelRun::g8_supply},
        {"g10_weather", &FeelRun::g10_weather},
        {"g10_wind", &FeelRun::g10_wind},
        {"g10_lightning", &FeelRun::g10_lightning},
        {"g10_float_waves", &FeelRun::g10_float_waves},
        {"g10_current", &FeelRun::g10_current},
        {"g10_surge_push", &FeelRun::g10_surge_push},
        {"g10_debris_push", &FeelRun::g10_debris_push},
        {"g10_body", &FeelRun::g10_body},
        {"g10_footprints", &FeelRun::g10_footprints},
        {"g10_wind_chill", &FeelRun::g10_wind_chill},
        {"g11_fitout_bake", &FeelRun::g11_fitout_bake},
        {"g11_interact_grid", &FeelRun::g11_interact_grid},
        {"g12_dry_quiet", &FeelRun::g12_dry_quiet},
        {"g12_district_merge", &FeelRun::g12_district_merge},
        {"g13_full_bag", &FeelRun::g13_full_bag},
        {"g13_fire_vs_pickup", &FeelRun::g13_fire_vs_pickup},
        {"g13_boil_full", &FeelRun::g13_boil_full},
        {"g13_partial_grab", &FeelRun::g13_partial_grab},
    };
    const auto it = CASES.find(id);
    const std::vector<std::string_view>& screens = GROUPS()[8].cases;
    const bool screen = std::find(screens.begin(), screens.end(), id) != screens.end();
    if (it == CASES.end() && !screen) return true;
    if (!main || !p || !sv || !dc || !rig) {
        _missing(id, "the survivor, the bag, the day cycle or the camera rig");
        return true;
    }
    return screen ? g9_text(id) : (this->*(it->second))();
}

// ---- Group 1 ----

bool FeelRun::g1_search_full() {
    sv->bag.clear();
    for (int i = 0; i < sv->slots - 1; ++i) sv->bag.push_back({"scrap", 10});
    sv->bag.push_back({"rope", 9});
    const int rope0 = sv->count("rope");
    const std::vector<PayoutRow> rows = {{"rope", 1, 1.0}, {"plank", 2, 1.0}};
    engine::Rng rng(1);
    const std::string msg = _give(*main, rows, rng);
    _check("full bag: search gives all or nothing",
           msg == "Your bag is full" && sv->count("rope") == rope0 && sv->count("plank") == 0,
           fmt("msg '%s' rope %d->%d plank %d", msg.c_str(), rope0, sv->count("rope"), sv->count("plank")));
    sv->bag.clear();
    engine::Rng rng2(1);
    const std::string msg2 = _give(*main, rows, rng2);
    _check("empty bag: search gives every roll", sv->count("rope") == 1 && sv->count("plank") == 2, msg2);
    sv->bag.clear();
    return true;
}

bool FeelRun::g1_dive_stamina() {
    if (_setup()) {
        _put_dive();
        p->stamina = 50.0f;
        return false;
    }
    p->breath = p->breath_max;
    _stick({0.0f, -1.0f});
    if (ct <= 2.0) return false;
    _check("swimming under water costs stamina (used to restore it)", p->stamina < 50.0f, fmt("%.2f", p->stamina));
    _back_on_roof();
    return true;
}

bool FeelRun::g1_heartbeat() {
    if (_setup()) {
        _put_dive();
        mark["beats"] = 0.0;
        mark["last"] = 99.0;
        return false;
    }
    p->breath = 0.0f;
    sv->health = 100.0;
    _stick({0.0f, 0.0f});
    if (p->_snd_beat > mark["last"] + 0.05) mark["beats"] += 1.0;
    mark["last"] = p->_snd_beat;
    if (ct <= 2.0) return false;
    _check("heartbeat keeps going at zero air", mark["beats"] >= 3.0, fmt("beats %d", int(mark["beats"])));
    _back_on_roof();
    return true;
}

bool FeelRun::g1_hurt() {
    Hud* hud = main->hud;
    if (!hud || !hud->hurt_rect) {
        _missing("a blow flashes red and jolts the camera", "the HUD's hurt overlay");
        return true;
    }
    if (_setup()) {
        sv->health = 100.0;
        hud->hurt_flash = 0.0;
        rig->shake = 0.0;
        sv->hurt(12.0, "TEST");
        _check("a blow flashes red and jolts the camera", hud->hurt_flash > 0.3 && rig->shake > 0.2,
               fmt("flash %.2f shake %.2f", hud->hurt_flash, rig->shake));
        return false;
    }
    if (ct > 0.6 && _once("fade")) {
        _check("the flash fades", hud->hurt_flash < 0.2 && hud->hurt_rect->modulate.a < 0.2f,
               fmt("%.2f", hud->hurt_flash));
        sv->health = 15.0;
    }
    if (ct <= 1.4 || !mark.count("fade")) return false;
    _check("low health keeps a red edge", hud->hurt_rect->modulate.a > 0.08f, fmt("%.2f", hud->hurt_rect->modulate.a));
    sv->health = 100.0;
    return true;
}

bool FeelRun::g1_banner() {
    Hud* hud = main->hud;
    if (!hud || !hud->banner_sub) {
        _missing("day banner stays clear of the plan card", "the HUD's banner");
        return true;
    }
    if (_setup()) {
        hud->close_panels();
        hud->banner("DAY 1", "Survive 7 days on the rooftops");
        return false;
    }
    if (ct <= 1.2) return false;
    engine::Label* sub = hud->banner_sub;
    const std::shared_ptr<engine::Font> font = sub->get_theme_font();
    const float tw = font ? engine::text_width(*font, sub->get_text(), sub->get_theme_font_size()) : 0.0f;
    const float x = sub->get_global_position().x, w = sub->get_size().x;
    const float text_right = x + (w + tw) / 2.0f;
    const engine::Control* card = hud->plan_card;
    const bool card_hidden = !card || !card->is_visible_in_tree();
    const float card_left = card ? card->get_global_position().x : 0.0f;
    _check("day banner stays clear of the plan card", card_hidden || text_right <= card_left + 1.0f,
           fmt("text right %.0f, card left %.0f (label right %.0f)", text_right, card_hidden ? -1.0f : card_left, x + w));
    return true;
}

bool FeelRun::g1_pickup_haptic() {
    Haptics* hp = service<Haptics>(this);
    if (!hp) {
        _missing("no pickup buzz when nothing fits", "Haptics");
        return true;
    }
    auto fired = [hp] { return std::find(hp->fired.begin(), hp->fired.end(), "pickup") != hp->fired.end(); };
    hp->fired.clear();
    sv->bag.clear();
    for (int i = 0; i < sv->slots; ++i) sv->bag.push_back({"scrap", 10});
    sv->add("plank", 1);
    const bool first = fired();
    sv->bag.clear();
    hp->_cool.clear();
    sv->add("plank", 1);
    const bool second = fired() || hp->strength <= 0;
    _check("no pickup buzz when nothing fits", !first);
    _check("pickup buzz when something is added", second, fmt("strength %d", hp->strength));
    sv->bag.clear();
    return true;
}

// ---- Group 2 ----

bool FeelRun::g2_curves() {
    std::vector<double> s;
    for (float a : {0.05f, 0.3f, 0.6f, 0.8f, 0.9f, 1.0f}) s.push_back(Player::ground_speed(a));
    bool rising = true;
    for (size_t i = 1; i < s.size(); ++i) rising = rising && s[i] >= s[i - 1] - 0.001;
    double step = 0.0;
    for (int i = 0; i < 20; ++i)
        step = std::max(step, double(Player::ground_speed(float(i + 1) / 20.0f) - Player::ground_speed(float(i) / 20.0f)));
    _check("walk -> jog -> run is a smooth curve",
           rising && s.front() == 0.0 && std::abs(s.back() - Player::RUN_SPEED) < 0.01 && step < 0.8,
           fmt("%s, biggest step %.2f", list_text(s).c_str(), step));
    std::vector<double> w;
    for (float d : {0.15f, 0.5f, 1.0f, 1.3f}) w.push_back(Player::wade_mult(d));
    _check("wading slows with depth (ankle ~0.9, waist ~0.45)",
           // The samples are the game's floats: its floor is 0.32f, compared as such.
           w[0] > 0.88 && std::abs(w[2] - 0.45) < 0.03 && float(w[3]) >= 0.32f && w[1] > w[2], list_text(w));
    return true;
}

bool FeelRun::g2_steer() {
    const engine::Vector3 keep = p->velocity;
    auto reach = [this](engine::Vector3 from, engine::Vector3 target) {
        p->velocity = from;
        p->_steer_xz(target, 9.0f, 14.0f, 0.1);
        return flat_speed(p->velocity);
    };
    const float straight = reach({0, 0, 0}, {3, 0, 0});
    const float diagonal = reach({0, 0, 0}, glm::normalize(engine::Vector3(1, 0, 1)) * 3.0f);
    const float braking = 3.0f - reach({3, 0, 0}, {0, 0, 0});
    p->velocity = keep;
    _check("diagonals speed up like straight lines", std::abs(straight - diagonal) < 0.01f,
           fmt("%.2f vs %.2f", straight, diagonal));
    _check("braking is quicker than speeding up", braking > straight + 0.3f, fmt("brake %.2f, accel %.2f", braking, straight));
    return true;
}

bool FeelRun::g2_reverse() {
    if (_setup()) {
        _back_on_roof();
        mark["phase"] = 0.0;
        return false;
    }
    const float yaw = rig->yaw;
    const engine::Vector3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
    if (mark["phase"] == 0.0) {
        _stick({1.0f, 0.0f});
        if (ct > 1.2) {
            mark["run_speed"] = glm::dot(flat(p->velocity), right);
            mark["flip_t"] = ct;
            mark["phase"] = 1.0;
        }
        return false;
    }
    _stick({-1.0f, 0.0f});
    const double dt = ct - mark["flip_t"];
    const engine::Vector3 left = -right;
    const engine::Vector3 shown(std::sin(p->vis_yaw), 0.0f, std::cos(p->vis_yaw));
    if (!mark.count("face_t") && glm::dot(shown, left) > 0.85f) mark["face_t"] = dt;
    if (!mark.count("move_t") && glm::dot(flat(p->velocity), left) > 0.5f) mark["move_t"] = dt;
    if (dt <= 1.0) return false;
    const double face = mark.count("face_t") ? mark["face_t"] : 9.0;
    const double move = mark.count("move_t") ? mark["move_t"] : 9.0;
    _check("running, then the stick flipped: he faces the new way quickly", face < 0.3,
           fmt("%.2f s (run speed %.1f)", face, mark["run_speed"]));
    _check("running, then the stick flipped: moving the new way quickly", move < 0.3, fmt("%.2f s", move));
    _back_on_roof();
    return true;
}

bool FeelRun::g2_walk_steps() {
    if (_setup()) {
        _back_on_roof();
        p->facing = 0.0f;
        rig->yaw = float(PI);
        return false;
    }
    _stick({0.0f, -0.6f});
    if (engine::OS::env_flag("FOOTPROBE") && p->skel) {
        engine::Vector3 l(0.0f), r(0.0f);
        const float base = p->get_global_position().y;
        const bool has_l = bone_at(*p, "L Foot", l), has_r = bone_at(*p, "R Foot", r);
        say(fmt("FOOT %.2f L %.3f R %.3f anim %s", ct, has_l ? l.y - base : 0.0f, has_r ? r.y - base : 0.0f,
                p->anim ? p->anim->get_current_animation().c_str() : "-"));
    }
    if (ct > 0.8 && _once("from")) {
        mark["steps0"] = p->steps_heard;
        mark["t0"] = ct;
    }
    if (ct <= 3.3) return false;
    const double rate = (p->steps_heard - mark["steps0"]) / (ct - mark["t0"]);
    _check("walking: footsteps fall with the feet (1.2-3.2 a second)", rate > 1.2 && rate < 3.2,
           fmt("%.2f/s at %.2f m/s", rate, flat_speed(p->velocity)));
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

bool FeelRun::g2_run_fov() {
    if (!rig->camera) {
        _missing("running widens the view a touch", "the rig's camera");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        rig->camera->fov = CameraRig::FOV;
        return false;
    }
    _stick({0.0f, -1.0f});
    if (ct <= 1.6) return false;
    _check("running widens the view a touch", rig->camera->fov > CameraRig::FOV + 1.5f,
           fmt("fov %.1f at %.1f m/s", rig->camera->fov, flat_speed(p->velocity)));
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

bool FeelRun::g2_shake() {
    if (!rig->camera) {
        _missing("a jolt rolls the camera a little", "the rig's camera");
        return true;
    }
    if (_setup()) {
        rig->shake = 0.7;
        mark["roll"] = 0.0;
        return false;
    }
    const float roll = std::abs(rig->camera->get_global_transform().basis[0].y);
    mark["roll"] = std::max(mark["roll"], double(roll));
    if (ct <= 0.25) return false;
    _check("a jolt rolls the camera a little", mark["roll"] > 0.003 && mark["roll"] < 0.06,
           fmt("max roll %.4f", mark["roll"]));
    return true;
}

bool FeelRun::g2_waterline() {
    if (_setup()) {
        _put_dive();
        mark["between"] = 0.0;
        return false;
    }
    if (rig->surf_k > 0.05f && rig->surf_k < 0.95f) mark["between"] += 1.0;
    if (ct <= 1.0) return false;
    _check("the camera eases through the waterline", mark["between"] >= 2.0 && rig->surf_k > 0.95f,
           fmt("%d in-between frames, k %.2f", int(mark["between"]), rig->surf_k));
    _back_on_roof();
    return true;
}

bool FeelRun::g2_surge_haptic() {
    Haptics* hp = service<Haptics>(this);
    if (!hp) {
        _missing("the surge vibrates in two rolls, not a buzz", "Haptics");
        return true;
    }
    if (_setup()) {
        hp->fired.clear();
        hp->_cool.clear();
        dc->surging = true;
        dc->t = 0.0;
        return false;
    }
    dc->t = ct;
    if (ct <= DayCycle::SURGE_TIME) return false;
    dc->surging = false;
    const int pulses = int(std::count(hp->fired.begin(), hp->fired.end(), "surge"));
    _check("the surge vibrates in two rolls, not a buzz", pulses >= 1 && pulses <= 2, fmt("%d pulses", pulses));
    return true;
}

bool FeelRun::g2_craft_sound() {
    main->_craft_sound("torch");
    main->_craft_sound("");
    const std::vector<std::string>& torch = craft_sounds("torch");
    _check("crafting picks a sound per recipe",
           std::any_of(torch.begin(), torch.end(), [](const std::string& s) { return s.find("cloth") != std::string::npos; }));
    return true;
}

// ---- Group 3 ----

bool FeelRun::g3_consts() {
    _check("swim speeds are a clothed swimmer's",
           Player::SWIM_SPEED <= 1.1f && Player::SWIM_SPRINT <= 1.65f && Player::DIVE_SPRINT <= 1.75f &&
               Raft::SPEED > Player::SWIM_SPRINT,
           fmt("%.2f / %.2f, dive %.2f / %.2f, raft %.2f", Player::SWIM_SPEED, Player::SWIM_SPRINT, Player::DIVE_SPEED,
               Player::DIVE_SPRINT, Raft::SPEED));
    _check("thirst kills slowly, not in half a minute", Survival::THIRST_DMG <= 1.0, fmt("%.1f HP/s", Survival::THIRST_DMG));
    return true;
}

bool FeelRun::g3_swim_speed() {
    if (_setup()) {
        _put_surface();
        p->stamina = 100.0f;
        return false;
    }
    _stick({0.0f, -1.0f});
    if (ct <= 2.5) return false;
    const float v = flat_speed(p->velocity);
    _check("sprint swimming is about 1.6 m/s", v >= 1.3f && v <= 1.8f, fmt("%.2f m/s", v));
    _stick({0.0f, 0.0f});
    return true;
}

bool FeelRun::g3_breath() {
    if (_setup()) {
        _put_dive();
        p->breath = 3.0f;
        p->stamina = 60.0f;
        return false;
    }
    if (ct > 0.3 && _once("up")) {
        const float level = float(dc->level);
        _place({p->get_global_position().x, level - Player::SWIM_ORIGIN, p->get_global_position().z});
        p->_set_state(Player::SWIM);
        p->reset_physics_interpolation();
        mark["up_t"] = ct;
    }
    if (!mark.count("up_t") || ct - mark["up_t"] < 1.0) return false;
    _check("an empty breath refills slowly (~6/s, was 15)", p->breath > 3.0f + 4.0f && p->breath < 3.0f + 9.0f,
           fmt("%.1f after 1 s", p->breath));
    _check("a long hold costs stamina (the gasp)", p->stamina <= 57.5f, fmt("stamina %.1f", p->stamina));
    return true;
}

bool FeelRun::g3_drying() {
    if (_setup()) {
        _back_on_roof();
        dc->set_day(1, 0.4);
        dc->paused = true;
        p->wet = 1.0f;
        return false;
    }
    if (ct <= 5.0) return false;
    _check("clothes dry slowly in the open (~3 min)", p->wet > 0.95f && p->wet < 0.99f, fmt("wet %.3f after 5 s", p->wet));
    return true;
}

bool FeelRun::g3_storm() {
    Threats* th = main->threats;
    if (!th) {
        _missing("in a storm you don't dry: the rain soaks you", "the weather");
        return true;
    }
    const double hold = 0.45 * Threats::STORM_LEN;
    if (_setup()) {
        _back_on_roof();
        p->wet = 0.2f;
        th->storm_t = hold;
        th->wind = {0.75f, 0.0f, 0.0f};
        const engine::Vector3 at = p->get_global_position();
        mark["x"] = at.x;
        mark["y"] = at.y;
        mark["z"] = at.z;
        return false;
    }
    th->storm_t = hold;
    if (ct <= 6.0) return false;
    const engine::Vector3 from{float(mark["x"]), float(mark["y"]), float(mark["z"])};
    const float moved = glm::length(p->get_global_position() - from);
    _check("in a storm you don't dry: the rain soaks you", p->dry_mult == 0.0f && p->wet > 0.2f,
           fmt("dry %.1f wet %.3f", p->dry_mult, p->wet));
    _check("storm gusts push you on the roof", moved > 0.05f, fmt("%.2f m", moved));
    _check("the view sways in the storm", rig->sway > 0.5f, fmt("%.2f", rig->sway));
    th->storm_t = -1.0;
    th->_end_storm_fx();
    p->wind = engine::Vector3(0.0f);
    rig->sway = 0.0f;
    _back_on_roof();
    return true;
}

bool FeelRun::g3_fire() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("fire warmth falls off with distance", "the camp fire pit");
        return true;
    }
    _set_fire(*main, pit, true);
    dc->set_day(1, 0.85);
    std::vector<double> rates;
    for (double d : {1.5, 3.0, 4.2, 6.0}) {
        const double k = std::clamp(1.0 - (d - 1.0) / 3.5, 0.0, 1.0);
        rates.push_back(warmth_rate(*main, k, false));
    }
    bool falling = rates[0] > 0.0;
    for (size_t i = 1; i < rates.size(); ++i) falling = falling && rates[i - 1] > rates[i];
    _check("fire warmth falls off with distance", falling, list_text(rates));
    _set_fire(*main, pit, false);
    dc->set_day(1, 0.4);
    return true;
}

bool FeelRun::g3_exhaustion() {
    if (_setup()) {
        _put_surface();
        p->stamina = 0.0f;
        sv->health = 100.0;
        mark["low"] = 100.0;
        return false;
    }
    if (ct < 5.0) {
        _stick({0.0f, -1.0f});
        p->stamina = 0.0f;
    } else {
        _stick({0.0f, 0.0f});
    }
    mark["low"] = std::min(mark["low"], sv->health);
    if (ct > 8.0 && _once("at8")) mark["h8"] = sv->health;
    if (ct <= 12.0) return false;
    _check("exhausted and struggling: you go under and lose health, but don't drown at full health",
           p->state == Player::SWIM && mark["low"] < 100.0 && sv->health > 50.0,
           fmt("state %s health %.0f", state_name(), sv->health));
    _check("...let go and you float, stop losing health and get your breath back fast",
           p->sink < 0.3f && p->stamina > 25.0f && sv->health >= mark["h8"] - 1.0,
           fmt("sink %.2f stamina %.1f", p->sink, p->stamina));
    sv->health = 100.0;
    _back_on_roof();
    return true;
}

// ---- Group 4 ----

bool FeelRun::g4_search() {
    if (_setup()) {
        _back_on_roof();
        sv->bag.clear();
        const engine::Vector3 at = p->get_global_position();
        engine::Node3D* best = _nearest_searchable();
        if (!best) {
            _check("found something to search", false);
            return true;
        }
        mark["found"] = 1.0;
        _target = best;
        const engine::Vector3 tp = best->get_global_position();
        engine::Vector3 dir = flat(at - tp);
        dir = glm::length(dir) > 0.01f ? glm::normalize(dir) : engine::Vector3(1.0f, 0.0f, 0.0f);
        _place({tp.x + dir.x * 0.9f, p->spawn_point.y, tp.z + dir.z * 0.9f});
        p->reset_physics_interpolation();
        best->set_meta("give", engine::Array{engine::Array{"rope", int64_t(1), 1.0}});
        say(fmt("  searching %s at y %.2f (feet %.2f)", best->get_meta("prop", "?").as_string().c_str(), tp.y,
                p->spawn_point.y));
        return false;
    }
    engine::Node3D* thing = _target.get();
    if (ct > 0.3 && _once("press")) {
        engine::Vector3 hand(0.0f);
        mark["hand0"] = bone_at(*p, "R Hand", hand) ? hand.y : p->get_global_position().y + 1.0;
        p->_interact = InteractionChoice{"SEARCH", thing};
        p->context_action = "SEARCH";
        p->do_context();
        mark["rope0"] = sv->count("rope");
        mark["low"] = 99.0;
        mark["press_t"] = ct;
    }
    if (!mark.count("press_t")) return false;
    const double dt = ct - mark["press_t"];
    double hy = p->act_hand_y;
    engine::Vector3 hand(0.0f);
    if (hy <= -1000.0 && bone_at(*p, "R Hand", hand)) hy = hand.y;
    if (hy > -1000.0) mark["low"] = std::min(mark["low"], hy);
    if (dt > 0.15 && dt < 0.3 && _once("mid"))
        _check("searching takes a moment (nothing yet at 0.2 s)", sv->count("rope") == int(mark["rope0"]) && !p->act.empty(),
               fmt("rope %d", sv->count("rope")));
    if (dt <= 1.0) return false;
    _check("...then the find lands", sv->count("rope") == int(mark["rope0"]) + 1 && p->act.empty(),
           fmt("rope %d", sv->count("rope")));
    say(fmt("  overlay runs %d, hand_grip %s, rig_as %s, pre valid %s", p->overlay_runs,
            p->hand_grip ? p->hand_grip->get_path().c_str() : "null", p->rig_as ? "true" : "false",
            p->hand_grip ? (p->hand_grip->pre ? "true" : "false") : "-"));
    _check("he bends and reaches in (hand drops)", mark["low"] < mark["hand0"] - 0.12,
           fmt("hand %.2f -> %.2f", mark["hand0"], mark["low"]));
    sv->bag.clear();
    return true;
}

bool FeelRun::g4_dive_pose() {
    if (_setup()) {
        _put_dive();
        p->breath = p->breath_max;
        mark["worst"] = -99.0;
        return false;
    }
    p->breath = p->breath_max;
    _stick({0.0f, -1.0f});
    rig->pitch = 0.0f;
    if (ct >= 1.5) {
        engine::Vector3 chest(0.0f), hand(0.0f);
        if (bone_at(*p, "Spine2", chest))
            for (const char* h : {"L Hand", "R Hand"})
                if (bone_at(*p, h, hand)) mark["worst"] = std::max(mark["worst"], double(chest.y - hand.y));
    }
    if (ct <= 4.0) return false;
    if (mark["worst"] <= -99.0) {
        _missing("diving: the arms stroke ahead and round, not hanging down", "the chest and hand bones");
    } else {
        _check("diving: the arms stroke ahead and round, not hanging down", mark["worst"] < 0.45,
               fmt("lowest hand %.2f m below the chest", mark["worst"]));
    }
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

engine::CharacterBody3D* FeelRun::_bring_looter() {
    Threats* th = main->threats;
    if (!th->looter_body() && !main->ladders.empty()) {
        th->looter_ladder = main->ladders.front();
        th->looter = main->add_child(th->_make_looter());
    }
    return th->looter_body();
}

bool FeelRun::g4_looter() {
    Threats* th = main->threats;
    if (!th) {
        _missing("the looter winds up before he hits (no damage yet)", "the looter raid");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        sv->health = 100.0;
        engine::CharacterBody3D* l = _bring_looter();
        if (!l) {
            _missing("the looter winds up before he hits (no damage yet)", "the looter");
            return true;
        }
        l->teleport(p->get_global_position() + engine::Vector3(1.0f, 0.0f, 0.0f));
        l->reset_physics_interpolation();
        th->looter_state = "fight";
        th->looter_hit_cd = 0.0;
        th->looter_wind = -1.0;
        return false;
    }
    if (th->looter_wind >= 0.0 && _once("wind")) {
        mark["wind_t"] = ct;
        mark["hp"] = sv->health;
    }
    if (mark.count("wind_t")) {
        const double into = ct - mark["wind_t"];
        if (into > 0.12 && _once("wound")) {
            const LooterSwing* sw = th->looter_swing.get();
            _check("the looter winds up before he hits (no damage yet)",
                   sv->health == mark["hp"] && sw && sw->wind > 0.05f,
                   fmt("hp %.0f wind %.2f", sv->health, sw ? double(sw->wind) : -1.0));
            const engine::Vector3 pp = p->get_global_position();
            engine::Vector3 away = flat(pp - th->looter_body()->get_global_position());
            away = glm::length(away) > 1e-4f ? glm::normalize(away) : engine::Vector3(-1.0f, 0.0f, 0.0f);
            _place(pp + away * 1.2f);
            p->reset_physics_interpolation();
        }
        if (into > 0.9) {
            _check("stepping back makes him miss", sv->health == mark["hp"], fmt("hp %.0f", sv->health));
            th->_remove_looter();
            th->looter_state.clear();
            return true;
        }
    }
    if (ct <= 6.0) return false;
    _check("the looter winds up", false, fmt("state %s", th->looter_state.c_str()));
    return true;
}

engine::Node3D* FeelRun::_bring_shark(std::string_view check, const engine::Vector3& offset) {
    WorldEvents* ev = main->events;
    if (ev) {
        _put_surface();
        sv->health = 100.0;
        ev->forced = true;
        ev->start_shark();
    }
    engine::Node3D* s = ev ? ev->shark.get() : nullptr;
    if (!s) {
        if (ev) ev->forced = false;
        _missing(check, "the shark");
        return nullptr;
    }
    s->set_global_position(p->get_global_position() + offset);
    ev->shark_state = "bite";
    ev->shark_t = 0.0;
    return s;
}

void FeelRun::_send_shark_off() {
    main->events->_end_shark(true);
    main->events->forced = false;
    _back_on_roof();
}

bool FeelRun::g4_shark_miss() {
    if (_setup()) return !_bring_shark("the shark misses if you're clear of it", {40.0f, -1.0f, 0.0f});
    if (ct <= 2.5) return false;
    const WorldEvents* ev = main->events;
    _check("the shark misses if you're clear of it",
           sv->health == 100.0 && (ev->shark_state == "leave" || ev->shark_state.empty()),
           fmt("hp %.0f state %s", sv->health, ev->shark_state.c_str()));
    _send_shark_off();
    return true;
}

bool FeelRun::g4_raft() {
    if (_setup()) {
        if (!main->raft.get() && build_links().spawn_raft) build_links().spawn_raft(*main, {20.0f, 8.0f, -20.0f}, 0.0f);
        auto* raft = dynamic_cast<Raft*>(main->raft.get());
        if (!raft) {
            _missing("the raft turns its bow to where you paddle (doesn't slide sideways)", "the raft");
            return true;
        }
        raft->set_global_position({20.0f, float(dc->surface()), -14.0f});
        raft->yaw = 0.0f;
        raft->velocity = engine::Vector3(0.0f);
        raft->reset_physics_interpolation();
        p->raft_anim = RaftHop{};
        _place(raft->deck_point());
        p->_set_state(Player::RAFT);
        mark["slip"] = 0.0;
        return false;
    }
    auto* raft = dynamic_cast<Raft*>(main->raft.get());
    if (!raft) {
        _missing("the raft turns its bow to where you paddle (doesn't slide sideways)", "the raft");
        return true;
    }
    rig->yaw = float(PI);
    _stick({1.0f, 0.0f});
    const engine::Vector3 side = glm::cross(raft->forward(), engine::Vector3(0.0f, 1.0f, 0.0f));
    const float len = glm::length(side);
    if (len > 1e-4f) mark["slip"] = std::max(mark["slip"], double(std::abs(glm::dot(raft->velocity, side / len))));
    if (ct <= 3.0) return false;
    _check("the raft turns its bow to where you paddle (doesn't slide sideways)",
           mark["slip"] < 0.5 && std::abs(raft->yaw) > 0.8f, fmt("side slip %.2f m/s, yaw %.2f", mark["slip"], raft->yaw));
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

bool FeelRun::g4_follow() {
    GameAudio* settings = service<GameAudio>(this);
    if (!settings) {
        _missing("camera follow (setting): the view comes round behind you", "the settings");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        settings->cam_follow = true;
        rig->yaw = 0.0f;
        return false;
    }
    _stick(ct < 0.6 ? engine::Vector2(1.0f, 0.0f) : engine::Vector2(0.0f, -0.8f));
    if (ct <= 4.5) return false;
    const double off = std::abs(wrap_pi(p->facing - PI - rig->yaw));
    _check("camera follow (setting): the view comes round behind you", off < 0.5, fmt("%.2f rad off", off));
    settings->cam_follow = false;
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

// ---- Group 5 ----

bool FeelRun::g5_act_cleared() {
    _back_on_roof();
    auto marker = std::make_unique<engine::Node3D>("FeelMarker");
    engine::Node3D* m = main->add_child(std::move(marker));
    m->set_global_position(p->get_global_position() + engine::Vector3(0.8f, 0.0f, 0.0f));
    p->act = TimedAction{"SEARCH", m, 0.0, 0.7, {0.42}, {}};
    p->_set_state(Player::SWIM);
    const bool cleared = p->act.empty();
    _stick({0.0f, -1.0f});
    const bool moves = glm::length(p->_input_vec()) > 0.5f;
    _stick({0.0f, 0.0f});
    m->queue_free();
    _check("an action ends when the water takes you off your feet (joystick works)", cleared && moves,
           fmt("act %s, input %s", cleared ? "cleared" : "kept", moves ? "works" : "dead"));
    _back_on_roof();
    return true;
}

bool FeelRun::g5_double_tap() {
    if (_setup()) {
        _back_on_roof();
        sv->bag.clear();
        engine::Node3D* thing = _nearest_searchable();
        if (!thing) {
            _check("found something to search", false);
            return true;
        }
        thing->set_meta("give", engine::Array{engine::Array{"rope", int64_t(1), 1.0}});
        for (int tap = 0; tap < 2; ++tap) {
            p->_interact = InteractionChoice{"SEARCH", thing};
            p->context_action = "SEARCH";
            p->do_context();
        }
        return false;
    }
    if (ct <= 1.2) return false;
    _check("a second tap during a search doesn't give the find twice", sv->count("rope") == 1,
           fmt("rope %d", sv->count("rope")));
    sv->bag.clear();
    return true;
}

bool FeelRun::g5_wind() {
    Threats* th = main->threats;
    if (!th) {
        _missing("no storm, no drift on the raft", "the weather");
        return true;
    }
    th->wind = {0.75f, 0.0f, 0.0f};
    th->storm_t = -1.0;
    _check("no storm, no drift on the raft", glm::length(th->wind_now()) == 0.0f);
    th->storm_t = Threats::STORM_LEN / 2.0;
    const bool pushes = glm::length(th->wind_now()) > 0.1f;
    th->storm_t = -1.0;
    _check("in a storm the wind pushes", pushes);
    return true;
}

bool FeelRun::g5_storm_reset() {
    Threats* th = main->threats;
    if (!th) {
        _missing("a new run forgets last run's storm day", "the weather");
        return true;
    }
    th->storm_day = 3;
    th->reset();
    _check("a new run forgets last run's storm day", th->storm_day == 0 && glm::length(th->wind) == 0.0f,
           fmt("storm day %d wind %s", int(th->storm_day), vec_text(th->wind).c_str()));
    return true;
}

bool FeelRun::g5_steal() {
    const std::vector<BagSlot> keep = main->stash_items;
    main->stash_items = {{"radio_set", 1}, {"flare_pistol", 1}, {"canned", 2}};
    std::vector<std::string> taken;
    for (const auto& row : stash_take_random(*main, 2)) taken.push_back(row.first);
    const size_t left = main->stash_items.size();
    main->stash_items = keep;
    if (main->hud) main->hud->refresh_stash();
    _check("the looter never takes rescue parts", taken == std::vector<std::string>{"canned"} && left == 2,
           list_text(taken));
    return true;
}

bool FeelRun::g5_status() {
    Hud* hud = main->hud;
    if (!hud || !hud->status_label) {
        _missing("status shows the deadliest first (Dehydrated over Sick)", "the HUD's status line");
        return true;
    }
    const double thirst = sv->thirst;
    auto read = [hud] {
        hud->_update_survival_ui();
        return hud->status_label->get_text();
    };
    sv->thirst = 0.0;
    sv->sick_t = 120.0;
    const std::string first = read();
    sv->thirst = 15.0;
    const std::string second = read();
    sv->sick_t = 0.0;
    const std::string third = read();
    sv->thirst = thirst;
    hud->_update_survival_ui();
    _check("status shows the deadliest first (Dehydrated over Sick)", first.find("Dehydrated") != std::string::npos, first);
    _check("sickness shows its time left", second.find("Sick 2:00") != std::string::npos, second);
    _check("a warning before thirst runs out", third.find("Thirsty") != std::string::npos, third);
    return true;
}

bool FeelRun::g5_title() {
    const auto tex = engine::ResourceLoader::load_as<engine::Texture>(Loader::TITLE_CARD);
    _check("the loader's title card loads", tex != nullptr, Loader::TITLE_CARD);
    return true;
}

bool FeelRun::g5_spear_height() {
    _back_on_roof();
    sv->bag.clear();
    sv->add("fishing_spear", 1);
    engine::Vector3 spot = p->get_global_position();
    for (int i = 0; i < 40; ++i) {
        const engine::Vector3 q = p->spawn_point + engine::Vector3(10.6f, 0.0f, -8.0f + 0.4f * float(i));
        if (!jump_spot(*main, q).empty()) {
            spot = q;
            break;
        }
    }
    _place(spot);
    p->reset_physics_interpolation();
    const std::string label = alt_action_for(*main, *p);
    _check("no spear fishing from a high roof", label != "FISH",
           fmt("%s at %.1f m above the water", label.empty() ? "-" : label.c_str(), spot.y - dc->surface()));
    sv->bag.clear();
    _back_on_roof();
    return true;
}

void FeelRun::_day_one() {
    dc->set_day(1, 0.4);
    dc->paused = true;
}

bool FeelRun::g5_shallow_exhausted() {
    if (_setup()) {
        dc->set_day(2, 0.4);
        dc->paused = true;
        const float level = float(dc->level);
        _place({-1.0f, level - 0.65f, 17.0f});
        p->water_y = level;
        p->reset_physics_interpolation();
        p->_set_state(Player::SWIM);
        p->stamina = 0.0f;
        p->_exhausted = true;
        return false;
    }
    if (ct <= 1.0) return false;
    _check("exhausted in shallow water you stand up", p->state == Player::WADE || p->state == Player::LAND, state_name());
    _day_one();
    _back_on_roof();
    return true;
}

bool FeelRun::g5_ceiling() {
    if (_setup()) {
        const DiveBuilding* apt = nullptr;
        for (const DiveBuilding& d : main->dives)
            if (d.type == "apartments") apt = &d;
        if (!apt) {
            _missing("pinned under a flooded ceiling you're diving (air runs out, SURFACE offered)", "an apartments building");
            return true;
        }
        dc->set_day(4, 0.4);
        dc->paused = true;
        const GroundRect& r = apt->rect;
        const float fh = apt->floor_h;
        const float level = float(dc->level);
        _place({r.x + 0.3f * r.w, 2.0f * fh + 1.0f, r.z + 0.3f * r.d});
        p->water_y = level;
        p->reset_physics_interpolation();
        p->_set_state(Player::SWIM);
        p->breath = p->breath_max;
        mark["level"] = level;
        mark["ceiling"] = 3.0 * fh;
        return false;
    }
    if (ct <= 1.2) return false;
    _check("pinned under a flooded ceiling you're diving (air runs out, SURFACE offered)",
           p->state == Player::DIVE && p->breath < p->breath_max,
           fmt("%s breath %.1f, water %.1f ceiling %.1f", state_name(), p->breath, mark["level"], mark["ceiling"]));
    _day_one();
    _back_on_roof();
    return true;
}

bool FeelRun::g5_ladder_flooded() {
    dc->set_day(DayCycle::DAYS, 0.9);
    dc->paused = true;
    const double surface = dc->surface();
    int flooded = 0, offered = 0;
    for (const LadderRecord& l : main->ladders) {
        if (double(l.top_y) >= surface + 0.3) continue;
        ++flooded;
        const LadderRecord got = nearest_ladder(*main, ladder_bottom(l), 1.7f);
        if (!got.empty() && got.wall == l.wall && got.n == l.n) ++offered;
    }
    _day_one();
    _check("a flooded ladder isn't offered", offered == 0, fmt("%d flooded, %d offered", flooded, offered));
    return true;
}

bool FeelRun::g5_save_uid() {
    if (_setup()) {
        _back_on_roof();
        std::vector<engine::Node3D*> cands;
        for (const auto& ref : main->interactables) {
            engine::Node3D* n = ref.get();
            if (n && n->get_meta("kind").as_string() == "scavenge" && n->is_visible_in_tree() &&
                !n->get_meta("searched", false).as_bool())
                cands.push_back(n);
        }
        if (cands.size() < 2) {
            _missing("Continue restores exactly what was searched (stable ids)", "two things to search");
            return true;
        }
        engine::Node3D* target = cands[cands.size() / 2];
        engine::Node3D* neighbour = cands[cands.size() / 2 - 1];
        target->set_meta("searched", true);
        set_prop_present(*main, target, false);
        mark["uid_t"] = double(target->get_meta("uid", int64_t(-1)).as_int());
        mark["uid_n"] = double(neighbour->get_meta("uid", int64_t(-1)).as_int());
        main->save_run();
        // The camp fire pit last: the list's order differs from the one saved.
        auto& list = main->interactables;
        const auto pit = std::find_if(list.begin(), list.end(), [this](const auto& r) { return r.get() == main->camp_pit.get(); });
        if (pit != list.end()) std::rotate(pit, pit + 1, list.end());
        mark["read"] = main->load_run() ? 1.0 : 0.0;
        return false;
    }
    if (ct <= 0.5) return false;
    engine::Node3D *target = nullptr, *neighbour = nullptr;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || !n->has_meta("uid")) continue;
        const double uid = double(n->get_meta("uid").as_int());
        if (uid == mark["uid_t"]) target = n;
        if (uid == mark["uid_n"]) neighbour = n;
    }
    const bool t_searched = target && target->get_meta("searched", false).as_bool();
    const bool n_searched = neighbour && neighbour->get_meta("searched", false).as_bool();
    _check("Continue restores exactly what was searched (stable ids)",
           mark["read"] == 1.0 && t_searched && neighbour && !n_searched,
           fmt("read %s, target %s, neighbour %s", mark["read"] == 1.0 ? "yes" : "no",
               target ? (t_searched ? "searched" : "unsearched") : "gone",
               neighbour ? (n_searched ? "searched" : "unsearched") : "gone"));
    RunSave::delete_run_save();
    return true;
}

bool FeelRun::g5_shark_line() {
    if (_setup()) {
        engine::Node3D* s = _bring_shark("a charge holds its line: swim clear and it misses", {4.0f, -0.3f, 0.0f});
        if (!s) return true;
        // The charge is aimed at the chest where it is now; then the survivor swims off the line.
        const engine::Vector3 chest = p->chest_pos();
        main->events->charge_dir = glm::normalize(chest - s->get_global_position());
        main->events->charge_h = chest.y;
        _place(p->get_global_position() + engine::Vector3(0.0f, 0.0f, 3.5f));
        p->reset_physics_interpolation();
        return false;
    }
    if (ct <= 2.0) return false;
    _check("a charge holds its line: swim clear and it misses", sv->health == 100.0, fmt("hp %.0f", sv->health));
    _send_shark_off();
    return true;
}

bool FeelRun::g5_revive_menu() {
    if (_setup()) {
        _back_on_roof();
        main->revive_used = false;
        const bool keep = main->auto_restart;
        main->auto_restart = false;
        main->end_run("TEST DEATH");
        main->auto_restart = keep;
        _text = main->revive_offer;
        main->enter_menu();
        return false;
    }
    if (ct <= 0.5) return false;
    const engine::Control* panel = main->hud && main->hud->meta_ui ? main->hud->meta_ui->revive_panel : nullptr;
    const bool panel_shown = shown(panel);
    const bool saved = RunSave::has_run_save();
    _check("Main menu during the revive offer ends the run cleanly (no panel left, no save)",
           !_text.empty() && main->revive_offer.empty() && !panel_shown && !saved,
           fmt("offer '%s' panel %s save %s", _text.c_str(), panel_shown ? "shown" : "hidden", saved ? "yes" : "no"));
    return true;
}

// ---- Group 6 ----

bool FeelRun::g6_flood_pacing() {
    std::vector<double> dry;
    for (int d = 1; d <= DayCycle::DAYS; ++d) {
        const double level = DayCycle::level_for_day(d);
        dry.push_back(double(std::count_if(main->near_roofs.begin(), main->near_roofs.end(),
                                           [level](const NearRoof& r) { return r.h > level; })));
    }
    // Days 3 to 6 are indexes 2 to 5: each of those days loses two roofs or more to the next.
    bool shrinks = true;
    for (int i = 2; i <= 4; ++i) shrinks = shrinks && dry[size_t(i)] - dry[size_t(i + 1)] >= 2.0;
    _check("the map shrinks every day from day 3 (no stall on days 4-6)", shrinks, "dry roofs " + list_text(dry, "%.0f"));
    const double high = DayCycle::level_for_day(6) + 0.3;
    const int late = int(std::count_if(main->near_roofs.begin(), main->near_roofs.end(), [high](const NearRoof& r) {
        return r.h >= high && glm::length(rect_centre(r.rect)) <= 75.0f;
    }));
    _check("enough roofs stay dry till day 7 for the escape-plan crates", late >= 5, fmt("%d roofs", late));
    return true;
}

bool FeelRun::g6_storms() {
    Threats* th = main->threats;
    if (!th) {
        _missing("storms last 80 s (were 36), plus a squall on day 5 or 6", "the weather");
        return true;
    }
    th->reset();
    const int squall_day = th->storm_at.count(5) ? 5 : th->storm_at.count(6) ? 6 : 0;
    auto storm_on = [this, th](int day) {
        dc->set_day(day, 0.3);
        dc->paused = true;
        th->start_storm();
        const double len = th->storm_len;
        th->storm_t = -1.0;
        th->_end_storm_fx();
        return len;
    };
    const double full = storm_on(3);
    const double squall = storm_on(squall_day ? squall_day : 5);
    _day_one();
    if (main->hud) main->hud->close_panels();
    _check("storms last 80 s (were 36), plus a squall on day 5 or 6",
           full >= 75.0 && (squall_day == 5 || squall_day == 6) && squall < full,
           fmt("storm %.0f s, squall day %d %.0f s", full, squall_day, squall));
    return true;
}

bool FeelRun::g6_dry_spell() {
    Threats* th = main->threats;
    if (!th || !th->dry_at.count(2)) {
        _missing("a dry spell: the rain stops and you dry off faster", "day 2's dry spell");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        dc->set_day(2, th->dry_at.at(2)[0] + 0.02);
        dc->paused = true;
        return false;
    }
    dc->paused = false;
    dc->speed = 0.0;
    if (ct <= 7.0) return false;
    const bool emitting = main->rain.get() && main->rain.get()->is_emitting();
    _check("a dry spell: the rain stops and you dry off faster", th->rain_k < 0.05 && !emitting && p->dry_mult > 1.0f,
           fmt("rain %.2f emitting %s dry x%.1f", th->rain_k, emitting ? "true" : "false", p->dry_mult));
    _day_one();
    dc->speed = 1.0;
    th->rain_k = Threats::DRIZZLE;
    return true;
}

bool FeelRun::g6_collector() {
    Threats* th = main->threats;
    if (!th) {
        _missing("the rain collector fills only with rain (none dry, 3x in a storm)", "the weather");
        return true;
    }
    th->storm_t = -1.0;
    std::vector<double> rates;
    for (double rain : {0.0, Threats::DRIZZLE}) {
        th->rain_k = rain;
        rates.push_back(collector_rate(*main));
    }
    th->storm_t = 40.0;
    const double storm = collector_rate(*main);
    th->storm_t = -1.0;
    th->rain_k = Threats::DRIZZLE;
    _check("the rain collector fills only with rain (none dry, 3x in a storm)",
           rates[0] == 0.0 && rates[1] == 1.0 && storm == 3.0, list_text(rates));
    return true;
}

// ---- Group 7 ----

bool FeelRun::g7_rod_bite() {
    if (_setup()) {
        _back_on_roof();
        sv->bag.clear();
        sv->add("fishing_rod", 1);
        alt_interact(*main, "CAST", *p);
        mark["waits"] = main->fishing.active && !main->fishing.biting ? 1.0 : 0.0;
        mark["bite"] = main->fishing.bite;
        main->fishing.bite = 1.0;
        return false;
    }
    if (main->fishing.active && main->fishing.biting && _once("hook")) {
        _text = alt_action_for(*main, *p);
        alt_interact(*main, "HOOK!", *p);
    }
    if (ct <= 3.0) return false;
    const int fish = sv->count("raw_fish");
    _check("a cast waits for a bite (8-20 s), then HOOK! lands the fish",
           mark["waits"] == 1.0 && mark["bite"] >= 8.0 && _text == "HOOK!" && fish == 1,
           fmt("bite at %.1f s, alt %s, fish %d", mark["bite"], _text.empty() ? "-" : _text.c_str(), fish));
    sv->bag.clear();
    return true;
}

bool FeelRun::g7_spear_stock() {
    const engine::Vector3 at(200.0f, 0.0f, 200.0f);
    const double before = _fish_stock(*main, at);
    for (int i = 0; i < 3; ++i) _fish_caught(*main, at);
    const double after = _fish_stock(*main, at);
    main->fish_taken.clear();
    _check("a fishing spot thins out as you take fish", before == 1.0 && after < 0.5, fmt("%.2f -> %.2f", before, after));
    return true;
}

bool FeelRun::g7_floats() {
    const NearRoof* roof = nullptr;
    for (const NearRoof& r : main->near_roofs)
        if (!r.hero && r.h > 5.0f && glm::length(rect_centre(r.rect)) <= 60.0f && (!roof || r.h < roof->h)) roof = &r;
    if (!roof) {
        _missing("light props float off a flooded roof, and the surge washes up new crates", "a low roof near the town");
        return true;
    }
    const float h = roof->h;
    int on_roof = 0;
    for (const auto& ref : main->all_props) {
        const engine::Node3D* n = ref.get();
        if (n && floating::float_sink(n->get_meta("pname").as_string("")) &&
            std::abs(n->get_global_position().y - (h + 0.1f)) <= 0.3f)
            ++on_roof;
    }
    const size_t debris = main->debris.size();
    const double level = dc->level;
    dc->_set_level(h + 0.8);
    _after_surge(*main, 3);
    const size_t floated = main->floated.size(), washed = main->washed.size();
    dc->_set_level(level);
    _reset_floats(*main);
    if (main->hud) main->hud->close_panels();
    _check("light props float off a flooded roof, and the surge washes up new crates",
           floated >= 1 && washed == size_t(floating::WASH_COUNT) && main->debris.size() == debris,
           fmt("%d props on the %.1f m roof, %d floated, %d washed up, debris back to %d", on_roof, h, int(floated),
               int(washed), int(main->debris.size())));
    return true;
}

bool FeelRun::g7_sickness() {
    sv->sick_t = 100.0;
    sv->hunger = 80.0;
    sv->warmth = 90.0;
    const double regen = sv->regen_mult();
    sv->bag.clear();
    sv->add("medicine", 1);
    const std::string msg = sv->use_slot(0);
    const bool still_sick = sv->is_sick();
    sv->iron_gut = true;
    int sick = 0;
    for (int i = 0; i < 400; ++i) {
        sv->sick_t = 0.0;
        sv->drink_floodwater();
        if (sv->is_sick()) ++sick;
    }
    sv->iron_gut = false;
    sv->sick_t = 0.0;
    sv->bag.clear();
    _check("sick: some stamina comes back (0.4x)", std::abs(regen - 0.4) < 0.01, fmt("%.2f", regen));
    _check("antibiotics cure sickness", !still_sick, msg);
    _check("Iron Gut halves the floodwater risk (about 30 %)", sick > 80 && sick < 160, fmt("%d of 400", sick));
    return true;
}

bool FeelRun::g7_pot_boil() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("FILL POT in the flood, BOIL WATER at the fire: 2 clean water, pot back", "the camp fire pit");
        return true;
    }
    if (_setup()) {
        _put_surface();
        sv->bag.clear();
        sv->add("pot", 1);
        return false;
    }
    if (ct <= 0.4) return false;
    const std::string label = alt_action_for(*main, *p);
    alt_interact(*main, "FILL POT", *p);
    _back_on_roof();
    _set_fire(*main, pit, true);
    interact(*main, "BOIL WATER", pit);
    const int clean = sv->count("clean_water"), pot = sv->count("pot"), flood = sv->count("pot_flood");
    _check("FILL POT in the flood, BOIL WATER at the fire: 2 clean water, pot back",
           label == "FILL POT" && clean == 2 && pot == 1 && flood == 0,
           fmt("alt %s clean %d pot %d", label.empty() ? "-" : label.c_str(), clean, pot));
    _set_fire(*main, pit, false);
    sv->bag.clear();
    return true;
}

bool FeelRun::g7_fire_fuel() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("a fire burns down (about a day) and goes out; ADD PLANK feeds it", "the camp fire pit");
        return true;
    }
    if (_setup()) {
        _set_fire(*main, pit, true);
        mark["fuel0"] = tag_f(pit, "fuel", 0.0);
        sv->bag.clear();
        sv->add("plank", 1);
        pit->set_meta("fuel", 100.0);
        _text = _action_for(*main, *pit, *p);
        interact(*main, "ADD PLANK", pit);
        mark["fuel1"] = tag_f(pit, "fuel", 0.0);
        pit->set_meta("fuel", 0.5);
        return false;
    }
    if (ct <= 1.5) return false;
    const bool lit = pit->get_meta("lit", false).as_bool();
    _check("a fire burns down (about a day) and goes out; ADD PLANK feeds it",
           mark["fuel0"] >= 280.0 && _text == "ADD PLANK" && mark["fuel1"] > 100.0 && !lit,
           fmt("fuel %.0f, ctx %s, after plank %.0f, lit %s", mark["fuel0"], _text.empty() ? "-" : _text.c_str(),
               mark["fuel1"], lit ? "true" : "false"));
    sv->bag.clear();
    if (main->hud) main->hud->close_panels();
    return true;
}

// ---- Group 8 ----

bool FeelRun::g8_looter_raid() {
    Threats* th = main->threats;
    engine::Node3D* pit = main->camp_pit.get();
    if (!th || !pit) {
        _missing("with an empty stash the looter goes for your fire (or collector)", "the looter raid or the camp fire pit");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        main->stash_items.clear();
        if (main->hud) main->hud->refresh_stash();
        _set_fire(*main, pit, true);
        engine::CharacterBody3D* l = _bring_looter();
        if (!l) {
            _missing("with an empty stash the looter goes for your fire (or collector)", "the looter");
            return true;
        }
        l->teleport(pit->get_global_position() + engine::Vector3(3.0f, 0.0f, 3.0f));
        l->reset_physics_interpolation();
        th->looter_state = "walk";
        const float level = float(dc->level);
        _place({20.0f, level - 0.6f, -14.0f});
        p->water_y = level;
        p->_set_state(Player::SWIM);
        p->reset_physics_interpolation();
        return false;
    }
    dc->paused = false;
    dc->speed = 0.0;
    if (ct <= 8.0 && th->looter_state != "flee") return false;
    const bool lit = pit->get_meta("lit", false).as_bool();
    _check("with an empty stash the looter goes for your fire (or collector)",
           (th->raid == "fire" || th->raid == "collector") && !lit,
           fmt("raid %s state %s fire lit %s", th->raid.empty() ? "-" : th->raid.c_str(), th->looter_state.c_str(),
               lit ? "true" : "false"));
    th->_remove_looter();
    th->looter_state.clear();
    dc->paused = true;
    dc->speed = 1.0;
    _back_on_roof();
    return true;
}

bool FeelRun::g8_survivors() {
    RescueScore* score = main->score;
    if (_setup()) {
        const double top = DayCycle::level_for_day(DayCycle::DAYS) + DayCycle::FINAL_SURGE;
        int pick = -1;
        if (score)
            for (size_t i = 0; i < score->stranded.size() && pick < 0; ++i) {
                const StrandedRecord& r = score->stranded[i];
                if (!r.gone && r.h + 0.3 < top && r.node.get()) pick = int(i);
            }
        if (pick < 0) {
            _check("a stranded survivor to test", false);
            return true;
        }
        mark["rec"] = pick;
        StrandedRecord& r = score->stranded[size_t(pick)];
        r.helped = true;
        int flood = DayCycle::DAYS;
        for (int d = 1; d <= DayCycle::DAYS; ++d)
            if (DayCycle::level_for_day(d) > r.h + 0.3) {
                flood = d;
                break;
            }
        if (flood == DayCycle::DAYS && !(DayCycle::level_for_day(flood) > r.h + 0.3))
            dc->set_day(flood, DayCycle::FINAL_SURGE_AT - 0.04);
        else
            dc->set_day(flood - 1, 0.8);
        dc->paused = true;
        _place(r.node.get()->get_global_position() + engine::Vector3(120.0f, 0.0f, 0.0f));
        p->reset_physics_interpolation();
        return false;
    }
    if (ct <= 1.0) return false;
    StrandedRecord& r = score->stranded[size_t(mark["rec"])];
    _check("a survivor you helped is taken off by boat before their roof floods (out of sight)", r.gone,
           fmt("day %d h %.1f", int(dc->day), r.h));
    r.helped = false;
    r.gone = false;
    if (engine::Node3D* n = r.node.get()) n->set_visible(true);
    _back_on_roof();
    _day_one();
    if (main->hud) main->hud->close_panels();
    return true;
}

bool FeelRun::g8_boons() {
    engine::Rng late_rng(1), early_rng(1);
    const std::vector<std::string> late = Meta::roll_boons({}, late_rng, 20, 6);
    const std::vector<std::string> early = Meta::roll_boons({}, early_rng, 20, 2);
    const bool clean = std::none_of(late.begin(), late.end(), [](const std::string& b) {
        return std::find(Meta::LATE_SKIP.begin(), Meta::LATE_SKIP.end(), b) != Meta::LATE_SKIP.end();
    });
    _check("late days don't offer the early-game boons", clean && early.size() > late.size(),
           fmt("%d early, %d late", int(early.size()), int(late.size())));
    return true;
}

bool FeelRun::g8_heli() {
    Threats* th = main->threats;
    if (!th) {
        _missing("the helicopter circles for 90 s (was 60)", "the rescue helicopter");
        return true;
    }
    if (_setup()) {
        _check("the helicopter circles for 90 s (was 60)", th->HELI_WINDOW >= 90.0, fmt("%.0f s", th->HELI_WINDOW));
        if (th->lz.empty()) {
            _missing("on the pad with a flare as it turns away: it comes round once more", "the landing zone");
            return true;
        }
        dc->set_day(DayCycle::DAYS, 0.5);
        dc->paused = true;
        th->spawn_heli();
        th->heli_state = "circle";
        th->heli_t = th->HELI_WINDOW - 0.1;
        sv->bag.clear();
        sv->add("flare", 1);
        _place({th->lz.center.x, th->lz.h + 0.1f, th->lz.center.z});
        p->reset_physics_interpolation();
        p->_set_state(Player::LAND);
        return false;
    }
    if (ct <= 0.5) return false;
    _check("on the pad with a flare as it turns away: it comes round once more",
           th->heli_returned && th->heli_state == "circle",
           fmt("%s returned %s", th->heli_state.empty() ? "-" : th->heli_state.c_str(), th->heli_returned ? "true" : "false"));
    th->_remove_heli();
    th->heli = nullptr;
    th->heli_returned = false;
    sv->bag.clear();
    _day_one();
    if (main->hud) main->hud->close_panels();
    _back_on_roof();
    return true;
}

bool FeelRun::g8_sleep() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("SLEEP by the fire under the lean-to skips the night", "the camp fire pit");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        dc->set_day(2, 0.8);
        dc->paused = false;
        dc->speed = 1.0;
        if (std::none_of(main->structures.begin(), main->structures.end(), [pit](const auto& r) { return r.get() == pit; }))
            main->structures.emplace_back(pit);
        _set_fire(*main, pit, true);
        const engine::Vector3 at = pit->get_global_position();
        _place_lean_to(*main, at + engine::Vector3(1.6f, 0.0f, 0.0f), 0.0f);
        _place(at + engine::Vector3(1.0f, 0.1f, 0.6f));
        p->reset_physics_interpolation();
        mark["hunger"] = sv->hunger;
        return false;
    }
    if (ct > 0.6 && _once("sleep")) {
        _text = alt_action_for(*main, *p);
        alt_interact(*main, "SLEEP", *p);
        mark["slept_t"] = ct;
    }
    if (!mark.count("slept_t")) return false;
    const bool woke = dc->day == 3 && !main->sleeping;
    if (!woke && ct <= 30.0) return false;
    // Frame time, not the sped-up day clock: how long the player waits.
    const double took = ct - mark["slept_t"];
    _check("SLEEP by the fire under the lean-to skips the night",
           _text == "SLEEP" && dc->day == 3 && took < 15.0 && !main->sleeping,
           fmt("alt %s, day %d after %.1f s", _text.empty() ? "-" : _text.c_str(), int(dc->day), took));
    _check("...and the night still costs food and water", sv->hunger < mark["hunger"] - 2.0,
           fmt("hunger %.1f -> %.1f", mark["hunger"], sv->hunger));
    _day_one();
    _set_fire(*main, pit, false);
    if (main->hud) main->hud->close_panels();
    _back_on_roof();
    return true;
}

bool FeelRun::g8_supply() {
    if (_setup()) {
        main->_crate_state = 0;
        dc->set_day(2, 0.34);
        dc->paused = true;
        return false;
    }
    if (ct <= 0.5) return false;
    engine::Node3D* crate = main->_supply.get();
    const bool there = crate && main->_crate_state == 1;
    const engine::Variant give = there ? crate->get_meta("give") : engine::Variant();
    const int rows = give.is_array() ? int(give.as_array().size()) : 0;
    _check("day 2: a supply crate drifts past the camp", there && rows >= 4,
           fmt("state %d rows %d", main->_crate_state, rows));
    auto near_crate = [crate](engine::Vector2 at) {
        const engine::Vector3 c = crate->get_global_position();
        return glm::length(at - engine::Vector2(c.x, c.z)) <= 0.5f;
    };
    bool tagged = false;
    if (MapView* map = main->hud ? main->hud->map_view : nullptr) {
        map->main = main;
        map->_collect_tags();
        for (const MapTag& tag : map->tags) tagged = tagged || (there && tag.name == MapView::SUPPLY_TAG && near_crate(tag.pos));
    }
    _check("the supply crate is on the map", tagged);
    if (there) {
        main->set_waypoint(crate->get_global_position(), MapView::SUPPLY_TAG);
        crate->set_global_position(crate->get_global_position() + engine::Vector3(4.0f, 0.0f, 0.0f));
        _update_supply_crate(*main, 0.0);
        const engine::Vector3 w = main->waypoint;
        _check("a waypoint on the supply crate follows it as it drifts", main->waypoint_set && near_crate({w.x, w.z}),
               fmt("waypoint %s crate %s", vec_text(w).c_str(), vec_text(crate->get_global_position()).c_str()));
        crate->set_visible(false);
        _update_supply_crate(*main, 0.0);
        _check("the crate's waypoint goes when the crate is taken", !main->waypoint_set);
        crate->set_visible(true);
    }
    if (main->hud) main->hud->close_panels();
    _day_one();
    return true;
}

// ---- Group 9 ----

void FeelRun::_close_screens() {
    Hud* hud = main->hud;
    if (hud) {
        hud->close_panels();
        if (hud->settings_panel) hud->settings_panel->set_visible(false);
        if (MetaUI* ui = hud->meta_ui) {
            for (engine::Control* panel : {static_cast<engine::Control*>(ui->surv_panel), ui->boon_panel,
                                           static_cast<engine::Control*>(ui->summary_panel),
                                           static_cast<engine::Control*>(ui->revive_panel)})
                if (panel) panel->set_visible(false);
        }
        hud->clear_run_over();
        if (hud->landmarks_panel) hud->landmarks_panel->set_visible(false);
    }
    if (get_tree()) get_tree()->set_paused(false);
}

void FeelRun::_open_screen(const std::string& id) {
    _close_screens();
    Hud* hud = main->hud;
    MetaUI* ui = hud ? hud->meta_ui : nullptr;
    if (id == "g9_text_hud") {
        if (hud) hud->banner("DAY 3", "The water is rising. Storms, live wires in the water, and looters after dark");
        sv->sick_t = 125.0;
    } else if (id == "g9_text_bag") {
        sv->sick_t = 0.0;
        sv->bag.clear();
        for (const auto& [item, n] : std::vector<std::pair<const char*, int>>{
                 {"plank", 9}, {"rope", 2}, {"canned", 3}, {"water", 2}, {"axe", 1}, {"medicine", 1}, {"pot_flood", 1},
                 {"bandage", 2}, {"flare_pistol", 1}, {"radio_set", 1}, {"fishing_rod", 1}})
            sv->add(item, n);
        if (hud) hud->_toggle(hud->bag_panel);
    } else if (id == "g9_text_craft") {
        if (hud) hud->_toggle(hud->craft_panel);
    } else if (id == "g9_text_stash") {
        main->stash_items = {{"canned", 3}, {"radio_set", 1}, {"medicine", 1}};
        if (hud) hud->open_stash();
    } else if (id == "g9_text_settings") {
        if (hud && hud->settings_panel) {
            hud->settings_panel->set_visible(true);
            hud->settings_panel->refresh();
        }
    } else if (id == "g9_text_survivors") {
        if (ui) ui->open_survivors();
    } else if (id == "g9_text_boon") {
        main->boon_choices = Meta::roll_boons(main->run_boons, main->scav_rng, 3, main->current_day());
        if (ui) ui->open_boon_pick();
    } else if (id == "g9_text_summary") {
        main->last_summary = main->meta.bank_run(7, true, 12);
        main->last_summary.title = "RESCUED";
        if (main->score) main->last_summary.rescue = main->score->compute(true, 7).to_variant();
        if (ui) ui->show_summary();
    } else if (id == "g9_text_revive") {
        if (hud) hud->run_over("TAKEN BY THE SHARK", "The flood took you on day 6.");
        if (ui) ui->open_revive("");
    } else if (id == "g9_text_landmarks") {
        if (hud && hud->landmarks_panel) hud->landmarks_panel->open();
    } else if (id == "g9_text_menu") {
        main->enter_menu();
    } else if (id == "g9_text_credits") {
        if (main->menu && main->menu->credits) main->menu->credits->set_visible(true);
    }
}

bool FeelRun::g9_text(const std::string& id) {
    if (_setup()) {
        _open_screen(id);
        return false;
    }
    if (ct <= 0.6) return false;
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const engine::Rect2 screen = gui ? gui->get_visible_rect() : engine::Rect2({0.0f, 0.0f}, engine::Gui::default_viewport_size());
    const std::vector<std::string> problems = text_overflows({main->hud, main->menu}, screen);
    std::string detail;
    for (size_t i = 0; i < problems.size() && i < 8; ++i) detail += (i ? "; " : "") + problems[i];
    _check(fmt("%s: every label and button's text fits (text size x%.1f)", id.substr(std::string_view("g9_text_").size()).c_str(),
               UiText::scale),
           problems.empty(), detail);
    _close_screens();
    return true;
}

// ---- Group 10 ----

void FeelRun::_dry_today() {
    Threats* th = main->threats;
    const auto keep = th->dry_at.find(dc->day);
    _kept_dry = keep != th->dry_at.end() ? std::optional<std::array<double, 2>>(keep->second) : std::nullopt;
    th->dry_at[dc->day] = {0.0, 1.01};
}

void FeelRun::_undry_today() {
    Threats* th = main->threats;
    if (_kept_dry)
        th->dry_at[dc->day] = *_kept_dry;
    else
        th->dry_at.erase(dc->day);
    _kept_dry.reset();
    th->rain_k = Threats::DRIZZLE;
}

void FeelRun::_calm() {
    Threats* th = main->threats;
    th->storm_t = -1.0;
    th->_end_storm_fx();
    th->wind = engine::Vector3(0.0f);
    dc->storm = 0.0;
}

bool FeelRun::g10_weather() {
    Threats* th = main->threats;
    if (!th) {
        _missing("one rain level for every wet surface: none in a dry spell, and the roofs start drying", "the weather");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        th->surface_wet = 1.0;
        _dry_today();
        return false;
    }
    if (ct <= 9.0) return false;
    const double rain = std::clamp(th->rain_k / 0.55, 0.0, 1.82);
    _check("one rain level for every wet surface: none in a dry spell, and the roofs start drying",
           rain < 0.15 && th->surface_wet > 0.8 && th->surface_wet < 0.99,
           fmt("rain_amount %.2f surface_wet %.3f", rain, th->surface_wet));
    _check("dry spell: brighter and clearer (DayCycle.dry)", dc->dry > 0.5, fmt("%.2f", dc->dry));
    _undry_today();
    th->surface_wet = 1.0;
    return true;
}

bool FeelRun::g10_wind() {
    Threats* th = main->threats;
    if (!th) {
        _missing("one wind: a breeze, then a storm's wind for smoke, rain, cloth and ripples", "the weather");
        return true;
    }
    if (_setup()) {
        mark["calm"] = th->wind_str;
        mark["dx"] = th->wind_drift.x;
        mark["dy"] = th->wind_drift.y;
        th->start_storm();
        th->storm_t = Threats::STORM_RAMP + 1.0;
        return false;
    }
    if (ct <= 1.0) return false;
    _check("one wind: a breeze, then a storm's wind for smoke, rain, cloth and ripples",
           mark["calm"] > 0.12 && mark["calm"] < 0.5 && th->wind_str > 0.7,
           fmt("calm %.2f storm %.2f", mark["calm"], th->wind_str));
    const engine::Particles3D* rain = main->rain.get();
    const engine::Vector3 dir = rain ? rain->direction : engine::Vector3(0.0f);
    _check("the rain slants with the wind", rain && glm::length(flat(dir)) > 0.2f, vec_text(dir));
    _check("the wind drift integrates (no jump when the wind turns)",
           double(th->wind_drift.x) != mark["dx"] || double(th->wind_drift.y) != mark["dy"]);
    _calm();
    return true;
}

bool FeelRun::g10_lightning() {
    Threats* th = main->threats;
    if (!th) {
        _missing("a strike flickers (2-4 strokes) and its thunder comes at distance/343 m/s", "the weather");
        return true;
    }
    if (_setup()) {
        th->start_storm();
        th->storm_t = 7.0;
        th->next_flash = 0.0;
        th->strokes.clear();
        th->thunders.clear();
        return false;
    }
    if (!th->thunders.empty() && _once("heard")) {
        mark["strokes"] = double(th->strokes.size());
        mark["delay"] = th->thunders.front().delay;
    }
    if (ct <= 0.5) return false;
    const double delay = mark.count("delay") ? mark["delay"] : 0.0;
    _check("a strike flickers (2-4 strokes) and its thunder comes at distance/343 m/s",
           mark["strokes"] >= 1.0 && delay > 0.3 && delay < 9.0,
           fmt("strokes after the first %d, thunder in %.2f s", int(mark["strokes"]), delay));
    _calm();
    return true;
}

void FeelRun::_swim_at(const engine::Vector3& at) {
    _place(at);
    p->water_y = float(dc->level);
    p->_set_state(Player::SWIM);
    p->reset_physics_interpolation();
}

bool FeelRun::g10_float_waves() {
    if (_setup()) {
        _swim_at({20.0f, float(dc->level) - 0.3f, -14.0f});
        return false;
    }
    dc->swell = 0.2;
    if (ct <= 1.0) return false;
    const engine::Vector3 at = p->get_global_position();
    const double want = dc->surface() + dc->wave_at(at.x, at.z);
    _check("the swimmer rides the same swell the water shader draws", std::abs(p->water_y - want) < 0.03,
           fmt("water_y %.3f want %.3f", p->water_y, want));
    dc->swell = 0.06;
    _back_on_roof();
    return true;
}

bool FeelRun::g10_current() {
    if (_setup()) {
        _swim_at({20.0f, float(dc->level) - 0.3f, -40.0f});
        _stick({0.0f, 0.0f});
        p->stamina = 100.0f;
        mark["z"] = p->get_global_position().z;
        return false;
    }
    p->stamina = 100.0f;
    if (ct <= 4.0) return false;
    const double dz = p->get_global_position().z - mark["z"];
    _check("the current carries a still swimmer gently up the avenue", dz > -3.0 && dz < -0.4, fmt("moved %.2f m in 4 s", dz));
    _back_on_roof();
    return true;
}

bool FeelRun::g10_surge_push() {
    const engine::Vector3 at(20.0f, 0.0f, -40.0f);
    const engine::Vector3 calm = current_at(*main, at);
    const bool surging = dc->surging;
    const double day_t = dc->t;
    dc->surging = true;
    dc->t = DayCycle::SURGE_TIME / 2.0;
    const engine::Vector3 surge = current_at(*main, at);
    dc->surging = surging;
    dc->t = day_t;
    _check("gentle current; the dawn surge shoves you inland hard for a few seconds",
           glm::length(calm) < 0.5f && surge.z < -1.2f,
           fmt("calm %.2f m/s, surge %.2f m/s", glm::length(calm), glm::length(surge)));
    return true;
}

bool FeelRun::g10_debris_push() {
    if (_setup()) {
        engine::Node3D* piece = nullptr;
        for (const auto& ref : main->debris) {
            engine::Node3D* n = ref.get();
            if (n && !n->has_meta("give")) {
                piece = n;
                break;
            }
        }
        if (!piece) {
            _check("debris is pushed aside by a swimmer", false, "no debris");
            return true;
        }
        _target = piece;
        const engine::Vector3 at = piece->get_global_position();
        _swim_at({at.x + 0.6f, float(dc->level) - 0.3f, at.z});
        _stick({0.0f, 0.0f});
        mark["d0"] = glm::length(flat(p->get_global_position() - at));
        return false;
    }
    if (ct <= 1.0) return false;
    const engine::Node3D* piece = _target.get();
    const double d1 = piece ? glm::length(flat(p->get_global_position() - piece->get_global_position())) : 0.0;
    _check("debris is pushed aside by a swimmer (no swimming through it)", piece && d1 > mark["d0"] + 0.1,
           fmt("%.2f -> %.2f m", mark["d0"], d1));
    _back_on_roof();
    return true;
}

bool FeelRun::g10_body() {
    if (_setup()) {
        _back_on_roof();
        sv->warmth = 8.0;
        return false;
    }
    _stick({0.0f, 0.0f});
    if (ct > 2.5 && _once("cold")) {
        mark["cold"] = p->_cold_k;
        sv->warmth = 100.0;
        sv->health = 15.0;
    }
    if (ct > 5.0 && _once("hurt")) {
        mark["hurt"] = p->_hurt_k;
        sv->health = 100.0;
        p->stamina = 5.0f;
    }
    if (ct <= 6.5) return false;
    p->stamina = std::max(p->stamina, 0.0f);
    _check("cold shows in the body (shiver, arms hugged), hurt (hunched, hand to ribs), winded (hands on knees)",
           mark["cold"] > 0.5 && mark["hurt"] > 0.5 && p->_wind_k > 0.5,
           fmt("cold %.2f hurt %.2f winded %.2f", mark["cold"], mark["hurt"], p->_wind_k));
    sv->warmth = 100.0;
    p->stamina = 100.0f;
    return true;
}

bool FeelRun::g10_footprints() {
    if (_setup()) {
        _back_on_roof();
        p->wet = 1.0f;
        return false;
    }
    p->wet = 1.0f;
    _stick({0.0f, -0.6f});
    if (ct <= 2.5) return false;
    const engine::MultiMeshInstance3D* prints = main->_prints_mm.get();
    const int shown = prints && prints->multimesh ? prints->multimesh->get_visible_instance_count() : 0;
    _check("wet footprints on the roof after you climb out", shown >= 2 || Quality::current == Quality::LOW,
           fmt("%d prints (quality %d)", shown, Quality::current));
    _back_on_roof();
    p->wet = 0.15f;
    return true;
}

bool FeelRun::g10_wind_chill() {
    Threats* th = main->threats;
    if (!th) {
        _missing("wind chill on a high, exposed roof", "the weather");
        return true;
    }
    _back_on_roof();
    p->wet = 1.0f;
    const double keep = th->wind_str;
    th->wind_str = 0.0;
    const double calm = warmth_rate(*main, 0.0, false);
    th->wind_str = 1.0;
    const double windy = warmth_rate(*main, 0.0, false);
    th->wind_str = keep;
    p->wet = 0.15f;
    _check("wind chill on a high, exposed roof", windy < calm - 0.005, fmt("%.3f vs %.3f per s", windy, calm));
    return true;
}

bool FeelRun::g12_dry_quiet() {
    Threats* th = main->threats;
    if (!th) {
        _missing("dry spell: no roof splashes, the tarps go quiet", "the weather");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        _dry_today();
        th->rain_k = 0.0;
        return false;
    }
    if (ct <= 1.0) return false;
    int drumming = 0;
    for (const auto& ref : main->_tarps)
        if (const engine::AudioPlayer3D* a = ref.get(); a && a->is_playing() && !a->stream_paused) ++drumming;
    const engine::Particles3D* splash = main->rain_splash.get();
    const bool splashing = splash && splash->is_emitting();
    _check("dry spell: no roof splashes, the tarps go quiet", !splashing && drumming == 0,
           fmt("splash %s, tarps drumming %d of %d", splashing ? "true" : "false", drumming, int(main->_tarps.size())));
    _undry_today();
    return true;
}

bool FeelRun::g12_district_merge() {
    const engine::Node* district = main->find_child("District", false);
    int grouped = 0;
    if (district)
        for (const engine::Node* c : district->get_children())
            if (c->get_name().starts_with("BldGroup_") && c->get_meta("keys").is_array())
                grouped += int(c->get_meta("keys").as_array().size());
    const bool proxies = main->find_child("ShadowProxies", false) != nullptr;
    _check("near buildings merged into groups, each still with its shadow proxy", grouped >= 8 && proxies,
           fmt("%d buildings in groups", grouped));
    return true;
}

namespace {

// Over a subtree: plain mesh instances, the instances of its instanced sets, and registered nodes.
std::array<int, 3> fitout_counts(const engine::Node& n) {
    std::array<int, 3> c{0, 0, 0};
    for (const engine::Node* child : n.get_children()) {
        if (const auto* mm = dynamic_cast<const engine::MultiMeshInstance3D*>(child)) {
            if (mm->multimesh) c[1] += mm->multimesh->get_instance_count();
        } else if (dynamic_cast<const engine::MeshInstance3D*>(child)) {
            ++c[0];
        }
        if (child->has_meta("reg")) ++c[2];
        const std::array<int, 3> below = fitout_counts(*child);
        for (size_t i = 0; i < 3; ++i) c[i] += below[i];
    }
    return c;
}

std::string counts_text(const std::array<int, 3>& c) { return fmt("[%d, %d, %d]", c[0], c[1], c[2]); }

}  // namespace

bool FeelRun::g11_fitout_bake() {
    engine::Node3D* holder = main->furniture_holder.get();
    std::string detail;
    bool ok = true;
    for (const DiveBuilding& b : main->dives) {
        const std::string type = b.type.empty() ? "apartments" : b.type;
        if (type == "apartments") continue;
        const engine::Node* baked = holder ? holder->find_child("Fitout_" + type, false) : nullptr;
        if (!baked && holder)
            for (const engine::Node* c : holder->get_children())
                if (c->has_meta("bake_version") && c->get_name().find(type) != std::string::npos) baked = c;
        DiveBuilding copy = b;
        engine::Node3D* live = main->add_child(std::make_unique<engine::Node3D>("FitoutLive"));
        const size_t before = main->interactables.size();
        ShopFitout::fit(*main, copy, main->interior_level, live);
        const int registered = int(main->interactables.size() - before);
        main->interactables.resize(before);
        const std::array<int, 3> had = baked ? fitout_counts(*baked) : std::array<int, 3>{-1, -1, -1};
        const std::array<int, 3> got = fitout_counts(*live);
        const bool spots = baked && engine::to_json(baked->get_meta("spots")) == engine::to_json(live->get_meta("spots"));
        if (had[1] != got[1] || had[2] != got[2] || !spots || registered != got[2]) ok = false;
        detail += fmt("%s baked %s live %s spots %s; ", type.c_str(), counts_text(had).c_str(), counts_text(got).c_str(),
                      spots ? "true" : "false");
        live->queue_free();
    }
    _check("the baked shop fit-outs match the live build", ok, detail);
    return true;
}

bool FeelRun::g11_interact_grid() {
    _back_on_roof();
    main->_igrid_ms = -100000.0;
    const InteractionChoice grid = best_interaction(*main, *p);
    const engine::Vector3 chest = p->chest_pos();
    engine::Node3D* best = nullptr;
    float best_d = 0.0f;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || !n->is_inside_tree() || !n->is_visible_in_tree()) continue;
        const engine::Vector3 at = n->get_global_position() + engine::Vector3(0.0f, float(tag_f(n, "hy", 0.3)), 0.0f);
        const float d = glm::length(at - chest);
        if (d > float(tag_f(n, "range", 1.6)) || _action_for(*main, *n, *p).empty()) continue;
        if (!best || d < best_d) {
            best = n;
            best_d = d;
        }
    }
    auto name = [](const engine::Node* n) { return n ? std::string(n->get_path()) : std::string("none"); };
    _check("the interaction grid finds what a full scan finds", grid.node.get() == best,
           fmt("%s vs %s", name(grid.node.get()).c_str(), name(best).c_str()));
    return true;
}

void FeelRun::_fill_bag(const std::string& last, int last_n) {
    sv->bag.clear();
    for (int i = 0; i < sv->slots - 1; ++i) sv->bag.push_back({"scrap", 10});
    sv->bag.push_back({last, last_n});
}

bool FeelRun::g13_full_bag() {
    static const std::vector<std::string> FILLERS = {"plank",  "scrap",    "cloth",    "rope",     "canned", "water",
                                                     "fuel",   "bandage",  "plastic",  "medicine", "tomatoes", "honey",
                                                     "raw_fish", "torch",  "spear",    "axe",      "compass", "tablets"};
    int tries = 0;
    std::vector<std::string> notes;
    const std::vector<engine::NodeRef<engine::Node3D>> things = main->interactables;
    for (const auto& ref : things) {
        if (tries > 60) break;
        engine::Node3D* n = ref.get();
        if (!n || !n->is_inside_tree()) continue;
        const std::string kind = n->get_meta("kind").as_string("");
        if (kind != "loot" && kind != "debris" && kind != "scavenge") continue;
        sv->bag.clear();
        std::map<std::string, int> before;
        for (int i = 0; i < sv->slots; ++i) {
            const std::string& id = FILLERS[size_t(i) % FILLERS.size()];
            const ItemDef* def = Items::find(id);
            sv->bag.push_back({id, 1, def ? def->dur : 0});
            before[id] += 1;
        }
        const std::string action = kind == "scavenge" ? "SEARCH" : "GRAB";
        const engine::Variant searched = n->get_meta("searched");
        n->remove_meta("searched");
        const std::string what = n->get_meta("prop", n->get_meta("item", "?")).as_string("?");
        interact(*main, action, n);
        ++tries;
        for (const auto& [id, count] : before) {
            const int after = sv->count(id);
            if (after < count) notes.push_back(fmt("%s %s: %s %d -> %d", action.c_str(), what.c_str(), id.c_str(), count, after));
        }
        if (ref.get() && !searched.is_nil()) ref.get()->set_meta("searched", searched);
    }
    sv->bag.clear();
    const std::vector<std::string> first(notes.begin(), notes.begin() + long(std::min<size_t>(4, notes.size())));
    _check("a full bag never loses what's in it when you pick something up", notes.empty() && tries > 5,
           fmt("%d tried; %s", tries, list_text(first).c_str()));
    return true;
}

void FeelRun::_drop_loot(engine::Node3D* node) {
    if (!node) return;
    auto gone = [node](const engine::NodeRef<engine::Node3D>& r) { return r.get() == node; };
    std::erase_if(main->loot, gone);
    std::erase_if(main->interactables, gone);
    node->queue_free();
}

bool FeelRun::g13_fire_vs_pickup() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("next to a low fire with a plank, the tap picks up the rope (not ADD PLANK)", "the camp fire pit");
        return true;
    }
    _back_on_roof();
    _set_fire(*main, pit, true);
    pit->set_meta("fuel", 60.0);
    sv->bag.clear();
    sv->add("plank", 1);
    const engine::Vector3 at = pit->get_global_position();
    _place(at + engine::Vector3(0.9f, 0.0f, 0.0f));
    p->reset_physics_interpolation();
    engine::Rng rng(1);
    engine::Node3D* rope = _spawn_loot_node(*main, "rope", 1, at + engine::Vector3(1.4f, 0.05f, 0.0f), 9, {}, &rng);
    const InteractionChoice got = best_interaction(*main, *p);
    _check("next to a low fire with a plank, the tap picks up the rope (not ADD PLANK)",
           got.action == "GRAB" && rope && got.node.get() == rope, got.action.empty() ? "-" : got.action);
    _drop_loot(rope);
    _set_fire(*main, pit, false);
    sv->bag.clear();
    return true;
}

bool FeelRun::g13_boil_full() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("BOIL WATER with a full bag: bag full, the pot of floodwater kept", "the camp fire pit");
        return true;
    }
    sv->bag.clear();
    sv->add("pot_flood", 1);
    while (int(sv->bag.size()) < sv->slots) sv->bag.push_back({"scrap", 10});
    _set_fire(*main, pit, true);
    interact(*main, "BOIL WATER", pit);
    const int flood = sv->count("pot_flood"), pot = sv->count("pot"), clean = sv->count("clean_water");
    _check("BOIL WATER with a full bag: bag full, the pot of floodwater kept", flood == 1 && pot == 0 && clean == 0,
           fmt("flood %d pot %d clean %d", flood, pot, clean));
    _set_fire(*main, pit, false);
    sv->bag.clear();
    return true;
}

bool FeelRun::g13_partial_grab() {
    _back_on_roof();
    _fill_bag("plank", 9);
    engine::Rng rng(1);
    engine::Node3D* planks =
        _spawn_loot_node(*main, "plank", 3, p->get_global_position() + engine::Vector3(0.6f, 0.05f, 0.0f), 9, {}, &rng);
    engine::NodeRef<engine::Node3D> ref = planks;
    interact(*main, "GRAB", planks);
    engine::Node3D* left = ref.get();
    const bool there = left && left->is_inside_tree() && !left->is_queued_for_deletion();
    const int count = there ? int(left->get_meta("count", int64_t(0)).as_int()) : 0;
    _check("a part-fit pickup leaves the rest where it was", sv->count("plank") == 10 && there && count == 2,
           fmt("planks %d, left %s", sv->count("plank"), there ? std::to_string(count).c_str() : "gone"));
    _drop_loot(left);
    sv->bag.clear();
    return true;
}

}  // namespace game
