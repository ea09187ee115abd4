// iconbake: draws every item and recipe icon offscreen and writes <out>/<id>.png, 128 x 128 RGBA
// on a transparent background. Usage:
//   iconbake --assets <asset dir> --out <dir> [--size N] [--quiet] [--sheet <grid.png>] [--if-gl]
//            [--portraits <dir>]
// --portraits: also draws the survivors' portraits into <dir>/<id>.png.
// --if-gl: where no GL context can be made, say so and succeed without drawing (the build's use).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/gl_context.h"
#include "engine/resource/resource_loader.h"
#include "tools/iconbake/bake.h"
#include "tools/iconbake/portraits.h"

int main(int argc, char** argv) {
    std::string assets, out, sheet, portraits;
    int size = iconbake::ICON_SIZE;
    bool quiet = false;
    bool if_gl = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--assets") assets = value();
        else if (a == "--out") out = value();
        else if (a == "--size") size = std::clamp(std::atoi(value().c_str()), 16, 1024);
        else if (a == "--sheet") sheet = value();
        else if (a == "--portraits") portraits = value();
        else if (a == "--quiet") quiet = true;
        else if (a == "--if-gl") if_gl = true;
    }
    if (assets.empty() || out.empty()) {
        std::fprintf(stderr, "usage: iconbake --assets <asset dir> --out <dir> [--size N] [--quiet]\n");
        return 2;
    }
    engine::GlContext gl(64, 64);
    if (!gl.ok()) {
        std::fprintf(stderr, "iconbake: %s\n", gl.error.c_str());
        if (if_gl) {
            // The build goes on without icons; the game shows none (or the vector icon) instead.
            std::fprintf(stderr, "iconbake: no GL context here, so no item icons are drawn\n");
            return 0;
        }
        return 1;
    }
    int failed = 0;
    {
        engine::ResourceLoader::set_asset_dir(assets);
        iconbake::IconBaker baker(size);
        if (!baker.start()) {
            std::fprintf(stderr, "iconbake: the GL device did not start\n");
            return 1;
        }
        failed = iconbake::bake_all(baker, out, quiet, sheet);
    }
    if (!portraits.empty()) {
        iconbake::IconBaker baker(iconbake::PORTRAIT_W, iconbake::PORTRAIT_H);
        if (!baker.start()) {
            std::fprintf(stderr, "iconbake: the GL device did not start\n");
            return 1;
        }
        failed += iconbake::bake_portraits(baker, portraits, quiet);
    }
    return failed == 0 ? 0 : 1;
}
