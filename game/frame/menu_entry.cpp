// The main menu over the live town and the way from it into a run: entering the menu (the world
// reset, day 2's morning with the clock and the needs stopped, the survivor frozen on the camp roof
// looking out over the water), the swaying menu camera, NEW RUN with the intro the first time,
// CONTINUE from the run save, and the platform's back request.
#include <cmath>
#include <memory>

#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/story_cards.h"
#include "game/threats/live_wires.h"
#include "game/threats/threats.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"
#include "game/ui/main_menu.h"
#include "game/ui/settings_panel.h"

namespace game {

namespace {
// A direction rather than a point: the survivor's facing is atan2(14, -9), about 2.14 radians, and
// the camera normalises the same vector. With y at 0 it stays horizontal, which the sideways
// vector in _update_menu_cam relies on for unit length.
const engine::Vector3 MENU_LOOK{14.0f, 0.0f, -9.0f};  // where the survivor looks in the menu
constexpr float MENU_CAM_FOV = 55.0f;
constexpr float MENU_CAM_FAR = 900.0f;
}  // namespace

void Main::enter_menu() {
    _routine(MainRoutine::Wake);  // a sleeper would otherwise be unfrozen by the next sleep update, in the menu
    // An open revive offer means the survivor is down but the run is not yet banked. Leaving now
    // counts as refusing, so the run is finished here. The title is copied first because clearing
    // the offer empties it.
    if (!revive_offer.empty()) {
        const std::string title = revive_offer;
        revive_offer.clear();
        if (hud && hud->meta_ui) hud->meta_ui->close_revive();
        _finish_run(title);
    }
    // Set before the camera update further down, which returns early outside the menu and would
    // leave the new camera unplaced.
    in_menu = true;
    // The run can be left while the settings panel holds the tree paused; the menu needs it
    // running.
    if (engine::SceneTree* tree = get_tree()) tree->set_paused(false);
    _close_boon_pick();
    if (hud) {
        hud->set_photo(false);
        hud->close_panels();
        hud->hide_meta();
        hud->clear_run_over();
        if (hud->root) hud->root->hide();
    }
    // A negative value stops the end countdown, so no summary appears over the menu.
    run_over_t = -1.0;
    summary_shown = false;
    if (threats) threats->reset();
    if (wires) wires->reset();  // a live generator and its cables fall silent behind the menu
    if (!_routine(MainRoutine::ResetWorld)) _reset_world_fallback();
    _apply_survivor();
    if (day) {
        // Comes before the player is placed, since the water height given to the player is read
        // from the level of this day.
        day->set_day(2, 0.12);
        day->paused = true;
    }
    if (survival) survival->paused = true;
    if (player) {
        if (day) player->water_y = day->level;
        player->respawn();
        player->teleport(player->spawn_point + MENU_SPOT);
        player->facing = std::atan2(double(MENU_LOOK.x), double(MENU_LOOK.z));
        player->frozen = true;
    }
    // Built on the first entry and kept as a child, so later entries only make it current again.
    if (!menu_cam) {
        auto cam = std::make_unique<engine::Camera3D>();
        cam->set_name("MenuCam");
        cam->fov = MENU_CAM_FOV;
        cam->far = MENU_CAM_FAR;
        menu_cam = add_child(std::move(cam));
    }
    menu_cam->make_current();
    _update_menu_cam();
    if (!menu) {
        auto m = std::make_unique<MainMenu>();
        m->main = this;
        m->hud = hud;
        menu = add_child(std::move(m));
    }
    // Refreshed on every entry because the run save may have been written or deleted since, and
    // the continue button depends on it.
    menu->show();
    menu->refresh();
    if (GameAudio* audio = service<GameAudio>(this)) {
        // Silence first: called after the three loops below, it would stop them too.
        audio->silence_ambience();
        audio->ambience("amb_rain", 0.6);
        audio->ambience("amb_wind", 0.35);
        audio->ambience("amb_water", 0.25);
        audio->set_underwater(false);
        audio->play_music("music_menu", 0.9);
    }
}

void Main::_update_menu_cam() {
    if (!menu_cam || !in_menu || (story && story->playing)) return;
    // The sway is slow: sin(k) repeats after about 126 units of t, and the other factors give each
    // axis its own period so the path does not visibly loop.
    const double k = 0.05 * t;
    const engine::Vector3 spawn = player ? player->spawn_point : engine::Vector3(0.0f);
    const engine::Vector3 p = spawn + MENU_SPOT;
    const engine::Vector3 up(0.0f, 1.0f, 0.0f);
    const engine::Vector3 d = glm::normalize(MENU_LOOK);
    const engine::Vector3 r = glm::cross(d, up);
    // The eye stays 4.1 to 5.1 behind the survivor, 1.4 to 2.0 to the left and 2.3 to 2.7 above.
    // At t = 0 the offsets are 4.6, 1.7 and 2.5.
    const engine::Vector3 eye = p - d * float(4.6 + 0.5 * std::sin(k)) - r * float(1.7 + 0.3 * std::sin(0.6 * k)) +
                                up * float(2.5 + 0.2 * std::sin(0.7 * k));
    const engine::Vector3 look = p + d * 22.0f + r * 6.0f + up * float(-5.0 + 0.4 * std::sin(0.5 * k));
    menu_cam->set_global_position(eye);
    menu_cam->look_at(look, up);
    if (player) {
        player->teleport(p);  // held at the menu spot, whatever pushes it
        player->velocity = engine::Vector3(0.0f);
    }
}

void Main::menu_new_run() {
    GameAudio* audio = service<GameAudio>(this);
    // On the first run the story starts the run itself when it ends, through intro_finished.
    // Without an audio service there is no record of the intro, so the run starts at once.
    if (audio && !audio->seen_intro) {
        play_intro(true);
    } else {
        _start_run(false);
    }
}

void Main::menu_continue() { _start_run(true); }

// Both new and continued runs pass through here. The event is sent before the save is tried, so a
// continue that falls back to a new run is still reported with cont true.
void Main::_start_run(bool cont) {
    if (Telemetry* tel = service<Telemetry>(this)) {
        engine::Dictionary params;
        params.set("survivor", meta.survivor);
        params.set("cont", cont);
        tel->event("run_start", params);
        tel->key("survivor", meta.survivor);
    }
    // Cleared first, because while it is set the menu camera update keeps teleporting the survivor
    // back to the menu spot.
    in_menu = false;
    if (menu) menu->hide();
    if (story) story->visible = false;
    if (hud) {
        if (hud->root) hud->root->show();
        hud->hint_time = 8.0;
    }
    if (rig && rig->camera) rig->camera->make_current();
    if (player) player->frozen = false;
    if (survival) survival->paused = false;
    if (GameAudio* audio = service<GameAudio>(this)) audio->play_music("", 0.0);
    // A failed load falls through to a fresh run. The old file is deleted before the restart so
    // that it cannot be continued in place of the new run.
    if (cont && load_run()) return;
    RunSave::delete_run_save();
    restart_run();
}

void Main::play_intro(bool then_start) {
    if (!story) {
        auto cards = std::make_unique<StoryCards>();
        cards->main = this;
        cards->hud = hud;
        story = add_child(std::move(cards));
    }
    if (menu) menu->hide();
    story->play(then_start);
}

// Stores that the intro was seen before anything else, so it is not repeated even if the run is
// left early. With then_start false the cards were a replay from the menu, which is shown again
// with its music.
void Main::intro_finished(bool then_start) {
    if (GameAudio* audio = service<GameAudio>(this)) {
        audio->seen_intro = true;
        audio->save_settings();
    }
    if (then_start) {
        _start_run(false);
        return;
    }
    if (menu) {
        menu->show();
        menu->refresh();
    }
    if (GameAudio* audio = service<GameAudio>(this)) audio->play_music("music_menu", 0.9);
}

void Main::_on_back_request() {
    // One request handles one case, in this order: photo mode, map, menu, open panels, then the
    // settings panel. A second layer needs a second request.
    if (!built || !hud) return;
    if (hud->photo_on) {
        hud->set_photo(false);
    } else if (map_on) {
        _routine(MainRoutine::ToggleMap);
    } else if (in_menu) {
        if (menu && menu->settings) menu->settings->hide();
        if (menu && menu->credits) menu->credits->hide();
        if (hud->meta_ui) hud->meta_ui->close_survivors();
    } else if (hud->any_panel_open()) {
        hud->close_panels();
        if (hud->meta_ui) hud->meta_ui->close_survivors();
    } else if (hud->settings_panel) {
        // The in-run settings panel, which pauses the game while it shows.
        hud->release_sticks();
        hud->settings_panel->show();
        hud->settings_panel->refresh();
        hud->settings_panel->move_to_front();
    }
}

}  // namespace game
