#pragma once
// FirstRunGuide: the first-run tips. One card at a time at the top of the screen (numbered badge,
// title, one-line hint, progress dots, a close control and, in the default style, a pulsing marker
// on the thing to use). Each tip ticks itself off when the player has done what it asks; after the
// last the guide says goodbye and is not shown again unless the settings replay it. It lives on the
// HUD's root, lets the pointer through to the controls under it and keeps running while paused.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/ui/control.h"
#include "engine/ui/rects.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;
class Hud;

struct GuideStep {
    const char* kind;
    const char* title;
    const char* hint;
};

// What the current tip's test compares with.
struct StepStart {
    engine::Vector3 pos{0.0f};
    float yaw = 0.0f;
    float turn = 0.0f;  // radians turned since the tip began
    int items = 0;      // items in the bag
    double t = 0.0;     // seconds the tip has been showing
};

// Where the marker points: nothing, a point on the HUD's root, or a point in the world.
struct MarkerTarget {
    enum class Kind { None, Screen, World } kind = Kind::None;
    engine::Vector2 screen{0.0f};
    engine::Vector3 world{0.0f};
    bool empty() const { return kind == Kind::None; }
};

class FirstRunGuide : public engine::Control {
public:
    static const std::vector<GuideStep>& STEPS();    // style 0
    static const std::vector<GuideStep>& STEPS_A();  // style 1 and above
    static constexpr engine::Color INK{0.93f, 0.92f, 0.9f, 1.0f};
    static constexpr engine::Color DONE_RIM{0.55f, 0.92f, 0.65f, 1.0f};
    static constexpr double DONE_HOLD = 1.1;  // s a done tip stays before the next
    static constexpr float CARD_W = 520.0f;
    static inline const engine::Vector2 GAUGE_POINT{30.0f, 175.0f};

    FirstRunGuide();
    const char* get_class() const override { return "FirstRunGuide"; }

    Main* main = nullptr;
    Hud* hud = nullptr;
    int step = -1;
    double done_t = -1.0;
    StepStart start;
    bool active = false;
    int style = 2;
    double redraw_t = 0.0;

    // At every run start: the tips run unless they were finished or closed (a scripted test run
    // shows none unless GUIDE=1 or the main node carries `force_guide`).
    void begin_if_needed();
    // The settings' "Replay first-run tips".
    void restart();
    void skip();
    bool hidden() const;
    engine::Rect2 _card_rect() const;
    // The current tip's hint as the card sets it: wrapped to the text's width (TEXT_W), at most
    // HINT_LINES lines; the card grows by the lines past the first.
    const std::vector<std::string>& _hint_lines() const;
    static constexpr float TEXT_X = 56.0f;              // the title and hint start this far into the card
    static constexpr float TEXT_W = CARD_W - 100.0f;  // and take this width (flush right in Arabic)
    static constexpr int HINT_LINES = 3;
    // The card with the progress dots and "skip tips" under it.
    engine::Rect2 _footprint() const;
    static constexpr float FOOT_H = 22.0f;
    static constexpr float RINGS_LEFT = 358.0f;   // the need rings start this far in from the right
    static constexpr float RINGS_BOTTOM = 68.0f;  // and end this far down
    const std::vector<GuideStep>& steps() const;
    std::string _kind(int index) const;
    MarkerTarget _target() const;
    // Moves to the next tip (past the last: the guide ends, with its banner).
    void _next();
    // Whether the tip of `kind` has been done now (the turn is added by the frame before).
    bool _passes(const std::string& kind) const;

    void update(double delta);
    void _process(double delta) override { update(delta); }
    void _input(const engine::InputEvent& e) override;
    void _draw() override;

    // The close square in the HUD root's space.
    engine::Rect2 _close_rect() const;
    // The nearest unsearched spot within reach whose table lists one of `wanted` (any when empty).
    engine::Node3D* _nearest_spot(const std::vector<std::string>& wanted) const;
    // The nearest point of the roof edge under the survivor, at the roof height + 0.3 m.
    std::optional<engine::Vector3> _nearest_edge() const;

private:
    float _last_yaw = 0.0f;
    mutable std::vector<std::string> _hint;  // the wrapped hint, for the tip, size and fonts below
    mutable int _hint_step = -2;
    mutable int _hint_px = 0;
    mutable uint64_t _hint_generation = 0;
    mutable const engine::Font* _hint_font = nullptr;
    void _fold_plan(bool fold);
    void _save_done();
    engine::Vector3 _player_pos() const;
    float _camera_yaw() const;
    int _items() const;
    void _draw_marker(const engine::Rect2& card, double a);
};

}  // namespace game
