#pragma once
// CraftWheel: the crafting screen. A round panel with one page of recipes as tokens on a ring (page
// 0 the tools and camp pieces, page 1 the rescue parts and traps), the selected recipe's name, cost
// and use in the hub and one action button (CRAFT, BUILD or SET) under them. An item is made at
// once; a recipe placed in the world goes to build mode. The HUD makes one inside its
// centre-anchored craft panel; the wheel reopens on the page and token last shown.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace engine {
class Texture;
class Font;
}  // namespace engine

namespace game {

class Hud;
class Main;
struct RecipeDef;

class CraftWheel : public engine::Control {
public:
    static constexpr float R_RING = 166.0f;
    static constexpr float R_TOKEN = 38.0f;
    static constexpr float R_HUB = 100.0f;
    static constexpr float R_OUT = 252.0f;
    static constexpr float SIZE = 580.0f;
    static constexpr engine::Vector2 C{SIZE / 2.0f, SIZE / 2.0f};
    static constexpr engine::Color INK{0.88f, 0.87f, 0.83f, 1.0f};

    CraftWheel();
    const char* get_class() const override { return "CraftWheel"; }

    Hud* hud = nullptr;
    Main* main = nullptr;
    int selected = 0;
    int page = 0;
    engine::Color ink = INK;
    std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> pics;  // null: no picture

    // The recipes of a page in table order: page 1 the "trap" and "rescue" rows, page 0 the rest.
    static std::vector<const RecipeDef*> recipes_of(int page);
    std::vector<const RecipeDef*> recipes() const { return recipes_of(page); }
    void set_page(int p);
    // "CRAFT" for an item, "SET" for a trap, "BUILD" for any other placed recipe.
    static std::string action_word(const RecipeDef& r);

    // ---- Layout (wheel coordinates) ----
    static engine::Vector2 token_centre(int i, int n);
    static engine::Rect2 tab_rect();
    static engine::Vector2 close_centre();
    static engine::Rect2 action_rect() { return {C + engine::Vector2(-56.0f, 36.0f), {112.0f, 32.0f}}; }

    // The cost line of one entry: the item's short name (else its name) in lower case, the bag's
    // count capped at 99 and the count needed.
    static std::string cost_line(std::string_view id, int have, int need);
    // Lines of the use text the hub has room for above the action button (0 to 2).
    static int use_lines(float y, int px10);

    // One press at a point in wheel coordinates.
    void press(engine::Vector2 at);

    void _ready() override;
    void _draw() override;
    void _gui_input(const engine::InputEvent& e) override;

private:
    // The fitted size of a text: from `px(size)` down to the smallest text size while wider than `width`.
    int _fit(const engine::Font& f, const std::string& text, int size, float width) const;
    const engine::Texture* _pic(const std::string& id);
    bool _can(const RecipeDef& r) const;
    void _act();
};

}  // namespace game
