#pragma once
// Ads: the rewarded-video service. The ad path is switched off in this build, so start() only
// notes that it was asked.
#include "engine/scene/node.h"

namespace game {

class Ads : public engine::Node {
public:
    Ads() { set_name("Ads"); }
    const char* get_class() const override { return "Ads"; }

    void start() { ++start_calls; }

    int start_calls = 0;
};

}  // namespace game
