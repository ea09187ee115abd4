#pragma once
// The desktop app shell: one SDL2 window with an OpenGL ES 3.0 context (or SDL's offscreen driver,
// or no window at all when headless), the event pump and the frame loop that drives a SceneTree.
// No SDL or GL type appears in this header.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/math_types.h"
#include "engine/core/signal.h"
#include "engine/platform/app_options.h"
#include "engine/platform/touch_tracker.h"

namespace engine {

class SceneTree;

struct SafeArea {
    int left = 0, top = 0, right = 0, bottom = 0;  // insets in pixels; 0 on desktop
};

class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the window and GL context (unless headless). On failure returns false and sets *error.
    bool init(std::string* error);

    // Runs frames until the tree quits or --quit-after frames have passed; returns the exit code.
    int run(SceneTree& tree);

    // The app shell of this process, or null before one is made.
    static App* current();

    const AppOptions& options() const { return _options; }
    bool is_headless() const { return _options.headless; }
    bool has_gl_context() const { return _gl_context != nullptr; }
    Vector2i window_size() const { return _window_size; }
    Vector2i viewport_size() const { return _window_size; }
    // Resizes the window (headless: the virtual viewport), for example to a phone's 2400 x 1080.
    void set_window_size(Vector2i px);
    SafeArea safe_area() const { return {}; }
    const std::string& gpu_name() const { return _gpu_name; }
    // Whether the machine has a touch screen: one is listed by the window system, or a finger
    // has touched the window. False headless.
    bool has_touch_screen() const;

    // Opens a web page in the system browser. Only https:// addresses are opened; anything else
    // (a file path, a custom scheme) is refused and logged. False when refused or headless.
    bool open_url(const std::string& url);

    // Frames per second the loop waits for when not running --fixed-fps (0 = unlimited).
    int max_fps = 60;
    double measured_fps() const { return _measured_fps; }

    Signal<bool> focus_changed;      // true when the window gains focus
    Signal<bool> app_paused;         // true when the app goes to the background
    Signal<> close_requested;        // with no listener, the window's close button quits
    Signal<> back_requested;         // Escape on desktop, the back button on phones

    // Sees every input event just before it is queued for the tree (held-input polling).
    std::function<void(const InputEvent&)> input_observer;

    // Converts one window-system event into engine events; public for the input tests.
    void pump_events(SceneTree& tree);

private:
    AppOptions _options;
    void* _window = nullptr;      // SDL_Window*
    void* _gl_context = nullptr;  // SDL_GLContext
    bool _sdl_started = false;
    Vector2i _window_size{1280, 720};
    std::string _gpu_name;
    TouchTracker _touches;
    std::vector<InputEvent> _scratch;
    double _measured_fps = 0.0;
    bool _touched = false;

    void _present();
};

}  // namespace engine
