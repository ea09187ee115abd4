#pragma once
// Input events as the engine delivers them to the tree. Plain data, no platform types.
#include <cstdint>
#include <glm/vec2.hpp>

namespace engine {

enum class InputType : uint8_t {
    Key,
    MouseButton,
    MouseMotion,
    MouseWheel,
    TouchPress,    // a finger went down (pressed = true) or up (pressed = false)
    TouchDrag,
};

enum class MouseButton : uint8_t { None = 0, Left = 1, Middle = 2, Right = 3 };

struct InputEvent {
    InputType type = InputType::Key;
    bool pressed = false;          // Key, MouseButton, TouchPress
    bool echo = false;             // Key: held-key repeat
    bool emulated = false;         // mouse event the platform layer made from a touch
    int32_t keycode = 0;           // Key: the engine key code (see keys.h of the platform layer)
    MouseButton button = MouseButton::None;
    int32_t index = 0;             // TouchPress/TouchDrag: small finger index, 0 for the first finger
    glm::vec2 position{0.0f};      // pixels in the window, top-left origin
    glm::vec2 relative{0.0f};      // MouseMotion/TouchDrag: motion since the last event, pixels
    glm::vec2 wheel{0.0f};         // MouseWheel: scroll amount
    uint32_t modifiers = 0;        // KEY_MOD_* bits

    bool is_press() const {
        return pressed && !echo &&
               (type == InputType::Key || type == InputType::MouseButton || type == InputType::TouchPress);
    }
};

constexpr uint32_t KEY_MOD_SHIFT = 1u << 0;
constexpr uint32_t KEY_MOD_CTRL = 1u << 1;
constexpr uint32_t KEY_MOD_ALT = 1u << 2;

}  // namespace engine
