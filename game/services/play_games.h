#pragma once
// PlayGames: achievements, leaderboards and cloud save. Without the plugin every call is a no-op
// that remembers what it was asked.
#include "engine/scene/node.h"

namespace game {

class PlayGames : public engine::Node {
public:
    PlayGames() { set_name("PlayGames"); }
    const char* get_class() const override { return "PlayGames"; }

    void check_days(int days) { best_days = days > best_days ? days : best_days; }
    void request_save() { save_due = true; }

    int best_days = 0;
    bool save_due = false;
};

}  // namespace game
