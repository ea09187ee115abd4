#pragma once
// Landmarks: the town's landmarks to find. Until threats and rescue land it builds none.
#include "engine/scene/node.h"

namespace game {

class Main;

class Landmarks : public engine::Node {
public:
    Landmarks() { set_name("Landmarks"); }
    const char* get_class() const override { return "Landmarks"; }

    Main* main = nullptr;
    int built = 0;

    void build() { ++built; }
    void reset() {}
};

}  // namespace game
