/*
 * Shows a grid of postcard cards, one for each entry of Landmarks::ORDER, and marks those listed
 * in main->meta.landmarks as found. The fixed frame is built once, by _ready or by the first
 * refresh, whichever comes first, and a set grid pointer is the sign that it exists. open
 * refreshes before it shows the panel. Each refresh drops the old cards and makes new ones, so the
 * cards are a snapshot: a landmark found later appears at the next refresh.
 */
#include "game/ui/landmarks_panel.h"

#include <algorithm>
#include <string>

#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/rects.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/threats/landmarks.h"
#include "game/ui/hud.h"

namespace game {

namespace {

using engine::Color;
constexpr Color FILL{0.03f, 0.09f, 0.1f, 0.95f};
constexpr Color BUTTON_FILL{0.06f, 0.13f, 0.14f, 1.0f};
constexpr Color CARD_DARK{0.06f, 0.13f, 0.14f, 0.9f};
constexpr Color CARD_LIGHT{0.9f, 0.87f, 0.8f, 0.96f};
constexpr Color CARD_EDGE{0.2f, 0.18f, 0.15f, 0.6f};
constexpr Color BLANK{0.03f, 0.07f, 0.08f, 1.0f};
constexpr engine::Vector2 PICTURE{220.0f, 118.0f};

engine::Label* label(engine::Control& parent, int size, Color colour, const std::string& text) {
    engine::Label* l = parent.add_child(Hud::_label(size, colour));
    l->set_text(text);
    return l;
}

engine::Color with_alpha(Color c, float a) { return engine::color_with_alpha(c, a); }

}  // namespace

LandmarksPanel::LandmarksPanel() {
    set_name("LandmarksPanel");
    // The panel itself stops the mouse, while the containers inside ignore it, so a click between
    // the cards ends at the panel and not at what lies behind.
    mouse_filter = engine::MouseFilter::Stop;
    add_theme_stylebox_override("panel", Hud::_style(FILL, 18, with_alpha(Hud::RIM, 0.35f), 2));
    set_visible(false);
}

void LandmarksPanel::_ready() {
    if (!grid) _build();
}

void LandmarksPanel::_build() {
    auto* margin = add_child(std::make_unique<engine::MarginContainer>());
    for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) margin->add_theme_constant_override(k, 18);
    margin->mouse_filter = engine::MouseFilter::Ignore;
    auto* col = margin->add_child(std::make_unique<engine::VBoxContainer>());
    col->add_theme_constant_override("separation", 12);
    col->mouse_filter = engine::MouseFilter::Ignore;
    auto* head = col->add_child(std::make_unique<engine::HBoxContainer>());
    head->mouse_filter = engine::MouseFilter::Ignore;
    engine::Label* title = label(*head, 20, INKC, engine::tr_noop("LANDMARKS"));
    // The title takes all the spare width, which pushes the close button to the right end of the
    // row.
    title->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND;
    title->size_flags_vertical = engine::size_flags::SHRINK_CENTER;
    engine::Button* close = head->add_child(Hud::_round_button("\u2715", 40, BUTTON_FILL, 18));
    close->set_name("Close");
    Hud::_symbols(*close);
    close->pressed.connect(*this, [this] { hide(); });
    // Stays empty until refresh fills it in.
    progress = label(*col, 14, with_alpha(Hud::AMBER, 0.95f), "");
    progress->set_name("Progress");
    grid = col->add_child(std::make_unique<engine::GridContainer>());
    grid->columns = 4;
    grid->add_theme_constant_override("h_separation", 14);
    grid->add_theme_constant_override("v_separation", 14);
    grid->mouse_filter = engine::MouseFilter::Ignore;
}

// The cards are renewed first so that old ones are never shown, and the panel is then moved in
// front of its siblings.
void LandmarksPanel::open() {
    refresh();
    show();
    move_to_front();
}

void LandmarksPanel::refresh() {
    if (!grid) _build();
    for (engine::Node* c : grid->get_children()) {
        // The old cards leave the grid at once, so the new ones take their places. The empty
        // deferred call holds the last reference, which keeps a card alive until the tree runs it;
        // without a tree the card is freed at the end of this pass.
        std::shared_ptr<engine::Node> owned(grid->remove_child(c));
        if (engine::SceneTree* tree = get_tree()) tree->call_deferred([owned] {});
    }
    // found is a reference, so the empty list needs a name and must live as long as found does.
    // Without main, no landmark counts as found.
    const std::vector<std::string> empty;
    const std::vector<std::string>& found = main ? main->meta.landmarks : empty;
    const int total = int(Landmarks::ORDER.size());
    // Compares counts, not ids. With four landmarks and two found, the line reads "2 of 4 found"
    // and then the hint; at four it names the unlocked rewards. The ending is translated on its
    // own before it goes into the sentence, and brings its own separator.
    const bool all = int(found.size()) >= total;
    progress->set_text(engine::tr_format("%d of %d found%s", {int64_t(found.size()), total,
                                                                  engine::tr(all ? engine::tr_noop("  \u00b7  gold paddle and gold flare unlocked")
                                                                                 : engine::tr_noop("  \u00b7  find all four for the gold paddle and flare"))}));
    for (std::string_view sv : Landmarks::ORDER) {
        const std::string id(sv);
        // May be null for an id without a definition, so the name and the line below both test it
        // before use.
        const LandmarkDef* def = Landmarks::def(id);
        const bool got = std::find(found.begin(), found.end(), id) != found.end();
        auto card = std::make_unique<engine::PanelContainer>();
        card->set_name("Card_" + id);
        // Keeps the state on the card itself, where it can be read without judging by colours.
        card->set_meta("found", got);
        card->custom_minimum_size = CARD;
        card->mouse_filter = engine::MouseFilter::Ignore;
        card->add_theme_stylebox_override("panel", got ? Hud::_style(CARD_LIGHT, 6, CARD_EDGE, 2)
                                                       : Hud::_style(CARD_DARK, 6, with_alpha(Hud::RIM, 0.35f), 2));
        engine::PanelContainer* c = grid->add_child(std::move(card));
        auto* m = c->add_child(std::make_unique<engine::MarginContainer>());
        for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) m->add_theme_constant_override(k, 8);
        m->mouse_filter = engine::MouseFilter::Ignore;
        auto* col = m->add_child(std::make_unique<engine::VBoxContainer>());
        col->add_theme_constant_override("separation", 4);
        col->mouse_filter = engine::MouseFilter::Ignore;
        const std::string postcard = std::string(POSTCARDS) + id + ".jpg";
        std::shared_ptr<engine::Texture> tex;
        // tex stays null for a landmark not yet found and for a found one whose picture does not
        // exist. Both get the blank with the question mark, but the found one keeps its light
        // card.
        if (got && engine::ResourceLoader::exists(postcard)) tex = engine::ResourceLoader::load(postcard).as<engine::Texture>();
        if (tex) {
            auto* pic = col->add_child(std::make_unique<engine::TextureRect>());
            pic->set_name("Postcard");
            pic->texture = tex;
            // Fills the whole picture box and crops what sticks out, so a postcard of another
            // shape leaves no empty bars.
            pic->stretch_mode = engine::StretchMode::KeepAspectCovered;
            pic->custom_minimum_size = PICTURE;
            pic->mouse_filter = engine::MouseFilter::Ignore;
        } else {
            auto* blank = col->add_child(std::make_unique<engine::ColorRect>());
            blank->set_name("Blank");
            blank->color = BLANK;
            blank->custom_minimum_size = PICTURE;
            blank->mouse_filter = engine::MouseFilter::Ignore;
            engine::Label* q = label(*blank, 64, with_alpha(INKC, 0.18f), "?");
            // A ColorRect does not lay out its children as the containers do, so the label is
            // stretched over it by anchors and the mark centred by alignment.
            q->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
            q->horizontal_alignment = engine::HAlign::Center;
            q->vertical_alignment = engine::VAlign::Center;
        }
        const char* name = got && def ? def->name : engine::tr_noop("Not found yet");
        label(*col, 16, got ? Color(0.12f, 0.1f, 0.08f, 1.0f) : INKC, engine::tr(name))->set_name("Name");
        // No definition gives an empty line. Otherwise a found landmark tells what was found
        // there, with that text translated before it is inserted, and a missing one gives its
        // hint.
        const std::string line = !def ? std::string()
                                 : got ? engine::tr_format("Found: %s", {engine::tr(def->find)})
                                       : engine::tr(def->hint);
        engine::Label* l = label(*col, 12, got ? Color(0.25f, 0.22f, 0.18f, 0.9f) : with_alpha(INKC, 0.55f), line);
        l->set_name("Line");
        l->set_autowrap(true);
        // Wrapped text needs a width to break at; the zero height leaves the label free to grow
        // with its number of lines.
        l->custom_minimum_size = {PICTURE.x, 0.0f};
    }
}

void LandmarksPanel::_process(double /*delta*/) {
    // Repeated on each visible frame, not just in open, so the panel is placed again when its
    // content changes size while it is shown.
    if (is_visible()) center_at_minimum();
}

}  // namespace game
