#pragma once
// The credits and licence notices the game ships: the notice of its two interface font families
// under the SIL Open Font License (with the licence's full text), the MIT notice of the ad plugin,
// and one attribution for every other font file and library in the build. Plain English, not
// translated. Credits::text() lays them out as rich text for the menu's "CREDITS & LICENCES" panel.
#include <span>
#include <string>
#include <string_view>

namespace game {

struct LicenceTexts {
    static const std::string_view OFL;
    static const std::string_view ADMOB_PLUGIN_MIT;
};

// One shipped piece of someone else's work and its notice.
struct Attribution {
    std::string_view name;   // what it is, as a player reads it
    std::string_view files;  // the font files or the library it covers
    std::string_view notice;
};

struct Credits {
    static const std::span<const Attribution> FONTS;
    static const std::span<const Attribution> LIBRARIES;
    // The whole panel text in the engine's rich-text markup ([b] runs).
    static std::string text();
};

}  // namespace game
