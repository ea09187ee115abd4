#pragma once
// What carries over from run to run: Supplies, the survivors unlocked and the one chosen, the recipe
// journal, runs and escapes, the best day, lifetime Supplies, the first-run tips and the landmarks
// ever found; the fixed tables of survivors and boons, the Supplies rule and the boon draw. Every
// change is saved at once to meta.json in the user data folder, atomically.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/rng.h"
#include "engine/core/variant.h"
#include "game/frame/kit_entry.h"
#include "game/frame/progress_services.h"

namespace game {

struct SurvivorDef {
    std::string_view id;
    std::string_view name;
    int cost = 0;                  // Supplies
    std::string_view model;        // character model path
    std::vector<KitEntry> kit;     // start items
    int slots = 0;                 // extra bag slots
    double land = 1.0;             // speed on roofs
    double swim = 1.0;             // swimming speed
    double breath = 1.0;           // breath capacity
    double swim_drain = 1.0;       // stamina cost of swimming
    double heal = 1.0;             // healing
    std::string_view kit_text;
    std::string_view perk_text;
    bool soon = false;             // bars unlocking ("Coming later")
};

struct BoonDef {
    std::string_view id;
    std::string_view name;
    std::string_view text;
    std::string_view icon;
};

// The banked result of a run. The main node adds `title` and `rescue`, the summary screen `doubled`.
struct RunSummary {
    int64_t days = 0;
    int64_t base = 0;
    int64_t carried = 0;
    bool escaped = false;
    int64_t total = 0;
    std::string title;
    engine::Variant rescue;
    bool doubled = false;
};

class Meta {
public:
    static constexpr std::string_view SAVE_PATH = "meta.json";
    static constexpr std::string_view BAD_COPY_PATH = "meta.json.bad";
    static constexpr int64_t SUPPLIES_PER_DAY = 10;
    // Counters read from the file or banked stop here, far above any real play, so sums never overflow.
    static constexpr int64_t COUNT_MAX = 1'000'000'000'000;
    // The most entries a list or map of the record (unlocked, journal, landmarks) may hold; the
    // game has a few dozen recipes and landmarks, so a longer one means the file is damaged.
    static constexpr size_t LIST_MAX = 4096;
    static const std::span<const std::string_view> SURVIVOR_ORDER;
    static const std::span<const BoonDef> BOONS;
    static const std::span<const std::string_view> LATE_SKIP;  // no longer offered from day 5 on

    int64_t supplies = 0;
    std::vector<std::string> unlocked{"rider"};
    std::string survivor = "rider";
    std::vector<std::string> journal;    // every recipe ever crafted, in order
    int64_t runs = 0;
    int64_t escapes = 0;
    int64_t best_day = 0;
    int64_t lifetime_supplies = 0;
    bool tips_done = false;
    std::vector<std::string> landmarks;  // landmarks ever found, in order

    ProgressServices* services = nullptr;  // not owned; none: unlock tells nobody

    static const std::vector<SurvivorDef>& SURVIVORS();
    static const SurvivorDef* find_survivor(std::string_view id);
    static const BoonDef* find_boon(std::string_view id);

    // Reads meta.json; a missing file leaves the fields as they are. A damaged one (not a JSON
    // object, nested too deeply, a list over LIST_MAX) is logged with the reason and leaves the
    // fields as they are; its text is copied to BAD_COPY_PATH at once (or, failing that, before the
    // first save over it).
    void load_save();
    // Writes every field as JSON (two-space indent). A failure prints "meta save failed". While a
    // damaged meta.json's copy cannot be written, nothing is saved over it (said once).
    bool save();
    void reset_all();
    // Parses the record from text (the cloud hands its copy over as text too); false, with the
    // fields unchanged and the reason in `error` when given, when the text is damaged (see
    // load_save). Fields of the wrong type or out of range take their defaults.
    bool load_from_text(std::string_view text, std::string* error = nullptr);
    std::string to_text() const;

    const SurvivorDef& survivor_def() const;
    static RunSummary supplies_for(int64_t days_survived, bool escaped, int64_t items_out);
    RunSummary bank_run(int64_t days_survived, bool escaped, int64_t items_out);
    bool is_unlocked(std::string_view id) const;
    bool can_unlock(std::string_view id) const;
    bool unlock(std::string_view id);
    bool select(std::string_view id);
    bool log_recipe(std::string_view id);
    bool has_landmark(std::string_view id) const;

    static std::vector<std::string> roll_boons(const std::vector<std::string>& owned, engine::Rng& rng, int n = 3,
                                               int day = 0);

private:
    // The text of a meta.json that failed to parse, while its copy to BAD_COPY_PATH has not landed;
    // nothing is saved over the damaged file before, so a damaged record can still be recovered by hand.
    std::string _bad_text;
    bool _bad_pending = false;
    bool _bad_copy_warned = false;  // the failed copy was reported
    // Writes the pending copy; false while it cannot be written (said once).
    bool _keep_bad_copy();
};

}  // namespace game
