#pragma once
// Haptics: the vibration service. Until the platform services land it counts the pulses asked
// for and vibrates nothing.
#include <string>

#include "engine/scene/node.h"

namespace game {

class Haptics : public engine::Node {
public:
    Haptics() { set_name("Haptics"); }
    const char* get_class() const override { return "Haptics"; }

    void pulse(const std::string& kind, double strength = 1.0) {
        last_kind = kind;
        last_strength = strength;
        ++pulses;
    }

    std::string last_kind;
    double last_strength = 0.0;
    int pulses = 0;
};

}  // namespace game
