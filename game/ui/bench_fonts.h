#pragma once
// For the UI benches: the HUD scene with the game's own fonts, as the game draws with them. The
// fonts come through the resource loader's importers as in the game (with the language's
// fallbacks); a bench whose HUD is not set in the game's body font (the assets not built) is
// skipped with a line saying so, rather than timing the text in another font.
#include <benchmark/benchmark.h>

#include "engine/resource/media/media_importers.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_test_scene.h"

namespace game::test {

// Call before the scene is made.
inline void use_game_fonts() { engine::register_media_importers(); }

// True when the scene's HUD draws in the game's body font; else skips the bench.
inline bool has_game_fonts(benchmark::State& state, const HudScene& s) {
    const std::shared_ptr<engine::Font> body = FontFallbacks::load_font(FontFallbacks::BODY_FONT);
    if (body && s.hud && s.hud->font() == body) return true;
    state.SkipWithError("the HUD is not set in the game's body font (are the assets built?)");
    return false;
}

}  // namespace game::test
