#pragma once
// Traps: the survivor's traps. Until threats and rescue land there are none.
#include "engine/scene/node.h"

namespace game {

class Main;

class Traps : public engine::Node {
public:
    Traps() { set_name("Traps"); }
    const char* get_class() const override { return "Traps"; }

    Main* main = nullptr;
    void reset() {}
};

}  // namespace game
