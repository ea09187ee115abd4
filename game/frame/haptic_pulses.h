#pragma once
// Where the frame rules send a vibration: a pattern kind ("hurt", "pickup" ...) and a strength
// factor. The haptics service implements it; tests count the pulses.
#include <string_view>

namespace game {

class HapticPulses {
public:
    virtual ~HapticPulses() = default;
    virtual void pulse(std::string_view kind, double strength = 1.0) = 0;
};

}  // namespace game
