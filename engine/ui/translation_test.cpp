// Catalogues, tr(), the checked translated format and pseudo-localisation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/ui/translation.h"

namespace engine {
namespace {

const std::string LOCALE_DIR = std::string(BF_UI_SOURCE_DIR) + "/test_data/locale";

// TranslationServer has only static functions, so catalogues and the locale outlive a test.
// Clearing before and after each one keeps a leftover "de" from making the next "de" load count as
// a duplicate.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override { TranslationServer::clear(); }
    void TearDown() override { TranslationServer::clear(); }
};

TEST_F(TranslationTest, LoadsSortedCataloguesAndLooksUpByEnglishSource) {
    // Must be alive before the load, because the placeholder warning counted at the end is logged
    // while the catalogue is read.
    LogCapture log;
    // de_extra.po names "de" again and is skipped; the broken file is refused.
    EXPECT_EQ(TranslationServer::load_catalogues(LOCALE_DIR), 1);
    EXPECT_EQ(TranslationServer::get_loaded_locales(), std::vector<std::string>{"de"});
    // Loading does not switch the locale: it is still the default "en", which has no catalogue, so
    // the key comes back.
    EXPECT_EQ(tr("Settings"), "Settings");  // still English
    TranslationServer::set_locale("de_DE");  // falls back to its language
    // A missing translation shows up as the source text, so the flag checks has_translation()
    // separately from what tr() returns.
    const struct {
        const char* source;
        const char* want;
        bool translated;
    } rows[] = {
        {"Settings", "Einstellungen", true},  // de.po sorts before de_extra.po and stays
        {"Need %d plank%s", "Brauche %d Bretter%s", true},
        {"Say \"hi\"\n", "Sag \"hallo\"\n", true},
        {"Storm", "Storm", false},               // fuzzy
        {"Untranslated", "Untranslated", false},  // empty
        {"Drink", "Drink", false},               // only with a context
        {"Day %d of %d", "Day %d of %d", false},  // placeholders differ: dropped at load
        {"50% off", "50% billiger", true},        // no placeholders at all: plain text
        {"Never seen", "Never seen", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tr(r.source), r.want) << r.source;
        EXPECT_EQ(has_translation(r.source), r.translated) << r.source;
    }
    // One warning for the one mismatched entry: looking it up twice in the loop adds none, and
    // "50% off" is not taken for a format.
    EXPECT_EQ(log.count(LogLevel::Warning, "placeholders"), 1u);
    // A locale without a catalogue is still accepted and reported as set; lookups then give the
    // source.
    TranslationServer::set_locale("fr");
    EXPECT_EQ(tr("Settings"), "Settings");
    EXPECT_EQ(TranslationServer::get_locale(), "fr");
}

TEST_F(TranslationTest, MismatchedTranslatedFormatFallsBackToTheSource) {
    // This text has no header entry, so the second argument decides the locale.
    ASSERT_TRUE(TranslationServer::load_po_text("msgid \"%d of %s\"\nmsgstr \"%d von %s\"\n", "de"));
    TranslationServer::set_locale("de");
    EXPECT_EQ(tr_format("%d of %s", {3, "rope"}), "3 von rope");
    // Wrong arguments for the translation are caught by the checked formatter too.
    LogCapture log;
    EXPECT_EQ(tr_format("Day %d of %d", {3, 7}), "Day 3 of 7");
    // The load succeeds although its only entry is dropped: the source has two placeholders, "Tag
    // %d" one. "de_AT" counts as a locale of its own, so the loaded "de" does not block it.
    ASSERT_TRUE(TranslationServer::load_po_text("msgid \"Day %d of %d\"\nmsgstr \"Tag %d\"\n", "de_AT"));
    TranslationServer::set_locale("de_AT");
    EXPECT_EQ(tr("Day %d of %d"), "Day %d of %d");
    EXPECT_EQ(tr_format("Day %d of %d", {3, 7}), "Day 3 of 7");
}

TEST_F(TranslationTest, PseudoLocalisationKeepsPlaceholdersAndExpands) {
    const std::string p = pseudolocalize("Need %d plank%s");
    EXPECT_EQ(p.front(), '[');
    EXPECT_EQ(p.back(), ']');
    EXPECT_NE(p.find("%d"), std::string::npos);
    EXPECT_NE(p.find("%s"), std::string::npos);
    EXPECT_EQ(p.find("Need"), std::string::npos);  // letters accented
    // 15 code points: ceil(15 * 0.3) = 5 pad characters.
    EXPECT_EQ(p.substr(p.size() - 6), "~~~~~]");
    TranslationServer::set_pseudolocalization(true);
    EXPECT_EQ(tr("Need %d plank%s"), p);
    // The pseudo form is made first and the arguments filled in afterwards, which works only if
    // %d, %s and the spaces around them survive the accenting.
    const std::string filled = tr_format("Need %d plank%s", {2, "s"});
    EXPECT_NE(filled.find(" 2 "), std::string::npos) << filled;
    EXPECT_EQ(filled.find('%'), std::string::npos) << filled;
}

TEST_F(TranslationTest, LocaleDisplayNames) {
    const struct {
        const char* code;
        const char* name;
    } rows[] = {{"de", "Deutsch"}, {"de_AT", "Deutsch"}, {"ja", "日本語"}, {"zh_TW", "繁體中文"}, {"xx", "xx"}};
    for (const auto& r : rows) EXPECT_EQ(TranslationServer::get_locale_name(r.code), r.name) << r.code;
}

TEST_F(TranslationTest, DamagedCataloguesNeverCrash) {
    const char* inputs[] = {"", "msgid", "msgstr \"x\"", "msgid \"a\nmsgstr \"b", "\"\"\"", "msgid \"a\"\nmsgstr[0] \"b\"\nmsgstr[1] \"c\""};
    // All inputs share the locale "xx" and the first catalogue of a locale stays, so the last
    // input can load only if the earlier ones registered nothing.
    for (const char* in : inputs) TranslationServer::load_po_text(in, "xx");
    TranslationServer::set_locale("xx");
    EXPECT_EQ(tr("a"), "b");  // the first plural form is kept
    EXPECT_FALSE(TranslationServer::load_po_file(LOCALE_DIR + "/missing.po"));
}

TEST_F(TranslationTest, ADamagedOrCutOffCatalogueIsRefusedWholeWithOneLineNamingTheFile) {
    const std::string good = "msgid \"\"\nmsgstr \"Language: ja\\n\"\n\nmsgid \"BAG\"\nmsgstr \"\xE3\x83\x90\xE3\x83\x83\xE3\x82\xB0\"\n";
    // Each text begins with the good entries, so a reader that kept the part before the damage
    // would translate "BAG" and fail below. Dropping 3 bytes removes the newline, the closing
    // quote and the last byte of a three-byte character. In the escaped-quote row the file holds
    // B\" and so the string never closes.
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"cut inside an entry", good + "\nmsgid \"CRAFT\"\n"},
        {"cut inside a string", good + "\nmsgid \"CRAFT\"\nmsgstr \"\xE3\x82\xAF"},
        {"cut inside a character", good.substr(0, good.size() - 3)},
        {"a stray line", good + "\n<<<<<<< HEAD\n"},
        {"an escaped last quote", good + "\nmsgid \"A\"\nmsgstr \"B\\\"\n"},
        {"text after the string", good + "\nmsgid \"A\" x\nmsgstr \"B\"\n"},
        {"not UTF-8", good + "\nmsgid \"A\"\nmsgstr \"\xFF\xFE\"\n"},
    };
    const std::string dir = ::testing::TempDir() + "/bf_po_damage";
    std::filesystem::create_directories(dir);
    for (const auto& r : rows) {
        // Without this, a catalogue left by an earlier row could get the next one refused as a
        // duplicate instead of for its damage.
        TranslationServer::clear();
        const std::string path = dir + "/ja.po";
        // Binary mode keeps the bytes exact, and the temporary stream closes at the end of the
        // statement, so the file is complete before it is loaded.
        std::ofstream(path, std::ios::binary) << r.text;
        LogCapture log;
        EXPECT_FALSE(TranslationServer::load_po_file(path)) << r.name;
        EXPECT_EQ(log.count(LogLevel::Warning, "refused"), 1u) << r.name;
        EXPECT_EQ(log.count(LogLevel::Warning, path), 1u) << r.name;
        EXPECT_TRUE(TranslationServer::get_loaded_locales().empty()) << r.name;
        TranslationServer::set_locale("ja");
        EXPECT_EQ(tr("BAG"), "BAG") << r.name;  // English stays
    }
    TranslationServer::clear();
    // The same path with undamaged text loads, which shows that the refusals came from the damage
    // and not from the path or the shared entries.
    std::ofstream(dir + "/ja.po", std::ios::binary) << good;
    EXPECT_TRUE(TranslationServer::load_po_file(dir + "/ja.po"));
    TranslationServer::set_locale("ja");
    EXPECT_EQ(tr("BAG"), "\xE3\x83\x90\xE3\x83\x83\xE3\x82\xB0");
}

TEST_F(TranslationTest, ATranslatedTextIsNotTranslatedAgain) {
    TranslationServer::set_pseudolocalization(true);
    const std::string once = tr("Settings");
    EXPECT_EQ(tr(once), once);
    // Filling in the 3 leaves the brackets and padding in place, so tr() recognises the finished
    // text by its form, not by a key.
    const std::string formatted = tr_format("Day %d", {3});
    EXPECT_EQ(tr(formatted), formatted);
    EXPECT_TRUE(is_pseudolocalized(once));
    EXPECT_FALSE(is_pseudolocalized("[b]Go[/b] now"));  // a tag is no pseudo-translation
}

}  // namespace
}  // namespace engine
