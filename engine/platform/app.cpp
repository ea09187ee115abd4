/*
 * Connects the scene tree to the operating system through SDL: it opens a window with an OpenGL ES
 * context, turns system events into engine input and drives the frame loop. Call init() first,
 * then run(), which repeats pump_events(), the tree's frame and the buffer swap until the tree
 * stops or the frame limit is reached. Input passes through `_scratch`, which holds the events
 * made from one SDL event until they are delivered. In headless mode SDL is never started, so the
 * event, window and swap calls return early while the tree still runs.
 */
#include "engine/platform/app.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/core/keys.h"
#include "engine/core/log.h"
#include "engine/render/gl_device.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

// The App constructed last, not owned. Destroying that one sets it to null; an earlier App is not
// put back.
App* g_current = nullptr;

int32_t map_key(SDL_Keycode k) {
    // The upper bound leaves out 127, which is SDL's Delete key and is mapped in the switch below.
    if (k >= 32 && k < 127) return static_cast<int32_t>(k);  // printable keys are lower-case ASCII in SDL too
    switch (k) {
        case SDLK_BACKSPACE: return key::BACKSPACE;
        case SDLK_TAB: return key::TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return key::ENTER;
        case SDLK_ESCAPE: return key::ESCAPE;
        case SDLK_UP: return key::UP;
        case SDLK_DOWN: return key::DOWN;
        case SDLK_LEFT: return key::LEFT;
        case SDLK_RIGHT: return key::RIGHT;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return key::SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return key::CTRL;
        case SDLK_LALT:
        case SDLK_RALT: return key::ALT;
        case SDLK_DELETE: return key::DELETE;
        case SDLK_HOME: return key::HOME;
        case SDLK_END: return key::END;
        case SDLK_PAGEUP: return key::PAGE_UP;
        case SDLK_PAGEDOWN: return key::PAGE_DOWN;
        case SDLK_AC_BACK: return key::BACK;
        default: break;
    }
    // SDL numbers F1 to F12 without gaps, so the offset carries over: F5 becomes key::F1 + 4. The
    // key:: values must stay consecutive too.
    if (k >= SDLK_F1 && k <= SDLK_F12) return key::F1 + static_cast<int32_t>(k - SDLK_F1);
    // An unmapped key still produces an input event, with this code.
    return key::NONE;
}

// Each KMOD mask covers the left and the right key. Other modifiers, such as Caps Lock, are
// dropped.
uint32_t map_mods(uint16_t m) {
    uint32_t out = 0;
    if (m & KMOD_SHIFT) out |= KEY_MOD_SHIFT;
    if (m & KMOD_CTRL) out |= KEY_MOD_CTRL;
    if (m & KMOD_ALT) out |= KEY_MOD_ALT;
    return out;
}

MouseButton map_button(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        default: return MouseButton::None;
    }
}

}  // namespace

App::App(AppOptions options) : _options(std::move(options)) {
    // The requested size stands in until init() reads the real one; in headless mode it stays
    // until set_window_size().
    _window_size = {_options.width, _options.height};
    g_current = this;
}

// Releases in reverse order of creation: the context needs its window, and both need SDL. Each
// check lets this clean up after an init() that stopped halfway.
App::~App() {
    if (_gl_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_gl_context));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    if (_sdl_started) SDL_Quit();
    if (g_current == this) g_current = nullptr;
}

App* App::current() { return g_current; }

// On failure returns false and fills `error` if it is not null. Whatever was created by then stays
// in the members for the destructor to release.
bool App::init(std::string* error) {
    if (_options.headless) {
        _gpu_name = "headless";
        return true;
    }
    // One press per physical touch: SDL would otherwise send a mouse event for every touch as well.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The driver is chosen inside SDL_Init, so this hint has no effect if set later.
    if (_options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Makes SDL load a real OpenGL ES library instead of asking a desktop OpenGL driver for an ES
    // profile.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("could not start the video system: ") + SDL_GetError();
        return false;
    }
    _sdl_started = true;

    // These attributes are read when the window and context are created, so they must come before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* window = SDL_CreateWindow("Brinefall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          _options.width, _options.height, flags);
    if (!window) {
        if (error) *error = std::string("could not open a window: ") + SDL_GetError();
        return false;
    }
    // Stored before the context is tried, so a failure there still gets the window destroyed.
    _window = window;
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (!ctx) {
        if (error) *error = std::string("could not create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    _gl_context = ctx;
    // With a fixed frame rate the swap does not wait for the display, so such runs go as fast as
    // they can.
    SDL_GL_SetSwapInterval(_options.fixed_fps > 0 ? 0 : 1);
    int w = 0, h = 0;
    // On a high-density display the drawable has more pixels than the window has units, so the
    // size is asked of GL and not taken from the options.
    SDL_GL_GetDrawableSize(window, &w, &h);
    _window_size = {w, h};
    _gpu_name = gl_renderer_name();
    log_info(std::string("GL renderer: ") + _gpu_name);
    return true;
}

void App::pump_events(SceneTree& tree) {
    if (!_sdl_started) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        _scratch.clear();  // keeps its capacity between frames
        switch (ev.type) {
            case SDL_QUIT:
                // A connected listener takes over the decision to close; without one the tree
                // quits with code 0.
                if (close_requested.connection_count() > 0)
                    close_requested.emit();
                else
                    tree.quit(0);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                // The finger-up events may never arrive once the app is in the background, so held
                // touches are ended here. Their events go out after the switch, when the
                // app_paused listeners have already run.
                _touches.release_all(_scratch);
                app_paused.emit(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND: app_paused.emit(false); break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_changed.emit(true);
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Same as for the background: a touch held while focus goes would otherwise
                    // stay down.
                    _touches.release_all(_scratch);
                    focus_changed.emit(false);
                }
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int w = 0, h = 0;
                    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
                    _window_size = {w, h};
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                InputEvent e;
                e.type = InputType::Key;
                e.pressed = ev.type == SDL_KEYDOWN;
                e.echo = ev.key.repeat != 0;
                e.keycode = map_key(ev.key.keysym.sym);
                e.modifiers = map_mods(ev.key.keysym.mod);
                _scratch.push_back(e);
                // Repeats are left out, so holding Escape asks to go back once. The signal fires
                // before the key event itself reaches the tree.
                if (e.pressed && !e.echo && (e.keycode == key::ESCAPE || e.keycode == key::BACK)) back_requested.emit();
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // made from a touch: we emulate our own
                InputEvent e;
                e.type = InputType::MouseButton;
                e.pressed = ev.type == SDL_MOUSEBUTTONDOWN;
                e.button = map_button(ev.button.button);
                e.position = {float(ev.button.x), float(ev.button.y)};
                _scratch.push_back(e);
                break;
            }
            case SDL_MOUSEMOTION: {
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                InputEvent e;
                e.type = InputType::MouseMotion;
                e.position = {float(ev.motion.x), float(ev.motion.y)};
                e.relative = {float(ev.motion.xrel), float(ev.motion.yrel)};
                _scratch.push_back(e);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
                InputEvent e;
                e.type = InputType::MouseWheel;
                e.wheel = {float(ev.wheel.x), float(ev.wheel.y)};
                _scratch.push_back(e);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                const auto phase = ev.type == SDL_FINGERDOWN ? TouchTracker::Phase::Down
                                   : ev.type == SDL_FINGERUP ? TouchTracker::Phase::Up
                                                             : TouchTracker::Phase::Motion;
                // Never cleared: one finger event proves a touch screen for the rest of the run.
                _touched = true;
                // SDL gives finger positions as fractions of the window, so 0.5 on a 1920 pixel
                // wide window becomes 960.
                const glm::vec2 pos{ev.tfinger.x * float(_window_size.x), ev.tfinger.y * float(_window_size.y)};
                _touches.feed(static_cast<int64_t>(ev.tfinger.fingerId), phase, pos, _scratch);
                break;
            }
            default: break;
        }
        // The observer sees each event before the tree does. Neither may call pump_events() from
        // here, since it clears the vector this loop is walking.
        for (const InputEvent& e : _scratch) {
            if (input_observer) input_observer(e);
            tree.push_input(e);
        }
    }
}

void App::set_window_size(Vector2i px) {
    // Both sides are held to 1..16384, so a request of 0 x 20000 becomes 1 x 16384.
    const Vector2i size = glm::clamp(px, Vector2i(1, 1), Vector2i(16384, 16384));
    if (!_window) {
        _window_size = size;
        return;
    }
    SDL_SetWindowSize(static_cast<SDL_Window*>(_window), size.x, size.y);
    // Read back instead of assumed, because the system may grant a different size from the one
    // asked for.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    _window_size = {w, h};
}

bool App::has_touch_screen() const {
    if (_touched) return true;
    // The device count alone is not enough: on some platforms SDL lists a touch device only after
    // its first use, which `_touched` covers.
    return _sdl_started && _window && SDL_GetNumTouchDevices() > 0;
}

bool App::open_url(const std::string& url) {
    const bool https = url.rfind("https://", 0) == 0 && url.size() > 8 &&
                       url.find_first_of(" \t\r\n\"'`") == std::string::npos;
    if (!https) {
        log_warning("open_url: refused \"" + url + "\" (only https:// addresses are opened)");
        return false;
    }
    if (!_sdl_started) return false;
    return SDL_OpenURL(url.c_str()) == 0;
}

void App::_present() {
    if (_window && _gl_context) SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
}

int App::run(SceneTree& tree) {
    // A hook that is already set is left alone. This one holds `this` and stays on the tree after
    // run() returns, so the App must outlive any later drawing of that tree.
    if (!tree.render_hook && has_gl_context()) {
        // Until a renderer is attached the shell shows a cleared frame.
        tree.render_hook = [this](const SceneTree&) {
            gl_clear_window(_window_size, Color(0.05f, 0.09f, 0.12f, 1.0f));
        };
    }
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    auto fps_window_start = last;
    int fps_frames = 0;
    int frames = 0;
    while (true) {
        pump_events(tree);
        double delta;
        const auto now = clock::now();
        if (_options.fixed_fps > 0) {
            // Each frame counts as the same time however long it really took, e.g. 1/60 s at 60,
            // which makes runs repeatable.
            delta = 1.0 / _options.fixed_fps;
        } else {
            delta = std::chrono::duration<double>(now - last).count();
            // Two readings of the clock can be equal; the tree must still get a step above zero.
            if (delta <= 0.0) delta = 1e-6;
        }
        last = now;
        // The result is acted on only further down, so the last frame is still presented and
        // counted.
        const bool keep_going = tree.process_frame(delta);
        _present();
        ++frames;
        ++fps_frames;
        const double window_s = std::chrono::duration<double>(now - fps_window_start).count();
        // Averaged over at least half a second to keep the number steady: 30 frames in 0.5 s read
        // as 60.
        if (window_s >= 0.5) {
            _measured_fps = fps_frames / window_s;
            fps_frames = 0;
            fps_window_start = now;
        }
        if (!keep_going) break;
        // `frames` already includes the current one, so a limit of 3 runs exactly three frames; 0
        // or less means no limit.
        if (_options.quit_after > 0 && frames >= _options.quit_after) break;
        if (_options.fixed_fps <= 0 && max_fps > 0 && (_options.headless || !has_gl_context())) {
            // Without vsync to pace us, wait out the rest of the frame.
            const auto frame_end = now + std::chrono::duration<double>(1.0 / max_fps);
            // The wait is counted from the start of the frame, so work is included: at max_fps 50
            // a frame that took 5 ms waits 15 more, and one that took over 20 ms does not wait.
            std::this_thread::sleep_until(frame_end);
        }
    }
    return tree.get_exit_code();
}

}  // namespace engine
