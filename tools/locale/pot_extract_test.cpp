// Tests of the text extraction behind locale/brinefall.pot.
#include <gtest/gtest.h>

#include "tools/locale/pot_extract.h"

namespace potgen {
namespace {

// Keeps order and duplicates, so comparing the result also catches a text found twice or in the
// wrong place.
std::vector<std::string> ids(const std::vector<PotEntry>& entries) {
    std::vector<std::string> out;
    for (const PotEntry& e : entries) out.push_back(e.msgid);
    return out;
}

TEST(PotExtract, FindsLiteralTrCallsOnly) {
    // An empty `expected` means that the source must give no entry at all.
    struct Row {
        const char* source;
        std::vector<std::string> expected;
    };
    // The sources are raw strings, so the scanner meets the backslashes as they stand in a file,
    // while the compiler resolves those in the ordinary expected strings; both must arrive at the
    // same bytes. The row with a mark inside a string needs the delimiter x, because its text
    // contains the sequence that would end a plain raw string.
    const Row ROWS[] = {
        {R"(label.text = tr("NEW RUN");)", {"NEW RUN"}},
        {R"(x = engine::tr ( "Day %d" ), y = hud->tr("A"))", {"Day %d", "A"}},
        {R"(tr("Your bag " "is full"))", {"Your bag is full"}},                    // adjacent literals
        {R"(tr("Say \"hi\"\n\tnow \\ ok"))", {"Say \"hi\"\n\tnow \\ ok"}},           // escapes
        {R"(str("no"); attr("no"); tr2("no"); tr_n("no"); tr_noopx("no");)", {}},  // other names
        {R"({.name = engine::tr_noop("Planks"), .use = tr_noop("Chop" " wood")})", {"Planks", "Chop wood"}},
        {R"(// tr("in a comment")
            /* tr("in a block") */ tr("yes"))", {"yes"}},
        {R"x(s = "tr(\"inside a string\")"; c = '"'; tr("after"))x", {"after"}},
        {R"(tr(name); tr(prefix + "x"); tr("ok"))", {"ok"}},                       // not literals
        {R"(String tr(const String& s) { return s; })", {}},                        // the declaration
        {R"(tr("%s  ·  postcard", a))", {"%s  ·  postcard"}},                      // more arguments
        {R"(engine::tr_format("Day %d", {day}))", {"Day %d"}},
        {R"(tr("unterminated)", {}},
        // Universal character names and byte escapes become the characters themselves.
        {R"(tr("Day %d  \u00b7  run"); tr("a\u2014b \U0001F30A \xc3\xa9 \303\251"))",
         {"Day %d  \u00b7  run", "a\u2014b \U0001F30A \xc3\xa9 \303\251"}},
    };
    // The source is printed on failure, since rows have no names.
    for (const Row& row : ROWS) EXPECT_EQ(ids(extract_tr_strings(row.source, "f.cpp")), row.expected) << row.source;
}

TEST(PotExtract, EscapedCharactersAreWrittenAsUtf8) {
    auto found = extract_tr_strings(R"(tr("A \u00b7 B"))", "f.cpp");
    // Stops the test before found[0] is read from an empty result.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].msgid, "A \xC2\xB7 B");
    // po_escape passes the bytes C2 B7 through, so the template shows the character and no trace
    // of its escape.
    EXPECT_EQ(write_pot(found).find("u00b7"), std::string::npos);
}

TEST(PotExtract, TranslatorNotesCoverTheMarksUpToABlankLine) {
    const std::string src =
        "// TRANSLATORS: item names in the bag,\n"
        "// at most 14 letters.\n"
        "const Row ROWS[] = {\n"
        "    {tr_noop(\"Planks\")},\n"
        "    {tr_noop(\"Rope\")},\n"
        "};\n"
        "\n"
        "x = tr(\"Later\");\n"
        "// TRANSLATORS: a button\n"
        "y = 1;  // not part of the note\n"
        "z = tr(\"OK\");\n";
    auto found = extract_tr_strings(src, "f.cpp");
    ASSERT_EQ(found.size(), 4u);
    const std::vector<std::string> bag = {"item names in the bag, at most 14 letters."};
    EXPECT_EQ(found[0].notes, bag);
    EXPECT_EQ(found[1].notes, bag);
    EXPECT_TRUE(found[2].notes.empty());                                  // after the blank line
    EXPECT_EQ(found[3].notes, std::vector<std::string>{"a button"});
    const std::string pot = write_pot(merge_entries(found));
    // One search string fixes the order within the block: note, reference, msgid. The two comment
    // lines have become one note, joined by a space.
    EXPECT_NE(pot.find("#. item names in the bag, at most 14 letters.\n#: f.cpp:4\nmsgid \"Planks\""), std::string::npos);
}

TEST(PotExtract, PluralLinesCarryTheirNote) {
    EXPECT_TRUE(is_plural_line("Need %d plank%s"));
    // An earlier %s that stands alone does not matter, because the last one follows "boon".
    EXPECT_TRUE(is_plural_line("Day %d  \u00b7  %s  \u00b7  %d boon%s"));
    EXPECT_FALSE(is_plural_line("Need %s"));
    // The letter before the last %s belongs to another placeholder and is not the end of a word.
    EXPECT_FALSE(is_plural_line("%s%s"));
    EXPECT_FALSE(is_plural_line("100%%s"));
    const std::string pot = write_pot({{"Need %d plank%s", {"b.cpp:1"}, {}}, {"Need %s", {"b.cpp:2"}, {}}});
    EXPECT_NE(pot.find("#. Plural: the last %s"), std::string::npos);
    // The note comes before its msgid, so a hit from that msgid onwards would belong to "Need %s",
    // which must have none.
    EXPECT_EQ(pot.find("#. Plural", pot.find("Need %d plank%s")), std::string::npos);   // only once, before it
}

TEST(PotExtract, ReferencesCarryTheLineOfTheCall) {
    auto found = extract_tr_strings("a\n\n  tr(\"one\")\n/*\n*/ tr(\n \"two\")\n", "game/ui/hud.cpp");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].references, std::vector<std::string>{"game/ui/hud.cpp:3"});
    EXPECT_EQ(found[1].references, std::vector<std::string>{"game/ui/hud.cpp:5"});
}

TEST(PotExtract, MergeKeepsFirstOrderAndAllPlaces) {
    // "B" comes twice with the note "n" both times, so the merge must keep its first place,
    // collect both references and store "n" once.
    std::vector<PotEntry> in = {{"B", {"a:1"}, {"n"}}, {"A", {"a:2"}, {}}, {"B", {"b:9"}, {"n", "m"}}};
    auto merged = merge_entries(in);
    ASSERT_EQ(ids(merged), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(merged[0].references, (std::vector<std::string>{"a:1", "b:9"}));
    EXPECT_EQ(merged[0].notes, (std::vector<std::string>{"n", "m"}));
}

TEST(PotExtract, TemplateEscapesAndFlagsPlaceholders) {
    // The last entry has an empty msgid, and its reference must not appear in the output.
    std::string pot = write_pot({{"Day %d of %d", {"g.cpp:1"}, {}}, {"100%% sure", {"g.cpp:2"}, {}},
                                 {"Say \"hi\"\n", {"g.cpp:3"}, {}}, {"", {"g.cpp:4"}, {}}});
    EXPECT_NE(pot.find("#: g.cpp:1\n#, c-format\nmsgid \"Day %d of %d\"\nmsgstr \"\"\n"), std::string::npos);
    EXPECT_NE(pot.find("#: g.cpp:2\nmsgid \"100%% sure\"\n"), std::string::npos);   // %% alone is no placeholder
    EXPECT_NE(pot.find("msgid \"Say \\\"hi\\\"\\n\"\n"), std::string::npos);
    EXPECT_EQ(pot.find("g.cpp:4"), std::string::npos);                              // the empty id is the header's
    EXPECT_NE(pot.find("charset=UTF-8"), std::string::npos);
    // Equal input must give equal text, so a rebuild without changed texts leaves the template as
    // it was.
    EXPECT_EQ(write_pot({{"A", {"x:1"}, {}}}), write_pot({{"A", {"x:1"}, {}}}));
}

}  // namespace
}  // namespace potgen
