/*
 * Holds the fixed tables of items, recipes, building banners and loot, with the lookups over them.
 * The lookups scan from the top and take the first match, so a repeated key would hide the later
 * row. A dive find goes through two calls: loot_table picks the rows for a building type and
 * floor, then roll draws one row from a number the caller supplies. Table texts are only marked
 * for translation; name_of translates when called, while building_name and building_hint return
 * the marked text as it stands.
 */
#include "game/content/items.h"

#include "engine/ui/translation.h"

#include <algorithm>
#include <cctype>

namespace game {

namespace {

using K = ItemKind;
using engine::tr_noop;

// TRANSLATORS: item names, shown in the bag, the craft wheel and in messages. The lower-case
// short names go on cost lines ("2 plank") and in "Need ..." notes: keep them short.
constexpr ItemDef ITEM_ROWS[] = {
    {.id = "plank", .name = tr_noop("Planks"), .short_name = tr_noop("plank"), .kind = K::Mat, .stack = 10, .prop = "wooden_crate_01"},
    {.id = "scrap", .name = tr_noop("Scrap metal"), .short_name = tr_noop("scrap"), .kind = K::Mat, .stack = 10,
     .prop = "assets/props/items/can_rusted/can_rusted.gltf"},
    {.id = "cloth", .name = tr_noop("Cloth"), .kind = K::Mat, .stack = 10, .prop = "trashbag"},
    {.id = "rope", .name = tr_noop("Rope"), .kind = K::Mat, .stack = 10, .prop = "wooden_crate_02"},
    {.id = "plastic", .name = tr_noop("Plastic tarp"), .short_name = tr_noop("tarp"), .kind = K::Mat, .stack = 10,
     .prop = "plastic_crate_02"},
    {.id = "fuel", .name = tr_noop("Fuel"), .kind = K::Mat, .stack = 10, .prop = "metal_jerrycan"},
    {.id = "flare_kit", .name = tr_noop("Flare cartridges"), .short_name = tr_noop("cartridges"), .kind = K::Mat, .stack = 10,
     .prop = "assets/props/items/ammo_box/ammo_box.gltf"},
    {.id = "flare_pistol", .name = tr_noop("Flare pistol"), .short_name = tr_noop("pistol"), .kind = K::Mat, .stack = 1},
    {.id = "igniter", .name = tr_noop("Dry igniter"), .short_name = tr_noop("igniter"), .kind = K::Mat, .stack = 1},
    {.id = "igniter_wet", .name = tr_noop("Soaked igniter"), .kind = K::Mat, .stack = 1},
    {.id = "dry_bag", .name = tr_noop("Dry bag"), .kind = K::Tool, .stack = 1},
    {.id = "radio_set", .name = tr_noop("Broken radio"), .short_name = tr_noop("broken radio"), .kind = K::Mat, .stack = 1},
    {.id = "battery", .name = tr_noop("Battery"), .kind = K::Mat, .stack = 3},
    {.id = "radio", .name = tr_noop("Working radio"), .kind = K::Tool, .stack = 1},
    {.id = "canned", .name = tr_noop("Tinned food"), .kind = K::Food, .stack = 5, .hunger = 25.0f,
     .prop = "assets/props/items/russian_food_cans_01/russian_food_cans_01.gltf"},
    {.id = "water", .name = tr_noop("Bottled water"), .kind = K::Drink, .stack = 5, .thirst = 30.0f,
     .prop = "plastic_bottle_gallon"},
    {.id = "clean_water", .name = tr_noop("Clean water"), .kind = K::Drink, .stack = 5, .thirst = 25.0f,
     .prop = "assets/props/items/pot_enamel_01/pot_enamel_01.gltf"},
    {.id = "tomatoes", .name = tr_noop("Tomatoes"), .kind = K::Food, .stack = 5, .hunger = 12.0f, .thirst = 8.0f},
    {.id = "honey", .name = tr_noop("Honey"), .kind = K::Food, .stack = 3, .hunger = 22.0f, .health = 4.0f},
    {.id = "raw_fish", .name = tr_noop("Raw fish"), .kind = K::Food, .stack = 5, .hunger = 15.0f, .sick = 0.3f},
    {.id = "cooked_fish", .name = tr_noop("Cooked fish"), .kind = K::Food, .stack = 5, .hunger = 35.0f, .health = 5.0f},
    {.id = "bandage", .name = tr_noop("Bandage"), .kind = K::Med, .stack = 5, .health = 30.0f, .prop = "medical_box"},
    {.id = "medicine", .name = tr_noop("Antibiotics"), .short_name = tr_noop("antibiotics"), .kind = K::Med, .stack = 3,
     .health = 10.0f, .cure = true},
    {.id = "pot", .name = tr_noop("Cooking pot"), .short_name = tr_noop("pot"), .kind = K::Tool, .stack = 1, .dur = 1},
    {.id = "pot_flood", .name = tr_noop("Pot of floodwater"), .short_name = tr_noop("floodwater"), .kind = K::Mat, .stack = 1},
    {.id = "axe", .name = tr_noop("Axe"), .kind = K::Tool, .stack = 1, .dur = 40,
     .prop = "assets/props/items/hatchet/hatchet.gltf"},
    {.id = "spear", .name = tr_noop("Spear"), .kind = K::Tool, .stack = 1, .dur = 30},
    {.id = "fishing_spear", .name = tr_noop("Fishing spear"), .kind = K::Tool, .stack = 1, .dur = 25},
    {.id = "fishing_rod", .name = tr_noop("Fishing rod"), .kind = K::Tool, .stack = 1, .dur = 20},
    {.id = "torch", .name = tr_noop("Torch"), .kind = K::Tool, .stack = 1, .dur = 90},
    {.id = "flare", .name = tr_noop("Signal flare"), .kind = K::Tool, .stack = 1, .dur = 1},
    {.id = "golden_egg", .name = tr_noop("Golden Egg"), .kind = K::Mat, .stack = 1},
    {.id = "compass", .name = tr_noop("Sundial compass"), .kind = K::Tool, .stack = 1},
    {.id = "tablets", .name = tr_noop("Purification tablets"), .kind = K::Tool, .stack = 3},
};

// TRANSLATORS: craft recipes: the name, then the one line under it on the craft wheel (about 40
// letters fit on three short lines).
constexpr RecipeDef RECIPE_ROWS[] = {
    {"axe", tr_noop("Axe"), {{{"plank", 2}, {"scrap", 1}, {"rope", 1}}}, tr_noop("Chop furniture into planks")},
    {"spear", tr_noop("Spear"), {{{"plank", 2}, {"scrap", 1}}}, tr_noop("Defence (looters, predator)")},
    {"fishing_spear", tr_noop("Fishing spear"), {{{"spear", 1}, {"rope", 1}}}, tr_noop("Fish from roof edges and in the water")},
    {"fishing_rod", tr_noop("Fishing rod"), {{{"plank", 1}, {"rope", 1}, {"scrap", 1}}},
     tr_noop("Cast from any roof edge, raft or ledge: slower, but bites more often")},
    {"torch", tr_noop("Torch"), {{{"plank", 1}, {"cloth", 1}, {"fuel", 1}}}, tr_noop("Light for 90 s")},
    {"campfire", tr_noop("Campfire"), {{{"plank", 4}, {"fuel", 1}}}, tr_noop("Cook, rest and heal"), true},
    {"pot", tr_noop("Cooking pot"), {{{"scrap", 2}}}, tr_noop("Fill it in the flood, boil it at a lit fire: clean water")},
    {"boiler", tr_noop("Rain collector"), {{{"scrap", 2}, {"plastic", 1}}},
     tr_noop("Fills with rain: clean water to drink (faster in a storm)"), true},
    {"lean_to", tr_noop("Lean-to"), {{{"plank", 4}, {"cloth", 2}, {"rope", 1}}}, tr_noop("Rest heals twice as fast"), true},
    {"flare", tr_noop("Signal flare"), {{{"flare_kit", 1}, {"flare_pistol", 1}, {"igniter", 1}}},
     tr_noop("Fire it from the landing zone when the helicopter comes"), false, "rescue"},
    {"radio", tr_noop("Radio"), {{{"radio_set", 1}, {"battery", 1}, {"scrap", 1}}},
     tr_noop("Hear the coastguard: they name the landing zone"), false, "rescue"},
    {"dry_bag", tr_noop("Dry bag"), {{{"plastic", 2}, {"rope", 1}}}, tr_noop("Keeps the igniter dry when you swim"), false, "rescue"},
    {"raft", tr_noop("Raft"), {{{"plank", 4}, {"rope", 1}, {"plastic", 1}}}, tr_noop("Paddle between roofs: no stamina, stay dry"),
     true},
    {"trap_tripwire", tr_noop("Tripwire"), {{{"rope", 1}, {"scrap", 2}}}, tr_noop("Trips him; the cans tell you where he is"), true,
     "trap"},
    {"trap_nails", tr_noop("Nail board"), {{{"plank", 1}, {"scrap", 2}}}, tr_noop("25 damage, he limps for the rest of his visit"),
     true, "trap"},
    {"trap_snare", tr_noop("Rope snare"), {{{"rope", 2}, {"plank", 1}}}, tr_noop("Holds him 6 s: time to fight him"), true, "trap"},
    {"trap_decoy", tr_noop("Decoy stash"), {{{"cloth", 1}, {"plank", 1}, {"canned", 1}}}, tr_noop("He takes the bait, not your stash"),
     true, "trap"},
};

// TRANSLATORS: building types: the banner when the survivor first nears one (upper case) and the
// line under it.
constexpr BuildingType BUILDING_ROWS[] = {
    {"apartments", tr_noop("FLOODED APARTMENTS"),
     tr_noop("Windows smashed below the waterline \u2014 DIVE in; deeper floors hold better finds")},
    {"pharmacy", tr_noop("PHARMACY"), tr_noop("Bandages and clean water inside \u2014 DIVE in through the windows")},
    {"hardware", tr_noop("HARDWARE STORE"), tr_noop("Rope, scrap and fuel \u2014 maybe a flare kit on the ground floor")},
    {"shop", tr_noop("CORNER SHOP"), tr_noop("Tinned food and bottled water \u2014 DIVE in before it's all under")},
};

// The loot of one building type, where the position in floors is the floor index that loot_table
// takes. The hardware list has flare_kit at index 0 only, in line with its banner hint about the
// ground floor.
struct BuildingLoot {
    std::string_view type;
    // Must hold at least one table, since loot_table clamps the index to the last one.
    std::vector<LootTable> floors;
};

// Types with no entry here, such as apartments, get DIVE_LOOT instead, so adding an entry replaces
// the general tables for that type on all floors.
const std::vector<BuildingLoot>& building_loot() {
    // The numbers in a row are a count and a weight. Weights matter only against the others in the
    // same table: on the first shop floor they add up to 12, so canned at 6.0 comes up half the
    // time, three at once.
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
    // std::tolower takes an int that must fit an unsigned char, so a negative char has to be cast
    // first. The work is done byte by byte; in the C locale the bytes of a UTF-8 letter outside
    // ASCII pass through unchanged.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The spans view the constant arrays above and take their length from them, so a new row needs no
// count changed. The arrays last as long as the program, which keeps pointers to rows valid.
const std::span<const ItemDef> Items::ITEMS{ITEM_ROWS};
// A recipe id need not be an item id: campfire, boiler, lean_to, raft and the traps have no item
// row, and these are the rows whose fifth field is true. Calling find on such an id gives null.
const std::span<const RecipeDef> Items::RECIPES{RECIPE_ROWS};
const std::span<const BuildingType> Items::BUILDING_TYPES{BUILDING_ROWS};

// The general tables by floor index, used for a type that building_loot does not list. Weights are
// relative here too: the first table adds up to 10.2, so scrap at 4.0 has about a 39% share.
const std::vector<LootTable>& Items::DIVE_LOOT() {
    // Built on the first call and kept until the program ends, so references handed out stay valid
    // and other static objects may call this during start-up.
    static const std::vector<LootTable> TABLE = {
        {{"scrap", 2, 4.0}, {"fuel", 1, 3.0}, {"bandage", 1, 2.0}, {"flare_kit", 1, 1.2}},
        {{"rope", 1, 3.0}, {"scrap", 1, 2.0}, {"bandage", 1, 2.0}, {"cloth", 2, 2.0}, {"canned", 1, 1.4}},
        {{"canned", 1, 3.5}, {"water", 1, 3.0}, {"cloth", 2, 2.0}, {"plastic", 1, 2.0}},
    };
    return TABLE;
}

// Rows by prop name, handed out as they are with no draw made here. The last number in a row lies
// between 0 and 1, and the rows of a prop need not add up to 1. A prop may list the same item
// twice, as plank_bundle does with 2 planks at 1.0 and 1 at 0.5, so rows must not be merged or
// keyed by item id.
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

// Gives a pointer into the item table, not a copy, or null for an unknown id, which callers must
// check for. Ids match exactly, including case.
const ItemDef* Items::find(std::string_view id) {
    for (const ItemDef& d : ITEMS)
        if (d.id == id) return &d;
    return nullptr;
}

// Looks among recipes only, so an item that cannot be crafted, such as honey, gives null.
const RecipeDef* Items::find_recipe(std::string_view id) {
    for (const RecipeDef& r : RECIPES)
        if (r.id == id) return &r;
    return nullptr;
}

// Null means the prop is not listed.
const LootTable* Items::scavenge_rows(std::string_view prop) {
    // The reference matters: the address of e.rows is returned, and with a copied entry it would
    // point at a dead local.
    for (const ScavengeEntry& e : SCAVENGE())
        if (e.prop == prop) return &e.rows;
    return nullptr;
}

// Compares whole names, so a variant of a listed prop needs its own entry in NEEDS_AXE.
bool Items::needs_axe(std::string_view prop) {
    return std::find(std::begin(NEEDS_AXE), std::end(NEEDS_AXE), prop) != std::end(NEEDS_AXE);
}

// An unknown type falls back to DIVE_LOOT, and a floor out of range takes the nearest table. The
// shop has two floors, so floor 5 gives index 1 and floor -1 gives index 0.
const LootTable& Items::loot_table(std::string_view btype, int floor_i) {
    const std::vector<LootTable>* floors = &DIVE_LOOT();
    for (const BuildingLoot& b : building_loot())
        if (b.type == btype) floors = &b.floors;
    // Cast to int before subtracting, to keep the clamp in signed numbers. An empty list would
    // make this -1 and put the upper bound of the clamp below the lower one.
    const int last = int(floors->size()) - 1;
    return (*floors)[size_t(std::clamp(floor_i, 0, last))];
}

// Draws one row with a chance of weight / total, where u runs from 0 to 1. With weights 5, 4 and 1
// and u = 0.7, r starts at 7, falls to 2, then to -2, so the second row is drawn. The same u gives
// the same result, as no random state is kept here. An empty table gives a default LootDraw.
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

// An unknown id comes back as its own text, so a message still has something to show.
std::string Items::name_of(std::string_view id) {
    const ItemDef* d = find(id);
    return d ? engine::tr(d->name) : std::string(id);
}

// Lowers the name after translation, and uses the full name rather than short_name: untranslated,
// pot gives "cooking pot", not "pot".
std::string Items::lower_name_of(std::string_view id) { return to_lower(name_of(id)); }

// The view points at table text that has not been through tr, so a caller that shows it has to
// translate it. An unknown type gives an empty view.
std::string_view Items::building_name(std::string_view btype) {
    for (const BuildingType& b : BUILDING_TYPES)
        if (b.type == btype) return b.name;
    return {};
}

// Follows the same rules as building_name, for the line under the banner.
std::string_view Items::building_hint(std::string_view btype) {
    for (const BuildingType& b : BUILDING_TYPES)
        if (b.type == btype) return b.hint;
    return {};
}

}  // namespace game
