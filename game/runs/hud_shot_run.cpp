/*
 * Takes pictures in a fixed chain of timed steps. From step 1 on, a step first takes the picture
 * of what the step before it set up, then sets up the next view, and the wait in WAITS gives that
 * view time to appear. That is why step n uses SHOT_NAMES[n - 1].
 */
#include "game/runs/hud_shot_run.h"

#include "engine/scene/scene_tree.h"
#include "game/frame/bag_slot.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/ui/bag_view.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

}  // namespace

int HudShotRun::last_slot_of(const std::vector<BagSlot>& bag, std::string_view id) {
    // Searches from the back: axe, canned, canned gives 2 for "canned". The size becomes an int
    // before 1 is taken off, so an empty bag starts at -1 and skips the loop.
    for (int i = int(bag.size()) - 1; i >= 0; --i)
        if (bag[size_t(i)].id == id) return i;
    return -1;
}

void HudShotRun::_start() {
    // The map pauses the game for the last shot; the run keeps going under it.
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;
}

void HudShotRun::_take(std::string_view name) {
    _shot(name);
    say("HUDSHOT " + std::string(name));
}

// An id that is not in the bag leaves the selection as it was.
void HudShotRun::_select_last(std::string_view id) {
    Hud* hud = main ? main->hud : nullptr;
    if (!hud || !hud->bag_view || !sv) return;
    const int i = last_slot_of(sv->bag, id);
    if (i >= 0) hud->bag_view->selected = i;
    hud->bag_view->queue_redraw();
}

void HudShotRun::_update(double /*delta*/) {
    // The step is tested first, which keeps the index into WAITS in range.
    if (step > LAST_STEP || step_t < WAITS[step]) return;
    Hud* hud = main ? main->hud : nullptr;
    switch (step) {
        case 0:
            if (dc) dc->paused = true;
            if (sv) {
                sv->add("canned", 2, true);
                sv->add("axe", 1, true);
                sv->add("fishing_spear", 1, true);
            }
            if (p) {
                _place({10.45f, 13.2f, -2.0f});
                // Without this the survivor could be drawn sliding over from the old spot.
                p->reset_physics_interpolation();
            }
            if (rig) rig->yaw = -PI / 2.0f;
            break;
        case 1:
            _take(SHOT_NAMES[0]);
            if (hud && hud->bag_panel) hud->_toggle(hud->bag_panel);
            if (hud && hud->bag_view) hud->bag_view->selected = 0;
            _select_last("canned");
            break;
        case 2:
            _take(SHOT_NAMES[1]);
            _select_last("axe");
            break;
        case 3:
            _take(SHOT_NAMES[2]);
            if (hud) {
                // The bag is closed first, so the craft wheel is pictured alone.
                hud->close_panels();
                if (hud->craft_panel) hud->_toggle(hud->craft_panel);
            }
            break;
        case 4:
            _take(SHOT_NAMES[3]);
            if (hud) hud->close_panels();
            if (main) toggle_map(*main);
            break;
        case 5:
            _take(SHOT_NAMES[4]);
            // Updates that still arrive after this find the step past LAST_STEP and do nothing.
            if (get_tree()) get_tree()->quit(0);
            break;
        default:
            break;
    }
    _next();
}

}  // namespace game
