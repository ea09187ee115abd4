// The text-size rule: the floor, the user scale, widget sizing and resizing, and the plural rule.
#include "game/ui/ui_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace game {
namespace {

// The sizing state is static and the environment belongs to the process, so both would leak into
// later tests. A destructor restores them however the test ends.
struct ScaleGuard {
    ~ScaleGuard() {
        UiText::scale = 1.0;
        UiText::min_px = UiText::MIN_PX;
        UiText::enabled = true;
        unsetenv("TEXTSCALE");
        unsetenv("TEXTMIN");
    }
};

TEST(UiText, SizesFollowTheFloorAndTheScale) {
    ScaleGuard g;
    const int authored[] = {11, 15, 16, 22, 26, 44};
    struct Row {
        double scale;
        int want[6];
    };
    // Worked by hand: at 0.9 the sizes 11 and 15 both start from 15, and 13.5 rounds up to 14; at
    // 1.15, 26 gives 29.9 and so 30.
    const Row rows[] = {
        {0.9, {14, 14, 14, 20, 23, 40}},
        {1.0, {15, 15, 16, 22, 26, 44}},
        {1.15, {17, 17, 18, 25, 30, 51}},
        {1.3, {20, 20, 21, 29, 34, 57}},
    };
    for (const Row& r : rows) {
        UiText::scale = r.scale;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(UiText::px(authored[i]), r.want[i]) << r.scale << " " << authored[i];
    }
    UiText::scale = 1.0;
    EXPECT_EQ(UiText::px(10), 15);
    UiText::scale = 1.3;
    EXPECT_EQ(UiText::px(10), 20);
    // With the rule off neither the floor of 15 nor the scale of 1.3 counts, and 10.7 is cut, not
    // rounded.
    UiText::enabled = false;
    EXPECT_EQ(UiText::px(10.7), 10);
}

TEST(UiText, WidgetsKeepTheirFirstBaseAndDefaultTo16) {
    ScaleGuard g;
    engine::Label sized;
    sized.add_theme_font_size_override("font_size", 22);
    UiText::scale = 1.3;
    UiText::apply(&sized);
    EXPECT_EQ(sized.get_theme_font_size_override("font_size"), 29);
    // Were 40 taken as a new base, the next `apply` would give 52; the tag still holds 22, and
    // 28.6 rounds to 29.
    sized.add_theme_font_size_override("font_size", 40);  // set in code after joining
    UiText::apply(&sized);
    EXPECT_EQ(sized.get_theme_font_size_override("font_size"), 29);  // back to px of the first base
    engine::Button plain("OK");
    // A button without a size of its own is tagged with 16, and 16 × 1.3 = 20.8 gives 21.
    UiText::apply(&plain);
    EXPECT_EQ(plain.get_meta("base_font_size").to_int(), 16);
    EXPECT_TRUE(plain.get_meta("ui_text_default").as_bool());
    EXPECT_EQ(plain.get_theme_font_size_override("font_size"), 21);
    UiText::scale = 0.9;
    engine::Control box;
    box.add_child(std::make_unique<engine::Label>("x"));
    auto* inner = static_cast<engine::Label*>(box.get_child(0));
    UiText::apply(inner);
    // The label is reached as a child of `box`, which carries no tag itself. 16 × 0.9 = 14.4 gives
    // 14 from `apply`, and again from the tag here.
    UiText::reapply(&box);
    EXPECT_EQ(inner->get_theme_font_size_override("font_size"), 14);
}

// TEXTSCALE and TEXTMIN come from outside: a value that is no number, zero or negative never gives
// a size below 1 px.
TEST(UiText, TheSwitchesAreParsedAndSizesStayAtLeastOnePixel) {
    ScaleGuard g;
    struct Case {
        const char* scale;
        const char* min;
        double want_scale;
        int want_px_of_20;
    };
    // In turn: the trailing "x" is ignored and 20 × 1.2 = 24; "abc" reads as 0, which `px` lifts
    // to 1; −40 is lifted to 1 as well; a floor of −40 is clamped to 1, so 20 × 0.5 = 10 stands.
    for (const Case& c : {Case{"1.2x", "12", 1.2, 24}, Case{"abc", "15", 0.0, 1}, Case{"-2", "15", -2.0, 1},
                          Case{"0.5", "-40", 0.5, 10}}) {
        SCOPED_TRACE(c.scale);
        setenv("TEXTSCALE", c.scale, 1);
        setenv("TEXTMIN", c.min, 1);
        UiText::scale = 1.0;
        UiText::min_px = UiText::MIN_PX;
        UiText::setup();
        EXPECT_DOUBLE_EQ(UiText::scale, c.want_scale);
        EXPECT_EQ(UiText::px(20), c.want_px_of_20);
        // Zero is raised to the floor first. In the last case that is 1 × 0.5 = 0.5, which still
        // rounds up to 1.
        EXPECT_GE(UiText::px(0), 1);
    }
}

// The line has no translation here, so the count alone decides, and zero takes the plural.
TEST(UiText, PluralRuleOfEnglishLines) {
    EXPECT_EQ(UiText::pl(1, "Need %d plank%s"), "");
    EXPECT_EQ(UiText::pl(2, "Need %d plank%s"), "s");
    EXPECT_EQ(UiText::pl(0, "Need %d plank%s"), "s");
}

}  // namespace
}  // namespace game
