#pragma once
// Haptics: the vibration service. A caller names a pattern kind and a strength factor; the
// kind's pattern plays unless vibration is off, the kind's tier is above the haptics level or the
// kind is still cooling down. One pattern plays at a time: a new one drops the steps not yet
// started of the last. Every button press pulses "tap". The motor is the platform's (none on a
// desktop without a rumble device); every rule runs the same without one.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/node.h"
#include "game/frame/haptic_pulses.h"

namespace game {

struct HapticStep {
    int ms = 0;
    double amplitude = 0.0;  // 0 = a pause
};

struct HapticPattern {
    int tier = 3;  // 1 most important .. 3
    std::vector<HapticStep> steps;
    double cooldown = 0.0;  // s
};

class Haptics : public engine::Node, public HapticPulses {
public:
    static constexpr size_t FIRED_KEEP = 40;
    static constexpr double LIGHT_SCALE = 0.55;

    Haptics();
    const char* get_class() const override { return "Haptics"; }

    static const std::map<std::string, HapticPattern, std::less<>>& patterns();

    void pulse(std::string_view kind, double strength = 1.0) override;

    // The last pulse asked for (whether or not it played) and how many were asked.
    std::string last_kind;
    double last_strength = 0.0;
    int pulses = 0;

    int level = 3;     // highest tier that plays (HAPTICS replaces it)
    int strength = 2;  // 0 off, 1 light, 2 full: the vibration setting
    bool native = false;
    std::map<std::string, double, std::less<>> _cool;  // kind -> time its cooldown ends (s)
    std::deque<std::string> fired;                     // accepted kinds, oldest first
    std::deque<HapticStep> queue;                      // steps still to start (scaled)
    double wait = 0.0;                                 // s left on the current step
    // Seconds since start; tests drive their own.
    std::function<double()> clock;
    // Every step sent to the motor (ms, amplitude), for checks.
    std::deque<HapticStep> sent;  // the last FIRED_KEEP

    void _ready() override;
    void _process(double delta) override;

private:
    void _start_step();
};

}  // namespace game
