// A language switch from the settings: every label and button shown on the menu or in a run reads
// the new language on the next frame, not only the screens built after it. A text still in English after the switch is a fault when the catalogue translates it: as a
// whole (a label filled once with tr()) or as the English side of a format ("Day %d", filled once
// with tr_format()).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/translation.h"
#include "game/frame/run_scene_test_util.h"
#include "game/ui/main_menu.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"

namespace game {
namespace {

// The catalogue's entries whose translation differs from the source, by source.
std::map<std::string, std::string> translated_entries(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> out;
    const std::string s = text.str();
    auto quoted = [&s](size_t at) {
        std::string v;
        for (size_t i = s.find('"', at) + 1; i < s.size() && s[i] != '"'; ++i) {
            if (s[i] == '\\' && i + 1 < s.size()) {
                ++i;
                v += s[i] == 'n' ? '\n' : s[i];
            } else {
                v += s[i];
            }
        }
        return v;
    };
    for (size_t at = s.find("\nmsgid \""); at != std::string::npos; at = s.find("\nmsgid \"", at + 1)) {
        const size_t str = s.find("\nmsgstr \"", at);
        if (str == std::string::npos) break;
        const std::string id = quoted(at), tr = quoted(str);
        if (!id.empty() && !tr.empty() && id != tr) out[id] = tr;
    }
    return out;
}

// Whether `text` is `format` with its %d / %s / %% filled: each literal piece found in order.
bool fills(std::string_view format, std::string_view text) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] != '%') {
            while (i + 1 < format.size() && !std::isalpha(static_cast<unsigned char>(format[i + 1]))) ++i;
            ++i;
            pieces.emplace_back();
        } else {
            if (format[i] == '%') ++i;
            pieces.back() += format[i];
        }
    }
    if (pieces.size() < 2) return false;
    // A format of almost nothing but placeholders ("%d", "%s m") says nothing of the language.
    int letters = 0;
    for (const std::string& p : pieces)
        for (char ch : p) letters += std::isalpha(static_cast<unsigned char>(ch)) ? 1 : 0;
    if (letters < 3) return false;
    if (text.substr(0, pieces.front().size()) != pieces.front()) return false;
    if (text.size() < pieces.back().size() || text.substr(text.size() - pieces.back().size()) != pieces.back()) return false;
    size_t at = pieces.front().size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = text.find(pieces[i], at);
        if (at == std::string_view::npos) return false;
        at += pieces[i].size();
    }
    return at + pieces.back().size() <= text.size();
}

void texts_under(const engine::Node& n, std::vector<std::pair<const engine::Control*, std::string>>& out) {
    if (const auto* l = dynamic_cast<const engine::Label*>(&n)) out.emplace_back(l, l->get_displayed_text());
    if (const auto* b = dynamic_cast<const engine::Button*>(&n)) out.emplace_back(b, b->get_displayed_text());
    for (const engine::Node* c : n.get_children()) texts_under(*c, out);
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \n\t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \n\t") - a + 1);
}

// The texts shown under the root, still in English where the catalogue translates them.
std::vector<std::string> stale_texts(const engine::Node& root, const std::map<std::string, std::string>& entries,
                                     const std::vector<std::string>& formats) {
    std::vector<std::pair<const engine::Control*, std::string>> texts;
    texts_under(root, texts);
    std::vector<std::string> stale;
    for (const auto& [c, shown] : texts) {
        if (!c->is_visible_in_tree()) continue;
        // Faded out is not shown either.
        float alpha = 1.0f;
        for (const engine::Node* n = c; n; n = n->get_parent())
            if (const auto* k = dynamic_cast<const engine::Control*>(n)) alpha *= k->modulate.a;
        if (alpha < 0.02f) continue;
        const std::string t = trimmed(shown);
        if (t.empty()) continue;
        bool english = entries.count(t) > 0;
        for (size_t i = 0; !english && i < formats.size(); ++i) english = fills(formats[i], t);
        if (english) stale.push_back("'" + t + "' (" + c->get_name() + ")");
    }
    return stale;
}

std::string listed(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += "\n  " + t;
    return out;
}

TEST(LanguageSwitch, EveryShownLabelReadsTheNewLanguageAfterTheLanguageButton) {
    const std::string ja = BF_LOCALE_DIR "/ja.po";
    const std::map<std::string, std::string> entries = translated_entries(ja);
    ASSERT_GT(entries.size(), 300u) << "no Japanese catalogue at " << ja;
    std::vector<std::string> formats;
    for (const auto& [id, tr] : entries)
        if (id.find('%') != std::string::npos) formats.push_back(id);
    // Pressed in English with Japanese loaded, the Language button goes to Japanese.
    auto press_language = [](test::RunScene& s, SettingsPanel& panel) {
        engine::TranslationServer::clear();
        ASSERT_TRUE(engine::TranslationServer::load_po_file(BF_LOCALE_DIR "/ja.po"));
        s.audio->language = "en";
        s.audio->apply_language();
        panel.show();
        panel.refresh();
        s.frames(2);
        ASSERT_TRUE(panel.lang_btn && panel.lang_btn->is_visible_in_tree());
        panel.lang_btn->pressed.emit();
        ASSERT_EQ(engine::TranslationServer::get_locale(), "ja") << s.audio->language;
        s.frames(2);
    };
    {
        SCOPED_TRACE("on the main menu, its settings open");
        test::RunScene s;
        ASSERT_TRUE(s.m->in_menu && s.m->menu && s.m->menu->settings);
        press_language(s, *s.m->menu->settings);
        const std::vector<std::string> stale = stale_texts(*s.tree.get_root(), entries, formats);
        EXPECT_TRUE(stale.empty()) << stale.size() << " texts still in English:" << listed(stale);
        s.m->menu->settings->hide();
        s.frames(2);
        const std::vector<std::string> behind = stale_texts(*s.tree.get_root(), entries, formats);
        EXPECT_TRUE(behind.empty()) << behind.size() << " texts still in English once it closed:" << listed(behind);
    }
    {
        SCOPED_TRACE("in a run, with the day's banner up, the settings opened from the HUD");
        test::RunScene s;
        s.new_run();
        s.frames(5);
        press_language(s, *s.m->hud->settings_panel);
        const std::vector<std::string> stale = stale_texts(*s.m->hud->settings_panel, entries, formats);
        EXPECT_TRUE(stale.empty()) << stale.size() << " texts still in English:" << listed(stale);
        s.m->hud->settings_panel->hide();
        s.frames(3);
        const std::vector<std::string> behind = stale_texts(*s.tree.get_root(), entries, formats);
        EXPECT_TRUE(behind.empty()) << behind.size() << " texts still in English once it closed:" << listed(behind);
    }
    engine::TranslationServer::clear();
}

}  // namespace
}  // namespace game
