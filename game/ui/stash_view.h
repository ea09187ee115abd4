#pragma once
// StashView: the camp stash panel. The bag's slots on the left, the stash barrel's ten slots on the
// right; tapping an item moves the whole slot across, merging into a slot of the same item only
// when the sum still fits one stack. The HUD makes it the first time the stash is used and refits
// it whenever the bag changes while it shows. It holds nothing but its size: the items live in the
// bag and in the main node's `stash_items`.
#include <map>
#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace engine {
class Texture;
}  // namespace engine

namespace game {

class Hud;
class Main;

class StashView : public engine::Control {
public:
    static constexpr float TILE = 84.0f;
    static constexpr float GAP = 8.0f;
    static constexpr int COLS = 5;
    static constexpr float W = 2.0f * (COLS * (TILE + GAP)) + 70.0f;  // 990
    static constexpr engine::Color INK{0.88f, 0.87f, 0.83f, 1.0f};

    StashView();
    const char* get_class() const override { return "StashView"; }

    Hud* hud = nullptr;
    Main* main = nullptr;
    float H = 300.0f;
    engine::Color ink = INK;
    std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> tex;

    // Side 0 is the bag, side 1 the stash.
    static engine::Rect2 tile_rect(int side, int i);
    static engine::Rect2 close_rect() { return {{W - 54.0f, 12.0f}, {38.0f, 38.0f}}; }
    static float height_for(int bag_slots);
    static float scale_for(engine::Vector2 vp, float h);

    void fit(engine::Vector2 vp);
    void press(engine::Vector2 at);

    void _ready() override;
    void _draw() override;
    void _gui_input(const engine::InputEvent& e) override;
};

}  // namespace game
