/*
 * Turns raw finger events into touch events with small reusable indices, and adds emulated
 * left-mouse events for one finger at a time. The list of held fingers links the phases: a press
 * adds an entry, motion updates its position and a release removes it. Each touch event is queued
 * before its mouse counterpart.
 */
#include "engine/platform/touch_tracker.h"

#include <algorithm>

namespace engine {

// With indices 0, 1 and 2 held, lifting 1 makes the next finger 1 again. The search ends after at
// most one try more than there are fingers.
int TouchTracker::_lowest_free_index() const {
    for (int i = 0;; ++i) {
        const bool used = std::any_of(_fingers.begin(), _fingers.end(), [i](const Finger& f) { return f.index == i; });
        if (!used) return i;
    }
}

int TouchTracker::active_count() const { return static_cast<int>(_fingers.size()); }

void TouchTracker::feed(int64_t finger_id, Phase phase, glm::vec2 position, std::vector<InputEvent>& out) {
    auto it = std::find_if(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.id == finger_id; });

    if (phase == Phase::Down) {
        if (it != _fingers.end()) return;  // a repeated down for a finger already down
        Finger f{finger_id, _lowest_free_index(), position};
        _fingers.push_back(f);
        InputEvent e;
        e.type = InputType::TouchPress;
        e.pressed = true;
        e.index = f.index;
        e.position = position;
        out.push_back(e);
        // Only a press can claim the mouse. If its finger lifts while others stay down, none of
        // them takes over, and the next new finger does.
        if (_mouse_finger < 0) {
            _mouse_finger = f.index;
            InputEvent m;
            m.type = InputType::MouseMotion;
            m.emulated = true;
            m.position = position;
            out.push_back(m);
            // The same event is reused, so the button press keeps the emulated flag and position
            // set for the motion, which goes first to place the pointer.
            m.type = InputType::MouseButton;
            m.button = MouseButton::Left;
            m.pressed = true;
            out.push_back(m);
        }
        return;
    }
    if (it == _fingers.end()) return;  // motion or release of a finger we never saw go down

    // A copy, because the erase below invalidates the iterator while the index is still needed.
    const Finger f = *it;
    if (phase == Phase::Motion) {
        const glm::vec2 rel = position - f.position;
        if (rel == glm::vec2(0.0f)) return;
        it->position = position;
        InputEvent e;
        e.type = InputType::TouchDrag;
        e.index = f.index;
        e.position = position;
        e.relative = rel;
        out.push_back(e);
        if (_mouse_finger == f.index) {
            InputEvent m;
            m.type = InputType::MouseMotion;
            m.emulated = true;
            m.position = position;
            m.relative = rel;
            out.push_back(m);
        }
        return;
    }

    _fingers.erase(it);
    InputEvent e;
    e.type = InputType::TouchPress;
    e.pressed = false;
    e.index = f.index;
    e.position = position;
    out.push_back(e);
    if (_mouse_finger == f.index) {
        _mouse_finger = -1;
        InputEvent m;
        m.type = InputType::MouseButton;
        m.button = MouseButton::Left;
        m.pressed = false;
        m.emulated = true;
        m.position = position;
        out.push_back(m);
    }
}

// Lifts fingers newest first at their last known positions. Each feed() erases one entry, which
// ends the loop, and also releases the emulated button if that finger held it.
void TouchTracker::release_all(std::vector<InputEvent>& out) {
    while (!_fingers.empty()) {
        const Finger f = _fingers.back();
        feed(f.id, Phase::Up, f.position, out);
    }
}

}  // namespace engine
