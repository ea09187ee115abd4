#pragma once
// UiIcons: the game's small line icons, drawn in code from within a control's draw routine (need
// rings, gear and map buttons, boon cards, the craft wheel). Icons are laid out on a grid of about
// 40 units around their centre, x right and y down; `scale` is px per unit. Stroke widths are not
// scaled. An unknown id draws a filled dot of radius 8 units.
#include <string_view>

#include "engine/core/math_types.h"

namespace engine {
class Control;
}

namespace game {

class UiIcons {
public:
    static void draw(engine::Control& canvas, std::string_view id, engine::Vector2 centre, float scale,
                     const engine::Color& colour, float width = 2.5f);
    // Whether `id` is one of the drawn icons.
    static bool known(std::string_view id);
};

}  // namespace game
