#pragma once
// The texture generator's output set: every texture, picture atlas and the sky panorama the game
// loads, as file jobs (see jobs.h). Paths are relative to the asset folder.
#include <string>
#include <vector>

#include "tools/texgen/jobs.h"
#include "tools/texgen/raster.h"

namespace texgen {

struct TextureSetOptions {
    // Folder of the built game fonts (assets/fonts); the title card uses BigShoulders from it and
    // falls back to the system's DejaVu Sans Bold when that file is missing.
    std::string font_dir;
};

std::vector<FileJob> texture_jobs(const TextureSetOptions& options = {});

// The foliage card names and their rectangles in the 2048 x 2048 foliage atlas (x, y, w, h).
struct AtlasRect {
    const char* file;
    int x, y, w, h;
};
const std::vector<AtlasRect>& foliage_atlas_rects();

// Pictures of the set that other tools reuse.
Canvas make_sky(int width, int height);
Canvas make_foliage_card(const std::string& file, int w, int h);
// 1024 x 512, 4 x 2 cells, white with the marks in alpha: 0-3 tags, 4-7 messages.
Canvas make_spray_atlas();
// The loading screen's title card: a full-window picture (a drowned town's skyline at dusk over
// the flood) with the game's name. The loading screen scales it to cover the window, so the name
// is kept inside `title_safe_box`, the part every window from 4:3 to 21:9 shows. `name_box`
// receives the rectangle the name is drawn in (x, y, w, h in pixels).
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};
Canvas make_title_card(const std::string& font_file, int width, int height, PixelBox* name_box = nullptr);
// The part of a `width` x `height` picture scaled to cover a window of `aspect` (width / height)
// that stays in view, centred.
PixelBox covered_view_box(int width, int height, float aspect);
PixelBox title_safe_box(int width, int height);
// The printed face of a yellow wet-floor A-board, `width` x `height` (portrait): "CAUTION" in a
// black band, a warning triangle with a figure slipping, and "WET FLOOR" below, in `font_file`
// (plain yellow when the font cannot be opened).
Canvas make_wet_floor_print(const std::string& font_file, int width, int height);
// The SOS decal's coverage, 1024 x 400.
Field make_sos_mask();

}  // namespace texgen
