#pragma once
// MapView: the full-screen chart of the near town, opened by the HUD's MAP button through
// `toggle_map`, which pauses the game while it shows. Roofs coloured by what the water does to them
// (safe, floods at the next surge, under water) with their heights, buildings without a way up,
// ladders, plank bridges, live-water zones, labelled places, the waypoint and the survivor's
// position and heading; a tap sets or clears the waypoint.
#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/translation.h"

namespace game {

class Hud;
class Main;
struct GroundRect;
struct NearRoof;

// One labelled map point: its label (translated when drawn; also the waypoint's name when tapped),
// its world x and z, and the colour of its dot, label and rim.
struct MapTag {
    std::string name;
    engine::Vector2 pos{0.0f};
    engine::Color col{1, 1, 1, 1};
};

class MapView : public engine::Control {
public:
    static constexpr engine::Color WATER{0.07f, 0.17f, 0.2f, 0.96f};
    static constexpr engine::Color SAFE{0.5f, 0.56f, 0.52f, 1.0f};
    static constexpr engine::Color FLOODS{0.8f, 0.36f, 0.3f, 1.0f};
    static constexpr engine::Color SUNK{0.12f, 0.26f, 0.3f, 1.0f};
    static constexpr engine::Color INK{0.9f, 0.89f, 0.85f, 1.0f};
    static constexpr const char* SUPPLY_TAG = engine::tr_noop("SUPPLY CRATE");

    enum class RoofClass { Safe, Floods, Sunk };

    MapView();
    const char* get_class() const override { return "MapView"; }

    Hud* hud = nullptr;
    Main* main = nullptr;
    engine::Rect2 world;  // m: x and z of the mapped ground
    engine::Rect2 rect;   // px: where the map stands
    float scale_ = 1.0f;  // px per m
    std::vector<MapTag> tags;

    // The union of the near roofs grown by 10 m (an empty town maps a 20 m square at the origin).
    static engine::Rect2 world_of(const Main& m);
    // Where a world of this size stands on a viewport, and its scale: at least 1 px wide and high
    // however narrow the screen, so the scale never turns negative.
    struct Layout {
        engine::Rect2 rect;
        float scale = 1.0f;
    };
    static Layout layout_for(engine::Vector2 vp, const engine::Rect2& world);
    // A roof of height h with the water at `level` now and `next` at the next surge.
    static RoofClass roof_class(double h, double level, double next);
    // The labels' offsets tried in turn (downwards positive); the first box that meets no placed box
    // wins, else 0. The chosen box is added to `placed`.
    static float place_label(std::vector<engine::Rect2>& placed, const engine::Rect2& box);

    // The boxes of the roof heights drawn in each shown roof's corner, and then of the tags, in tag
    // order: a tag steps clear of the heights and of the tags placed before it.
    std::vector<engine::Rect2> height_boxes(const engine::Font& f) const;
    std::vector<engine::Rect2> tag_boxes(const engine::Font& f) const;

    engine::Vector2 to_screen(engine::Vector2 world_xz) const;
    engine::Vector2 to_world(engine::Vector2 screen) const;
    void open();
    void _collect_tags();
    void press(engine::Vector2 at);

    engine::Rect2 close_rect() const;
    engine::Rect2 clear_rect() const;

    void _ready() override;
    void _draw() override;
    void _gui_input(const engine::InputEvent& e) override;

private:
    void _layout();
    bool _height_shown(const NearRoof& r, double level, double next) const;
};

// Opens the map when it is closed and closes it when open (the MAP button, the map's close button,
// the back request, a new run, the radio coming on). Without a HUD only the flag flips.
void toggle_map(Main& m);
// Registers `toggle_map` among the main node's named routines.
void register_ui_routines();

}  // namespace game
