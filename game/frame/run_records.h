#pragma once
// The list entries of the run save and their typed reads. A save may come from the cloud, so every
// reader checks types and ranges: a malformed entry or one naming an unknown item or kind is
// skipped (the caller counts it), counts are clamped to what a slot can hold, reals must be finite.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/math_types.h"
#include "engine/core/variant.h"
#include "game/frame/bag_slot.h"

namespace game {

inline constexpr double FIRE_FUEL = 300.0;     // game seconds of a full fire pit
inline constexpr double FIRE_FUEL_MAX = 1e7;   // far beyond any fire's life; more counts as missing

// One built structure: a plank bridge on its spot, or a fire pit, rain collector or lean-to.
struct StructRecord {
    std::string kind;             // "bridge", "firepit", "boiler" or "lean_to"
    engine::Dictionary spot;      // bridge: the spot it was built on
    engine::Vector3 pos{0.0f};    // the others: the structure's position
    bool lit = false;             // fire pit burning
    double fuel = FIRE_FUEL;      // fire pit fuel (game seconds)
    int64_t stock = 0;            // rain collector: collected water
    std::optional<double> yaw;    // lean-to facing; none: face the way the survivor faces

    bool is_bridge() const { return kind == "bridge"; }
};

// One loose loot item lying in the world.
struct LootFind {
    std::string item;
    int count = 1;
    engine::Vector3 pos{0.0f};
    int64_t floor = 0;
    std::optional<std::string> bld;  // building type; older saves have none
};

// One searched or taken world object: its registration number (an index into the interactables
// list in version-1 saves), whether it is searched, whether it is shown, and what it is: its kind
// and prop as the town built it and where it stood then. Registration numbers follow the order
// the town registers in, which can change from launch to launch; the identity does not. Older
// saves carry no identity (`kind` empty).
struct UsedEntry {
    int64_t uid = -1;
    bool searched = false;
    bool visible = true;
    std::string kind;
    std::string prop;
    engine::Vector3 at{0.0f};
};

engine::Variant bag_slot_to_variant(const BagSlot& s);
// nullopt for a malformed slot or an unknown item; `n` is clamped to 1..stack, `dur` to 0..the
// item's durability (missing: a fresh item's).
std::optional<BagSlot> bag_slot_from_variant(const engine::Variant& v);

engine::Variant struct_record_to_variant(const StructRecord& r);
std::optional<StructRecord> struct_record_from_variant(const engine::Variant& v);

engine::Variant loot_find_to_variant(const LootFind& f);
std::optional<LootFind> loot_find_from_variant(const engine::Variant& v);

engine::Variant used_entry_to_variant(const UsedEntry& u);
std::optional<UsedEntry> used_entry_from_variant(const engine::Variant& v);

}  // namespace game
