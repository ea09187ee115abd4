#include "game/runs/text_fit.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"

namespace game {
namespace {

// A 1280 x 720 screen with one layer; each case adds its widget to a fresh root. A control never
// takes a box smaller than its text asks for, so each widget is given its box first and its text
// after: until the next layout pass the box is the one given.
struct Screen {
    engine::SceneTree tree;
    engine::Gui* gui = nullptr;
    engine::Control* root = nullptr;
    Screen() {
        gui = tree.add_service(std::make_unique<engine::Gui>());
        gui->set_window_size({1280, 720});
        auto* layer = tree.get_root()->add_child(std::make_unique<engine::CanvasLayer>(10));
        root = layer->add_child(std::make_unique<engine::Control>());
    }
    template <class W>
    W* add(std::string_view text, engine::Rect2 r) {
        W* out = root->add_child(std::make_unique<W>());
        out->set_rect(r);
        out->set_text(text);
        return out;
    }
    std::vector<std::string> problems() { return text_overflows({root}, gui->get_visible_rect()); }
    float width(const engine::Control& c, std::string_view text) {
        return engine::text_width(*c.get_theme_font(), text, c.get_theme_font_size());
    }
};

// Too-wide labels, with the small-widget allowances: a label of 4 px or less is never too wide,
// and one of 2 px or less is never off screen.
TEST(TextFit, LabelWidthAndScreenEdges) {
    struct Case {
        const char* what;
        engine::Rect2 box;
        const char* expect;  // the start of the one problem, or "" for none
    };
    const Case cases[] = {
        {"fits", {{10, 10}, {900, 40}}, ""},
        {"too wide", {{10, 10}, {40, 40}}, "'Survive 7 days on the roofto' "},
        {"4 px", {{10, 10}, {4, 40}}, ""},
        {"off the right", {{1200, 10}, {900, 40}}, "'Survive 7 days on the roofto' off screen"},
        {"2 px off the right", {{1400, 10}, {2, 40}}, ""},
    };
    for (const Case& c : cases) {
        Screen s;
        s.add<engine::Label>("Survive 7 days on the rooftops", c.box);
        const std::vector<std::string> got = s.problems();
        if (std::string_view(c.expect).empty()) {
            EXPECT_TRUE(got.empty()) << c.what << ": " << (got.empty() ? "" : got.front());
        } else {
            ASSERT_EQ(got.size(), 1u) << c.what;
            EXPECT_TRUE(got.front().starts_with(c.expect)) << c.what << ": " << got.front();
        }
    }
}

// A wrapping label that runs out of height is reported, unless it limits its visible lines; a
// hidden label and a blank one are not looked at.
TEST(TextFit, WrappedLinesHiddenAndBlank) {
    const std::string text = "The water is rising. Storms, live wires in the water, and looters after dark";
    Screen s;
    auto* tall = s.add<engine::Label>("", {{10, 10}, {120, 12}});
    tall->set_autowrap(true);
    tall->set_text(text);
    auto* limited = s.add<engine::Label>("", {{10, 200}, {120, 12}});
    limited->set_autowrap(true);
    limited->set_max_lines_visible(1);
    limited->set_text(text);
    auto* hidden = s.add<engine::Label>(text, {{10, 400}, {20, 20}});
    hidden->set_visible(false);
    s.add<engine::Label>("  \n ", {{-500, 400}, {20, 20}});
    const std::vector<std::string> got = s.problems();
    ASSERT_EQ(got.size(), 1u) << (got.empty() ? "" : got.back());
    EXPECT_TRUE(got.front().starts_with("'The water is rising. Storms,' ")) << got.front();
    EXPECT_NE(got.front().find(" lines need "), std::string::npos) << got.front();
    EXPECT_TRUE(got.front().ends_with(", has " + std::to_string(int(tall->get_size().y)))) << got.front();
}

// A two-line button is measured by its wider line, plus its style's side margins; its name shows
// the line break as a blank.
TEST(TextFit, TwoLineButtonByItsWiderLine) {
    Screen s;
    auto* button = s.add<engine::Button>("DRINK\nFLOODWATER", {{10, 10}, {10, 60}});
    const float wide = s.width(*button, "FLOODWATER"), narrow = s.width(*button, "DRINK");
    float margins = 0.0f;
    if (auto style = button->get_theme_stylebox("normal"))
        margins = style->get_margin(engine::Side::Left) + style->get_margin(engine::Side::Right);
    auto resize = [button](float w) {
        button->set_text("");
        button->set_rect({{10, 10}, {w, 60}});
        button->set_text("DRINK\nFLOODWATER");
    };
    resize(wide + margins);
    EXPECT_TRUE(s.problems().empty());
    resize(narrow + margins + 4.0f);
    const std::vector<std::string> got = s.problems();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.front(), "button 'DRINK FLOODWATER' " + std::to_string(int(wide + margins)) + " px in " +
                               std::to_string(int(narrow + margins + 4.0f)));
    button->clip_text = true;
    EXPECT_TRUE(s.problems().empty());
}

}  // namespace
}  // namespace game
