/*
 * Turns bag slots, structures, loose loot and used objects into save variants and back. The
 * writers store the fields as they stand. The readers return nullopt when an entry's item, kind or
 * position can't be trusted to identify it, while lesser numbers are clamped or given a default.
 * Slots and structures are dictionaries; loot and used objects are arrays read by index, with the
 * length telling which form it is, so the order of elements is part of the save format.
 */
#include "game/frame/run_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math.h"
#include "engine/core/record.h"
#include "game/content/items.h"

namespace game {

namespace {

// NaN is the fallback for a value that isn't a vector, so the one finite check in required_pos
// rejects missing, mistyped and infinite positions alike.
constexpr float NO_COORD = std::numeric_limits<float>::quiet_NaN();
const engine::Vector3 NO_POS{NO_COORD, NO_COORD, NO_COORD};
constexpr int64_t STOCK_MAX = 1'000'000;
constexpr int64_t FLOOR_MAX = 1000;

// A position that must be there: a 3D vector (or a list of three numbers) with finite parts.
std::optional<engine::Vector3> required_pos(const engine::Variant& v) {
    const engine::Vector3 p = engine::var_vector3(v, NO_POS);
    if (!engine::is_finite(p)) return std::nullopt;
    return p;
}

}  // namespace

engine::Variant bag_slot_to_variant(const BagSlot& s) {
    engine::Dictionary d;
    d.set("id", s.id);
    d.set("n", s.n);
    d.set("dur", s.dur);
    return d;
}

std::optional<BagSlot> bag_slot_from_variant(const engine::Variant& v) {
    if (!v.is_dictionary()) return std::nullopt;
    const engine::Dictionary& d = v.as_dictionary();
    const ItemDef* def = Items::find(engine::rec_string(d, "id"));
    if (!def) return std::nullopt;
    BagSlot s;
    s.id = std::string(def->id);
    // Out-of-range counts are clamped rather than dropped: the slot itself is real.
    const int64_t n = engine::rec_int(d, "n", 1);
    // With a stack of 10, a saved 25 becomes 10 and a saved -3 becomes 1. The clamp runs in 64
    // bits before the cast, so a huge number can't wrap around, and it needs a stack of at least
    // 1.
    s.n = int(std::clamp<int64_t>(n, 1, def->stack));
    const int64_t dur = engine::rec_int(d, "dur", def->dur);
    s.dur = int(std::clamp<int64_t>(dur, 0, def->dur));
    return s;
}

// A bridge is stored as kind and spot alone, matching the early return in the reader.
engine::Variant struct_record_to_variant(const StructRecord& r) {
    engine::Dictionary d;
    d.set("kind", r.kind);
    if (r.is_bridge()) {
        d.set("spot", r.spot);
        return d;
    }
    d.set("pos", r.pos);
    d.set("lit", r.lit);
    d.set("fuel", r.fuel);
    d.set("stock", r.stock);
    d.set("yaw", r.yaw.value_or(0.0));
    return d;
}

std::optional<StructRecord> struct_record_from_variant(const engine::Variant& v) {
    if (!v.is_dictionary()) return std::nullopt;
    const engine::Dictionary& d = v.as_dictionary();
    StructRecord r;
    r.kind = engine::rec_string(d, "kind");
    if (r.is_bridge()) {
        const engine::Variant* spot = d.find("spot");
        // The spot is all that locates a bridge, so an empty one drops the record.
        if (!spot || !spot->is_dictionary() || spot->as_dictionary().empty()) return std::nullopt;
        r.spot = spot->as_dictionary();
        return r;
    }
    // A new kind of structure has to be added here too, or its records are dropped on load.
    if (r.kind != "firepit" && r.kind != "boiler" && r.kind != "lean_to") return std::nullopt;
    const std::optional<engine::Vector3> pos = required_pos(engine::rec_field(d, "pos"));
    if (!pos) return std::nullopt;
    r.pos = *pos;
    r.lit = engine::rec_bool(d, "lit", false);
    r.fuel = engine::rec_float(d, "fuel", FIRE_FUEL, 0.0, FIRE_FUEL_MAX);
    r.stock = engine::rec_int(d, "stock", 0, 0, STOCK_MAX);
    // NaN marks a missing yaw, because 0 is a real facing; yaw then stays empty.
    const double yaw = engine::rec_float(d, "yaw", std::numeric_limits<double>::quiet_NaN());
    if (std::isfinite(yaw)) r.yaw = yaw;
    return r;
}

// The array has four elements, or five when the building type is known.
engine::Variant loot_find_to_variant(const LootFind& f) {
    engine::Array a{f.item, f.count, f.pos, f.floor};
    if (f.bld) a.emplace_back(*f.bld);
    return a;
}

std::optional<LootFind> loot_find_from_variant(const engine::Variant& v) {
    if (!v.is_array()) return std::nullopt;
    const engine::Array& a = v.as_array();
    if (a.size() != 4 && a.size() != 5) return std::nullopt;
    const ItemDef* def = Items::find(engine::elem_string(a, 0));
    if (!def) return std::nullopt;
    const std::optional<engine::Vector3> pos = required_pos(engine::elem_at(a, 2));
    if (!pos) return std::nullopt;
    LootFind f;
    f.item = std::string(def->id);
    // A missing count reads as 1; others are held between 1 and the item's stack.
    f.count = int(std::clamp<int64_t>(engine::elem_int(a, 1, 1), 1, def->stack));
    f.pos = *pos;
    f.floor = engine::elem_int(a, 3, 0, 0, FLOOR_MAX);
    if (a.size() == 5) f.bld = engine::elem_string(a, 4);
    return f;
}

// Three elements without an identity, six with one; the reader accepts no other length.
engine::Variant used_entry_to_variant(const UsedEntry& u) {
    if (u.kind.empty()) return engine::Array{u.uid, u.searched, u.visible};
    return engine::Array{u.uid, u.searched, u.visible, u.kind, u.prop, u.at};
}

std::optional<UsedEntry> used_entry_from_variant(const engine::Variant& v) {
    if (!v.is_array()) return std::nullopt;
    const engine::Array& a = v.as_array();
    // The uid must really be an integer; a default here would let a broken entry through.
    if ((a.size() != 3 && a.size() != 6) || !engine::elem_at(a, 0).is_int()) return std::nullopt;
    UsedEntry u;
    u.uid = engine::elem_int(a, 0, -1);
    u.searched = engine::elem_bool(a, 1, false);
    u.visible = engine::elem_bool(a, 2, true);
    // The short form ends here, with kind left empty to show that it has no identity.
    if (a.size() == 3) return u;
    // The identity must be whole: a kind, a prop name (may be empty) and a finite position.
    const std::optional<engine::Vector3> at = required_pos(engine::elem_at(a, 5));
    // A six-element entry with a broken identity is dropped whole and not cut down to its uid.
    if (!engine::elem_at(a, 3).is_string() || engine::elem_string(a, 3).empty() || !engine::elem_at(a, 4).is_string() || !at)
        return std::nullopt;
    u.kind = engine::elem_string(a, 3);
    u.prop = engine::elem_string(a, 4);
    u.at = *at;
    return u;
}

}  // namespace game
