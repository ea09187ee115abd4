#pragma once
// RescueScore: the run's rescue score. Until threats and rescue land it only records its set-up.
#include "engine/scene/node.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class RescueScore : public engine::Node, public SaveComponent {
public:
    RescueScore() { set_name("RescueScore"); }
    const char* get_class() const override { return "RescueScore"; }

    Main* main = nullptr;
    bool set_up = false;
    // The run's record that the achievements read at its end.
    bool never_sick = true;  // the survivor was never sick
    bool biscuit = false;    // the cat came along
    int stranded = 0;        // stranded survivors met
    int helped_count = 0;
    bool deep = false;       // the deepest floor of every flooded building was dived
    bool garden = false;     // a rooftop garden was harvested
    bool hive = false;       // honey was collected
    int roofs = 0;           // roofs searched

    void setup(Main* m) {
        main = m;
        set_name("RescueScore");
        set_up = true;
    }
    void reset() {
        never_sick = true;
        biscuit = false;
        stranded = helped_count = roofs = 0;
        deep = garden = hive = false;
    }
    // The rescue result of a finished run (escaped, days survived); an empty record until the
    // score lands.
    engine::Variant compute(bool /*escaped*/, int /*days*/) const { return engine::Dictionary{}; }

    engine::Variant save_state() const override { return engine::Dictionary{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
