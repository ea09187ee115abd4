/*
 * Finds one device that can vibrate and plays timed rumbles on it. Opening tries haptic devices
 * first and game controllers only if none of those will do, so at most one handle is held. Playing
 * then goes to whichever handle is set. Closing releases the handle and the SDL subsystems, and
 * runs both before each opening and on destruction.
 */
#include "engine/platform/rumble.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr Uint32 SUBSYSTEMS = SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER;
}

Rumble::~Rumble() { close(); }

bool Rumble::open() {
    close();
    if (SDL_InitSubSystem(SUBSYSTEMS) != 0) {
        log_once("rumble_init", std::string("no vibration: ") + SDL_GetError(), LogLevel::Info);
        return false;
    }
    // Set even if no device is found below: the subsystems then stay started until close().
    _subsystems = true;
    for (int i = 0; i < SDL_NumHaptics() && !_haptic; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            _haptic = h;
            const char* name = SDL_HapticName(i);
            _name = name ? name : "haptic device";
        } else {
            // A device that opens but cannot rumble is closed at once, so the search leaks no
            // handles.
            SDL_HapticClose(h);
        }
    }
    for (int i = 0; i < SDL_NumJoysticks() && !available(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
            _controller = c;
            const char* name = SDL_GameControllerName(c);
            _name = name ? name : "game controller";
        } else {
            SDL_GameControllerClose(c);
        }
    }
    if (available()) log_info("vibration through " + _name);
    return available();
}

void Rumble::close() {
    if (_haptic) SDL_HapticClose(static_cast<SDL_Haptic*>(_haptic));
    if (_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(_controller));
    _haptic = nullptr;
    _controller = nullptr;
    _name.clear();
    // SDL counts subsystem starts, so this must match one successful open(). The flag makes a
    // second close() harmless, and the devices are closed before their subsystem stops.
    if (_subsystems) SDL_QuitSubSystem(SUBSYSTEMS);
    _subsystems = false;
}

uint16_t Rumble::motor_level(double strength) {
    if (!std::isfinite(strength)) return 0;
    // Half strength gives 32767.5, which lround takes away from zero to 32768.
    return static_cast<uint16_t>(std::lround(std::clamp(strength, 0.0, 1.0) * 65535.0));
}

bool Rumble::play(int ms, double strength) {
    if (ms <= 0) return false;
    // NaN passes through clamp unchanged, so it is caught first. Infinity also becomes 0, not full
    // strength.
    const double s = std::isfinite(strength) ? std::clamp(strength, 0.0, 1.0) : 0.0;
    if (_haptic) return SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(_haptic), float(s), Uint32(ms)) == 0;
    if (_controller) {
        const Uint16 level = motor_level(s);
        return SDL_GameControllerRumble(static_cast<SDL_GameController*>(_controller), level, level, Uint32(ms)) == 0;
    }
    return false;
}

}  // namespace engine
