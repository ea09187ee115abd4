// The panels the HUD holds (bag, craft wheel, stash, settings, landmarks): opening, closing,
// fitting them to the screen, and using a bag slot.
#include "game/ui/hud.h"

#include <cmath>

#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/threats/landmarks.h"
#include "game/threats/threats.h"
#include "game/ui/bag_view.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/hud_parts.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/main_menu.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"
#include "game/ui/stash_view.h"

namespace game {

using namespace hud_parts;

void Hud::_toggle(engine::Control* panel) {
    if (!panel) return;
    // Must be read before close_panels, which hides this panel too. Read afterwards it would be
    // true every time, and the button could never close its own panel.
    const bool opening = !panel->is_visible();
    if (opening) release_sticks();
    close_panels();
    panel->set_visible(opening);
    if (opening) panel->move_to_front();
    if (GameAudio* a = service<GameAudio>(this)) a->play(opening ? "ui_open" : "ui_close", -6.0);
    // Comes last because _refresh_panels skips panels that are not visible yet.
    _refresh_panels();
}

// Decides what close_panels hides and what any_panel_open and _fit_panels look at, so a new panel
// has to be added here. Entries can be null, such as the stash before its first opening, and
// callers check for that.
std::vector<engine::Control*> Hud::_panels() const {
    return {bag_panel, craft_panel, settings_panel, stash_panel, landmarks_panel};
}

void Hud::close_panels() {
    for (engine::Control* p : _panels()) {
        if (p) p->hide();
    }
}

// Also counts the meta_ui screens, which close_panels does not hide, so this can still be true
// right after closing the panels.
bool Hud::any_panel_open() const {
    for (const engine::Control* p : _panels()) {
        if (p && p->is_visible()) return true;
    }
    return meta_ui && meta_ui->any_open();
}

void Hud::_refresh_panels() {
    const Vector2 vp = root ? root->get_size() : _last_viewport;
    if (bag_view && bag_panel && bag_panel->is_visible()) bag_view->fit(vp);
    if (craft_wheel && craft_panel && craft_panel->is_visible()) craft_wheel->queue_redraw();
}

// The panel and its view are built on the first opening and kept for later ones, so the changed
// signal is connected just once. The refresh has to follow show(), since refresh_stash does
// nothing while the panel is hidden.
void Hud::open_stash() {
    release_sticks();
    if (!stash_panel && root) {
        stash_panel = root->add_child(std::make_unique<engine::Control>());
        stash_panel->set_name("StashPanel");
        stash_panel->set_anchors_and_offsets_preset(engine::LayoutPreset::Center);
        stash_panel->mouse_filter = engine::MouseFilter::Ignore;
        auto sv = std::make_unique<StashView>();
        sv->hud = this;
        sv->main = main;
        stash_view = stash_panel->add_child(std::move(sv));
        if (main && main->survival) main->survival->changed.connect(*stash_panel, [this] { refresh_stash(); });
    }
    close_panels();
    if (stash_panel) stash_panel->show();
    refresh_stash();
}

void Hud::refresh_stash() {
    if (stash_view && stash_panel && stash_panel->is_visible()) stash_view->fit(root ? root->get_size() : _last_viewport);
}

// Starts a flash of 1.6 seconds, which _update_bag_flash counts down; calling again restarts it.
void Hud::flash_bag_full() {
    _flash_t = 1.6;
    if (Haptics* h = service<Haptics>(this)) h->pulse("hit", 0.35);
}

void Hud::_use_slot(int slot) {
    Survival* s = main ? main->survival : nullptr;
    if (!s) return;
    std::string id;
    // The id is copied, and its definition looked up, before use_slot runs, so the choice of sound
    // does not depend on what the slot holds afterwards. An index outside the bag leaves the id
    // empty and def null.
    if (slot >= 0 && slot < static_cast<int>(s->bag.size())) id = s->bag[static_cast<size_t>(slot)].id;
    GameAudio* audio = service<GameAudio>(this);
    const ItemDef* def = id.empty() ? nullptr : Items::find(id);
    // The torch, the compass and the flare are answered by the parts that own them.
    if (id == "torch") {
        main->_routine(MainRoutine::LightTorch);
        _refresh_panels();
        return;
    }
    // When landmarks or threats is null the answer is empty, so no toast appears. Either way the
    // item never reaches use_slot.
    if (id == "compass" || id == "flare") {
        const std::string answer = id == "compass" ? (main->landmarks ? main->landmarks->use_compass() : std::string())
                                                   : (main->threats ? main->threats->fire_flare() : std::string());
        if (!answer.empty()) toast(answer);
        _refresh_panels();
        return;
    }
    // An out-of-range slot is still passed on here. An empty message means neither toast nor
    // sound.
    const std::string msg = s->use_slot(slot);
    if (!msg.empty()) {
        toast(msg);
        if (audio) {
            const char* sound = "cloth";
            if (def && def->kind == ItemKind::Food) sound = "eat";
            if (def && def->kind == ItemKind::Drink) sound = "splash_small";
            audio->play(sound, -6.0);
        }
    }
    _refresh_panels();
}

void Hud::_fit_panels() {
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const Vector2 vp = gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
    std::vector<engine::Control*> set = _panels();
    if (meta_ui) {
        for (engine::Control* p : {static_cast<engine::Control*>(meta_ui->surv_panel), static_cast<engine::Control*>(meta_ui->boon_box),
                                   static_cast<engine::Control*>(meta_ui->summary_panel),
                                   static_cast<engine::Control*>(meta_ui->revive_panel)})
            set.push_back(p);
    }
    if (main && main->menu) {
        set.push_back(main->menu->settings);
        set.push_back(main->menu->credits);
    }
    for (engine::Control* p : set) {
        if (!p || !p->is_visible_in_tree()) continue;
        const Vector2 size = p->get_size();
        // Skips panels with almost no size, such as ones not laid out yet, for which a fitting
        // scale would mean nothing.
        if (size.x < 10.0f || size.y < 10.0f) continue;
        const float k = hud::fit_scale(size, vp);
        // Scaling about the middle shrinks the panel evenly from all sides, which the half-size
        // term in the top edge below relies on.
        p->pivot_offset = size * 0.5f;
        p->scale = {k, k};
        if (k < 1.0f) {
            // The drawn top lies half of the lost height below the unscaled one. With a height of
            // 800 and k of 0.75, that is 100 lower, and the drawn height is 600.
            const float top = p->get_global_position().y + size.y * 0.5f * (1.0f - k);
            const float bottom = top + size.y * k;
            Vector2 pos = p->get_position();
            // The top edge is checked first, so a panel that breaks both margins is aligned to the
            // top one.
            if (top < FIT_MARGIN) {
                pos.y += FIT_MARGIN - top;
            } else if (bottom > vp.y - FIT_MARGIN) {
                pos.y -= bottom - (vp.y - FIT_MARGIN);
            }
            p->set_position(pos);
        }
    }
}

void Hud::_update_bag_flash(double dt) {
    // Once the time has run out this returns early, so the step that crosses zero is the one that
    // restores the normal label and colour.
    if (_flash_t <= 0.0 || !bag_btn) return;
    _flash_t -= dt;
    if (_flash_t > 0.0) {
        // k swings between 0 and 1 a little over twice a second, moving green between 0.55 and 0.8
        // and blue between 0.5 and 0.7. The button's own alpha is carried over so that other fades
        // survive.
        const float k = 0.5f + 0.5f * static_cast<float>(std::sin(_flash_t * 14.0));
        bag_btn->set_text(engine::tr_noop("FULL"));
        bag_btn->modulate = Color(1.0f, 0.55f + 0.25f * k, 0.5f + 0.2f * k, bag_btn->modulate.a);
    } else {
        bag_btn->set_text(engine::tr_noop("BAG"));
        bag_btn->modulate = Color(1, 1, 1, bag_btn->modulate.a);
    }
}


}  // namespace game
