#pragma once
// Threats: storms, the looter raid, the shark and the helicopter. Until they land, no storm runs.
#include "engine/scene/node.h"

namespace game {

class Main;

class Threats : public engine::Node {
public:
    Threats() { set_name("Threats"); }
    const char* get_class() const override { return "Threats"; }

    static constexpr double HELI_AT = 0.45;  // fraction of the last day at which the rescue flight comes

    Main* main = nullptr;
    double storm_t = -1.0;  // seconds into a storm; below 0 when none runs

    void reset() {}
};

}  // namespace game
