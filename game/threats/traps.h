#pragma once
// Traps: the survivor's traps. Until threats and rescue land there are none; its part of the run
// save is an empty list.
#include "engine/scene/node.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class Traps : public engine::Node, public SaveComponent {
public:
    Traps() { set_name("Traps"); }
    const char* get_class() const override { return "Traps"; }

    Main* main = nullptr;
    void reset() {}

    engine::Variant save_state() const override { return engine::Array{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
