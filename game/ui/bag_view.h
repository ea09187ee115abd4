#pragma once
// BagView: the bag panel. Every slot of the survivor's bag as a tile in six columns, a description
// pane for the tapped item and, under it, its primary use (EAT, DRINK, USE, FIRE or LIGHT, for the
// items that have one) and DROP, which drops the whole slot in front of the survivor. The HUD makes
// one inside its centre-anchored bag panel and refits it whenever the bag changes while it shows.
// The routine that writes an item's name into a tile is shared with the stash panel.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/control.h"

namespace engine {
class Texture;
class Font;
}  // namespace engine

namespace game {

class Hud;
class Main;
struct BagSlot;

class BagView : public engine::Control {
public:
    static constexpr float W = 780.0f;
    static constexpr float TILE = 82.0f;
    static constexpr float GAP = 10.0f;
    static constexpr int COLS = 6;
    static constexpr float PANE_X = 572.0f;
    static constexpr float MIN_H = 372.0f;
    static constexpr engine::Color INK{0.88f, 0.87f, 0.83f, 1.0f};

    BagView();
    const char* get_class() const override { return "BagView"; }

    Hud* hud = nullptr;
    Main* main = nullptr;
    int selected = -1;
    float H = MIN_H;
    engine::Color ink = INK;
    std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> tex;

    // ---- Layout (panel coordinates) ----
    static engine::Rect2 tile_rect(int i);
    static engine::Rect2 close_rect() { return {{W - 54.0f, 12.0f}, {38.0f, 38.0f}}; }
    static engine::Rect2 pane_rect(float h) { return {{PANE_X, 58.0f}, {W - PANE_X - 22.0f, h - 80.0f}}; }
    // The primary button (when the item has one) and DROP, 40 px high at h − 70.
    static engine::Rect2 primary_rect(float h);
    static engine::Rect2 drop_rect(float h, bool with_primary);
    // The panel height for a bag of `slots`: three rows at least.
    static float height_for(int slots);
    // The uniform shrink that fits a panel of height `h` into the viewport; never above 1.
    static float scale_for(engine::Vector2 vp, float h);

    // ---- Rules ----
    // "EAT", "DRINK", "USE", "FIRE", "LIGHT", or "" for an item without a primary use.
    static std::string _primary_label(std::string_view id);
    // The pane's line for a slot (translated and filled).
    static std::string _describe(const BagSlot& slot);
    // The tile's short name, or "" when the id has none.
    static std::string_view short_name(std::string_view id);
    // The name as a tile shows it: the full name when it fits `width`, else the short name; on one
    // line at the largest size down to the smallest text size, else on two lines broken where the
    // script allows (a blank, or between Japanese characters). Returns the lines and the size used.
    struct TileName {
        std::string first;   // the upper line ("" for one line)
        std::string second;  // the bottom line
        int size = 0;
    };
    static TileName tile_name(const engine::Font& font, std::string_view id, const std::string& full, float width);
    static void draw_tile_name(engine::Control& canvas, std::string_view id, const std::string& full,
                               const engine::Rect2& tile, const engine::Color& colour);
    // The round close button of the bag and the stash, centred at `at`.
    static void draw_close(engine::Control& canvas, engine::Vector2 at, const engine::Color& ink);
    // Every item picture "assets/ui/items/<id>.png" that exists, by item id.
    static void load_pictures(std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>>& into);

    // Refits to the bag and the viewport (called by the HUD with its root size).
    void fit(engine::Vector2 vp);
    // One press at a point in panel coordinates (the input handler's work).
    void press(engine::Vector2 at);

    void _ready() override;
    void _draw() override;
    void _gui_input(const engine::InputEvent& e) override;

private:
    int _slots() const;
    int _filled() const;
    void _clamp_selection();
};

}  // namespace game
