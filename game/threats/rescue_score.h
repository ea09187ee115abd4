#pragma once
// RescueScore: the run's rescue score. Until threats and rescue land it only records its set-up.
#include "engine/scene/node.h"

namespace game {

class Main;

class RescueScore : public engine::Node {
public:
    RescueScore() { set_name("RescueScore"); }
    const char* get_class() const override { return "RescueScore"; }

    Main* main = nullptr;
    bool set_up = false;

    void setup(Main* m) {
        main = m;
        set_name("RescueScore");
        set_up = true;
    }
    void reset() {}
};

}  // namespace game
