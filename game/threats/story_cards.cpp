/*
 * Plays the illustrated story cards before a run: each one crossfades its picture over the last,
 * types its caption and moves on by itself or on a tap. play() builds the controls if needed,
 * stores what should follow and steps to the first card; _process then drives all timing from the
 * card's own clock. A tap completes the caption first and only then advances. Running out of cards
 * and the skip button both end in _finish, which hides the layer and hands control back to the
 * main node.
 */
#include "game/threats/story_cards.h"

#include <algorithm>
#include <memory>

#include "engine/core/format.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "engine/ui/style_box.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"

namespace game {

// Each entry gives the picture's name, the caption, whether it is a radio message and an optional
// closing title. The texts are only marked for translation here; the lookup happens when the card
// is shown, so it uses the language of that moment.
const std::array<StoryCard, 6> StoryCards::CARDS = {{
    {"s1", engine::tr_noop("For weeks the radio warned of the storm.\nThey promised us the sea wall would hold.")},
    {"s2", engine::tr_noop("It didn't. The wall broke at high tide,\nand by nightfall the streets were rivers.")},
    {"s3", engine::tr_noop("The last evacuation flight left at dusk.\nI was still at work, two streets away.")},
    {"s4", engine::tr_noop("Now the water rises every morning.\nA floor a day.")},
    {"s5",
     engine::tr_noop("\"This is rescue command. Final sweep of the harbour district in seven days. Survivors: get as "
                     "high as you can, and signal with a flare.\""),
     true},
    {"s6", engine::tr_noop("Seven days. Stay fed, stay dry,\nand keep climbing."), false, engine::tr_noop("SURVIVE.")},
}};

namespace {

using engine::Color;

constexpr Color INK{0.94f, 0.93f, 0.89f, 1.0f};
constexpr Color TITLE_INK{0.95f, 0.94f, 0.9f, 1.0f};

// The parent owns the new label and the returned pointer only refers to it. Labels ignore the
// mouse, so a tap on text reaches the root control that handles it.
engine::Label* text_label(engine::Control& parent, const std::shared_ptr<engine::Font>& font, int size, Color colour) {
    auto l = std::make_unique<engine::Label>();
    if (font) l->add_theme_font_override("font", font);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.7f));
    l->add_theme_constant_override("shadow_offset_x", 0);
    l->add_theme_constant_override("shadow_offset_y", 2);
    l->mouse_filter = engine::MouseFilter::Ignore;
    return parent.add_child(std::move(l));
}

// The band over the bottom: clear at its top to the deep sea colour at 0.88 at the bottom.
std::shared_ptr<engine::Texture> band_picture() {
    constexpr int H = 64;
    engine::Image img(1, H, engine::ImageFormat::RGBA8);
    // Sampling at row centres gives alpha 0.007 in the top row and 0.873 in the bottom one, so
    // 0.88 is approached but not quite reached.
    for (int y = 0; y < H; ++y) img.set_pixel(0, y, Color(0.01f, 0.03f, 0.035f, 0.88f * (float(y) + 0.5f) / H));
    auto tex = engine::Texture::from_image(std::move(img));
    tex->repeat = false;  // a repeating sampler would draw the dark bottom row along the band's clear top
    return tex;
}

engine::TextureRect* picture(engine::Control& parent) {
    auto p = std::make_unique<engine::TextureRect>();
    p->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    p->stretch_mode = engine::StretchMode::KeepAspectCovered;
    p->mouse_filter = engine::MouseFilter::Ignore;
    return parent.add_child(std::move(p));
}

void set_alpha(engine::Control* c, float a) {
    if (c) c->modulate.a = a;
}

}  // namespace

// Counted from the moment the card appears, so the last term covers the typing and the rest is
// reading time. A caption of 80 characters stays 3.5 + 2 = 5.5 seconds after its last letter.
double StoryCards::hold_time(int n, bool radio) {
    const double speed = radio ? RADIO_TYPE_SPEED : TYPE_SPEED;
    return 3.5 + double(n) / 40.0 + double(n) / speed;
}

StoryCards::StoryCards() : engine::CanvasLayer(LAYER) {
    set_name("StoryCards");
    set_process_mode(engine::ProcessMode::Always);
    visible = false;
}
StoryCards::~StoryCards() = default;

void StoryCards::_ready() { _build(); }

// Called from both _ready and play, so the flag keeps a second call from adding every control
// again.
void StoryCards::_build() {
    if (_built) return;
    _built = true;
    const auto title_font = FontFallbacks::load_font(FontFallbacks::TITLE_FONT);
    const auto body_font = FontFallbacks::load_font(FontFallbacks::BODY_FONT);

    root = add_child(std::make_unique<engine::Control>());
    root->set_name("StoryRoot");
    root->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    // The root takes the taps for the whole screen; pictures, band and labels ignore the mouse so
    // that they do not block it.
    root->mouse_filter = engine::MouseFilter::Stop;
    root->gui_input.connect(*this, [this](const engine::InputEvent& e) { _on_input(e); });

    auto* bg = root->add_child(std::make_unique<engine::ColorRect>());
    bg->color = Color(0.01f, 0.02f, 0.025f, 1.0f);
    bg->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    bg->mouse_filter = engine::MouseFilter::Ignore;
    // Added before pic_high, so the outgoing picture lies beneath the incoming one.
    pic_low = picture(*root);
    pic_high = picture(*root);

    auto* band = root->add_child(std::make_unique<engine::TextureRect>());
    band->texture = band_picture();
    band->set_anchors_and_offsets_preset(engine::LayoutPreset::BottomWide);
    band->offset[1] = -230.0f;
    band->offset[3] = 0.0f;
    band->mouse_filter = engine::MouseFilter::Ignore;

    // The tag's ring is not in the body font: the symbol-carrying instance sets it.
    const auto symbol_font = FontFallbacks::symbol_font();
    radio_tag = text_label(*root, symbol_font ? symbol_font : body_font, 15, engine::color_lightened(Hud::AMBER, 0.15f));
    radio_tag->set_text(engine::tr_noop("\u25c9  RADIO \u00b7 CHANNEL 16"));
    radio_tag->set_anchors_and_offsets_preset(engine::LayoutPreset::BottomLeft);
    radio_tag->offset[0] = 80.0f;
    radio_tag->offset[1] = -168.0f;
    radio_tag->offset[2] = 600.0f;
    radio_tag->offset[3] = -146.0f;

    caption = text_label(*root, body_font, 26, INK);
    caption->set_anchors_and_offsets_preset(engine::LayoutPreset::BottomWide);
    caption->offset[0] = 80.0f;
    caption->offset[1] = -140.0f;
    caption->offset[2] = -80.0f;
    caption->offset[3] = -40.0f;
    caption->set_autowrap(true);

    title = text_label(*root, title_font, 120, TITLE_INK);
    title->set_anchors_and_offsets_preset(engine::LayoutPreset::Center);
    title->offset[0] = -450.0f;
    title->offset[2] = 450.0f;
    title->offset[1] = -110.0f;
    title->offset[3] = 40.0f;
    title->horizontal_alignment = engine::HAlign::Center;

    hint = text_label(*root, body_font, 13, INK);
    hint->set_text(engine::tr("tap to continue"));
    hint->set_anchors_and_offsets_preset(engine::LayoutPreset::BottomRight);
    hint->offset[0] = -150.0f;
    hint->offset[1] = -46.0f;
    hint->offset[2] = -20.0f;
    hint->offset[3] = -30.0f;

    auto b = std::make_unique<engine::Button>(engine::tr("SKIP  \u203a"));
    if (body_font) b->add_theme_font_override("font", body_font);
    b->add_theme_font_size_override("font_size", 17);
    for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"})
        b->add_theme_color_override(k, Color(0.9f, 0.9f, 0.87f, 0.85f));
    const auto style = Hud::_style(Color(0.05f, 0.12f, 0.13f, 0.7f), 23.0f, engine::color_with_alpha(Hud::RIM, 0.45f), 1.0f);
    for (const char* k : {"normal", "hover", "pressed", "focus", "disabled"}) b->add_theme_stylebox_override(k, style);
    b->focus_mode = engine::FocusMode::None;
    b->custom_minimum_size = {120, 46};
    b->set_anchors_and_offsets_preset(engine::LayoutPreset::TopRight);
    b->offset[0] = -150.0f;
    b->offset[1] = 24.0f;
    b->offset[2] = -30.0f;
    b->offset[3] = 70.0f;
    skip = root->add_child(std::move(b));
    skip->pressed.connect(*this, [this] { _finish(); });
}

// Can be called again for a replay: the index goes back to -1 because _next increments it before
// use, which makes the first card number 0. start_after is only stored here and passed on when the
// cards end.
void StoryCards::play(bool start_after) {
    _build();
    then_start = start_after;
    visible = true;
    playing = true;
    ++plays;
    idx = -1;
    if (GameAudio* audio = service<GameAudio>(this)) {
        audio->play_music("music_menu", 0.75);
        audio->silence_ambience();
        audio->ambience("amb_rain", 0.45);
    }
    _next();
}

// Counts characters, not bytes, of the translated caption. Typing and hold time both depend on it,
// so an accented letter takes one step, not two.
int StoryCards::caption_length() const { return int(engine::utf8_length(_caption)); }

void StoryCards::_next() {
    ++idx;
    // Stepping past the last card ends the sequence before the index is used to read the array.
    if (idx >= int(CARDS.size())) {
        _finish();
        return;
    }
    const StoryCard& card = CARDS[size_t(idx)];
    // The old picture must move down before the new one is loaded over it, or the crossfade would
    // have nothing to fade from.
    pic_low->texture = pic_high->texture;
    set_alpha(pic_low, 1.0f);
    const std::string path = std::string("assets/ui/story/") + card.img + ".jpg";
    // A missing picture leaves the texture empty, and the card still plays with its caption over
    // the background.
    pic_high->texture = engine::ResourceLoader::exists(path) ? engine::ResourceLoader::load(path).as<engine::Texture>() : nullptr;
    // A texture is a plain field: both pictures draw again, so no canvas keeps the one let go.
    pic_low->queue_redraw();
    pic_high->queue_redraw();
    set_alpha(pic_high, 0.0f);
    fade = 0.0;
    _caption = engine::tr(card.text);
    caption->set_text(_caption);
    caption->set_visible_characters(0);
    shown = 0.0;
    card_t = 0.0;
    title->set_text("");
    set_alpha(title, 0.0f);
    radio_tag->set_visible(card.radio);
    hint->set_visible(false);
    if (GameAudio* audio = service<GameAudio>(this)) {
        // Sent for every card, so the static also stops when a radio card gives way to an ordinary
        // one.
        audio->ambience("radio_static", card.radio ? 0.55 : 0.0);
        if (idx == 0) audio->play("thunder", -4.0, 0.0);
    }
}

// The guard lets the cards end once per play, so a skip after the end does not call intro_finished
// again. The state is cleared before that call, so a replay started from inside it is not
// overwritten afterwards.
void StoryCards::_finish() {
    if (!playing) return;
    visible = false;
    playing = false;
    idx = -1;
    if (GameAudio* audio = service<GameAudio>(this)) audio->ambience("radio_static", 0.0);
    if (main) main->intro_finished(then_start);
}

void StoryCards::_tap() {
    if (!playing || idx < 0) return;
    const int n = caption_length();
    // A tap during typing shows the whole caption at once, and -1 lifts the character limit.
    // card_t is left alone, so the card still stays for its full hold time unless tapped again.
    if (shown < double(n)) {
        shown = double(n);
        caption->set_visible_characters(-1);
        return;
    }
    _next();
}

void StoryCards::_on_input(const engine::InputEvent& e) {
    // A touch may also arrive as an emulated mouse click, and counting both would complete the
    // caption and skip the card with one tap. Key-style repeats are dropped through echo.
    const bool press = e.pressed && !e.echo &&
                       ((e.type == engine::InputType::MouseButton && !e.emulated) || e.type == engine::InputType::TouchPress);
    if (press) _tap();
}

void StoryCards::_process(double delta) {
    if (!playing || idx < 0) return;
    const StoryCard& card = CARDS[size_t(idx)];
    card_t += delta;
    fade = std::min(1.0, fade + FADE_RATE * delta);
    // The two alphas add up to 1 throughout the fade, and fade is capped at 1 so neither leaves
    // its range.
    set_alpha(pic_high, float(fade));
    set_alpha(pic_low, float(1.0 - fade));
    // A slow zoom from 1.0 to 1.05 over nine seconds, 1.025 at 4.5 seconds, after which it holds.
    // The pivot is taken from the current size each frame, so the zoom stays centred if the window
    // changes.
    const float push = float(1.0 + 0.05 * std::clamp(card_t / 9.0, 0.0, 1.0));
    pic_high->pivot_offset = pic_high->get_size() * 0.5f;
    pic_high->scale = engine::Vector2(push);

    const int n = caption_length();
    const double speed = card.radio ? RADIO_TYPE_SPEED : TYPE_SPEED;
    if (shown < double(n)) {
        // shown keeps the fraction between frames, so slow typing does not stall on short frames;
        // only the whole part is displayed.
        shown = std::min(double(n), shown + speed * delta);
        caption->set_visible_characters(shown >= double(n) ? -1 : int(shown));
    }
    const bool typed = shown >= double(n);
    if (typed && card.last) {
        // Set once, while still empty, after the caption is complete. Its alpha then rises by 1.5
        // a second, so the title is fully visible in about 0.67 seconds.
        if (title->get_text().empty()) title->set_text(engine::tr(card.last));
        set_alpha(title, std::min(1.0f, title->modulate.a + float(1.5 * delta)));
    }
    hint->set_visible(typed);
    set_alpha(hint, 0.5f);
    // Moves on only when the caption is fully typed and the hold time has passed, both measured
    // for this card.
    if (typed && card_t > hold_time(n, card.radio)) _next();
}

}  // namespace game
