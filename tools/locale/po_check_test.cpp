// Tests of the catalogue check the build runs over locale/*.po.
#include <gtest/gtest.h>

#include "tools/locale/po_check.h"

namespace potgen {
namespace {

// The last text is split over two quoted lines that join to one msgid, "Line one\nline two", so
// the tests also cover continued strings.
const std::string POT = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: a.cpp:1
msgid "BAG"
msgstr ""

#, c-format
msgid "Need %d plank%s"
msgstr ""

msgid "Day %d  ·  water %.0f m"
msgstr ""

msgid "Line one\n"
"line two"
msgstr ""
)";

// Puts a header entry with an empty msgid in front; read_po leaves it out, so it must not be
// reported as a text the template lacks.
std::string po(const std::string& entries) { return "msgid \"\"\nmsgstr \"Language: ja\\n\"\n\n" + entries; }

// Here the two-line text stands on one quoted line, so a match depends on the resolved msgid and
// not on how the file breaks it.
const std::string GOOD = "msgid \"BAG\"\nmsgstr \"バッグ\"\n\nmsgid \"Need %d plank%s\"\nmsgstr \"板が%d枚必要%s\"\n\n"
                         "msgid \"Day %d  ·  water %.0f m\"\nmsgstr \"%d日目  ·  水位 %.0f m\"\n\n"
                         "msgid \"Line one\\nline two\"\nmsgstr \"一行目\\n二行目\"\n";

TEST(PoCheck, ACompleteCatalogueMatches) { EXPECT_EQ(check_catalogue(POT, po(GOOD), "ja.po"), std::vector<std::string>{}); }

TEST(PoCheck, EveryKindOfDriftIsNamed) {
    struct Row {
        const char* name;
        std::string from, to;   // a change to the good catalogue
        const char* problem;
    };
    const Row ROWS[] = {
        {"a text missing", "msgid \"BAG\"\nmsgstr \"バッグ\"\n\n", "", "ja.po: missing \"BAG\""},
        {"left empty", "msgstr \"バッグ\"", "msgstr \"\"", "not translated: \"BAG\""},
        {"placeholders swapped", "%d日目  ·  水位 %.0f m", "水位 %.0f m  ·  %d日目", "placeholders differ"},
        {"a placeholder lost", "板が%d枚必要%s", "板が必要%s", "placeholders differ"},
        {"a stale text", "msgid \"BAG\"", "msgid \"OLD BAG\"", "not in the template: \"OLD BAG\""},
        {"fuzzy", "msgid \"BAG\"", "#, fuzzy\nmsgid \"BAG\"", "fuzzy: \"BAG\""},
    };
    for (const Row& r : ROWS) {
        std::string text = GOOD;
        // A row whose `from` no longer occurs in GOOD has to stop the test here, because replace()
        // at npos would throw.
        const size_t at = text.find(r.from);
        ASSERT_NE(at, std::string::npos) << r.name;
        text.replace(at, r.from.size(), r.to);
        const std::vector<std::string> problems = check_catalogue(POT, po(text), "ja.po");
        bool named = false;
        // One change can raise several problems: renaming BAG to OLD BAG leaves BAG missing and
        // adds a stale text. The row therefore passes when one of the lines contains the expected
        // words.
        for (const std::string& p : problems) named = named || p.find(r.problem) != std::string::npos;
        EXPECT_TRUE(named) << r.name << ": " << (problems.empty() ? std::string("no problem found") : problems[0]);
    }
}

TEST(PoCheck, PlaceholdersInOrder) {
    // "50%%" adds nothing to the list, while sign and precision stay part of their placeholder, as
    // in "%+.0f".
    EXPECT_EQ(placeholders("%s  ·  run %d, %.1f m, 50%% and %+.0f"),
              (std::vector<std::string>{"%s", "%d", "%.1f", "%+.0f"}));
    EXPECT_TRUE(placeholders("100%% sure").empty());
}

}  // namespace
}  // namespace potgen
