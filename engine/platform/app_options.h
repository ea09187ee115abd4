#pragma once
// The engine's own command-line options. Everything after a lone "--" belongs to the game and is
// passed on untouched.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The largest window or offscreen picture asked for by --resolution: 8192 a side and 8K UHD's
// pixel count (7680 x 4320, 130 MB a colour buffer). 16384 x 16384 took 6 GB and failed every frame.
inline constexpr int MAX_WINDOW_SIDE = 8192;
inline constexpr int64_t MAX_WINDOW_PIXELS = int64_t(7680) * 4320;

struct AppOptions {
    bool headless = false;     // no window, no GPU, no audio device
    bool offscreen = false;    // a real GL context on SDL's offscreen video driver (captures)
    int fixed_fps = 0;         // > 0: every frame steps exactly 1/fixed_fps s, as fast as it can
    int quit_after = 0;        // > 0: quit after this many frames
    bool render_test = false;  // show the renderer's test scene instead of the game
    bool test_tone = false;    // play a 440 Hz check tone for two seconds at start
    int width = 1280;          // window or virtual viewport size, pixels (see MAX_WINDOW_*)
    int height = 720;
    std::vector<std::string> user_args;  // after "--"
};

struct AppOptionsResult {
    AppOptions options;
    bool ok = true;
    bool show_help = false;
    std::string error;  // set when !ok
};

// Parses argv (argv[0] is the program). Unknown engine options and bad values are errors.
AppOptionsResult parse_app_options(const std::vector<std::string>& argv);

const char* app_options_usage();

}  // namespace engine
