#pragma once
// BuildMode: placing structures. Until scavenging and building land it never turns on.
#include "engine/scene/node.h"

namespace game {

class Main;

class BuildMode : public engine::Node {
public:
    BuildMode() { set_name("BuildMode"); }
    const char* get_class() const override { return "BuildMode"; }

    Main* main = nullptr;
    bool active = false;
    int cancels = 0;

    // Leaves build mode (a preview is dropped); silent: without a message.
    void cancel(bool /*silent*/) {
        active = false;
        ++cancels;
    }
};

}  // namespace game
