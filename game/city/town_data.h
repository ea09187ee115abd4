#pragma once
// The town's layout as the game reads it from the generated town data: every footprint, the
// detailed roofs around the camp, the enterable flooded buildings and the facade fittings. The
// readers here are pure (text in, records out); they never throw and never trust the file: a record
// of the wrong shape is skipped and counted, a missing optional field takes its default.
//
// World frame: metres, y up, y = 0 the street; north is -z, the sea lies south (+z). A ground
// rectangle is the corner of least x and z with its extents along +x and +z.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/variant.h"

namespace game {

struct GroundRect {
    float x = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    float d = 0.0f;
};

// One building footprint [x, z, w, d, h].
struct RoofRow {
    GroundRect rect;
    float h = 0.0f;
};

// A detailed roof that can be walked on.
struct NearRoof {
    GroundRect rect;
    float h = 0.0f;
    bool hero = false;
    bool helipad = false;
    std::string btype;                      // the enterable building's type under it, or empty
    engine::Vector2 street_n{0.0f, 0.0f};  // outward normal of the main-street facade
};

struct DiveFurniture {
    std::string prop;
    engine::Vector3 pos{0.0f};
    float yaw = 0.0f;
};

struct DiveFloor {
    float y = 0.0f;
    GroundRect hole;  // a width of 0 means none
    std::vector<DiveFurniture> furniture;
    std::vector<engine::Vector3> loot;
};

struct DiveOpening {
    engine::Vector3 p{0.0f};
    engine::Vector2 n{0.0f, 0.0f};
    int floor = 0;
};

// An enterable flooded building.
struct DiveBuilding {
    std::string type = "apartments";
    GroundRect rect;
    float h = 0.0f;
    std::string sign_side = "S";
    std::vector<DiveFloor> floors;
    float floor_h = 3.0f;
    int open_floors = 0;
    std::vector<DiveOpening> openings;
};

// One water tank: the foot of its stand, the barrel radius and its detail level (0 full, 1 reduced).
struct TankRecord {
    engine::Vector3 pos{0.0f};
    float radius = 1.25f;
    int lod = 0;
};

// One fitting of the facade list; `kind` tells which fields mean something.
struct FacadeEntry {
    enum class Kind : uint8_t { Window, Door, WallUnit, RoofUnit, Tank, Other };
    Kind kind = Kind::Other;
    engine::Vector3 p{0.0f};        // window: bottom centre; door, units: their point; tank: stand foot
    engine::Vector2 t{1.0f, 0.0f};  // along the wall
    engine::Vector2 n{0.0f, 1.0f};  // the wall's outward normal
    float w = 1.4f;                 // window width
    float wh = 1.5f;                // window height
    std::string style;              // window "kind": "resi" for residential
    bool bal = false;
    bool street = false;
    int f = 0;                      // storey
    std::string b;                  // the building the window belongs to
    float radius = 0.0f;            // tank
    int lod = 0;                    // tank, clamped to 0..1
};

// The near roofs file, read. `ok` false with `error` set when the file cannot serve the town.
struct TownData {
    bool ok = false;
    std::string error;
    std::vector<RoofRow> rects;
    std::vector<NearRoof> near_roofs;
    std::optional<DiveBuilding> dive_info;  // the older single form; none when absent
    std::vector<DiveBuilding> dives;        // falls back to dive_info alone
    engine::Array all_roofs;                // the `all` list as read, for readers of the tag
    int64_t skipped = 0;                    // malformed entries left out
};

TownData parse_town_data(std::string_view json_text);
DiveBuilding read_dive_building(const engine::Dictionary& d, int64_t& skipped);

// The facade list: `ok` false when the text is not a JSON array (nothing is read then).
struct FacadeList {
    bool ok = false;
    std::vector<FacadeEntry> entries;
    int64_t skipped = 0;  // entries of a known kind whose fields are malformed, and non-objects
};
FacadeList parse_facades(std::string_view json_text);
// Reads assets/city/facades.json; `ok` false when it is missing or not an array. Logs one line with
// the number of malformed entries left out, when there are any.
FacadeList load_facades();

// The tanks of a facade list, in file order.
std::vector<TankRecord> tank_records(const FacadeList& list);

// The name of a near roof: "%d_%d" of its corner's whole parts (toward zero: 12.7, -3.2 -> "12_-3").
std::string roof_key(float x, float z);
inline std::string roof_key(const GroundRect& r) { return roof_key(r.x, r.z); }
// The far collision's corner name: each coordinate rounded to the nearest whole, halves away from 0.
std::string rounded_corner_key(float x, float z);

// True when (x, z) lies strictly inside any footprint grown by `pad` (a negative pad shrinks them).
bool inside_any_footprint(const std::vector<RoofRow>& rects, float x, float z, float pad = 0.6f);

}  // namespace game
