/*
 * Turns the command line into an AppOptionsResult in one left-to-right pass, in which an option
 * that takes a value consumes the next argument as well. The two helpers write their outputs only
 * on success, and the first bad argument ends the pass with a message. A lone "--" also ends it.
 * When an option is repeated, the later value wins.
 */
#include "engine/platform/app_options.h"

#include <charconv>

namespace engine {
namespace {

bool parse_positive(const std::string& text, int& out) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "60x" leaves ptr short of end.
    // Empty text and numbers too big for an int come back as an error code, and "-5" parses but
    // fails the sign check.
    if (ec != std::errc() || ptr != end || value <= 0) return false;
    out = value;
    return true;
}

bool parse_resolution(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    int pw = 0, ph = 0;
    if (!parse_positive(text.substr(0, x), pw) || !parse_positive(text.substr(x + 1), ph)) return false;
    // Both limits are needed: 8192x8192 passes the side check but has 67,108,864 pixels against
    // 33,177,600 allowed. At width 8192 the tallest accepted height is 4050.
    if (pw > MAX_WINDOW_SIDE || ph > MAX_WINDOW_SIDE || int64_t(pw) * ph > MAX_WINDOW_PIXELS) return false;
    w = pw;
    h = ph;
    return true;
}

}  // namespace

const char* app_options_usage() {
    return "usage: brinefall [engine options] [-- game arguments]\n"
           "  --headless          run without a window, GPU or audio device\n"
           "  --offscreen         render into an offscreen GL context (no display needed)\n"
           "  --fixed-fps N       step every frame by exactly 1/N s, as fast as possible\n"
           "  --quit-after N      quit after N frames\n"
           "  --resolution WxH    window or viewport size in pixels (default 1280x720)\n"
           "  --render-test       show the renderer's test scene instead of the game\n"
           "  --test-tone         play a 440 Hz check tone for two seconds at start\n"
           "  --help              show this text\n";
}

AppOptionsResult parse_app_options(const std::vector<std::string>& argv) {
    AppOptionsResult r;
    AppOptions& o = r.options;
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Advances the loop's own index, so the value is not then read as an option. Whatever
        // follows is taken, even "--", which the number parsers refuse.
        auto value = [&](std::string& out) {
            if (i + 1 >= argv.size()) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--") {
            o.user_args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
            break;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offscreen") {
            o.offscreen = true;
        } else if (a == "--render-test") {
            o.render_test = true;
        } else if (a == "--test-tone") {
            o.test_tone = true;
        } else if (a == "--help" || a == "-h") {
            r.show_help = true;
        } else if (a == "--fixed-fps") {
            if (!value(v) || !parse_positive(v, o.fixed_fps) || o.fixed_fps > 1000)
                return fail("--fixed-fps needs a whole number from 1 to 1000");
        } else if (a == "--quit-after") {
            if (!value(v) || !parse_positive(v, o.quit_after)) return fail("--quit-after needs a positive frame count");
        } else if (a == "--resolution") {
            if (!value(v) || !parse_resolution(v, o.width, o.height))
                return fail("--resolution needs WIDTHxHEIGHT, for example 1280x720, at most 8192 a side and 7680x4320 "
                            "pixels in all");
        } else {
            return fail("unknown option '" + a + "' (game arguments go after \"--\")");
        }
    }
    // Checked after the loop so that the order of the two flags does not matter.
    if (o.headless && o.offscreen) return fail("--headless and --offscreen exclude each other");
    return r;
}

}  // namespace engine
