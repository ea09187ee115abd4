#pragma once
// PlayGames: the games service. Sign-in, sixteen achievements (one of them counted in steps), two
// leaderboards and the cloud saved game "brinefall". Achievements earned while signed out wait in
// "pgs_pending.json" and go out at the next sign-in. Without the platform's plugin (desktop, or a
// plugin that fails to start) every achievement is still evaluated and queued, and nothing is sent.
// It keeps running while the game is paused.
//
// The cloud saved game holds the meta save, the settings less the device's own keys, the raw run
// save and a progress number. It is uploaded 4 s after the last request while signed in; at the
// first sign-in of a launch the cloud's record is read, and when it is ahead of the phone it is
// offered for restore and every upload waits for the answer.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"
#include "engine/ui/translation.h"

namespace game {

class GamesBackend;
class Main;
class Meta;

// What an end of a run tells the achievements.
struct RunFacts {
    double health = 0.0;
    bool revive_used = false;
    bool has_score = false;  // the run kept a rescue score record
    bool never_sick = false;
    bool biscuit = false;    // the cat came along
    int stranded = 0;        // stranded survivors met in the run
    int helped = 0;
    bool deep = false;       // the deepest floor of every flooded building was dived
    bool garden = false;
    bool hive = false;
    int roofs = 0;           // roofs searched
    int64_t score = 0;       // the rescue record's "score"
    std::string grade;       // and "grade"
};

class PlayGames : public engine::Node {
public:
    static constexpr const char* PENDING_PATH = "pgs_pending.json";
    static constexpr const char* SAVE_NAME = "brinefall";
    static constexpr int VETERAN_STEPS = 10;
    static constexpr double SAVE_DELAY = 4.0;
    // Console ids of the leaderboards (configuration values).
    static constexpr const char* LB_SCORE = "leaderboard_rescue_score";
    static constexpr const char* LB_FASTEST = "leaderboard_fastest_escape";
    static constexpr const char* RESTORE_FAILED = engine::tr_noop("Cloud restore failed");

    // What a cloud record waiting for restore holds, for the menu's prompt.
    struct RestoreOffer {
        int64_t runs = 0, escapes = 0, supplies = 0;
        int64_t survivors = 1;  // unlocked survivors (1 when the record lists none)
        bool run = false;       // a run in progress
        int64_t when = 0;       // the record's time, Unix seconds
    };

    struct LogEntry {
        std::string kind;  // "score" or "ach"
        std::string key;   // leaderboard id or achievement key
        int64_t value = 0;
        bool operator==(const LogEntry&) const = default;
    };

    PlayGames() { set_name("PlayGames"); }
    const char* get_class() const override { return "PlayGames"; }

    // Achievement key -> console id (configuration values).
    static const std::map<std::string, std::string, std::less<>>& ACH();

    // Loads the queue and, where the platform has the plugin and it starts, signs in silently.
    // Runs when the service enters the tree; `backend` (tests) replaces the platform's.
    void start(GamesBackend* backend = nullptr);

    // ---- Achievements and leaderboards ----
    void run_finished(Main* main, bool escaped, int days, const engine::Variant& rescue, double clock);
    void run_finished(const RunFacts& facts, const Meta* meta, bool escaped, int days, double clock);
    void check_days(int days);
    void check_meta(const Meta& meta);
    void achieve(const std::string& key, int steps = 0);
    void submit_score(const std::string& leaderboard, int64_t value);
    void sign_in();
    void show_leaderboards();
    void show_achievements();

    bool native = false;
    bool signed_in = false;
    std::map<std::string, int> pending;  // the queue: key -> steps (0 = unlock)
    // Reads the queue file into `pending`: known keys only, steps within 0..VETERAN_STEPS; a
    // damaged file gives an empty queue (logged once).
    void _load_queue();
    std::map<std::string, int> sent;     // sent in this process: key -> steps
    std::vector<LogEntry> test_log;

    // ---- Cloud saved game ----
    void request_save();
    bool has_offer() const { return !offer.empty(); }
    RestoreOffer offer_info() const;  // all defaults when no offer waits
    // The player's answer to the offer. A restore writes every file atomically and stops at the
    // first that fails: the offer then still waits (so no upload can overwrite the cloud with the
    // phone's older progress), nothing is sent and `restore_error` says so for the menu.
    void answer_offer(bool restore, Main* main);
    engine::Dictionary local_blob() const;
    static int64_t progress_of(const engine::Dictionary& meta);
    // The most of any one count (runs, escapes, supplies) the progress number takes in.
    static constexpr int64_t PROGRESS_COUNT_MAX = 1'000'000'000;
    static engine::Dictionary parse_blob(std::string_view content);
    void test_cloud(const engine::Dictionary& record);  // the cloud decision

    std::string cloud_status;  // "", "saving", "saved" or "error"
    std::string last_saved;    // "%02d:%02d" of the last good upload
    bool save_pending = false;
    double save_t = 0.0;
    bool cloud_read = false;
    engine::Dictionary offer;  // the cloud record waiting for an answer
    std::string restore_error;  // source text shown by the menu; empty when none

    engine::Signal<> changed;
    engine::Signal<> restore_offered;  // the menu reads offer_info()

    void _enter_tree() override;
    void _process(double delta) override;

private:
    void _on_signed_in(bool on);
    void _flush();
    void _show(void (GamesBackend::*screen)());  // the screen while signed in, else the sign-in
    void _upload();
    void _write_queue() const;
    bool _restore(const engine::Dictionary& record, Main* main);
    static RestoreOffer _offer_of(const engine::Dictionary& record);
    void _event(const std::string& name, const engine::Dictionary& params);

    GamesBackend* _backend = nullptr;
    bool _started = false;
};

}  // namespace game
