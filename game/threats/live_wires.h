#pragma once
// LiveWires: live wires in the flood. Until threats land there are none; its part of the run save
// is an empty record.
#include "engine/scene/node.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class LiveWires : public engine::Node, public SaveComponent {
public:
    LiveWires() { set_name("LiveWires"); }
    const char* get_class() const override { return "LiveWires"; }

    Main* main = nullptr;
    void reset() {}

    engine::Variant save_state() const override { return engine::Dictionary{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
