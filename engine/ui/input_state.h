#pragma once
// InputState: which keys, mouse buttons and touches are held now, for code that polls (movement
// keys W A S D, Shift) instead of reacting to events.
//
//   auto& in = engine::InputState::get();
//   Vector2 move = in.get_vector('a', 'd', 'w', 's');    // x right, y down; length <= 1
//   bool run = in.is_key_pressed(engine::key::SHIFT);
//
// The platform shell feeds every event here before it queues it for the tree, and calls clear()
// when the window loses focus or the app is paused, so no key stays stuck down. Without a window
// (headless) key state is off: injected key events are still delivered, but no key counts as held,
// so scripted movement is never overridden by a key that was "pressed" and never released.
// Main thread only.
#include <cstdint>
#include <set>

#include "engine/core/input_event.h"

namespace engine {

class InputState {
public:
    static InputState& get();  // the process-wide state the platform feeds

    void feed(const InputEvent& event);
    void clear();
    void set_key_state_enabled(bool on);
    bool is_key_state_enabled() const { return _keys_on; }

    bool is_key_pressed(int32_t keycode) const { return _keys.count(keycode) > 0; }
    bool is_mouse_button_pressed(MouseButton b) const { return (_buttons >> static_cast<int>(b)) & 1u; }
    bool is_touch_down(int index) const { return _touches.count(index) > 0; }
    int touch_count() const { return static_cast<int>(_touches.size()); }
    // -1..1 per axis from four keys, normalised when both axes are held.
    glm::vec2 get_vector(int32_t neg_x, int32_t pos_x, int32_t neg_y, int32_t pos_y) const;

private:
    std::set<int32_t> _keys;
    std::set<int> _touches;
    uint32_t _buttons = 0;
    bool _keys_on = true;
};

}  // namespace engine
