#pragma once
// LiveWires: live wires in the flood. Until threats land there are none.
#include "engine/scene/node.h"

namespace game {

class Main;

class LiveWires : public engine::Node {
public:
    LiveWires() { set_name("LiveWires"); }
    const char* get_class() const override { return "LiveWires"; }

    Main* main = nullptr;
    void reset() {}
};

}  // namespace game
