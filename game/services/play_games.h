#pragma once
// PlayGames: achievements, leaderboards and cloud save. Without the plugin every call is a no-op
// that remembers what it was asked.
#include <optional>
#include <string>

#include "engine/core/signal.h"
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

    // The native service is missing here: sign-in and the service's own screens do nothing.
    bool native = false;
    bool signed_in = false;
    std::string cloud_status;  // "", "saving", "saved" or "error"
    std::string last_saved;    // "%02d:%02d" of the last cloud save
    engine::Signal<> changed;
    void sign_in() {}
    void show_leaderboards() { ++screens_asked; }
    void show_achievements() { ++screens_asked; }

    // A cloud record with more progress than the phone's, waiting for an answer.
    struct RestoreOffer {
        int64_t runs = 0, escapes = 0, supplies = 0, survivors = 1;
        bool run = false;
    };
    std::optional<RestoreOffer> offer;
    engine::Signal<> restore_offered;
    bool has_offer() const { return offer.has_value(); }
    RestoreOffer offer_info() const { return offer.value_or(RestoreOffer{}); }
    // Drops the offer; without the service there is no cloud record to write over the phone's.
    void answer_offer(bool restore, Main* /*main*/) {
        offer.reset();
        last_answer = restore ? 1 : 0;
    }
    int last_answer = -1;
    int screens_asked = 0;

    int best_days = 0;
    bool save_due = false;
    int runs_finished = 0;
    bool last_escaped = false;
    int last_days = 0;
};

}  // namespace game
