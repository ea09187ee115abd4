#pragma once
// StoryCards: the intro story. Until the cards land, playing them shows nothing and hands over to
// the main node on the next frame, as the last card would.
#include "engine/ui/canvas_layer.h"

namespace game {

class Main;
class Hud;

class StoryCards : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 11;

    StoryCards() : engine::CanvasLayer(LAYER) { set_name("StoryCards"); }
    const char* get_class() const override { return "StoryCards"; }

    Main* main = nullptr;
    Hud* hud = nullptr;
    bool playing = false;  // the cards are showing
    int plays = 0;

    void play(bool then_start);
    void _process(double delta) override;

private:
    bool _then_start = false;
};

}  // namespace game
