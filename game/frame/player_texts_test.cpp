// Every text the game shows can be translated: the template the build writes holds every text of
// the game's tables (items, recipes, buildings, boons, survivors, story cards, tips, death causes,
// feats, landmarks, dawn lines), and with the pseudo-translation on, every label and button of the
// menu, the settings, the HUD and its panels shows translated text only, translated once.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/meta.h"
#include "game/frame/run_scene_test_util.h"
#include "game/frame/survival.h"
#include "game/threats/landmarks.h"
#include "game/threats/rescue_score.h"
#include "game/threats/story_cards.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/main_menu.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"

namespace game {
namespace {

// The msgids of the template the build wrote (the test's target depends on it).
std::set<std::string> template_ids() {
    // A file that can't be opened gives a stream that reads no lines, so the result is an empty
    // set, which the size check of the table test catches.
    std::ifstream in(BF_LOCALE_DIR "/brinefall.pot", std::ios::binary);
    std::set<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // Counts a text only when it stands on the msgid line itself; quoted lines that may follow
        // it in the format are not joined to it.
        if (line.rfind("msgid \"", 0) != 0) continue;
        std::string id;
        // Starts after the seven characters of the prefix and stops before the closing quote: in
        // msgid "Bag", 11 characters long, i runs from 7 to 9.
        for (size_t i = 7; i + 1 < line.size(); ++i) {
            char c = line[i];
            // The backslash is dropped and the character after it decides: n and t become a line
            // break and a tab, while an escaped quote or backslash stands for itself. The bound
            // keeps the closing quote from being taken as the escaped character.
            if (c == '\\' && i + 2 < line.size()) {
                const char e = line[++i];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            id.push_back(c);
        }
        out.insert(id);
    }
    return out;
}

// Empty fields pass, so a row may leave a text out. A miss is an EXPECT, not an ASSERT, so one run
// names all missing texts, each with the table it came from.
void expect_in(const std::set<std::string>& ids, std::string_view text, const char* where) {
    if (text.empty()) return;
    EXPECT_TRUE(ids.count(std::string(text))) << where << ": \"" << text << "\" is not in the template";
}

TEST(PlayerTexts, EveryTableTextIsInTheTemplate) {
    const std::set<std::string> ids = template_ids();
    // With an empty template the rows below would fail one by one, so the test stops here with one
    // message that names the folder.
    ASSERT_GT(ids.size(), 300u) << "no template at " BF_LOCALE_DIR;
    for (const ItemDef& d : Items::ITEMS) {
        expect_in(ids, d.name, "item");
        expect_in(ids, d.short_name, "item short name");
    }
    for (const RecipeDef& r : Items::RECIPES) {
        expect_in(ids, r.name, "recipe");
        expect_in(ids, r.use, "recipe line");
    }
    for (const BuildingType& b : Items::BUILDING_TYPES) {
        expect_in(ids, b.name, "building");
        expect_in(ids, b.hint, "building hint");
    }
    for (const BoonDef& b : Meta::BOONS) {
        expect_in(ids, b.name, "boon");
        expect_in(ids, b.text, "boon text");
    }
    for (const SurvivorDef& s : Meta::SURVIVORS()) {
        expect_in(ids, s.name, "survivor");
        expect_in(ids, s.kit_text, "survivor kit");
        expect_in(ids, s.perk_text, "survivor perk");
    }
    for (const StoryCard& c : StoryCards::CARDS) {
        expect_in(ids, c.text, "story caption");
        if (c.last) expect_in(ids, c.last, "story title");
    }
    for (const auto* steps : {&FirstRunGuide::STEPS(), &FirstRunGuide::STEPS_A()}) {
        for (const GuideStep& s : *steps) {
            expect_in(ids, s.title, "tip");
            expect_in(ids, s.hint, "tip line");
        }
    }
    for (const LandmarkDef& l : Landmarks::LIST()) {
        expect_in(ids, l.name, "landmark");
        expect_in(ids, l.find, "landmark find");
        expect_in(ids, l.hint, "landmark hint");
    }
    // These titles are single constants with no table to walk, so a new cause of death is checked
    // only once it is added to this list.
    for (std::string_view c : {cause::STARVED, cause::DEHYDRATED, cause::HYPOTHERMIA, cause::SICKNESS, cause::OUT_OF_AIR,
                               cause::DROWNED, cause::LOOTER, cause::SHARK, cause::ELECTROCUTED, HELI_LEFT, RESCUED}) {
        expect_in(ids, c, "end title");
    }
    // Starts at 2, because day 1 opens with restart_run's own banner, not with a dawn.
    for (int day = 2; day <= 7; ++day) expect_in(ids, dawn_line(day), "dawn line");
    RescueScore score;
    // Feat texts are gathered from the results of live() and of compute() for a rescue on day 7,
    // since either may list feats the other doesn't; one found in both is just checked twice.
    std::vector<FeatEntry> feats = score.live(ScoreInputs{}).feats;
    for (const FeatEntry& f : score.compute(true, 7, ScoreInputs{}).feats) feats.push_back(f);
    for (const FeatEntry& f : feats) {
        expect_in(ids, f.label, "feat");
        expect_in(ids, f.group, "feat group");
    }
}

// The text left once every bracketed (pseudo-translated) piece is taken out.
std::string untranslated_rest(const std::string& shown) {
    std::string out;
    // Depth counts nested brackets, so an inner piece closing doesn't end the outer one: "[Bag
    // [x~]~] 12" leaves " 12". A ']' with nothing open is kept as plain text.
    int depth = 0;
    for (char c : shown) {
        if (c == '[') ++depth;
        else if (c == ']' && depth > 0) --depth;
        else if (depth == 0) out.push_back(c);
    }
    return out;
}

// "[[Text~~]~~]": the whole text translated twice.
bool translated_twice(const std::string& shown) {
    if (shown.size() < 4 || shown[0] != '[' || shown[1] != '[') return false;
    int depth = 0;
    size_t inner_end = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i] == '[') ++depth;
        if (shown[i] == ']' && --depth == 0) {
            inner_end = i;
            break;
        }
    }
    if (!inner_end) return false;
    // After the inner piece just '~' padding and the outer ']' may follow. In "[[Text~~]~]" the
    // inner piece ends at 8, j moves from 9 to 10, and 10 is the last index, so it is a double
    // translation. Other text in between, as in "[[A~] 3~]", means a translated part was put into
    // a translated sentence, which is allowed.
    size_t j = inner_end + 1;
    while (j < shown.size() && shown[j] == '~') ++j;
    return j == shown.size() - 1 && shown[j] == ']';
}

bool has_letters(const std::string& s) {
    // Only ASCII letters count, so numbers, punctuation and symbols such as a middle dot may stand
    // outside the brackets.
    for (char ch : s)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return true;
    return false;
}

// The game's screens under the pseudo-translation. A widget that translates its own text must hold
// a text of the template (its key); any other shows text the code translated, so every letter of it
// is inside brackets. Either way, nothing is translated twice.
struct PseudoOn {
    PseudoOn() { engine::TranslationServer::set_pseudolocalization(true); }
    // Runs also when an ASSERT leaves the test early, so the process-wide switch doesn't stay on
    // for the tests after it.
    ~PseudoOn() { engine::TranslationServer::set_pseudolocalization(false); }
};

// The pseudo-translation is on before the game starts, as a player's language would be.
struct PseudoScreens : PseudoOn, test::RunScene {
    const std::set<std::string> ids = template_ids();
    std::vector<std::string> faults;

    // Walks the tree depth first and goes on through nodes that aren't controls, because a label
    // may sit below a plain node. The start node itself is not collected.
    static void controls_under(engine::Node* n, std::vector<const engine::Control*>& out) {
        for (int i = 0; i < n->get_child_count(); ++i) {
            engine::Node* c = n->get_child(i);
            if (const auto* ctl = dynamic_cast<const engine::Control*>(c)) out.push_back(ctl);
            controls_under(c, out);
        }
    }

    void check(const char* screen, const std::string& text, bool translates, const std::string& shown) {
        // The game's name, the version and a grade letter are the same in every language.
        if (text == "BRINEFALL" || (text.size() > 1 && text[0] == 'v' && text[1] >= '0' && text[1] <= '9') ||
            text.size() <= 2) {
            return;
        }
        const std::string where = std::string(screen) + ": \"" + text + "\" ";
        // The key must be in the template unless brackets already cover all its letters, which
        // happens when the code hands translated text to a widget that also translates.
        if (translates && has_letters(untranslated_rest(text)) && !ids.count(text)) {
            faults.push_back(where + "is not in the template");
        } else if (!translates && has_letters(untranslated_rest(shown))) {
            faults.push_back(where + "is shown untranslated");
        }
        if (translated_twice(shown)) faults.push_back(where + "is translated twice: " + shown);
    }

    void look(const char* screen) {
        frames(3);
        // Both roots are walked for each screen; the visibility test below leaves out what belongs
        // to a closed one.
        for (engine::Node* root : {static_cast<engine::Node*>(m->hud), static_cast<engine::Node*>(m->menu)}) {
            if (!root) continue;
            std::vector<const engine::Control*> controls;
            controls_under(root, controls);
            for (const engine::Control* c : controls) {
                if (!c->is_visible_in_tree()) continue;
                if (const auto* l = dynamic_cast<const engine::Label*>(c)) {
                    check(screen, l->get_text(), l->get_auto_translate(), l->get_displayed_text());
                } else if (const auto* b = dynamic_cast<const engine::Button*>(c)) {
                    check(screen, b->get_text(), b->auto_translate, b->get_displayed_text());
                }
            }
        }
    }
};

TEST(PlayerTexts, EveryLabelAndButtonOnTheScreensIsTranslatedOnce) {
    PseudoScreens s;
    ASSERT_TRUE(s.m && s.m->menu && s.m->hud);
    s.m->enter_menu();
    s.look("menu");
    s.m->menu->settings->show();
    s.m->menu->settings->refresh();
    s.look("menu settings");
    s.m->menu->settings->hide();
    s.m->menu->credits->set_visible(true);
    s.look("credits");
    s.m->menu->credits->set_visible(false);
    s.new_run();
    s.frames(10);
    Hud& hud = *s.m->hud;
    // Passed in translated, as _on_dawn does it, so the banner's labels must not translate it
    // again.
    hud.banner(engine::tr_format("DAY %d", {3}), engine::tr(dawn_line(3)));
    s.look("hud");
    hud._toggle(hud.bag_panel);
    s.look("bag");
    hud.close_panels();
    hud._toggle(hud.craft_panel);
    s.look("craft");
    hud.close_panels();
    s.m->stash_items = {{"canned", 3}, {"radio_set", 1}};
    hud.open_stash();
    s.look("stash");
    hud.close_panels();
    hud.settings_panel->set_visible(true);
    hud.settings_panel->refresh();
    s.look("settings");
    hud.settings_panel->set_visible(false);
    s.meta_ui->open_survivors();
    s.look("survivors");
    s.meta_ui->surv_panel->set_visible(false);
    s.m->boon_choices = {"packrat", "thick_skin", "slow_burn"};
    s.meta_ui->open_boon_pick();
    s.look("boon pick");
    s.meta_ui->boon_panel->set_visible(false);
    // Banks a made-up rescue of 7 days and 12 items straight into the record: that yields a
    // summary without ending the run. The title is set afterwards, as win_run does.
    s.m->last_summary = s.m->meta.bank_run(7, true, 12);
    s.m->last_summary.title = std::string(RESCUED);
    if (s.m->score) s.m->last_summary.rescue = s.m->score->compute(true, 7).to_variant();
    s.meta_ui->show_summary();
    s.look("summary");
    s.meta_ui->summary_panel->set_visible(false);
    hud.landmarks_panel->open();
    s.look("landmarks");
    for (const std::string& f : s.faults) ADD_FAILURE() << f;
}

TEST(PlayerTexts, ALabelGivenTranslatedTextShowsItOnce) {
    engine::TranslationServer::set_pseudolocalization(true);
    engine::Label label(engine::tr_format("Supplies %d", {12}));
    engine::Button button(engine::tr("SETTINGS"));
    engine::Label key("SETTINGS");
    EXPECT_EQ(label.get_displayed_text(), engine::tr_format("Supplies %d", {12}));
    EXPECT_EQ(button.get_displayed_text(), engine::tr("SETTINGS"));
    EXPECT_EQ(key.get_displayed_text(), engine::tr("SETTINGS"));
    EXPECT_FALSE(translated_twice(button.get_displayed_text()));
    EXPECT_TRUE(translated_twice("[[Š~]~]"));
    EXPECT_FALSE(translated_twice("[[Š~] · 3~]"));
    // No PseudoOn here, so it is switched off by hand; the checks above are EXPECTs, which don't
    // leave the test, so this line is reached.
    engine::TranslationServer::set_pseudolocalization(false);
}

}  // namespace
}  // namespace game
