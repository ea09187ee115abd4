#include "game/content/items.h"

#include <algorithm>
#include <cctype>

#include "engine/ui/translation.h"

namespace game {

namespace {

using K = ItemKind;

constexpr ItemDef ITEM_ROWS[] = {
    {.id = "plank", .name = "Planks", .short_name = "plank", .kind = K::Mat, .stack = 10, .prop = "wooden_crate_01"},
    {.id = "scrap", .name = "Scrap metal", .short_name = "scrap", .kind = K::Mat, .stack = 10,
     .prop = "assets/props/items/can_rusted/can_rusted.gltf"},
    {.id = "cloth", .name = "Cloth", .kind = K::Mat, .stack = 10, .prop = "trashbag"},
    {.id = "rope", .name = "Rope", .kind = K::Mat, .stack = 10, .prop = "wooden_crate_02"},
    {.id = "plastic", .name = "Plastic tarp", .short_name = "tarp", .kind = K::Mat, .stack = 10,
     .prop = "plastic_crate_02"},
    {.id = "fuel", .name = "Fuel", .kind = K::Mat, .stack = 10, .prop = "metal_jerrycan"},
    {.id = "flare_kit", .name = "Flare cartridges", .short_name = "cartridges", .kind = K::Mat, .stack = 10,
     .prop = "assets/props/items/ammo_box/ammo_box.gltf"},
    {.id = "flare_pistol", .name = "Flare pistol", .short_name = "pistol", .kind = K::Mat, .stack = 1},
    {.id = "igniter", .name = "Dry igniter", .short_name = "igniter", .kind = K::Mat, .stack = 1},
    {.id = "igniter_wet", .name = "Soaked igniter", .kind = K::Mat, .stack = 1},
    {.id = "dry_bag", .name = "Dry bag", .kind = K::Tool, .stack = 1},
    {.id = "radio_set", .name = "Broken radio", .short_name = "broken radio", .kind = K::Mat, .stack = 1},
    {.id = "battery", .name = "Battery", .kind = K::Mat, .stack = 3},
    {.id = "radio", .name = "Working radio", .kind = K::Tool, .stack = 1},
    {.id = "canned", .name = "Tinned food", .kind = K::Food, .stack = 5, .hunger = 25.0f,
     .prop = "assets/props/items/russian_food_cans_01/russian_food_cans_01.gltf"},
    {.id = "water", .name = "Bottled water", .kind = K::Drink, .stack = 5, .thirst = 30.0f,
     .prop = "plastic_bottle_gallon"},
    {.id = "clean_water", .name = "Clean water", .kind = K::Drink, .stack = 5, .thirst = 25.0f,
     .prop = "assets/props/items/pot_enamel_01/pot_enamel_01.gltf"},
    {.id = "tomatoes", .name = "Tomatoes", .kind = K::Food, .stack = 5, .hunger = 12.0f, .thirst = 8.0f},
    {.id = "honey", .name = "Honey", .kind = K::Food, .stack = 3, .hunger = 22.0f, .health = 4.0f},
    {.id = "raw_fish", .name = "Raw fish", .kind = K::Food, .stack = 5, .hunger = 15.0f, .sick = 0.3f},
    {.id = "cooked_fish", .name = "Cooked fish", .kind = K::Food, .stack = 5, .hunger = 35.0f, .health = 5.0f},
    {.id = "bandage", .name = "Bandage", .kind = K::Med, .stack = 5, .health = 30.0f, .prop = "medical_box"},
    {.id = "medicine", .name = "Antibiotics", .short_name = "antibiotics", .kind = K::Med, .stack = 3,
     .health = 10.0f, .cure = true},
    {.id = "pot", .name = "Cooking pot", .short_name = "pot", .kind = K::Tool, .stack = 1, .dur = 1},
    {.id = "pot_flood", .name = "Pot of floodwater", .short_name = "floodwater", .kind = K::Mat, .stack = 1},
    {.id = "axe", .name = "Axe", .kind = K::Tool, .stack = 1, .dur = 40,
     .prop = "assets/props/items/hatchet/hatchet.gltf"},
    {.id = "spear", .name = "Spear", .kind = K::Tool, .stack = 1, .dur = 30},
    {.id = "fishing_spear", .name = "Fishing spear", .kind = K::Tool, .stack = 1, .dur = 25},
    {.id = "fishing_rod", .name = "Fishing rod", .kind = K::Tool, .stack = 1, .dur = 20},
    {.id = "torch", .name = "Torch", .kind = K::Tool, .stack = 1, .dur = 90},
    {.id = "flare", .name = "Signal flare", .kind = K::Tool, .stack = 1, .dur = 1},
    {.id = "golden_egg", .name = "Golden Egg", .kind = K::Mat, .stack = 1},
    {.id = "compass", .name = "Sundial compass", .kind = K::Tool, .stack = 1},
    {.id = "tablets", .name = "Purification tablets", .kind = K::Tool, .stack = 3},
};

constexpr RecipeDef RECIPE_ROWS[] = {
    {"axe", "Axe", {{{"plank", 2}, {"scrap", 1}, {"rope", 1}}}, "Chop furniture into planks"},
    {"spear", "Spear", {{{"plank", 2}, {"scrap", 1}}}, "Defence (looters, predator)"},
    {"fishing_spear", "Fishing spear", {{{"spear", 1}, {"rope", 1}}}, "Fish from roof edges and in the water"},
    {"fishing_rod", "Fishing rod", {{{"plank", 1}, {"rope", 1}, {"scrap", 1}}},
     "Cast from any roof edge, raft or ledge: slower, but bites more often"},
    {"torch", "Torch", {{{"plank", 1}, {"cloth", 1}, {"fuel", 1}}}, "Light for 90 s"},
    {"campfire", "Campfire", {{{"plank", 4}, {"fuel", 1}}}, "Cook, rest and heal", true},
    {"pot", "Cooking pot", {{{"scrap", 2}}}, "Fill it in the flood, boil it at a lit fire: clean water"},
    {"boiler", "Rain collector", {{{"scrap", 2}, {"plastic", 1}}},
     "Fills with rain: clean water to drink (faster in a storm)", true},
    {"lean_to", "Lean-to", {{{"plank", 4}, {"cloth", 2}, {"rope", 1}}}, "Rest heals twice as fast", true},
    {"flare", "Signal flare", {{{"flare_kit", 1}, {"flare_pistol", 1}, {"igniter", 1}}},
     "Fire it from the landing zone when the helicopter comes", false, "rescue"},
    {"radio", "Radio", {{{"radio_set", 1}, {"battery", 1}, {"scrap", 1}}},
     "Hear the coastguard: they name the landing zone", false, "rescue"},
    {"dry_bag", "Dry bag", {{{"plastic", 2}, {"rope", 1}}}, "Keeps the igniter dry when you swim", false, "rescue"},
    {"raft", "Raft", {{{"plank", 4}, {"rope", 1}, {"plastic", 1}}}, "Paddle between roofs: no stamina, stay dry",
     true},
    {"trap_tripwire", "Tripwire", {{{"rope", 1}, {"scrap", 2}}}, "Trips him; the cans tell you where he is", true,
     "trap"},
    {"trap_nails", "Nail board", {{{"plank", 1}, {"scrap", 2}}}, "25 damage, he limps for the rest of his visit",
     true, "trap"},
    {"trap_snare", "Rope snare", {{{"rope", 2}, {"plank", 1}}}, "Holds him 6 s: time to fight him", true, "trap"},
    {"trap_decoy", "Decoy stash", {{{"cloth", 1}, {"plank", 1}, {"canned", 1}}}, "He takes the bait, not your stash",
     true, "trap"},
};

constexpr BuildingType BUILDING_ROWS[] = {
    {"apartments", "FLOODED APARTMENTS",
     "Windows smashed below the waterline \u2014 DIVE in; deeper floors hold better finds"},
    {"pharmacy", "PHARMACY", "Bandages and clean water inside \u2014 DIVE in through the windows"},
    {"hardware", "HARDWARE STORE", "Rope, scrap and fuel \u2014 maybe a flare kit on the ground floor"},
    {"shop", "CORNER SHOP", "Tinned food and bottled water \u2014 DIVE in before it's all under"},
};

struct BuildingLoot {
    std::string_view type;
    std::vector<LootTable> floors;
};

const std::vector<BuildingLoot>& building_loot() {
    static const std::vector<BuildingLoot> TABLE = {
        {"pharmacy",
         {{{"bandage", 2, 4.0}, {"clean_water", 1, 2.0}, {"water", 1, 2.0}, {"medicine", 1, 2.5}},
          {{"bandage", 1, 3.0}, {"water", 1, 2.0}, {"cloth", 2, 2.0}, {"medicine", 1, 1.5}},
          {{"bandage", 1, 2.0}, {"canned", 1, 2.1}, {"cloth", 1, 2.0}}}},
        {"hardware",
         {{{"rope", 2, 3.0}, {"scrap", 2, 3.0}, {"fuel", 1, 2.0}, {"flare_kit", 1, 1.5}, {"battery", 1, 1.5}},
          {{"rope", 1, 3.0}, {"scrap", 1, 2.0}, {"plank", 2, 2.0}, {"plastic", 1, 2.0}, {"battery", 1, 1.0}},
          {{"plank", 2, 3.0}, {"plastic", 1, 2.0}, {"cloth", 1, 1.0}}}},
        {"shop",
         {{{"canned", 3, 6.0}, {"water", 3, 4.0}, {"fuel", 1, 1.0}, {"battery", 1, 1.0}},
          {{"canned", 3, 5.0}, {"water", 2, 4.0}, {"cloth", 1, 1.0}}}},
    };
    return TABLE;
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::span<const ItemDef> Items::ITEMS{ITEM_ROWS};
const std::span<const RecipeDef> Items::RECIPES{RECIPE_ROWS};
const std::span<const BuildingType> Items::BUILDING_TYPES{BUILDING_ROWS};

const std::vector<LootTable>& Items::DIVE_LOOT() {
    static const std::vector<LootTable> TABLE = {
        {{"scrap", 2, 4.0}, {"fuel", 1, 3.0}, {"bandage", 1, 2.0}, {"flare_kit", 1, 1.2}},
        {{"rope", 1, 3.0}, {"scrap", 1, 2.0}, {"bandage", 1, 2.0}, {"cloth", 2, 2.0}, {"canned", 1, 1.4}},
        {{"canned", 1, 3.5}, {"water", 1, 3.0}, {"cloth", 2, 2.0}, {"plastic", 1, 2.0}},
    };
    return TABLE;
}

const std::vector<ScavengeEntry>& Items::SCAVENGE() {
    static const std::vector<ScavengeEntry> TABLE = {
        {"wooden_crate_01", {{"plank", 3, 1.0}}},
        {"wooden_crate_02", {{"plank", 3, 1.0}, {"rope", 1, 0.3}}},
        {"plank_bundle", {{"plank", 2, 1.0}, {"plank", 1, 0.5}}},
        {"plastic_crate_01", {{"plastic", 1, 1.0}, {"scrap", 1, 0.3}}},
        {"plastic_crate_02", {{"plastic", 1, 1.0}, {"canned", 1, 0.18}}},
        {"trashbag", {{"cloth", 1, 0.7}, {"plastic", 1, 0.4}, {"canned", 1, 0.21}}},
        {"cardboard_box_01", {{"canned", 1, 0.6}, {"canned", 1, 0.2}, {"cloth", 1, 0.4}}},
        {"metal_jerrycan", {{"fuel", 1, 1.0}}},
        {"plastic_jerrycan", {{"fuel", 1, 0.8}}},
        {"small_lpg_tank", {{"fuel", 1, 1.0}}},
        {"plastic_bottle_gallon", {{"water", 1, 0.5}, {"plastic", 1, 0.5}}},
        {"wooden_picnic_table", {{"plank", 3, 1.0}}},
        {"life_tomato", {{"tomatoes", 1, 1.0}, {"tomatoes", 1, 0.75}}},
        {"life_veg", {{"tomatoes", 1, 0.42}, {"canned", 1, 0.1}}},
        {"life_hive", {{"honey", 1, 0.75}, {"honey", 1, 0.15}}},
        {"life_butt", {{"clean_water", 2, 1.0}}},
        {"life_lamp", {{"fuel", 1, 1.0}, {"cloth", 1, 0.4}}},
        {"life_laundry", {{"cloth", 2, 1.0}, {"rope", 1, 0.6}}},
        {"life_party", {{"water", 1, 0.8}, {"canned", 1, 0.35}, {"rope", 1, 0.5}}},
        {"shelf_pharmacy", {{"bandage", 1, 0.7}, {"clean_water", 1, 0.3}, {"medicine", 1, 0.2}}},
        {"shelf_shop", {{"canned", 2, 1.0}, {"canned", 1, 0.6}, {"water", 2, 1.0}, {"water", 1, 0.5}}},
        {"shelf_hardware", {{"scrap", 1, 0.7}, {"rope", 1, 0.3}, {"battery", 1, 0.08}}},
    };
    return TABLE;
}

const ItemDef* Items::find(std::string_view id) {
    for (const ItemDef& d : ITEMS)
        if (d.id == id) return &d;
    return nullptr;
}

const RecipeDef* Items::find_recipe(std::string_view id) {
    for (const RecipeDef& r : RECIPES)
        if (r.id == id) return &r;
    return nullptr;
}

const LootTable* Items::scavenge_rows(std::string_view prop) {
    for (const ScavengeEntry& e : SCAVENGE())
        if (e.prop == prop) return &e.rows;
    return nullptr;
}

bool Items::needs_axe(std::string_view prop) {
    return std::find(std::begin(NEEDS_AXE), std::end(NEEDS_AXE), prop) != std::end(NEEDS_AXE);
}

const LootTable& Items::loot_table(std::string_view btype, int floor_i) {
    const std::vector<LootTable>* floors = &DIVE_LOOT();
    for (const BuildingLoot& b : building_loot())
        if (b.type == btype) floors = &b.floors;
    const int last = int(floors->size()) - 1;
    return (*floors)[size_t(std::clamp(floor_i, 0, last))];
}

LootDraw Items::roll(const LootTable& table, double u) {
    if (table.empty()) return {};
    double total = 0.0;
    for (const LootRow& row : table) total += row.w;
    double r = u * total;
    for (const LootRow& row : table) {
        r -= row.w;
        if (r <= 0.0) return {row.id, row.count};
    }
    // Rounding at the very top of the range: fall back to the first row.
    return {table.front().id, table.front().count};
}

std::string Items::name_of(std::string_view id) {
    const ItemDef* d = find(id);
    return d ? engine::tr(d->name) : std::string(id);
}

std::string Items::lower_name_of(std::string_view id) { return to_lower(name_of(id)); }

std::string_view Items::building_name(std::string_view btype) {
    for (const BuildingType& b : BUILDING_TYPES)
        if (b.type == btype) return b.name;
    return {};
}

std::string_view Items::building_hint(std::string_view btype) {
    for (const BuildingType& b : BUILDING_TYPES)
        if (b.type == btype) return b.hint;
    return {};
}

}  // namespace game
