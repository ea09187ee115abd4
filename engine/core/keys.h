#pragma once
// Engine key codes. Printable keys use their lower-case ASCII value ('a', '1', ' '); the others have
// codes of their own above 0x1000. The platform layer maps the window system's codes onto these; the
// UI and the game read them from here, below the platform layer.
#include <cstdint>

namespace engine::key {

constexpr int32_t NONE = 0;
constexpr int32_t BACKSPACE = 8;
constexpr int32_t TAB = 9;
constexpr int32_t ENTER = 13;
constexpr int32_t ESCAPE = 27;
constexpr int32_t SPACE = 32;

constexpr int32_t UP = 0x1001;
constexpr int32_t DOWN = 0x1002;
constexpr int32_t LEFT = 0x1003;
constexpr int32_t RIGHT = 0x1004;
constexpr int32_t SHIFT = 0x1010;
constexpr int32_t CTRL = 0x1011;
constexpr int32_t ALT = 0x1012;
constexpr int32_t F1 = 0x1021;  // F1..F12 are consecutive
constexpr int32_t F12 = F1 + 11;
constexpr int32_t DELETE = 0x1030;
constexpr int32_t HOME = 0x1031;
constexpr int32_t END = 0x1032;
constexpr int32_t PAGE_UP = 0x1033;
constexpr int32_t PAGE_DOWN = 0x1034;
constexpr int32_t BACK = 0x1040;  // the phone's back button

}  // namespace engine::key
