/*
 * Keeps the progress that outlasts a run: it reads the record from JSON, changes it when a run is
 * banked, a survivor is bought or chosen or a recipe is learned, and writes it back whole. Those
 * changes go into the fields first and then through save(), whose result they ignore, so memory
 * can be ahead of the disk. load_save() has to come before the first change, since save() writes
 * the fields as they stand. A pending copy of a damaged file links the two: until it lands, save()
 * refuses to write.
 */
#include "game/frame/meta.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/ui/translation.h"

namespace game {

namespace {

using engine::tr_noop;

constexpr std::string_view SURVIVOR_IDS[] = {"rider", "lifeguard", "nurse"};
// These have to match ids in BOON_ROWS, because roll_boons() compares the two as text; a misspelt
// one would leave its boon in the late draw.
constexpr std::string_view LATE_SKIP_IDS[] = {"carpenter", "woodsman", "brawler", "scavenger"};

// TRANSLATORS: boons, picked from three cards at nightfall: a short name (two words at most)
// and what it does, on a card about 20 letters wide.
constexpr BoonDef BOON_ROWS[] = {
    {"deep_lungs", tr_noop("Deep Lungs"), tr_noop("+40% breath under water"), "lungs"},
    {"packrat", tr_noop("Packrat"), tr_noop("+4 bag slots"), "bag"},
    {"iron_gut", tr_noop("Iron Gut"), tr_noop("Floodwater and raw fish are half as likely to make you sick"), "stomach"},
    {"carpenter", tr_noop("Carpenter"), tr_noop("Plank bridges cost 1 plank instead of 2"), "plank"},
    {"strong_stroke", tr_noop("Strong Stroke"), tr_noop("Swimming costs 40% less stamina"), "wave"},
    {"scavenger", tr_noop("Scavenger's Eye"), tr_noop("Searching often turns up an extra find"), "eye"},
    {"thick_skin", tr_noop("Thick Skin"), tr_noop("Take 25% less damage"), "shield"},
    {"slow_burn", tr_noop("Slow Burn"), tr_noop("Hunger and thirst drop 25% slower"), "hourglass"},
    {"fleet_foot", tr_noop("Fleet Foot"), tr_noop("Move 15% faster on roofs"), "boot"},
    {"field_medic", tr_noop("Field Medic"), tr_noop("Bandages, food and rest heal 50% more"), "health"},
    {"woodsman", tr_noop("Woodsman"), tr_noop("Chopping gives an extra plank"), "axe"},
    {"brawler", tr_noop("Brawler"), tr_noop("Hit looters 50% harder"), "fist"},
    {"tinkerer", tr_noop("Tinkerer"), tr_noop("Tools last twice as long"), "wrench"},
    {"warm_blood", tr_noop("Warm Blooded"), tr_noop("Lose body heat 40% slower"), "warmth"},
};

// The clamp comes after the sum, so a + b itself has to fit. It does for loaded and banked values:
// a counter is at most COUNT_MAX (1e12) and a run's total at most (1e13 + 1e12) * 2 = 2.2e13.
int64_t saturating_add(int64_t a, int64_t b) { return std::clamp(a + b, int64_t(0), Meta::COUNT_MAX); }

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The keys of a {id: true} map, in order; other values are skipped. Keys are unique already.
std::vector<std::string> read_flag_map(const engine::Dictionary& d, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& [k, v] : engine::rec_dict(d, key)) {
        // A number is no flag here: {"axe": true, "raft": false, "spear": 1} gives just "axe".
        if (k.is_string() && engine::var_bool(v, false)) out.push_back(k.as_string());
    }
    return out;
}

engine::Dictionary write_flag_map(const std::vector<std::string>& ids) {
    engine::Dictionary d;
    for (const std::string& id : ids) d.set(id, true);
    return d;
}

}  // namespace

// The spans view constant arrays that live as long as the program, so they can be copied and kept
// freely.
const std::span<const std::string_view> Meta::SURVIVOR_ORDER{SURVIVOR_IDS};
const std::span<const BoonDef> Meta::BOONS{BOON_ROWS};
const std::span<const std::string_view> Meta::LATE_SKIP{LATE_SKIP_IDS};

// Built on the first call and kept until the program ends, so the pointers and references that
// find_survivor() and survivor_def() hand out stay valid.
const std::vector<SurvivorDef>& Meta::SURVIVORS() {
    // TRANSLATORS: the survivors one can play as: name, starting kit and perk, on the survivors
    // screen's cards.
    static const std::vector<SurvivorDef> TABLE = {
        {.id = "rider", .name = tr_noop("Delivery driver"), .cost = 0, .model = "assets/characters/survivor/survivor",
         .kit = {{"water", 1}, {"canned", 2}}, .slots = 2, .land = 1.1,
         .kit_text = tr_noop("Backpack (+2 bag slots), 1 water, 2 tinned food"), .perk_text = tr_noop("Moves 10% faster on roofs")},
        {.id = "lifeguard", .name = tr_noop("Lifeguard"), .cost = 150, .model = "assets/characters/lifeguard_rb/lifeguard",
         .kit = {{"water", 1}, {"canned", 2}}, .slots = 0, .swim = 1.15, .breath = 1.5, .swim_drain = 0.7,
         .kit_text = tr_noop("Swim fins (swims 15% faster), 1 water, 2 tinned food"),
         .perk_text = tr_noop("+50% breath, swimming costs 30% less stamina")},
        {.id = "nurse", .name = tr_noop("Nurse"), .cost = 300, .model = "assets/characters/nurse/nurse",
         .kit = {{"bandage", 2}, {"tablets", 3}, {"water", 1}}, .slots = 0, .heal = 1.5,
         .kit_text = tr_noop("2 bandages, purification tablets (3), 1 water"), .perk_text = tr_noop("Heals 50% more from everything")},
    };
    return TABLE;
}

const SurvivorDef* Meta::find_survivor(std::string_view id) {
    for (const SurvivorDef& s : SURVIVORS())
        if (s.id == id) return &s;
    return nullptr;
}

const BoonDef* Meta::find_boon(std::string_view id) {
    for (const BoonDef& b : BOONS)
        if (b.id == id) return &b;
    return nullptr;
}

void Meta::load_save() {
    const std::optional<std::string> text = engine::UserFiles::read_text(SAVE_PATH);
    if (!text) return;
    std::string error;
    if (!load_from_text(*text, &error)) {
        // The text and the flag have to be set before _keep_bad_copy(), which does nothing unless
        // a copy is pending. Resetting the warned mark lets a newly found damaged file be reported
        // again.
        _bad_text = *text;
        _bad_pending = true;
        _bad_copy_warned = false;
        engine::log_warning("meta.json is damaged (" + error + "); defaults kept, a copy goes to meta.json.bad");
        _keep_bad_copy();
        return;
    }
    _bad_pending = false;
}

// Both load_save() and save() come through here, so a copy that failed at loading is tried again
// at the next save. True means meta.json may be written: nothing was pending, or the copy has just
// landed.
bool Meta::_keep_bad_copy() {
    if (!_bad_pending) return true;
    if (!engine::UserFiles::write_atomic(BAD_COPY_PATH, _bad_text)) {
        // The damaged file is the only copy of the old record: keep it until the copy lands.
        if (!_bad_copy_warned) {
            engine::log_warning("meta.json.bad could not be written; nothing is saved over the damaged meta.json "
                                "until it can be");
            _bad_copy_warned = true;
        }
        return false;
    }
    _bad_pending = false;
    _bad_text.clear();
    return true;
}

// Parsing ends before the first field is assigned, so a refused text cannot leave a half-filled
// record. From there the order counts: the survivor is checked against unlocked, and tips_done
// falls back on runs.
bool Meta::load_from_text(std::string_view text, std::string* error) {
    // No list of the record may pass LIST_MAX: the reader refuses such a text as soon as it gets
    // there, so a file of a hundred thousand ids costs no more than one of a few thousand.
    engine::JsonLimits limits;
    limits.max_entries = LIST_MAX;
    std::string reason;
    const std::optional<engine::Dictionary> parsed = engine::parse_json_object(text, &reason, limits);
    if (!parsed) {
        if (error) *error = reason;
        return false;
    }
    const engine::Dictionary& d = *parsed;
    using engine::rec_int;

    // A value outside the range gives the default, not the nearest bound: 1e300 loads as 0, not as
    // COUNT_MAX.
    supplies = rec_int(d, "supplies", 0, 0, COUNT_MAX);

    unlocked.clear();
    // For example ["nurse", 7, "ghost", "nurse", null] leaves just "nurse", to which the line
    // after the loop adds "rider".
    for (const engine::Variant& e : engine::rec_array(d, "unlocked")) {
        // Only ids of known survivors count; anything else in the list is dropped.
        if (!e.is_string() || !find_survivor(e.as_string_ref()) || contains(unlocked, e.as_string_ref())) continue;
        unlocked.push_back(e.as_string());
    }
    if (!contains(unlocked, "rider")) unlocked.emplace_back("rider");

    survivor = engine::rec_string(d, "survivor", "rider");
    // A known survivor who is not unlocked is turned down too: "nurse" with only "lifeguard" in
    // the list becomes "rider".
    if (!find_survivor(survivor) || !contains(unlocked, survivor)) survivor = "rider";

    journal = read_flag_map(d, "journal");
    runs = rec_int(d, "runs", 0, 0, COUNT_MAX);
    escapes = rec_int(d, "escapes", 0, 0, COUNT_MAX);
    best_day = rec_int(d, "best_day", 0, 0, COUNT_MAX);
    lifetime_supplies = rec_int(d, "lifetime_supplies", 0, 0, COUNT_MAX);
    // Without a usable tips_done, a record with at least one run counts as having had the tips, so
    // a returning player is not shown them again.
    tips_done = engine::rec_bool(d, "tips_done", runs > 0);
    landmarks = read_flag_map(d, "landmarks");
    if (error) error->clear();
    return true;
}

std::string Meta::to_text() const {
    engine::Dictionary d;
    // The keys are written in the order they are set here, and the FileFormat test pins that
    // order.
    d.set("version", 1);
    d.set("supplies", supplies);
    engine::Array list;
    for (const std::string& id : unlocked) list.emplace_back(id);
    d.set("unlocked", std::move(list));
    d.set("survivor", survivor);
    d.set("journal", write_flag_map(journal));
    d.set("runs", runs);
    d.set("escapes", escapes);
    d.set("best_day", best_day);
    d.set("lifetime_supplies", lifetime_supplies);
    d.set("tips_done", tips_done);
    d.set("landmarks", write_flag_map(landmarks));
    return engine::to_json(d, true);
}

bool Meta::save() {
    // This has to come before the write below, which replaces the damaged file. There is no "meta
    // save failed" here, as _keep_bad_copy() has its own warning.
    if (!_keep_bad_copy()) return false;
    if (!engine::UserFiles::write_atomic(SAVE_PATH, to_text())) {
        engine::log_warning("meta save failed");
        return false;
    }
    return true;
}

void Meta::reset_all() {
    supplies = 0;
    unlocked = {"rider"};
    survivor = "rider";
    journal.clear();
    runs = escapes = best_day = lifetime_supplies = 0;
    tips_done = false;
    landmarks.clear();
    save();
}

const SurvivorDef& Meta::survivor_def() const {
    const SurvivorDef* s = find_survivor(survivor);
    // The survivor field is public and may hold an unknown id; the first row, the rider, stands in
    // then.
    return s ? *s : SURVIVORS().front();
}

RunSummary Meta::supplies_for(int64_t days_survived, bool escaped, int64_t items_out) {
    // Clamping before the arithmetic keeps the products within int64_t and turns negative input
    // into 0.
    const int64_t days = std::clamp(days_survived, int64_t(0), COUNT_MAX);
    const int64_t items = std::clamp(items_out, int64_t(0), COUNT_MAX);
    RunSummary r;
    r.days = days;
    r.base = days * SUPPLIES_PER_DAY;
    r.carried = escaped ? items : 0;
    r.escaped = escaped;
    // An escape doubles the days' share as well as the items: 7 days and 12 items give (70 + 12) *
    // 2 = 164, while the same run without an escape gives 70.
    r.total = escaped ? (r.base + r.carried) * 2 : r.base + r.carried;
    return r;
}

RunSummary Meta::bank_run(int64_t days_survived, bool escaped, int64_t items_out) {
    const RunSummary r = supplies_for(days_survived, escaped, items_out);
    supplies = saturating_add(supplies, r.total);
    lifetime_supplies = saturating_add(lifetime_supplies, r.total);
    runs = saturating_add(runs, 1);
    if (escaped) escapes = saturating_add(escapes, 1);
    // Uses the clamped day count from the summary, not the raw argument, so best_day stays within
    // COUNT_MAX as well.
    best_day = std::max(best_day, r.days);
    save();
    return r;
}

bool Meta::is_unlocked(std::string_view id) const { return contains(unlocked, id); }

// Having exactly the cost is enough: 150 Supplies unlock the lifeguard, 149 do not. An unknown id
// fails first, before its row is read.
bool Meta::can_unlock(std::string_view id) const {
    const SurvivorDef* s = find_survivor(id);
    return s && !s->soon && !is_unlocked(id) && supplies >= s->cost;
}

bool Meta::unlock(std::string_view id) {
    if (!can_unlock(id)) return false;
    // The lookup cannot return null here, because can_unlock() has already found the row.
    supplies -= find_survivor(id)->cost;
    unlocked.emplace_back(id);
    survivor = std::string(id);
    // The purchase is complete and its save attempted before the services hear of it, so
    // check_meta() is handed the new balance and list.
    save();
    if (services) {
        engine::Dictionary params;
        params.set("survivor", std::string(id));
        services->event("survivor_unlocked", params);
        services->check_meta(*this);
        services->request_save();
    }
    return true;
}

bool Meta::select(std::string_view id) {
    if (!is_unlocked(id)) return false;
    survivor = std::string(id);
    save();
    return true;
}

bool Meta::log_recipe(std::string_view id) {
    if (journal.size() >= LIST_MAX || contains(journal, id)) return false;  // a longer journal would not load
    journal.emplace_back(id);
    save();
    return true;
}

bool Meta::has_landmark(std::string_view id) const { return contains(landmarks, id); }

// Filters the table, shuffles all that is left and cuts it to n. The result is shorter than n when
// too few boons remain, and empty when none do or n is not positive.
std::vector<std::string> Meta::roll_boons(const std::vector<std::string>& owned, engine::Rng& rng, int n, int day) {
    std::vector<std::string> pool;
    for (const BoonDef& b : BOONS) {
        if (contains(owned, b.id)) continue;
        if (day >= 5 && std::find(LATE_SKIP.begin(), LATE_SKIP.end(), b.id) != LATE_SKIP.end()) continue;
        pool.emplace_back(b.id);
    }
    // Fisher-Yates from the end: i runs from size - 1 down to 1, so a pool of none or one takes no
    // random number. The number of draws depends on the pool and not on n; changing the table's
    // order or this loop changes what a seed gives.
    for (size_t i = pool.size(); i-- > 1;) {
        const size_t j = size_t(rng.randi_range(0, int64_t(i)));
        std::swap(pool[i], pool[j]);
    }
    pool.resize(std::min(pool.size(), size_t(std::max(0, n))));
    return pool;
}

}  // namespace game
