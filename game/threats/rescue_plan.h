#pragma once
// RescuePlan: the escape plan and its rescue towers. Until threats and rescue land it only records
// its set-up calls.
#include "engine/scene/node.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class RescuePlan : public engine::Node, public SaveComponent {
public:
    RescuePlan() { set_name("RescuePlan"); }
    const char* get_class() const override { return "RescuePlan"; }

    Main* main = nullptr;
    int towers_set_up = 0;
    int spots_set_up = 0;

    void setup_towers(Main* m) {
        main = m;
        set_name("RescuePlan");
        ++towers_set_up;
    }
    void setup_spots() { ++spots_set_up; }
    void reset() {}

    engine::Variant save_state() const override { return engine::Dictionary{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
