#pragma once
// ScenarioScript: one scripted run attached to the main node for a command-line switch. It gets
// main and its output folder (or file) before it is added, and starts its work when added. Until
// the scripted runs land, a run of any name attaches and does nothing.
#include <string>

#include "engine/scene/node.h"

namespace game {

class Main;

class ScenarioScript : public engine::Node {
public:
    ScenarioScript() { set_name("ScenarioScript"); }
    const char* get_class() const override { return "ScenarioScript"; }

    Main* main = nullptr;
    std::string run;       // the scripted run's name ("feeltest", "balprobe" ...)
    std::string out_dir;   // output folder from the argument
    std::string out_path;  // output file, for the balance probe
};

}  // namespace game
