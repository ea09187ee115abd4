#pragma once
// UiText: the one rule for every text size of the game. A floor under which no text goes
// (`min_px`, 15 by default) and the player's text-size scale (90% to 130%). Authored sizes stay in
// the code as designed; every drawn string asks `px` for its real size and every text widget that
// joins the tree is sized once by `apply`, which keeps the authored size in a tag ("base_" + the
// size key) so that `reapply` can size it again after the scale changes.
//
// Also the English plural rule `pl`: "Need %d plank%s" takes `pl(n, line)` in its last %s.
#include <string>
#include <string_view>

namespace engine {
class Control;
class Node;
class SceneTree;
}  // namespace engine

namespace game {

class UiText {
public:
    static constexpr int MIN_PX = 15;
    static constexpr int DEFAULT_PX = 16;  // the size of a text widget that was given none
    static constexpr const char* KEYS[3] = {"font_size", "normal_font_size", "bold_font_size"};

    static inline int min_px = MIN_PX;
    static inline double scale = 1.0;
    static inline bool enabled = true;

    // The real size of an authored size: round(max(n, min_px) × scale), halves away from zero, and
    // never below 1 px. Without `enabled`, n cut to a whole number.
    static int px(double n);
    // Sizes one widget (a no-op for anything but a Control).
    static void apply(engine::Node* node);
    // Sizes again every widget under `top` that carries a base tag, and redraws it.
    static void reapply(engine::Node* top);
    // "s" when n != 1 and `line` has no translation in the current language; else "".
    static std::string pl(long long n, std::string_view line);
    // Reads TEXTMIN (whole number) and TEXTSCALE (real) when they are set, through the prefix parse.
    static void setup();
    // Has `apply` run, at the end of its frame, on every control that enters `tree` from now on
    // (once per tree).
    static void watch(engine::SceneTree& tree);
};

}  // namespace game
