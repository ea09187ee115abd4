#pragma once
// Rumble: the vibration motor of the first haptic device or game controller that has one, reached
// through the window system. Without such a device (headless runs, most desktops) it stays
// unavailable and every call does nothing. No SDL type appears here.
#include <cstdint>
#include <string>

namespace engine {

class Rumble {
public:
    Rumble() = default;
    ~Rumble();
    Rumble(const Rumble&) = delete;
    Rumble& operator=(const Rumble&) = delete;

    // Starts the haptic and controller subsystems and takes the first device that can rumble.
    // False (and unavailable) when there is none; calling again first closes the one held.
    bool open();
    void close();
    bool available() const { return _haptic != nullptr || _controller != nullptr; }
    const std::string& device_name() const { return _name; }

    // Rumbles for `ms` at `strength` (clamped to 0..1). False when unavailable or refused.
    bool play(int ms, double strength);

    // A strength as the motor's 16-bit level.
    static uint16_t motor_level(double strength);

private:
    void* _haptic = nullptr;      // SDL_Haptic*
    void* _controller = nullptr;  // SDL_GameController*
    bool _subsystems = false;
    std::string _name;
};

}  // namespace engine
