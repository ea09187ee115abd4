#pragma once
// The game's fixed vocabulary of things: every item with its kind, stack size, durability and need
// effects, every recipe with its cost, the weighted loot tables of the dive buildings, the drop
// lists of searchable props and the names of the building types. Constant tables and a few static
// routines; never instanced.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class ItemKind { Mat, Tool, Food, Drink, Med };

// One row of ITEMS.
struct ItemDef {
    std::string_view id;
    std::string_view name;        // display name, a translation key
    std::string_view short_name;  // shorter name for cost lines; empty: use `name`
    ItemKind kind = ItemKind::Mat;
    int stack = 1;                // most units one bag or stash slot holds
    int dur = 0;                  // uses left when the item enters a slot; 0: no durability
    float hunger = 0.0f;          // need points restored when eaten / drunk / applied
    float thirst = 0.0f;
    float health = 0.0f;
    float sick = 0.0f;            // chance of falling sick when eaten
    bool cure = false;            // using it ends sickness
    std::string_view prop;        // world model: a prop name or a full model path; empty: built-in
};

struct CostEntry {
    std::string_view id;
    int count = 0;
};

// One row of RECIPES.
struct RecipeDef {
    std::string_view id;    // the item made, or the structure / boat / trap built
    std::string_view name;
    std::array<CostEntry, 3> cost_rows{};  // in the recipe's order; unused rows have count 0
    std::string_view use;   // one line shown with the recipe
    bool place = false;     // built in the world instead of entering the bag
    std::string_view cat;   // "rescue", "trap" or empty

    // The cost entries in use, in order.
    std::span<const CostEntry> cost() const {
        size_t n = 0;
        while (n < cost_rows.size() && cost_rows[n].count > 0) ++n;
        return {cost_rows.data(), n};
    }
};

// [item id, count, w]: w is a weight in the dive tables and an independent chance in SCAVENGE.
struct LootRow {
    std::string_view id;
    int count = 1;
    double w = 0.0;
};
using LootTable = std::vector<LootRow>;

struct LootDraw {
    std::string_view id;  // empty when the table was empty
    int count = 0;
};

struct BuildingType {
    std::string_view type;
    std::string_view name;  // banner and map title
    std::string_view hint;  // the line under the banner when first nearing such a building
};

struct ScavengeEntry {
    std::string_view prop;
    LootTable rows;  // independent chances
};

class Items {
public:
    static const std::span<const ItemDef> ITEMS;
    static const std::span<const RecipeDef> RECIPES;
    static const std::vector<LootTable>& DIVE_LOOT();  // floors, floor 0 first
    static const std::span<const BuildingType> BUILDING_TYPES;
    static const std::vector<ScavengeEntry>& SCAVENGE();
    static constexpr std::string_view NEEDS_AXE[] = {"wooden_picnic_table"};

    // The row of an item id, or null when ITEMS has no such id.
    static const ItemDef* find(std::string_view id);
    static const RecipeDef* find_recipe(std::string_view id);
    // The drop list of a searchable prop, or null when the prop is not searchable.
    static const LootTable* scavenge_rows(std::string_view prop);
    static bool needs_axe(std::string_view prop);
    // Floor list for a building type (the dive table for a type without one of its own); the floor
    // index is capped at the last floor of that table, a negative one reads floor 0.
    static const LootTable& loot_table(std::string_view btype, int floor_i);
    // One weighted draw with a uniform value u in [0, 1].
    static LootDraw roll(const LootTable& table, double u);
    // The same draw from a generator (anything with `randf()` giving [0, 1]).
    template <class R>
    static LootDraw roll(const LootTable& table, R& rng) {
        return roll(table, double(rng.randf()));
    }
    // The display name of an item, or the id itself when ITEMS has no such id.
    static std::string name_of(std::string_view id);
    // The name in lower case, as messages and cost lines show it.
    static std::string lower_name_of(std::string_view id);
    static std::string_view building_name(std::string_view btype);
    static std::string_view building_hint(std::string_view btype);
};

}  // namespace game
