/*
 * Checks the generator at two levels: the files the build has already written, and the drawing
 * functions called directly. The file checks walk texture_jobs(), compare its paths with the
 * build's list, look at the leading bytes on disk, and rerun a few jobs to compare bytes. The
 * direct checks measure pixels and heights for tiling, coverage and placement, with tolerances
 * where noise or filtering makes exact values pointless. Lettering depends on the fonts of the
 * machine, so two tests stop early when find_font returns an empty path.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tools/texgen/noise.h"
#include "tools/texgen/patterns.h"
#include "tools/texgen/texture_set.h"

namespace texgen {
namespace {

// A file that cannot be opened gives an empty vector rather than an error, so callers must check
// the size or compare against bytes known to be non-empty.
std::vector<uint8_t> _read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool _ends_with(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The vectors are compared element by element, so order counts: moving a job within texture_jobs()
// fails this just as adding or removing one does.
TEST(TextureSet, OutputListMatchesTheJobs) {
    std::ifstream in(BF_TEX_LIST);
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) listed.push_back(line);
    std::vector<std::string> paths;
    for (const FileJob& j : texture_jobs()) paths.push_back(j.path);
    EXPECT_EQ(listed, paths);
}

TEST(TextureSet, EveryFileExistsInTheFormatItsNameSays) {
    for (const FileJob& j : texture_jobs()) {
        SCOPED_TRACE(j.path);
        const std::vector<uint8_t> b = _read(std::string(BF_ASSET_DIR) + "/" + j.path);
        // The size check has to come first and has to be an ASSERT: the memcmp calls below read up
        // to 10 bytes and would run past a missing or cut-off file. It ends the whole test, so
        // later jobs go unchecked after the first such file.
        ASSERT_GT(b.size(), 16u);
        if (_ends_with(j.path, ".png")) EXPECT_EQ(std::memcmp(b.data(), "\x89PNG", 4), 0);
        else if (_ends_with(j.path, ".jpg")) EXPECT_TRUE(b[0] == 0xFF && b[1] == 0xD8);
        else if (_ends_with(j.path, ".hdr")) EXPECT_EQ(std::memcmp(b.data(), "#?RADIANCE", 10), 0);
        else ADD_FAILURE() << "unexpected extension";
    }
    // Every world-projected material finds both of its maps.
    for (const char* name : {"concrete", "brown_planks_03", "concrete_panels", "bitumen", "brown_mud_leaves_01",
                             "concrete_pavement", "brick_4"})
        for (const char* suffix : {"_diff.jpg", "_nor.jpg"})
            EXPECT_TRUE(std::filesystem::exists(std::string(BF_ASSET_DIR) + "/textures/" + name + suffix)) << name << suffix;
}

TEST(TextureSet, SkyIsA2048By1024Panorama) {
    const std::vector<uint8_t> b = _read(std::string(BF_ASSET_DIR) + "/sky/overcast_2k.hdr");
    // Only the first 200 bytes are turned into text, enough for the resolution line, and a shorter
    // file is taken whole instead of reading past its end.
    const std::string head(b.begin(), b.begin() + long(std::min<size_t>(b.size(), 200)));
    EXPECT_NE(head.find("-Y 1024 +X 2048"), std::string::npos);
    // Overcast: the haze at the horizon is brighter than the zenith, the ground darker than both.
    const Canvas sky = make_sky(256, 128);
    // Mean green over one row, which evens out the clouds. In 128 rows, row 63 lies just above the
    // horizon, row 2 about 3 degrees from straight up, and row 120 deep in the ground half.
    auto lum = [&](int y) {
        float s = 0;
        for (int x = 0; x < 256; ++x) s += sky.get(x, y).g;
        return s / 256.0f;
    };
    EXPECT_GT(lum(63), lum(2));
    EXPECT_GT(lum(2), lum(120));
}

// Two runs in one process must agree with each other and with the file on disk, so hidden state,
// an unseeded random value or a stale built file shows up here. The three jobs cover water normals
// as PNG, lettering, and a JPEG surface.
TEST(TextureSet, RepeatedJobsGiveTheBytesOfTheBuiltFiles) {
    for (const FileJob& j : texture_jobs()) {
        if (j.path != "fx/water/wave_b.png" && j.path != "textures/stock_atlas.png" && j.path != "textures/bitumen_diff.jpg")
            continue;
        SCOPED_TRACE(j.path);
        const std::vector<uint8_t> a = j.make();
        EXPECT_EQ(a, j.make());
        EXPECT_EQ(a, _read(std::string(BF_ASSET_DIR) + "/" + j.path));
    }
}

TEST(Noise, EveryNoiseWrapsAtTheTileEdge) {
    // Coordinates 0 and 1 are the same edge of the tile, so both must give one value at whatever
    // period. Period 1 is the tightest case, where the single cell is its own neighbour.
    for (int period : {1, 3, 8}) {
        for (float t : {0.0f, 0.37f, 0.81f}) {
            SCOPED_TRACE(period);
            EXPECT_NEAR(value_noise(0.0f, t, period, 7u), value_noise(1.0f, t, period, 7u), 1e-5f);
            EXPECT_NEAR(value_noise(t, 0.0f, period, 7u), value_noise(t, 1.0f, period, 7u), 1e-5f);
            EXPECT_NEAR(fbm(0.0f, t, period, 4, 7u), fbm(1.0f, t, period, 4, 7u), 1e-5f);
            EXPECT_NEAR(worley(0.0f, t, period, 7u).f1, worley(1.0f, t, period, 7u).f1, 1e-4f);
        }
    }
    // Values stay in range and the seed matters.
    float lo = 1, hi = 0;
    // The bounds start crossed (lo at 1, hi at 0), so the first sample sets both whenever it lies
    // between them.
    for (int i = 0; i < 200; ++i) {
        const float v = fbm(float(i) / 200.0f, 0.3f, 4, 5, 1u);
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_NE(value_noise(0.3f, 0.4f, 4, 1u), value_noise(0.3f, 0.4f, 4, 2u));
}

TEST(Patterns, EveryPatternTilesAcrossBothEdges) {
    const Pattern all[] = {Pattern::Planks, Pattern::Concrete, Pattern::Panels,  Pattern::Bricks,       Pattern::Pavers,
                           Pattern::Soil,   Pattern::Bitumen,  Pattern::Weave,   Pattern::Cardboard,    Pattern::Plastic,
                           Pattern::PaintedMetal, Pattern::Rust, Pattern::Rubber, Pattern::Ceramic, Pattern::Leaves,
                           Pattern::Grime};
    const int n = 128;
    for (Pattern p : all) {
        SCOPED_TRACE(int(p));
        const TexMaps m = make_pattern(p, n, 5u, {0.5f, 0.5f, 0.5f, 1});
        // The step across the wrap must be no worse than the worst line of steps inside the tile
        // (patterns may have seams inside, such as plank joints; the wrap may fall on one).
        auto line_step = [&](bool across_x, int a, int b) {
            // Mean absolute height difference between two whole columns (across_x) or two whole
            // rows, so a single rough texel cannot decide the result.
            double s = 0;
            for (int k = 0; k < n; ++k)
                s += across_x ? std::fabs(m.height.at(a, k) - m.height.at(b, k)) : std::fabs(m.height.at(k, a) - m.height.at(k, b));
            return s / n;
        };
        for (bool across_x : {true, false}) {
            double worst = 0;
            for (int a = 0; a + 1 < n; ++a) worst = std::max(worst, line_step(across_x, a, a + 1));
            EXPECT_LE(line_step(across_x, n - 1, 0), 1.5 * worst + 0.01) << (across_x ? "across x" : "across y");
        }
    }
}

TEST(Raster, NormalMapsPointUpOnFlatGroundAndAwayFromSlopes) {
    Field flat(8, 8, 0.5f);
    const Canvas nf = normal_from_height(flat, 4.0f);
    // Normals are stored as 0..1 colours, so a sideways component of zero reads 0.5 and a full
    // upward one reads 1.
    EXPECT_NEAR(nf.get(3, 3).r, 0.5f, 1e-5f);
    EXPECT_NEAR(nf.get(3, 3).b, 1.0f, 1e-5f);
    // Height rising towards +x: the surface tilts back, so its normal leans to -x.
    Field ramp(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ramp.at(x, y) = float(x) / 16.0f;
    // Sampled in the middle on purpose: the field wraps, so at the left and right edges the ramp
    // drops from 15/16 back to 0 and the slope there points the other way.
    EXPECT_LT(normal_from_height(ramp, 4.0f).get(8, 8).r, 0.5f);
}

TEST(Raster, TextWithAMissingFontIsEmptyAndARealFontCoversPixels) {
    EXPECT_EQ(render_text("/nonexistent/font.ttf", "HELP", 40).w, 0);
    const std::string font = find_font(true);
    // The skip leaves the test here, so the empty-canvas checks at the end also run only where a
    // font is found.
    if (font.empty()) GTEST_SKIP() << "no DejaVu font on this machine";
    const Field f = render_text(font, "HELP", 40);
    ASSERT_GT(f.w, 40);
    float covered = 0;
    for (float v : f.v) covered += v;
    EXPECT_GT(covered, 100.0f);
    Canvas c;  // drawing into an empty canvas is a no-op
    draw_text(c, f, 10, 10, {1, 1, 1, 1});
    EXPECT_TRUE(Canvas().encode_jpg().empty());
    EXPECT_TRUE(Canvas().encode_hdr().empty());
}

// Wear on painted metal gathers in patches placed by noise, so different parts of the tile (the
// props use different parts) carry different amounts of it, and different seeds differ.
TEST(Patterns, PaintWearGathersUnevenlyAndDiffersBySeed) {
    // Share of worn pixels in one quarter of the tile, picked by qx and qy (0 or 1 each); n is
    // half the tile's width.
    auto worn_share = [](const TexMaps& m, int qx, int qy) {
        const int n = m.albedo.width() / 2;
        int worn = 0;
        for (int y = qy * n; y < (qy + 1) * n; ++y)
            for (int x = qx * n; x < (qx + 1) * n; ++x) {
                const Rgba p = m.albedo.get(x, y);
                worn += p.g > 0.16f;  // primer or rust: no longer the red paint (green 0.1 or less)
            }
        return float(worn) / float(n * n);
    };
    float lo = 1.0f, hi = 0.0f;
    for (uint32_t seed : {1u, 2u, 3u}) {
        const TexMaps m = make_pattern(Pattern::PaintedMetal, 128, seed, {0.6f, 0.1f, 0.07f, 1});
        // Splits q into column and row: 0 to 3 give (0,0), (1,0), (0,1), (1,1). With three seeds
        // that makes 12 shares feeding lo and hi.
        for (int q = 0; q < 4; ++q) {
            const float share = worn_share(m, q % 2, q / 2);
            lo = std::min(lo, share);
            hi = std::max(hi, share);
        }
    }
    EXPECT_GT(hi, 0.05f) << "some parts are well worn";
    // With a best-worn quarter at 10 percent, the least worn one has to stay under 5 percent.
    EXPECT_LT(lo, hi * 0.5f) << "and others much less: the wear is not sprinkled evenly";
}

TEST(TitleCard, TheNameStaysInViewInEveryWindowFrom4By3To21By9) {
    // The area a covering picture keeps in view, by window shape.
    struct Case {
        float aspect;
        PixelBox view;
    };
    // The expected boxes follow from the crop: 1080 * 4/3 = 1440 leaves 240 on each side, and 1920
    // / (21/9) = 822.86 is floored to 822, leaving 129 above and below.
    for (const Case& c : {Case{4.0f / 3.0f, {240, 0, 1440, 1080}}, Case{16.0f / 9.0f, {0, 0, 1920, 1080}},
                          Case{21.0f / 9.0f, {0, 129, 1920, 822}}}) {
        const PixelBox b = covered_view_box(1920, 1080, c.aspect);
        EXPECT_EQ(std::vector<int>({b.x, b.y, b.w, b.h}), std::vector<int>({c.view.x, c.view.y, c.view.w, c.view.h}))
            << c.aspect;
    }

    const std::string font = find_font(true);
    if (font.empty()) GTEST_SKIP() << "no DejaVu font on this machine";
    PixelBox name;
    const Canvas card = make_title_card(font, 1920, 1080, &name);
    ASSERT_EQ(card.width(), 1920);
    ASSERT_EQ(card.height(), 1080);
    // A box without lettering would pass the containment checks below trivially, so the name must
    // first prove it is a good size.
    ASSERT_GT(name.w, 600);
    for (float aspect : {4.0f / 3.0f, 16.0f / 10.0f, 16.0f / 9.0f, 2.0f, 21.0f / 9.0f}) {
        const PixelBox v = covered_view_box(1920, 1080, aspect);
        EXPECT_GE(name.x, v.x) << aspect;
        EXPECT_GE(name.y, v.y) << aspect;
        EXPECT_LE(name.x + name.w, v.x + v.w) << aspect;
        EXPECT_LE(name.y + name.h, v.y + v.h) << aspect;
    }
    // The name is drawn in its box: a good share of the box is the letters' cream.
    int ink = 0;
    for (int y = name.y; y < name.y + name.h; ++y)
        for (int x = name.x; x < name.x + name.w; ++x) {
            const Rgba p = card.get(x, y);
            // The limits sit just under the letter colour (0.96, 0.93, 0.84). The sunset glow
            // fails on green, 0.74 at most, so bright sky is not counted as ink.
            if (p.r > 0.9f && p.g > 0.88f && p.b > 0.78f) ++ink;
        }
    EXPECT_GT(ink, name.w * name.h / 6);
}

TEST(Foliage, CardsSitInTheirAtlasRectsAndGrowFromTheRightEdge) {
    const auto& rects = foliage_atlas_rects();
    ASSERT_EQ(rects.size(), 12u);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_LE(rects[i].x + rects[i].w, 2048);
        EXPECT_LE(rects[i].y + rects[i].h, 2048);
        for (size_t j = i + 1; j < rects.size(); ++j) {
            // Two rectangles are apart when one ends before the other begins on either axis.
            // Touching counts as apart: the ivy ends at x = 256, where the tree card starts.
            const bool apart = rects[i].x + rects[i].w <= rects[j].x || rects[j].x + rects[j].w <= rects[i].x ||
                               rects[i].y + rects[i].h <= rects[j].y || rects[j].y + rects[j].h <= rects[i].y;
            EXPECT_TRUE(apart) << rects[i].file << " overlaps " << rects[j].file;
        }
    }
    auto row_cover = [](const Canvas& c, int y) {
        float s = 0;
        for (int x = 0; x < c.width(); ++x) s += c.get(x, y).a;
        return s;
    };
    // A standing tree reaches the lower edge (its trunk) and leaves the gutter clear.
    const Canvas tree = make_foliage_card("tree_card.png", 512, 1024);
    // Row 1016 is among the last trunk rows, since the trunk stops 6 pixels short of the lower
    // edge. Row 1 and column 0 lie inside that same margin, so their alpha must be exactly zero.
    EXPECT_GT(row_cover(tree, 1024 - 8), 0.0f);
    EXPECT_EQ(row_cover(tree, 1), 0.0f);
    EXPECT_EQ(tree.get(0, 500).a, 0.0f);
    // Ivy hangs from the top.
    const Canvas ivy = make_foliage_card("ivy_card.png", 256, 1024);
    EXPECT_GT(row_cover(ivy, 8), 0.0f);
    EXPECT_EQ(row_cover(ivy, 1023), 0.0f);
}

// Cells 4 to 7 and the SOS mask are lettering, so this test needs a font that find_font can
// locate.
TEST(Lettering, EverySprayCellHoldsAMarkAndTheSosMaskItsLetters) {
    const Canvas atlas = make_spray_atlas();
    ASSERT_EQ(atlas.width(), 1024);
    ASSERT_EQ(atlas.height(), 512);
    for (int cell = 0; cell < 8; ++cell) {
        SCOPED_TRACE(cell);
        // Cells run left to right, then down: cell 5 has its corner at (256, 256).
        const int ox = (cell % 4) * 256, oy = (cell / 4) * 256;
        float cover = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) cover += atlas.get(ox + x, oy + y).a;
        const float share = cover / (256.0f * 256.0f);
        EXPECT_GT(share, 0.03f);
        EXPECT_LT(share, 0.6f);
        // Marks stay off the cell's edges so neighbours never bleed into a quad.
        EXPECT_EQ(atlas.get(ox, oy).a, 0.0f);
        EXPECT_EQ(atlas.get(ox + 255, oy + 255).a, 0.0f);
    }
    const Field sos = make_sos_mask();
    ASSERT_EQ(sos.w, 1024);
    float cover = 0;
    for (float v : sos.v) cover += v;
    // The two bounds catch opposite failures: a mask with hardly any letters, and one where the
    // paint fills the field.
    EXPECT_GT(cover / float(sos.v.size()), 0.15f);
    EXPECT_LT(cover / float(sos.v.size()), 0.7f);
    EXPECT_EQ(sos.at(0, 0), 0.0f);
}

}  // namespace
}  // namespace texgen
