#pragma once
// Whether the game's text fits: every visible label and button under the given roots shows its
// whole text inside its box, and every box lies inside the screen. Each problem is one line of
// text naming the widget by the start of its text, in the order found (the roots in order, each
// widget before its children).
#include <string>
#include <vector>

#include "engine/core/rect2.h"

namespace engine {
class Node;
}

namespace game {

// `screen` is the visible rectangle in UI units; a null root is skipped.
std::vector<std::string> text_overflows(const std::vector<const engine::Node*>& roots, const engine::Rect2& screen);

}  // namespace game
