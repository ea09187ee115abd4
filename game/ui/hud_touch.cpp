// The HUD's touch controls: the move stick on the left, the look drag on the rest, and the bag
// and craft keys.
#include "game/ui/hud.h"

#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/ui/hud_parts.h"

namespace game {

using namespace hud_parts;

// Divides by the content scale first, then takes off the root's position: at 1.5 px per unit,
// window x 300 is 200 for a root at 0. A missing Gui or a scale of zero counts as 1.
engine::Vector2 Hud::_to_root(Vector2 window_px) const {
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const float k = gui ? gui->get_content_scale() : 1.0f;
    const Vector2 units = window_px / (k > 0.0f ? k : 1.0f);
    return root ? units - root->get_global_position() : units;
}

// The zero vector has to be pushed as well, or the player would be left with the last move it was
// given.
void Hud::release_sticks() {
    joy_index = -1;
    look_index = -1;
    joy_vec = {0, 0};
    joy_center = JOY_REST;
    _push_stick();
}

void Hud::_push_stick() {
    if (HudPlayer* p = hud_player_of(player)) p->set_move_input(joy_vec);
    if (stick_draw) stick_draw->queue_redraw();
}

void Hud::_input(const engine::InputEvent& e) {
    // A thumb lifted over a button still ends its stick or look.
    if (e.type != engine::InputType::TouchPress || e.pressed) return;
    // The event is not marked as handled, so it still goes on. If it reaches _unhandled_input, the
    // index is already -1 there and no longer matches this finger.
    if (e.index == joy_index) {
        joy_index = -1;
        joy_vec = {0, 0};
        joy_center = JOY_REST;
        _push_stick();
    } else if (e.index == look_index) {
        look_index = -1;
    }
}

void Hud::_unhandled_input(const engine::InputEvent& e) {
    if (!root) return;
    // On a keyboard B and C open and close the bag and the craft wheel, like their buttons.
    if (e.type == engine::InputType::Key) {
        if (!e.is_press() || run_over_shown || summary_on || photo_on) return;
        if (e.keycode == 'b') {
            _toggle(bag_panel);
        } else if (e.keycode == 'c') {
            _toggle(craft_panel);
        } else {
            // Other keys leave before the event is marked as handled.
            return;
        }
        if (get_tree()) get_tree()->set_input_as_handled();
        return;
    }
    const float width = root->get_size().x;
    if (e.type == engine::InputType::TouchPress) {
        const Vector2 p = _to_root(e.position);
        if (e.pressed) {
            // The border itself belongs to the look side: with a share of 0.45 and a width of
            // 1280, x 576 starts a look. A second finger on the stick side is ignored, not turned
            // into a look.
            if (p.x < STICK_SHARE * width) {
                if (joy_index < 0) {
                    joy_index = e.index;
                    joy_center = p;
                    joy_vec = {0, 0};
                }
            } else if (look_index < 0) {
                look_index = e.index;
            }
        } else if (e.index == joy_index) {
            joy_index = -1;
            joy_vec = {0, 0};
            joy_center = JOY_REST;
        } else if (e.index == look_index) {
            look_index = -1;
        }
        _push_stick();
    } else if (e.type == engine::InputType::TouchDrag) {
        if (e.index == joy_index) {
            // The drag may pull the centre along, so both values are copied back: from centre x
            // 200, a finger at 400 gives a deflection of 1 and a centre at 275.2.
            hud::Stick st{joy_center, joy_vec};
            st.drag(_to_root(e.position));
            joy_center = st.center;
            joy_vec = st.vec;
            _push_stick();
        } else if (e.index == look_index) {
            const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
            const float k = gui && gui->get_content_scale() > 0.0f ? gui->get_content_scale() : 1.0f;
            // A movement needs only the scale, not the root's position: 30 px at 1.5 px per unit
            // is 20 units.
            Vector2 r = e.relative / k;
            if (invert_y()) r.y = -r.y;
            if (HudRig* rg = hud_rig_of(rig)) rg->add_look(r, LOOK_SENS * look_speed());
        }
    }
}

}  // namespace game
