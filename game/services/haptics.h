#pragma once
// Haptics: the vibration service. Until the platform services land it counts the pulses asked
// for and vibrates nothing.
#include <string>
#include <string_view>

#include "engine/scene/node.h"
#include "game/frame/haptic_pulses.h"

namespace game {

class Haptics : public engine::Node, public HapticPulses {
public:
    Haptics() { set_name("Haptics"); }
    const char* get_class() const override { return "Haptics"; }

    void pulse(std::string_view kind, double strength = 1.0) override {
        last_kind = std::string(kind);
        last_strength = strength;
        ++pulses;
    }

    std::string last_kind;
    double last_strength = 0.0;
    int pulses = 0;
};

}  // namespace game
