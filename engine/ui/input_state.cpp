/*
 * Keeps the keys and touches now held in two sets and the mouse buttons in a bit mask. feed() adds
 * an entry on a press and removes it on the release, and the polling queries in the header read
 * the same state. get_vector() turns four key states into a direction.
 */
#include "engine/ui/input_state.h"

#include <glm/geometric.hpp>

namespace engine {

InputState& InputState::get() {
    static InputState state;
    return state;
}

void InputState::feed(const InputEvent& e) {
    switch (e.type) {
        case InputType::Key:
            // Repeats are dropped, so after clear() a key still physically down counts as held
            // only after a fresh press.
            if (!_keys_on || e.echo) break;
            if (e.pressed) {
                _keys.insert(e.keycode);
            } else {
                _keys.erase(e.keycode);
            }
            break;
        case InputType::MouseButton: {
            const uint32_t bit = 1u << static_cast<int>(e.button);
            _buttons = e.pressed ? (_buttons | bit) : (_buttons & ~bit);
            break;
        }
        case InputType::TouchPress:
            if (e.pressed) {
                _touches.insert(e.index);
            } else {
                _touches.erase(e.index);
            }
            break;
        default: break;
    }
}

void InputState::clear() {
    _keys.clear();
    _touches.clear();
    _buttons = 0;
}

void InputState::set_key_state_enabled(bool on) {
    _keys_on = on;
    if (!on) _keys.clear();
}

glm::vec2 InputState::get_vector(int32_t neg_x, int32_t pos_x, int32_t neg_y, int32_t pos_y) const {
    glm::vec2 v(static_cast<float>(is_key_pressed(pos_x)) - static_cast<float>(is_key_pressed(neg_x)),
                static_cast<float>(is_key_pressed(pos_y)) - static_cast<float>(is_key_pressed(neg_y)));
    const float len = glm::length(v);
    // Keys right and up give (1, -1), scaled to about (0.71, -0.71). Shorter vectors skip the
    // division, so zero never divides by zero.
    return len > 1.0f ? v / len : v;
}

}  // namespace engine
