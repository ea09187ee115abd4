// Tests of the text extraction behind locale/brinefall.pot.
#include <gtest/gtest.h>

#include "tools/locale/pot_extract.h"

namespace potgen {
namespace {

std::vector<std::string> ids(const std::vector<PotEntry>& entries) {
    std::vector<std::string> out;
    for (const PotEntry& e : entries) out.push_back(e.msgid);
    return out;
}

TEST(PotExtract, FindsLiteralTrCallsOnly) {
    struct Row {
        const char* source;
        std::vector<std::string> expected;
    };
    const Row ROWS[] = {
        {R"(label.text = tr("NEW RUN");)", {"NEW RUN"}},
        {R"(x = engine::tr ( "Day %d" ), y = hud->tr("A"))", {"Day %d", "A"}},
        {R"(tr("Your bag " "is full"))", {"Your bag is full"}},                    // adjacent literals
        {R"(tr("Say \"hi\"\n\tnow \\ ok"))", {"Say \"hi\"\n\tnow \\ ok"}},           // escapes
        {R"(str("no"); attr("no"); tr2("no"); tr_n("no");)", {}},                   // other names
        {R"(// tr("in a comment")
            /* tr("in a block") */ tr("yes"))", {"yes"}},
        {R"x(s = "tr(\"inside a string\")"; c = '"'; tr("after"))x", {"after"}},
        {R"(tr(name); tr(prefix + "x"); tr("ok"))", {"ok"}},                       // not literals
        {R"(String tr(const String& s) { return s; })", {}},                        // the declaration
        {R"(tr("%s  ·  postcard", a))", {"%s  ·  postcard"}},                      // more arguments
        {R"(engine::tr_format("Day %d", {day}))", {"Day %d"}},
        {R"(tr("unterminated)", {}},
    };
    for (const Row& row : ROWS) EXPECT_EQ(ids(extract_tr_strings(row.source, "f.cpp")), row.expected) << row.source;
}

TEST(PotExtract, ReferencesCarryTheLineOfTheCall) {
    auto found = extract_tr_strings("a\n\n  tr(\"one\")\n/*\n*/ tr(\n \"two\")\n", "game/ui/hud.cpp");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].references, std::vector<std::string>{"game/ui/hud.cpp:3"});
    EXPECT_EQ(found[1].references, std::vector<std::string>{"game/ui/hud.cpp:5"});
}

TEST(PotExtract, MergeKeepsFirstOrderAndAllPlaces) {
    std::vector<PotEntry> in = {{"B", {"a:1"}}, {"A", {"a:2"}}, {"B", {"b:9"}}};
    auto merged = merge_entries(in);
    ASSERT_EQ(ids(merged), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(merged[0].references, (std::vector<std::string>{"a:1", "b:9"}));
}

TEST(PotExtract, TemplateEscapesAndFlagsPlaceholders) {
    std::string pot = write_pot({{"Day %d of %d", {"g.cpp:1"}}, {"100%% sure", {"g.cpp:2"}},
                                 {"Say \"hi\"\n", {"g.cpp:3"}}, {"", {"g.cpp:4"}}});
    EXPECT_NE(pot.find("#: g.cpp:1\n#, c-format\nmsgid \"Day %d of %d\"\nmsgstr \"\"\n"), std::string::npos);
    EXPECT_NE(pot.find("#: g.cpp:2\nmsgid \"100%% sure\"\n"), std::string::npos);   // %% alone is no placeholder
    EXPECT_NE(pot.find("msgid \"Say \\\"hi\\\"\\n\"\n"), std::string::npos);
    EXPECT_EQ(pot.find("g.cpp:4"), std::string::npos);                              // the empty id is the header's
    EXPECT_NE(pot.find("charset=UTF-8"), std::string::npos);
    EXPECT_EQ(write_pot({{"A", {"x:1"}}}), write_pot({{"A", {"x:1"}}}));
}

}  // namespace
}  // namespace potgen
