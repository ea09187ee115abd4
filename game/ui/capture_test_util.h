#pragma once
// Test-only: where the offscreen pictures go (a folder of the tests' user data folder, else of the
// system's temporary folder), and one picture of a frame's UI drawn by the software rasteriser.
#include <filesystem>
#include <string>

#include "engine/core/os.h"
#include "engine/render/image.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/gui.h"

namespace game::test {

inline std::filesystem::path capture_dir(const char* name) {
    std::filesystem::path d = engine::OS::get_env("BF_USER_DATA_DIR");
    if (d.empty()) d = std::filesystem::temp_directory_path();
    d /= name;
    std::filesystem::create_directories(d);
    return d;
}

// Draws the GUI's frame over `background` into a PNG; false when it could not be drawn or written.
inline bool save_capture(engine::Gui& gui, engine::Vector2i window, const std::filesystem::path& file,
                         engine::Color background = engine::Color(0, 0, 0, 1)) {
    engine::CanvasDrawList list;
    gui.build_draw_list(list);
    engine::Image img(window.x, window.y, engine::ImageFormat::RGBA8);
    img.fill(background);
    return engine::rasterize_canvas(list, img) && img.save_png(file.string());
}

}  // namespace game::test
