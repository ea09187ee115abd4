#pragma once
// PlayGames: achievements, leaderboards and cloud save. Without the plugin every call is a no-op
// that remembers what it was asked.
#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace game {

class Main;

class PlayGames : public engine::Node {
public:
    PlayGames() { set_name("PlayGames"); }
    const char* get_class() const override { return "PlayGames"; }

    void check_days(int days) { best_days = days > best_days ? days : best_days; }
    void request_save() { save_due = true; }
    // Leaderboards and achievements of a finished run.
    void run_finished(Main* /*main*/, bool escaped, int days, const engine::Variant& /*rescue*/, double /*clock*/) {
        ++runs_finished;
        last_escaped = escaped;
        last_days = days;
    }

    int best_days = 0;
    bool save_due = false;
    int runs_finished = 0;
    bool last_escaped = false;
    int last_days = 0;
};

}  // namespace game
