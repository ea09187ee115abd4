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
// The SOS decal's coverage, 1024 x 400.
Field make_sos_mask();

}  // namespace texgen
