#pragma once
// StoryCards: the intro before the first run (and STORY in the menu). Six full-screen picture
// cards, each caption typed out letter by letter, the fifth a rescue radio message, the last ending
// on a one-word title. A tap completes the typing, the next tap moves on; a card also moves on by
// itself once typed and held; SKIP ends the intro. It hands back through the main node's
// intro_finished. A missing picture leaves the card without one.
#include <array>
#include <memory>
#include <string>

#include "engine/ui/canvas_layer.h"

namespace engine {
class Button;
class ColorRect;
class Control;
class Label;
class TextureRect;
struct InputEvent;
}  // namespace engine

namespace game {

class Main;
class Hud;

struct StoryCard {
    const char* img;   // "s1" .. "s6": assets/ui/story/<img>.jpg
    const char* text;  // the caption (English; translated when shown)
    bool radio = false;
    const char* last = nullptr;  // the title after the last caption
};

class StoryCards : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 30;
    static const std::array<StoryCard, 6> CARDS;
    static constexpr double TYPE_SPEED = 34.0;        // characters a second
    static constexpr double RADIO_TYPE_SPEED = 26.0;  // on the radio card
    static constexpr double FADE_RATE = 1.2;          // cross-fade per second
    // Seconds a card of n characters shows before it moves on by itself (counted from its start).
    static double hold_time(int n, bool radio);

    StoryCards();
    ~StoryCards() override;
    const char* get_class() const override { return "StoryCards"; }

    Main* main = nullptr;
    Hud* hud = nullptr;
    int idx = -1;          // the card showing, -1 when none
    double shown = 0.0;    // characters typed so far
    double card_t = 0.0;   // seconds the card has shown
    bool then_start = false;
    double fade = 0.0;     // cross-fade from the previous picture
    bool playing = false;  // the cards are showing
    int plays = 0;         // times played this launch

    engine::Control* root = nullptr;
    engine::TextureRect* pic_low = nullptr;
    engine::TextureRect* pic_high = nullptr;
    engine::Label* radio_tag = nullptr;
    engine::Label* caption = nullptr;
    engine::Label* title = nullptr;
    engine::Label* hint = nullptr;
    engine::Button* skip = nullptr;

    void play(bool start_after);
    void _next();
    void _finish();
    // A tap on the screen: completes the typing, or moves on.
    void _tap();
    // The caption's length in characters (UTF-8 code points) of the card showing.
    int caption_length() const;

    void _ready() override;
    void _process(double delta) override;

private:
    std::string _caption;  // translated caption of the card showing
    bool _built = false;
    void _build();
    void _on_input(const engine::InputEvent& e);
};

}  // namespace game
