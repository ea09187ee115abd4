/*
 * Converts a run's typed record to the dictionary behind run.save and back. Writing sets the keys
 * in one fixed order and leaves out four of the world parts and the position when there are none.
 * Reading checks the version first, then goes key by key: a bad single value takes its default,
 * while lists pass through a cap and a check of each entry, and the losses are tallied in the
 * record itself. Nothing here touches the disk or the live run.
 */
#include "game/frame/run_save_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/core/math.h"
#include "engine/core/record.h"
#include "game/content/items.h"
#include "game/frame/meta.h"

namespace game {

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Variant;

// These ceilings reject and do not clamp: a hunger of 250 is past 100 and becomes the default 100,
// and a sick value past its own ceiling becomes 0.
constexpr double NEED_MAX = 100.0;
constexpr double SICK_MAX = 1e6;
constexpr double CLOCK_MAX = 1e9;
constexpr int64_t COUNT_MAX = 1'000'000;

template <class T, class ToVariant>
Array list_of(const std::vector<T>& items, ToVariant to_variant) {
    Array a;
    a.reserve(items.size());
    for (const T& item : items) a.push_back(to_variant(item));
    return a;
}

// The first LIST_MAX entries of a list or map; the rest are counted in `dropped`.
template <class List>
std::span<const typename List::const_iterator::value_type> capped(const List& list, int64_t& dropped) {
    const size_t n = std::min(list.size(), RunSaveData::LIST_MAX);
    dropped += int64_t(list.size() - n);
    // A view into the list, not a copy, so the list has to outlive the loop over it.
    return {list.begin(), n};
}

// Reads the entries of a list that parse, up to `limit`; the rest are counted as skipped.
template <class T, class FromVariant>
std::vector<T> read_list(const Dictionary& d, const char* key, FromVariant from_variant, RunSaveData& s,
                         size_t limit = std::numeric_limits<size_t>::max()) {
    std::vector<T> out;
    for (const Variant& e : capped(engine::rec_array(d, key), s.dropped)) {
        std::optional<T> item = from_variant(e);
        // The limit counts kept entries, so malformed ones use up no room. Twelve good stash slots
        // with a limit of 10 give 10 kept and 2 skipped.
        if (!item || out.size() >= limit) {
            ++s.skipped;
            continue;
        }
        out.push_back(std::move(*item));
    }
    return out;
}

Dictionary flag_map(const std::vector<std::string>& ids) {
    Dictionary d;
    for (const std::string& id : ids) d.set(id, true);
    return d;
}

// Keeps the value whatever its type and only tells a missing key from a present one; checking the
// content is left to whoever restores the part.
std::optional<Variant> optional_part(const Dictionary& d, const char* key) {
    const Variant* v = d.find(key);
    if (!v) return std::nullopt;
    return *v;
}

}  // namespace

Dictionary RunSaveData::to_dictionary() const {
    Dictionary d;
    // The current version goes out, not v, so a record read from a version 1 save is written as 2.
    d.set("v", VERSION);
    d.set("revive_used", revive_used);
    d.set("survivor", survivor);
    d.set("day", day);
    Array boon_list;
    for (const std::string& b : boons) boon_list.emplace_back(b);
    d.set("boons", std::move(boon_list));
    d.set("boon_day", boon_day);
    d.set("hunger", hunger);
    d.set("thirst", thirst);
    d.set("health", health);
    d.set("warmth", warmth);
    d.set("sick", sick);
    d.set("bag", list_of(bag, bag_slot_to_variant));
    d.set("stash", list_of(stash, bag_slot_to_variant));
    d.set("crafted", flag_map(crafted));
    d.set("camp_lit", camp_lit);
    d.set("camp_fuel", camp_fuel);
    d.set("structs", list_of(structs, struct_record_to_variant));
    d.set("loot", list_of(loot, loot_find_to_variant));
    d.set("town", town);
    d.set("used", list_of(used, used_entry_to_variant));
    Dictionary storms;
    for (const auto& [day_n, at] : storm_at) storms.set(day_n, at);  // int keys stay ints
    d.set("storm_at", std::move(storms));
    if (events) d.set("events", *events);
    if (wires) d.set("wires", *wires);
    if (traps) d.set("traps", *traps);
    if (landmarks) d.set("landmarks", *landmarks);
    d.set("looters_off", looters_off);
    d.set("raft", raft);
    if (pos) d.set("pos", *pos);
    d.set("facing", facing);
    // Unlike the four parts above, these two keys are written even when there is nothing to save,
    // as an empty dictionary, so a reread record has them set.
    d.set("plan", plan.value_or(Variant(Dictionary{})));
    d.set("score", score.value_or(Variant(Dictionary{})));
    d.set("saved", saved);
    d.set("clock", clock);
    return d;
}

std::optional<RunSaveData> RunSaveData::from_dictionary(const Dictionary& d) {
    using engine::rec_bool;
    using engine::rec_float;
    using engine::rec_int;

    RunSaveData s;
    s.v = rec_int(d, "v", 0);
    if (s.v != 1 && s.v != 2) return std::nullopt;

    s.revive_used = rec_bool(d, "revive_used", false);
    s.survivor = engine::rec_string(d, "survivor", "rider");
    s.day = rec_int(d, "day", 2, 1, 7);
    for (const Variant& b : capped(engine::rec_array(d, "boons"), s.dropped)) {
        // Unknown ids and repeats are both refused: packrat, packrat, flying, 3, tinkerer leaves
        // packrat and tinkerer and adds three to skipped.
        const bool ok = b.is_string() && Meta::find_boon(b.as_string_ref()) &&
                        std::find(s.boons.begin(), s.boons.end(), b.as_string_ref()) == s.boons.end();
        if (!ok) {
            ++s.skipped;
            continue;
        }
        s.boons.push_back(b.as_string());
    }
    s.boon_day = rec_int(d, "boon_day", 0, -1, 7);
    s.hunger = rec_float(d, "hunger", 100.0, 0.0, NEED_MAX);
    s.thirst = rec_float(d, "thirst", 100.0, 0.0, NEED_MAX);
    s.health = rec_float(d, "health", 100.0, 0.0, NEED_MAX);
    s.warmth = rec_float(d, "warmth", 100.0, 0.0, NEED_MAX);
    s.sick = rec_float(d, "sick", 0.0, 0.0, SICK_MAX);
    s.bag = read_list<BagSlot>(d, "bag", bag_slot_from_variant, s, BAG_SLOTS_MAX);
    s.stash = read_list<BagSlot>(d, "stash", bag_slot_from_variant, s, STASH_SLOTS);
    for (const auto& [k, val] : capped(engine::rec_dict(d, "crafted"), s.dropped)) {
        if (!k.is_string() || !engine::var_bool(val, false) || !Items::find_recipe(k.as_string_ref())) {
            ++s.skipped;
            continue;
        }
        s.crafted.push_back(k.as_string());
    }
    s.camp_lit = rec_bool(d, "camp_lit", false);
    s.camp_fuel = rec_float(d, "camp_fuel", FIRE_FUEL, 0.0, FIRE_FUEL_MAX);
    s.structs = read_list<StructRecord>(d, "structs", struct_record_from_variant, s);
    s.loot = read_list<LootFind>(d, "loot", loot_find_from_variant, s);
    s.town = rec_int(d, "town", -1, 0, engine::REC_INT_MAX);
    // The number alone cannot tell a missing town from an unreadable or negative one, since all of
    // them read as -1; this flag can.
    s.town_named = d.has("town");
    s.used = read_list<UsedEntry>(d, "used", used_entry_from_variant, s);
    for (const auto& [k, val] : capped(engine::rec_dict(d, "storm_at"), s.dropped)) {
        // Only whole day numbers: a storm keyed by 3.0 or "3" would never start.
        const double at = engine::var_float(val, -1.0, 0.0, 1.0);
        // The fallback of -1 lies outside the valid 0 to 1, so a fraction that is no number or is
        // too large, such as 7.5, drops the whole entry.
        if (!k.is_int() || k.as_int() < 1 || k.as_int() > 7 || at < 0.0) {
            ++s.skipped;
            continue;
        }
        s.storm_at[k.as_int()] = at;
    }
    s.events = optional_part(d, "events");
    s.wires = optional_part(d, "wires");
    s.traps = optional_part(d, "traps");
    s.landmarks = optional_part(d, "landmarks");
    s.looters_off = rec_int(d, "looters_off", 0, 0, COUNT_MAX);
    s.raft = engine::rec_dict(d, "raft");
    const engine::Vector3 nan3(std::numeric_limits<float>::quiet_NaN());
    const engine::Vector3 p = engine::rec_vector3(d, "pos", nan3);
    // With NaN as the fallback, a missing or malformed position ends up as none, and so does a
    // saved one that is not finite.
    if (engine::is_finite(p)) s.pos = p;
    s.facing = rec_float(d, "facing", 0.0);
    s.plan = optional_part(d, "plan");
    s.score = optional_part(d, "score");
    s.saved = engine::rec_string(d, "saved");
    s.clock = rec_float(d, "clock", 0.0, 0.0, CLOCK_MAX);
    return s;
}

}  // namespace game
