#pragma once
// The town's layout model: every footprint, the walkable near roofs, the enterable buildings, the
// facade fittings and the rooftop fixtures, built from one seed so that the data files and the
// district model written from it agree with each other.
//
// World frame: metres, y up, y = 0 the street; north is -z, the sea lies to the south (+z). A ground
// rectangle is [x, z, w, d] with its corner at least x and z.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/content/town_rules.h"

namespace towngen {

struct Vec2 {
    double x = 0.0, z = 0.0;
};

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Rect {
    double x = 0.0, z = 0.0, w = 0.0, d = 0.0;

    double x1() const { return x + w; }
    double z1() const { return z + d; }
    double cx() const { return x + w * 0.5; }
    double cz() const { return z + d * 0.5; }
    // Strictly inside the rectangle grown by pad on every side (a negative pad shrinks it).
    bool contains(double px, double pz, double pad = 0.0) const {
        return x - pad < px && px < x1() + pad && z - pad < pz && pz < z1() + pad;
    }
    bool overlaps(const Rect& o, double pad = 0.0) const {
        return x - pad < o.x1() && o.x < x1() + pad && z - pad < o.z1() && o.z < z1() + pad;
    }
    Rect grown(double pad) const { return {x - pad, z - pad, w + 2 * pad, d + 2 * pad}; }
};

// "%d_%d" of the whole parts (toward zero) of the corner.
std::string roof_key(double x, double z);
inline std::string roof_key(const Rect& r) { return roof_key(r.x, r.z); }

// An axis-aligned box as centre and size.
struct Box {
    Vec3 c, s;
};

// The building's look: picks materials and facade rhythm in the district model.
enum class Style : uint8_t { Brick, Plaster, Concrete, Stone, Apartments, Pharmacy, Hardware, Shop };

// What a near roof is for; the validator names rules after these.
enum class Role : uint8_t {
    Plain, Camp, Apartments, Across, Helipad, Pharmacy, Hardware, Shop, Waterline, Candidate, Tower
};

struct Fixture {
    Box box;  // world box standing on the deck
    std::string kind;  // "ac_unit", "vent", "hatch", "stair_hut", "skylight"
};

struct NearRoof {
    Rect rect;
    double h = 0.0;
    bool hero = false;
    bool helipad = false;
    std::string btype;  // "" or the enterable building's type
    Vec2 street_n;
    Role role = Role::Plain;
    Style style = Style::Brick;
    double storey_h = 3.0;
    std::vector<Fixture> fixtures;  // the Col_ boxes after the body and the parapet ring

    std::string key() const { return roof_key(rect); }
    double dist() const { return std::hypot(rect.cx(), rect.cz()); }
};

// One entry of the `all` list.
struct Footprint {
    Rect rect;
    double h = 0.0;
    int near = -1;  // index into Town::near, -1 for a far block
    Style style = Style::Brick;
    double storey_h = 3.2;
};

struct FurnitureRow {
    std::string prop;
    Vec3 p;
    double yaw = 0.0;
};

struct DiveFloor {
    double y = 0.0;
    Rect hole;  // w 0: none
    std::vector<FurnitureRow> furniture;
    std::vector<Vec3> loot;
};

// A window opening into an enterable building: centre, outward normal, floor number, and the size
// of the gap cut into the wall collision.
struct Opening {
    Vec3 c;
    Vec2 n;
    int floor = 0;
    double w = 1.2, hgt = 1.6;
};

struct DiveBuilding {
    std::string type;
    int near = -1;  // its roof in Town::near
    Rect rect;
    double h = 0.0;
    std::string sign_side = "S";
    std::vector<DiveFloor> floors;
    double floor_h = 3.0;
    int open_floors = 3;
    std::vector<Opening> openings;
    static constexpr double SLAB = 0.25;  // floor slab thickness below each floor surface
    static constexpr double WALL = 0.3;   // wall thickness, inward from the footprint
};

struct Window {
    Vec3 p;  // bottom centre on the wall face
    Vec2 t, n;
    double w = 1.4, wh = 1.5;
    bool resi = true;
    bool bal = false;
    bool street = false;
    int f = 0;
    std::string b;  // RoofKey of the building
};

struct WallUnit {
    Vec3 p;
    Vec2 t, n;
};

struct Tank {
    Vec3 foot;
    double r = 1.2;
    int lod = 0;
};

struct Facades {
    std::vector<Window> windows;
    std::vector<Vec3> doors;
    std::vector<WallUnit> acs;
    std::vector<Vec3> roof_acs;  // written at deck - 0.512, as the game lifts roof units by that much
    std::vector<Tank> tanks;
};

// A ladder as the game's ladder builder places it (the tool runs the same rules on its own data).
struct Ladder {
    Vec3 wall;  // foot on the wall face, y 0
    Vec2 n;
    double h = 0.0;
    int roof = -1;
    bool lz = false;

    Vec3 inside() const { return {wall.x - n.x * 1.0, h + 0.12, wall.z - n.z * 1.0}; }
};

struct Town {
    uint64_t seed = 0;
    std::vector<Footprint> all;
    std::vector<NearRoof> near;
    std::vector<DiveBuilding> dives;  // apartments, pharmacy, hardware, shop
    Facades facades;
    std::vector<Ladder> ladders;  // planned with the game's rules

    int find_near(const std::string& key) const;
};

// Heights of a roof: the walk surface, the parapet top and the drawn coping.
inline constexpr double DECK = game::town::DECK;
constexpr double PARAPET_TOP = 1.10;
constexpr double PARAPET_T = 0.3;
constexpr double COPING_TOP = 1.2;

inline constexpr int TOWN_DATA_VERSION = 1;
inline constexpr uint64_t TOWN_SEED = 0x7A3C1D;

// The street bands that must stay free of footprints.
inline constexpr std::array<std::array<double, 2>, 8> STREETS_X = {
    {{-109, -97}, {-73, -61}, {-39, -25}, {-14, -11}, {11, 29}, {47, 59}, {81, 93}, {115, 127}}};
inline constexpr std::array<std::array<double, 2>, 4> CROSS_Z = {{{12, 26}, {-110, -96}, {-222, -206}, {-330, -316}}};

// Builds the whole layout model from the seed.
Town build_town(uint64_t seed = TOWN_SEED);

// The game's point test: inside any footprint of `all` grown by pad (strict).
bool inside_building(const std::vector<Footprint>& all, double x, double z, double pad = game::town::POINT_PAD);

}  // namespace towngen
