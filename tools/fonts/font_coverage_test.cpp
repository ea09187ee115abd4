// Tests of the font step's output: every file the fallback lists name is there and opens as a
// font, the main fonts and the symbols fallback carry the characters the interface shows, each
// CJK subset carries its language's sample line, and the licence texts are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "tools/fonts/font_coverage.h"

namespace fontgen {
namespace {

// The directory is compiled in as a macro that has to expand to a string.
const std::string DIR = BF_FONT_DIR;

// Turns code points into readable text for failure messages: {0xE9, 0x2191} gives "U+E9 U+2191 ".
// An empty list gives "", which is what the coverage tests compare against.
std::string hex_list(const std::vector<uint32_t>& cps) {
    std::ostringstream s;
    for (uint32_t c : cps) s << "U+" << std::hex << std::uppercase << c << " ";
    return s.str();
}

TEST(FontUtf8, DecodesAndMarksMalformedBytes) {
    struct Row {
        std::string text;
        std::vector<uint32_t> expected;
    };
    // Literals such as "\xFF" "A" are split because a hex escape takes in every hex digit after
    // it, and A is one. In the row that is cut short, E2 lacks its third byte and gives one
    // U+FFFD, then 86 cannot start a character and gives the second.
    const Row ROWS[] = {
        {"A", {0x41}},
        {"\xC3\xA9", {0xE9}},                       // é
        {"\xE2\x86\x91", {0x2191}},                 // ↑
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE2\x86", {0xFFFD, 0xFFFD}},             // cut short
        {"\xFF" "A", {0xFFFD, 0x41}},
        {"\xC3" "A", {0xFFFD, 0x41}},               // continuation byte missing
        {"", {}},
    };
    for (const Row& row : ROWS) EXPECT_EQ(utf8_code_points(row.text), row.expected) << row.text;
}

TEST(FontUtf8, AFileThatIsNotAFontMissesEverything) {
    std::string path = ::testing::TempDir() + "/not_a_font.ttf";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is inspected.
    std::ofstream(path) << "plain text";
    EXPECT_FALSE(inspect_font(path).loaded);
    // Both letters count as missing, because without a face no character can be found.
    EXPECT_EQ(missing_chars(path, "ab").size(), 2u);
    EXPECT_FALSE(inspect_font(DIR + "/no_such_file.ttf").loaded);
}

#ifdef BF_FONTS_BUILT

// Compiled only when BF_FONTS_BUILT is defined, as are the tests below, since they need the
// generated files. The .woff2 entries also need a FreeType built with WOFF2 support.
TEST(FontFiles, EveryFallbackFileOpensAsAFont) {
    const char* FILES[] = {
        "Barlow-SemiBold.ttf",
        "BigShoulders-Black.ttf",
        "fallback/noto-sans-latin-ext-600-normal.woff2",
        "fallback/noto-sans-vietnamese-600-normal.woff2",
        "fallback/noto-sans-cyrillic-600-normal.woff2",
        "fallback/noto-sans-cyrillic-ext-600-normal.woff2",
        "fallback/noto-sans-greek-600-normal.woff2",
        "fallback/noto-sans-greek-ext-600-normal.woff2",
        "fallback/noto-sans-arabic-arabic-600-normal.woff2",
        "fallback/noto-sans-hebrew-hebrew-600-normal.woff2",
        "fallback/noto-sans-devanagari-devanagari-600-normal.woff2",
        "fallback/noto-sans-thai-thai-600-normal.woff2",
        "fallback/NotoSansCJK-JP-Medium-subset.woff2",
        "fallback/NotoSansCJK-SC-Medium-subset.woff2",
        "fallback/NotoSansCJK-TC-Medium-subset.woff2",
        "fallback/NotoSansCJK-KR-Medium-subset.woff2",
        "fallback/DejaVuSans.ttf",
    };
    for (const char* f : FILES) {
        FontInfo info = inspect_font(DIR + "/" + f);
        EXPECT_TRUE(info.loaded) << f;
        EXPECT_GT(info.glyphs, 3) << f;
    }
    // Family and style are read from inside the file, so a wrong font saved under the right file
    // name fails here.
    EXPECT_EQ(inspect_font(DIR + "/Barlow-SemiBold.ttf").family, "Barlow");
    EXPECT_EQ(inspect_font(DIR + "/Barlow-SemiBold.ttf").style, "SemiBold");
    EXPECT_EQ(inspect_font(DIR + "/BigShoulders-Black.ttf").family, "Big Shoulders Display");
    EXPECT_EQ(inspect_font(DIR + "/BigShoulders-Black.ttf").style, "Black");
}

TEST(FontFiles, FontsCarryTheCharactersTheInterfaceShows) {
    struct Row {
        const char* file;
        std::string text;
    };
    std::string latin1;
    // Builds the upper Latin-1 range as UTF-8, where each of these values takes two bytes. For
    // 0xE9 the lead is 0xC0 | 3 = C3 and the second byte is 0x80 | 0x29 = A9.
    for (uint32_t c = 0xA0; c <= 0xFF; ++c) {
        latin1 += char(0xC0 | (c >> 6));
        latin1 += char(0x80 | (c & 0x3F));
    }
    // A font may appear in several rows, and each row is checked against that one file alone, with
    // no fallback to help.
    const Row ROWS[] = {
        {"Barlow-SemiBold.ttf", "ABCXYZabcxyz0123456789 –—…·×›° ŁłŒœŠšŽžĄąĘęŐőŰűȘșȚț"},
        {"Barlow-SemiBold.ttf", latin1},
        {"Barlow-SemiBold.ttf", "Tiếng Việt: Sống sót 7 ngày trên mái nhà ĐđƠơƯư Überlebe Dächern"},
        {"BigShoulders-Black.ttf", "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 &-'."},
        {"fallback/DejaVuSans.ttf", "✕✓○▾◉→↑−›…·—"},
        {"fallback/NotoSansCJK-JP-Medium-subset.woff2", "日本語: 屋上で7日間生き延びろ 背包 、。「」ー"},
        {"fallback/NotoSansCJK-SC-Medium-subset.woff2", "简体中文: 在屋顶上生存7天 背包 ，。"},
        {"fallback/NotoSansCJK-TC-Medium-subset.woff2", "繁體中文: 在屋頂上生存7天 背包"},
        {"fallback/NotoSansCJK-KR-Medium-subset.woff2", "한국어: 옥상에서 7일 동안 살아남아라 가방"},
        {"fallback/noto-sans-cyrillic-600-normal.woff2", "Русский Выживи дней на крышах БАГ"},
        {"fallback/noto-sans-greek-600-normal.woff2", "Ελληνικά Επίζησε μέρες στις ταράτσες ΣΑΚΙΔΙΟ"},
        {"fallback/noto-sans-arabic-arabic-600-normal.woff2", "العربية انجُ سبعة أيام على الأسطح حقيبة"},
        {"fallback/noto-sans-hebrew-hebrew-600-normal.woff2", "עברית שרוד שבעה ימים על הגגות"},
        {"fallback/noto-sans-thai-thai-600-normal.woff2", "ไทย เอาชีวิตรอด วันบนหลังคา"},
    };
    // Comparing the hex list with "" makes a failure print exactly which code points are missing.
    for (const Row& row : ROWS)
        EXPECT_EQ(hex_list(missing_chars(DIR + "/" + row.file, row.text)), "") << row.file;
}

// The translated texts of one catalogue (every msgstr), escapes resolved.
std::string catalogue_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line, out;
    // A translation may run over several quoted lines, so this stays set from a msgstr line until
    // a msgid, a blank line or a comment ends the entry. The prefix tests also take in plural
    // forms such as msgstr[0] and msgid_plural.
    bool in_str = false;
    while (std::getline(in, line)) {
        if (line.rfind("msgstr", 0) == 0) in_str = true;
        else if (line.rfind("msgid", 0) == 0 || line.empty() || line[0] == '#') in_str = false;
        if (!in_str) continue;
        const size_t a = line.find('"'), b = line.rfind('"');
        // Skips lines without a pair of quotes. An empty "" passes, but the loop then has nothing
        // to copy.
        if (a == std::string::npos || b <= a) continue;
        for (size_t i = a + 1; i < b; ++i) {
            // Drops the backslash and keeps the character after it, so an escaped quote counts as
            // a quote. The bound keeps the step from running onto the closing quote.
            if (line[i] == '\\' && i + 1 < b) ++i;
            out.push_back(line[i]);
        }
    }
    return out;
}

// Every character a shipped catalogue uses is drawn by the body font or by a fallback its
// language installs (or the symbols font), so a translation never shows empty boxes.
TEST(FontFiles, TheFontsCoverEveryCharacterOfTheShippedCatalogues) {
    // Keyed by the catalogue's file name without its extension. A language that is not listed must
    // manage with the body font and the symbols font.
    const std::map<std::string, std::vector<std::string>> FALLBACKS = {
        {"ja", {"fallback/NotoSansCJK-JP-Medium-subset.woff2"}},
        {"zh_CN", {"fallback/NotoSansCJK-SC-Medium-subset.woff2"}},
        {"zh_TW", {"fallback/NotoSansCJK-TC-Medium-subset.woff2"}},
        {"ko", {"fallback/NotoSansCJK-KR-Medium-subset.woff2"}},
        {"ar", {"fallback/noto-sans-arabic-arabic-600-normal.woff2"}},
        {"ru", {"fallback/noto-sans-cyrillic-600-normal.woff2", "fallback/noto-sans-cyrillic-ext-600-normal.woff2"}},
        {"el", {"fallback/noto-sans-greek-600-normal.woff2", "fallback/noto-sans-greek-ext-600-normal.woff2"}},
    };
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(BF_LOCALE_SOURCE_DIR)) {
        if (e.path().extension() != ".po") continue;
        const std::string lang = e.path().stem().string();
        std::vector<std::string> fonts = {"Barlow-SemiBold.ttf"};
        if (auto it = FALLBACKS.find(lang); it != FALLBACKS.end()) fonts.insert(fonts.end(), it->second.begin(), it->second.end());
        fonts.push_back("fallback/DejaVuSans.ttf");
        // Works as a sieve: left starts as the whole text, and each font passes on only the
        // characters it cannot draw. What remains after the last font is drawn by none of them.
        std::string left = catalogue_text(e.path().string());
        // An empty text would pass the sieve without testing anything, so it counts as a failure.
        ASSERT_FALSE(left.empty()) << lang;
        for (const std::string& f : fonts) {
            std::string next;
            for (uint32_t c : missing_chars(DIR + "/" + f, left)) {
                // missing_chars takes UTF-8 but returns code points, so the remainder is encoded
                // again for the next font, in one to four bytes by size. U+03B1 falls in the
                // second case and gives CE B1.
                if (c < 0x80) next += char(c);
                else if (c < 0x800) next += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
                else if (c < 0x10000) next += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
                else next += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            }
            left = next;
        }
        EXPECT_EQ(hex_list(utf8_code_points(left)), "") << lang << ".po uses characters no font of the language draws";
        ++checked;
    }
    // Without a minimum, a directory holding no catalogues would let the test pass unchecked.
    EXPECT_GE(checked, 3);
}

TEST(FontFiles, LicenceTextsAreKept) {
    // A file that cannot be opened reads as an empty string, so a missing licence fails the
    // searches and size checks below instead of stopping the test early.
    auto read = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::string ofl = read(DIR + "/licenses/OFL.txt");
    EXPECT_NE(ofl.find("The Barlow Project Authors"), std::string::npos);
    EXPECT_NE(ofl.find("The Big Shoulders Project Authors"), std::string::npos);
    EXPECT_NE(ofl.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
    EXPECT_NE(ofl.find("TERMINATION"), std::string::npos);
    EXPECT_NE(ofl.find("DISCLAIMER"), std::string::npos);
    // These files are checked by length only, which catches an absent or nearly empty one but not
    // a wrong text.
    for (const char* f : {"Barlow.txt", "BigShouldersDisplay.txt", "NotoSans.txt", "NotoSansCJK.txt", "DejaVuSans.txt"})
        EXPECT_GT(read(DIR + "/licenses/" + f).size(), 500u) << f;
}

#endif

}  // namespace
}  // namespace fontgen
