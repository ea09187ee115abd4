// Layout: anchors, minimum sizes, containers, wrapping labels, UI units, themes. Headless.
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/translation.h"

namespace engine {
namespace {

// An empty tree with one layer in a window of 1280 x 720, where one pixel is one UI unit. Tests
// call update_layout() for sizes at once, or process_frame() when a whole frame matters.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Translations and the locale are shared by the whole process, and some tests below switch
        // to German, so each test starts from none.
        TranslationServer::clear();
        // Every size below depends on real glyph widths. Skipping in SetUp() also skips the test
        // body, so the pointers left null are not used.
        if (!Theme::get_default_font()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        gui = tree.add_service(std::make_unique<Gui>());
        gui->set_window_size({1280, 720});
        layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
    }
    template <class T>
    T* add(Node* parent, std::unique_ptr<T> c) {
        return parent->add_child(std::move(c));
    }
    SceneTree tree;
    Gui* gui = nullptr;
    CanvasLayer* layer = nullptr;
};

TEST_F(LayoutTest, BoxSharesSpaceByMinimumAndExpandRatio) {
    auto* box = layer->add_child(std::make_unique<VBoxContainer>());
    box->add_theme_constant_override("separation", 4);
    box->set_rect({0, 0, 100, 300});
    auto* a = box->add_child(std::make_unique<Control>());
    a->custom_minimum_size = {20, 50};
    auto* b = box->add_child(std::make_unique<Control>());
    b->custom_minimum_size = {0, 10};
    b->size_flags_vertical = size_flags::EXPAND_FILL;
    auto* c = box->add_child(std::make_unique<Control>());
    // No minimum size and twice the ratio of `b`: its height comes from the shared space alone.
    c->size_flags_vertical = size_flags::EXPAND_FILL;
    c->size_flags_stretch_ratio = 2.0f;
    auto* d = box->add_child(std::make_unique<Control>());
    d->custom_minimum_size = {30, 20};
    d->size_flags_horizontal = size_flags::SHRINK_CENTER;
    gui->update_layout();
    // Free space: 300 - (50 + 10 + 0 + 20) - 3 * 4 = 208, shared 1 : 2 beyond the minimums.
    EXPECT_EQ(a->get_rect(), Rect2(0, 0, 100, 50));
    // 208 / 3 = 69.33, so `b` ends at 54 + 79.33 = 133.33 and `c` runs from 137.33 to 276. The
    // rects are in whole units, hence 79, 137 and 139.
    EXPECT_EQ(b->get_rect(), Rect2(0, 54, 100, 10 + 69));
    EXPECT_EQ(c->get_rect(), Rect2(0, 137, 100, 139));
    // Shrunk to its minimum width and centred: (100 - 30) / 2 = 35. The others fill the box's
    // width of 100.
    EXPECT_EQ(d->get_rect(), Rect2(35, 280, 30, 20));
    // Across the box the widest child counts, 30 and not the sum; along it the minimums and three
    // gaps add up to 92.
    EXPECT_EQ(box->get_combined_minimum_size(), Vector2(30, 50 + 10 + 0 + 20 + 12));
    // A hidden child takes no space and no separation.
    a->hide();
    gui->update_layout();
    EXPECT_EQ(b->get_position().y, 0.0f);
}

TEST_F(LayoutTest, MinimumSizesPropagateAndTheRectNeverShrinksBelow) {
    auto* panel = layer->add_child(std::make_unique<PanelContainer>());
    auto style = std::make_shared<StyleBoxFlat>();
    // Left and right differ on purpose, so that swapped sides would show in the inner control's
    // position.
    style->set_content_margin(Side::Left, 16);
    style->set_content_margin(Side::Right, 8);
    style->set_content_margin(Side::Top, 4);
    style->set_content_margin(Side::Bottom, 4);
    panel->add_theme_stylebox_override("panel", style);
    auto* margin = panel->add_child(std::make_unique<MarginContainer>());
    margin->add_theme_constant_override("margin_left", 5);
    margin->add_theme_constant_override("margin_top", 6);
    auto* inner = margin->add_child(std::make_unique<Control>());
    inner->custom_minimum_size = {40, 30};
    // Smaller than the content needs. The layout raises it to the minimum, 69 x 44.
    panel->set_size({10, 10});
    gui->update_layout();
    EXPECT_EQ(panel->get_size(), Vector2(16 + 5 + 40 + 8, 4 + 6 + 30 + 4));
    // Only the left and top margins move the content: 16 + 5 = 21 across and 4 + 6 = 10 down.
    EXPECT_EQ(inner->get_global_rect(), Rect2(16 + 5, 4 + 6, 40, 30));
    // A change deep inside reaches the top on the next layout.
    inner->custom_minimum_size = {100, 30};
    // Called on the innermost control only; both containers above it have to follow, up to a panel
    // width of 129.
    inner->update_minimum_size();
    gui->update_layout();
    EXPECT_EQ(panel->get_size().x, 16 + 5 + 100 + 8);
}

TEST_F(LayoutTest, GridColumnsAndGaps) {
    // Five cells make three rows in two columns, and two rows in four columns. The last row is
    // incomplete both times.
    for (int columns : {2, 4}) {
        auto* grid = layer->add_child(std::make_unique<GridContainer>());
        grid->columns = columns;
        grid->add_theme_constant_override("h_separation", 6);
        grid->add_theme_constant_override("v_separation", 3);
        std::vector<Control*> cells;
        for (int i = 0; i < 5; ++i) {
            auto* c = grid->add_child(std::make_unique<Control>());
            c->custom_minimum_size = {10.0f + static_cast<float>(i), 20.0f};
            cells.push_back(c);
        }
        gui->update_layout();
        // Integer division rounded up: (5 + 1) / 2 = 3 rows and (5 + 3) / 4 = 2. The heights are
        // then 3 * 20 + 2 * 3 = 66 and 2 * 20 + 3 = 43.
        const int rows = (5 + columns - 1) / columns;
        EXPECT_EQ(grid->get_size().y, static_cast<float>(rows * 20 + (rows - 1) * 3)) << columns;
        // The second column starts after the widest cell of the first column plus the gap.
        const float first_col = columns == 2 ? 14.0f : 14.0f;  // cells 0, 2, 4 or 0, 4
        EXPECT_EQ(cells[1]->get_position().x, first_col + 6) << columns;
        // The cell with index `columns` is the first of the second row, so it starts at 20 + 3 =
        // 23.
        EXPECT_EQ(cells[columns]->get_position().y, 23.0f) << columns;
        // The free takes effect in the frame that follows, so the next round starts with an empty
        // layer.
        grid->queue_free();
        tree.process_frame(0.0);
    }
}

TEST_F(LayoutTest, WrappingLabelHeightAtTwoWidths) {
    auto* box = layer->add_child(std::make_unique<VBoxContainer>());
    auto* label = box->add_child(std::make_unique<Label>(
        "The water is rising. Storms, live wires in the water, and looters after dark"));
    label->set_autowrap(true);
    const auto font = label->get_theme_font();
    // The distance from one line to the next. n lines need n times this less one spacing, because
    // no gap follows the last line.
    const float line = font->get_height(16) + label->get_line_spacing();
    struct Row {
        float width;
    } rows[] = {{600.0f}, {150.0f}};
    float heights[2];
    for (int i = 0; i < 2; ++i) {
        // Height 0 leaves the box to its minimum height, so it ends exactly as tall as the label
        // needs at this width.
        box->set_rect({0, 0, rows[i].width, 0});
        gui->update_layout();
        const int n = label->get_line_count();
        heights[i] = label->get_size().y;
        EXPECT_EQ(label->get_size().x, rows[i].width);
        EXPECT_EQ(heights[i], std::ceil(static_cast<float>(n) * line - label->get_line_spacing())) << rows[i].width;
        for (const std::string& l : label->get_lines()) EXPECT_LE(text_width(*font, l, 16), rows[i].width) << l;
        // The container followed the label's new height in the same layout call.
        EXPECT_EQ(box->get_size().y, heights[i]);
    }
    // The label is still at the narrow width of 150. It needs more than two lines there, or the
    // limit of 2 below would cut nothing.
    EXPECT_EQ(label->get_line_count() > 2, true);
    EXPECT_GT(heights[1], heights[0]);
    // With a line limit the label keeps the limited height.
    label->set_max_lines_visible(2);
    gui->update_layout();
    EXPECT_EQ(label->get_visible_line_count(), 2);
    // Two lines and the one gap between them; the hidden lines no longer add to the height.
    EXPECT_EQ(label->get_size().y, std::ceil(2 * line - label->get_line_spacing()));
}

TEST_F(LayoutTest, SizeChangedOnlyWhenTheWindowReallyChanges) {
    int changes = 0;
    gui->size_changed.connect([&changes] { ++changes; });
    // Setting the size it already has must not fire the signal, or listeners would do their work
    // again every frame.
    gui->set_window_size(gui->get_window_size());  // the per-frame call with nothing new
    EXPECT_EQ(changes, 0);
    gui->set_window_size({2400, 1080});
    gui->set_window_size({2400, 1080});
    // Two calls but one change: the second repeats the size just set.
    EXPECT_EQ(changes, 1);
    gui->set_window_size({0, -5});  // nonsense sizes clamp to one pixel, still a change
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(gui->get_window_size(), Vector2i(1, 1));
    gui->set_window_size({1280, 720});
}

TEST_F(LayoutTest, AnchorsFollowTheViewportInUiUnits) {
    gui->set_window_size({2400, 1080});
    EXPECT_FLOAT_EQ(gui->get_content_scale(), 1.5f);
    // 2400 / 1.5 = 1600 and 1080 / 1.5 = 720: controls are placed in these units, not in pixels.
    EXPECT_EQ(gui->get_viewport_size(), Vector2(1600, 720));
    auto* full = layer->add_child(std::make_unique<Control>());
    full->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Index 0 is the left offset and 2 the right one. A negative right offset moves that edge
    // inwards, so the width is 1600 - 10 - 10 = 1580.
    full->offset[0] = 10;
    full->offset[2] = -10;
    auto* centre = layer->add_child(std::make_unique<Control>());
    // An odd width on purpose: (1600 - 201) / 2 = 699.5 has to end on the whole unit 700.
    centre->custom_minimum_size = {201, 100};
    centre->set_anchors_and_offsets_preset(LayoutPreset::Center);
    auto* corner = layer->add_child(std::make_unique<Control>());
    corner->custom_minimum_size = {50, 20};
    // The 8 is the distance kept from both the right and the bottom edge.
    corner->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 8);
    gui->update_layout();
    EXPECT_EQ(full->get_rect(), Rect2(10, 0, 1580, 720));
    EXPECT_EQ(centre->get_rect(), Rect2(700, 310, 201, 100));  // whole pixels
    EXPECT_EQ(corner->get_rect(), Rect2(1600 - 8 - 50, 720 - 8 - 20, 50, 20));
    // No preset is applied again: the anchors alone make the controls follow the smaller viewport.
    // The corner moves to x = 1280 - 58 = 1222 and y = 720 - 28 = 692.
    gui->set_window_size({1280, 720});
    gui->update_layout();
    EXPECT_EQ(full->get_size().x, 1280 - 20);
    EXPECT_EQ(corner->get_position(), Vector2(1280 - 58, 720 - 28));
}

TEST_F(LayoutTest, PivotScaleAndGlobalRect) {
    auto* parent = layer->add_child(std::make_unique<Control>());
    parent->set_rect({100, 50, 400, 400});
    auto* c = parent->add_child(std::make_unique<Control>());
    c->set_rect({20, 20, 100, 60});
    c->pivot_offset = {50, 30};
    c->scale = {2, 2};
    gui->update_layout();
    // Unscaled, the control starts at (120, 70) and its pivot lies at (170, 100). Scaling by 2
    // keeps the pivot in place and doubles the distance to it, so the corner moves to (170 - 100,
    // 100 - 60) = (70, 40).
    EXPECT_EQ(c->get_global_rect(), Rect2(100 + 20 - 50, 50 + 20 - 30, 200, 120));
    // This global point is the pivot itself, which maps to local (50, 30) whatever the scale is.
    const Vector2 local = c->get_local_point({100 + 20 + 50, 50 + 20 + 30});
    EXPECT_NEAR(local.x, 50.0f, 1e-4f);
    EXPECT_NEAR(local.y, 30.0f, 1e-4f);
    // The layer's offset is added when the global rect is asked for; no new layout is needed, and
    // x goes from 70 to 77.
    layer->offset = {7, 0};
    EXPECT_EQ(c->get_global_rect().position.x, 100 + 20 - 50 + 7);
}

TEST_F(LayoutTest, CenterAtMinimumAndScrollFitToContent) {
    auto* panel = layer->add_child(std::make_unique<PanelContainer>());
    auto* label = panel->add_child(std::make_unique<Label>("Survive 7 days"));
    panel->center_at_minimum();
    gui->update_layout();
    const Vector2 s = panel->get_size();
    // Rounded like the centred anchor above, so text does not start between two units.
    EXPECT_EQ(panel->get_position(), glm::round((gui->get_viewport_size() - s) * 0.5f));
    // The panel is exactly as large as its label: without an override its style adds no margin
    // here.
    EXPECT_EQ(s, label->get_combined_minimum_size());

    auto* scroll = layer->add_child(std::make_unique<ScrollContainer>());
    auto* list = scroll->add_child(std::make_unique<VBoxContainer>());
    // At least 10 * 30 = 300 units of content in a view of 100, plus the gaps.
    for (int i = 0; i < 10; ++i) list->add_child(std::make_unique<Control>())->custom_minimum_size = {10, 30};
    scroll->set_rect({0, 0, 200, 100});
    gui->update_layout();
    EXPECT_EQ(scroll->get_size().y, 100.0f);
    EXPECT_GT(scroll->get_max_scroll(), 0.0f);
    // Far beyond the end. The scroll is limited to its maximum, and the list then sits that far
    // above the top, at a negative y.
    scroll->set_scroll(1e9f);
    gui->update_layout();
    EXPECT_EQ(list->get_position().y, -scroll->get_max_scroll());
    // From here the container takes its height from the list instead of limiting it, so nothing is
    // left to scroll.
    scroll->fit_content_height = true;
    scroll->update_minimum_size();
    gui->update_layout();
    EXPECT_EQ(scroll->get_size().y, list->get_combined_minimum_size().y);
    EXPECT_EQ(scroll->get_max_scroll(), 0.0f);
}

TEST_F(LayoutTest, ThemeOverridesAndInheritance) {
    auto theme = std::make_shared<Theme>();
    theme->set_color("font_color", "Label", Color(1, 0, 0, 1));
    theme->set_font_size("font_size", "Label", 22);
    auto* root = layer->add_child(std::make_unique<Control>());
    // Set on the parent only: the label below inherits it, while `other`, outside this branch,
    // keeps the defaults.
    root->theme = theme;
    auto* label = root->add_child(std::make_unique<Label>("Hi"));
    auto* other = layer->add_child(std::make_unique<Label>("Hi"));
    EXPECT_EQ(label->get_theme_color("font_color"), Color(1, 0, 0, 1));
    EXPECT_EQ(label->get_theme_font_size(), 22);
    EXPECT_EQ(other->get_theme_font_size(), Theme::DEFAULT_FONT_SIZE);
    const float before = label->get_combined_minimum_size().y;
    // An override on the control itself wins over the inherited theme.
    label->add_theme_font_size_override("font_size", 44);
    EXPECT_EQ(label->get_theme_font_size(), 44);
    // Twice the font size should about double the height. The factor 1.5 leaves room for rounding
    // in the font's metrics.
    EXPECT_GT(label->get_combined_minimum_size().y, before * 1.5f);
    EXPECT_EQ(label->get_theme_font_size_override("font_size"), 44);
    EXPECT_EQ(label->get_theme_overrides().names(ThemeItem::FontSize), std::vector<std::string>{"font_size"});
    // Without the override the label falls back to the inherited 22, not to the default size.
    label->remove_theme_override(ThemeItem::FontSize, "font_size");
    EXPECT_EQ(label->get_theme_font_size(), 22);
    EXPECT_FALSE(label->has_theme_override(ThemeItem::FontSize, "font_size"));
}

TEST_F(LayoutTest, ButtonMeasuresItsWidestLineAndStyleMargins) {
    auto* b = layer->add_child(std::make_unique<Button>("DRINK\nFLOODWATER"));
    const auto font = b->get_theme_font();
    const auto style = b->get_theme_stylebox("normal");
    ASSERT_TRUE(style);
    const Vector2 m = b->get_combined_minimum_size();
    // The longer of the two lines sets the width. It is rounded up before the style's margins are
    // added.
    EXPECT_EQ(m.x, std::ceil(text_width(*font, "FLOODWATER", 16)) + style->get_minimum_size().x);
    // Two font heights with no spacing between them, unlike a Label, which adds its line spacing.
    EXPECT_EQ(m.y, std::ceil(2 * font->get_height(16)) + style->get_minimum_size().y);
}

TEST_F(LayoutTest, RichTextBoldRunsAndFitContent) {
    auto* r = layer->add_child(std::make_unique<RichTextLabel>());
    // Normal and bold text have sizes of their own, so one line can mix two heights.
    r->add_theme_font_size_override("normal_font_size", 14);
    r->add_theme_font_size_override("bold_font_size", 15);
    r->set_text("[b]Day 3[/b] the water is rising and the [b]roofs[/b] are all that is left");
    EXPECT_EQ(r->get_parsed_text(), "Day 3 the water is rising and the roofs are all that is left");
    r->set_rect({0, 0, 120, 0});
    gui->update_layout();
    const auto& lines = r->get_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[0].pieces[0].bold);
    // The small tolerance is for the rounding error of adding up piece widths as floats.
    for (const auto& l : lines) EXPECT_LE(l.width, 120.0f + 0.01f);
    EXPECT_EQ(r->get_size().y, r->get_content_height());
    // A word wider than the line is split between characters.
    r->set_text("[b]Unsinkableharbourmasterpiece[/b] ok");
    r->set_rect({0, 0, 60, 0});
    gui->update_layout();
    ASSERT_GE(r->get_lines().size(), 3u);
    std::string joined;
    for (const auto& l : r->get_lines()) {
        EXPECT_LE(l.width, 60.0f + 0.01f);
        // Pieces index the parsed text, where the tags are gone, and not the text passed to
        // set_text().
        for (const auto& p : l.pieces) joined += r->get_parsed_text().substr(p.start, p.end - p.start);
    }
    // Joining the pieces gives back the whole text with its blank, so splitting a word neither
    // loses nor doubles a character.
    EXPECT_EQ(joined, "Unsinkableharbourmasterpiece ok");
    // A locale change re-parses the translated text.
    ASSERT_TRUE(TranslationServer::load_po_text("msgid \"[b]Go[/b] now\"\nmsgstr \"[b]Los[/b] jetzt\"\n", "de"));
    // The whole text with its tags is the lookup key, so a translation can place the bold part
    // where its own grammar needs it.
    r->set_text("[b]Go[/b] now");
    EXPECT_EQ(r->get_parsed_text(), "Go now");
    TranslationServer::set_locale("de");
    // No set_text() in between: the new locale alone has to bring the translated text.
    EXPECT_EQ(r->get_parsed_text(), "Los jetzt");
}

// The scripted runs' text-fit rule: laid out at its minimum, no widget may fail it, at any size.
TEST_F(LayoutTest, LaidOutTextAlwaysPassesTheFitRule) {
    gui->set_window_size({2400, 1080});
    const char* texts[] = {"DAY 3", "The water is rising. Storms, live wires in the water, and looters after dark",
                           "DRINK\nFLOODWATER", "Sick 2:00 · losing health", "Need 3 planks"};
    for (int size : {14, 15, 17, 20, 29, 57}) {
        auto* box = layer->add_child(std::make_unique<VBoxContainer>());
        // 260 is only the starting width. An unwrapped text that is wider raises the box's
        // minimum, and the wrapping labels then fill that larger width.
        box->set_rect({0, 0, 260, 0});
        std::vector<Label*> labels;
        std::vector<Button*> buttons;
        for (const char* t : texts) {
            for (bool wrap : {false, true}) {
                auto* l = box->add_child(std::make_unique<Label>(t));
                l->set_autowrap(wrap);
                l->add_theme_font_size_override("font_size", size);
                // An unwrapped label keeps its own minimum width, so the check below tests its
                // measuring and not the width of the box. A wrapping label has no width of its own
                // and must fill.
                l->size_flags_horizontal = wrap ? size_flags::FILL : size_flags::SHRINK_BEGIN;
                labels.push_back(l);
            }
            auto* b = box->add_child(std::make_unique<Button>(t));
            b->add_theme_font_size_override("font_size", size);
            b->size_flags_horizontal = size_flags::SHRINK_BEGIN;
            buttons.push_back(b);
        }
        gui->update_layout();
        for (Label* l : labels) {
            const auto font = l->get_theme_font();
            const float h = font->get_height(size) + l->get_line_spacing();
            if (l->get_autowrap()) {
                // This product includes a gap after the last line that the label's height leaves
                // out; the slack of 3 units covers it.
                EXPECT_LE(static_cast<float>(l->get_line_count()) * h, l->get_size().y + 3.0f) << l->get_text() << " " << size;
            } else {
                float widest = 0.0f;
                for (const std::string& line : l->get_lines()) widest = std::max(widest, text_width(*font, line, size));
                EXPECT_LE(widest, l->get_size().x + 2.0f) << l->get_text() << " " << size;
            }
        }
        for (Button* b : buttons) {
            const auto font = b->get_theme_font();
            const auto style = b->get_theme_stylebox("normal");
            float widest = 0.0f;
            for (const std::string& line : b->get_lines()) widest = std::max(widest, text_width(*font, line, size));
            // The text sits inside the style's margins, so they count towards the width the button
            // must have.
            EXPECT_LE(widest + style->get_margin(Side::Left) + style->get_margin(Side::Right), b->get_size().x + 2.0f)
                << b->get_text() << " " << size;
        }
        // Frees all widgets of this size before the next one is tried.
        box->queue_free();
        tree.process_frame(0.0);
    }
}

TEST_F(LayoutTest, VisibleCharactersCutAcrossLines) {
    auto* label = layer->add_child(std::make_unique<Label>("AB CD\nEF"));
    auto quads = [&](int visible) {
        label->set_visible_characters(visible);
        // Draws at once, without waiting for a frame.
        label->_redraw_now();
        // Each glyph is a quad of two triangles, so six indices. Label::_draw() would add more
        // copies of each glyph for a shadow or an outline, so the counts below hold only while the
        // theme draws neither.
        return label->get_canvas().indices.size() / 6;
    };
    EXPECT_EQ(quads(-1), 6u);  // blanks have no ink
    EXPECT_EQ(quads(0), 0u);
    EXPECT_EQ(quads(4), 3u);   // "AB C"
    EXPECT_EQ(quads(5), 4u);   // the first line whole
    // The line break is not counted, so the sixth character is the "E" and not the break.
    EXPECT_EQ(quads(6), 5u);   // and "E" of the second
    EXPECT_EQ(label->get_total_character_count(), 7);
    label->set_text("rope");
    label->set_uppercase(true);
    EXPECT_EQ(label->get_displayed_text(), "ROPE");
    // The limit of 6 visible characters is still set, but the lines report the whole text: it
    // affects drawing only.
    EXPECT_EQ(label->get_lines(), std::vector<std::string>{"ROPE"});
}

TEST_F(LayoutTest, EveryFrameEndsLaidOutWithoutARenderPass) {
    auto* label = layer->add_child(std::make_unique<Label>("Survive"));
    label->set_anchors_and_offsets_preset(LayoutPreset::Center);
    label->grow_horizontal = GrowDirection::Both;  // stays centred as its text grows
    // No update_layout() in this test: the frame itself has to leave every size settled.
    tree.process_frame(1.0 / 60.0);
    EXPECT_GT(label->get_size().x, 0.0f);
    EXPECT_EQ(label->get_position().x, std::round((1280.0f - label->get_size().x) * 0.5f));
    label->set_text("Survive seven days on the rooftops");
    tree.process_frame(1.0 / 60.0);
    // The label grows from a position already rounded for the shorter text, so up to one unit of
    // difference is allowed.
    EXPECT_NEAR(label->get_position().x, (1280.0f - label->get_size().x) * 0.5f, 1.0f);
    // Growing toward the beginning keeps the right edge.
    auto* right = layer->add_child(std::make_unique<Label>("7"));
    right->set_anchors_and_offsets_preset(LayoutPreset::TopRight, 10);
    right->grow_horizontal = GrowDirection::Begin;
    tree.process_frame(1.0 / 60.0);
    right->set_text("7 days left");
    tree.process_frame(1.0 / 60.0);
    // 1280 less the margin of 10. The longer text pushes the left edge out and leaves this one
    // where it was.
    EXPECT_EQ(right->get_rect().end().x, 1270.0f);
}

TEST_F(LayoutTest, TextureRectStretchModes) {
    auto* t = layer->add_child(std::make_unique<TextureRect>());
    // Twice as wide as high, in a square control, so each mode has to give a different result.
    t->texture = Texture::from_image(Image(200, 100, ImageFormat::RGBA8));
    t->set_rect({0, 0, 100, 100});
    const struct {
        StretchMode mode;
        // Both are position and size. Centred scales by 0.5 to 100 x 50 and leaves (100 - 50) / 2
        // = 25 above. Covered keeps the full height and shows the middle half of the width, from u
        // = 0.25 to 0.75.
        Rect2 rect, uv;
    } rows[] = {
        {StretchMode::Scale, {0, 0, 100, 100}, {0, 0, 1, 1}},
        {StretchMode::KeepAspectCentered, {0, 25, 100, 50}, {0, 0, 1, 1}},
        {StretchMode::KeepAspectCovered, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
    };
    for (const auto& r : rows) {
        t->stretch_mode = r.mode;
        Rect2 rect, uv;
        t->get_draw_rects(rect, uv);
        EXPECT_EQ(rect, r.rect) << static_cast<int>(r.mode);
        EXPECT_EQ(uv, r.uv) << static_cast<int>(r.mode);
    }
    // Without `expand` the texture's own size becomes the minimum.
    t->expand = false;
    t->update_minimum_size();
    EXPECT_EQ(t->get_combined_minimum_size(), Vector2(200, 100));
}

TEST_F(LayoutTest, ControlAddedHookSeesEveryWidgetJoiningTheTree) {
    std::vector<std::string> seen;
    int text_widgets = 0;
    gui->control_added.connect([&](Control* c) {
        // The signal comes for the parent before its children, and for siblings in their order.
        // The plain Node in between is no Control and is not reported.
        seen.push_back(c->get_class());
        text_widgets += is_text_widget(c) ? 1 : 0;
    });
    auto holder = std::make_unique<VBoxContainer>();
    holder->add_child(std::make_unique<Label>("a"));
    holder->add_child(std::make_unique<Node>());
    holder->add_child(std::make_unique<Button>("b"));
    layer->add_child(std::move(holder));  // a subtree built outside the tree joins at once
    layer->add_child(std::make_unique<RichTextLabel>());
    EXPECT_EQ(seen, (std::vector<std::string>{"VBoxContainer", "Label", "Button", "RichTextLabel"}));
    // Label, Button and RichTextLabel count as text widgets; the container does not.
    EXPECT_EQ(text_widgets, 3);
}

TEST_F(LayoutTest, LocaleChangeRemeasuresWithoutBeingTold) {
    ASSERT_TRUE(TranslationServer::load_po_text("msgid \"MAP\"\nmsgstr \"KARTE DER STADT\"\n", "de"));
    auto* box = layer->add_child(std::make_unique<HBoxContainer>());
    auto* label = box->add_child(std::make_unique<Label>("MAP"));
    auto* chip = box->add_child(std::make_unique<Control>());
    gui->update_layout();
    const float english = label->get_size().x;
    TranslationServer::set_locale("de");
    // The text was not set again: the change of locale reaches the label by itself and queues the
    // redraw.
    EXPECT_TRUE(label->is_redraw_queued());
    gui->update_layout();
    EXPECT_GT(label->get_size().x, english * 2);
    // The chip has no width but still moves, because the box places it after the wider label and a
    // gap of 4.
    EXPECT_EQ(chip->get_position().x, label->get_size().x + 4);
    // A plain field changed without update_minimum_size() is seen by the next layout too.
    chip->custom_minimum_size = {0, 90};
    gui->update_layout();
    // The box was never given a height, so it takes that of its tallest child.
    EXPECT_EQ(box->get_size().y, 90.0f);
}

}  // namespace
}  // namespace engine
