#pragma once
// Threats: storms, the looter raid, the shark and the helicopter. Until they land, no storm runs and
// no helicopter comes; the fields the run frame reads and writes are here with their defaults.
#include <cstdint>
#include <map>
#include <string>

#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace game {

class Main;

class Threats : public engine::Node {
public:
    Threats() { set_name("Threats"); }
    const char* get_class() const override { return "Threats"; }

    static constexpr double HELI_AT = 0.45;  // fraction of the last day at which the rescue flight comes

    Main* main = nullptr;
    double storm_t = -1.0;                // seconds into a storm; below 0 when none runs
    engine::NodeRef<engine::Node3D> looter;  // the looter's body while one is in the world
    bool won = false;                     // the survivor boarded the helicopter
    std::string heli_state = "idle";      // "idle", "approach", "hover", "leave"
    double hit_mult = 1.0;                // damage dealt to looters
    bool gold_flare = false;              // the signal flare burns gold
    std::map<int64_t, double> storm_at;   // day -> day fraction its storm starts
    int64_t looters_driven = 0;
    double rain_k = 0.0;    // rain strength; 0.55 counts as full (the world ambience reads it)
    double wind_str = 0.3;  // 0..1

    void reset() {
        storm_t = -1.0;
        won = false;
        heli_state = "idle";
        looters_driven = 0;
    }
};

}  // namespace game
