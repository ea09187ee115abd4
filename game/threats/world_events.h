#pragma once
// WorldEvents: the building collapse and other world events. Until they land none happens.
#include "engine/scene/node.h"

namespace game {

class Main;

class WorldEvents : public engine::Node {
public:
    WorldEvents() { set_name("WorldEvents"); }
    const char* get_class() const override { return "WorldEvents"; }

    Main* main = nullptr;
    void reset() {}
};

}  // namespace game
