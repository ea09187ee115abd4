/*
 * Turns a shop's footprint, type and interior level into calls that place shelving, counters,
 * props, lights and loot spots. fit checks the record, fills a builder on the stack and hands over
 * to _build, which goes floor by floor and room by room. For each room _set_room fixes a frame (u
 * along the building, y up, v from the outer wall towards the middle), and the room layouts work
 * in those coordinates. The floor height must be set before the frame, and _begin_floor and
 * _end_floor bracket the rooms because they share per-floor state. The seeded generator is shared
 * too, so the order of calls is part of the result.
 */
#include "game/life/shop_fitout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/hash.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/scene/node_3d.h"
#include "game/city/props.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Rows are picked by index from the seeded generator, so adding, removing or reordering rows
// changes what gets built and calls for a higher BAKE_VERSION. The same holds for the tables
// below.
const std::vector<StockRow> STOCK_PHARMACY = {
    {"box", 0, {0.09f, 0.13f, 0.05f}},
    {"box", 1, {0.11f, 0.07f, 0.05f}},
    {"box", 2, {0.12f, 0.16f, 0.06f}},
    {"bottle", 3, {0.065f, 0.17f, 0.065f}},
};
const std::vector<StockRow> STOCK_SHOP = {
    {"can", 4, {0.074f, 0.11f, 0.074f}}, {"can", 5, {0.074f, 0.11f, 0.074f}},   {"can", 6, {0.074f, 0.11f, 0.074f}},
    {"can", 7, {0.085f, 0.04f, 0.085f}}, {"box", 8, {0.2f, 0.29f, 0.07f}},       {"box", 9, {0.17f, 0.25f, 0.06f}},
    {"bottle", 10, {0.088f, 0.32f, 0.088f}}, {"box", 11, {0.075f, 0.2f, 0.075f}},
};
// Tins take two of the four rows, in two sizes that share one label.
const std::vector<StockRow> STOCK_HARDWARE = {
    {"tin", 12, {0.18f, 0.19f, 0.18f}},
    {"box", 13, {0.14f, 0.08f, 0.1f}},
    {"box", 14, {0.32f, 0.24f, 0.28f}},
    {"tin", 12, {0.12f, 0.13f, 0.12f}},
};
const std::vector<StockRow> BULK = {
    {"box", 14, {0.42f, 0.3f, 0.32f}},
    {"box", 14, {0.34f, 0.26f, 0.3f}},
    {"box", 14, {0.5f, 0.36f, 0.4f}},
};
// Kept out of STOCK_HARDWARE so that a _pick from that table cannot return a sack.
const StockRow STOCK_HW_SACK = {"sack", 15, {0.5f, 0.13f, 0.36f}};

// _sales indexes these lists modulo 4, so each type needs exactly four texts.
const std::array<const char*, 4> SIGNS_PHARMACY = {"PAIN RELIEF", "COLD & FLU", "FIRST AID", "BABY CARE"};
const std::array<const char*, 4> SIGNS_SHOP = {"TINNED FOOD", "PASTA & RICE", "DRINKS", "HOUSEHOLD"};
const std::array<const char*, 4> SIGNS_HARDWARE = {"PAINT", "FIXINGS", "TOOLS", "PLUMBING"};

bool is_shop_type(const std::string& t) { return t == "pharmacy" || t == "shop" || t == "hardware"; }

}  // namespace

// An unknown type falls through to the corner shop's values, here and in the lookups below. fit
// rejects such types first, so the fallback matters to direct callers.
const std::vector<StockRow>& ShopFitout::stock_table(const std::string& type) {
    if (type == "pharmacy") return STOCK_PHARMACY;
    if (type == "hardware") return STOCK_HARDWARE;
    return STOCK_SHOP;
}
const std::vector<StockRow>& ShopFitout::bulk_table() { return BULK; }
const StockRow& ShopFitout::sack_row() { return STOCK_HW_SACK; }

const std::array<const char*, 4>& ShopFitout::signs(const std::string& type) {
    if (type == "pharmacy") return SIGNS_PHARMACY;
    if (type == "hardware") return SIGNS_HARDWARE;
    return SIGNS_SHOP;
}

const char* ShopFitout::back_sign(const std::string& type) {
    if (type == "pharmacy") return "PRESCRIPTIONS";
    if (type == "hardware") return "TIMBER & BUILDING";
    return "CHILLED";
}

engine::Color ShopFitout::brand(const std::string& type) {
    if (type == "pharmacy") return {0.16f, 0.5f, 0.3f, 1.0f};
    if (type == "hardware") return {0.85f, 0.42f, 0.1f, 1.0f};
    return {0.18f, 0.32f, 0.55f, 1.0f};
}

// Both seeds come from the one fixed string hash, so a bake made on a desktop and a live build on
// a phone agree.
uint32_t ShopFitout::seed_of(const std::string& type) { return engine::hash32(type) + 4049u; }
// Keeps the last two decimal digits of the hash: one ending in 37 gives 0.37.
float ShopFitout::tide_seed(const std::string& type) { return float(engine::hash32(type) % 100u) / 100.0f; }

// Advances the shared generator by a draw unless the list is empty, so an extra call shifts the
// random choices made after it. The result points into `rows` and lasts no longer than that
// vector.
const StockRow* ShopFitout::_pick(const std::vector<StockRow>& rows) {
    if (rows.empty()) return nullptr;
    return &rows[rng.pick(rows.size())];
}

void ShopFitout::fit(Main& m, DiveBuilding& b, int level, engine::Node3D* parent) {
    if (!parent) return;
    if (!is_shop_type(b.type)) {
        engine::log_warning("shop fit-out: \"" + b.type + "\" is not a shop type, left unfitted");
        return;
    }
    const GroundRect& r = b.rect;
    // The sizes are tested as !(w > 1) rather than w <= 1 so that a NaN, which fails every
    // comparison, is rejected too; an infinite size falls to the upper limit.
    if (!engine::is_finite(r.x) || !engine::is_finite(r.z) || !(r.w > 1.0f) || !(r.d > 1.0f) || r.w > 500.0f || r.d > 500.0f) {
        engine::log_warning("shop fit-out: the " + b.type + " has no usable footprint, left unfitted");
        return;
    }
    ShopFitout f;
    f.main = &m;
    // Levels outside the range are pulled in: 0 builds as 1, 7 as 3.
    f.level = std::clamp(level, 1, 3);
    f.tp = b.type;
    // Must come before _build, which starts drawing at once; two builds of one type then see the
    // same sequence.
    f.rng.seed(seed_of(b.type));
    f.holder = parent;
    f._build(b);
}

// Level 1 bypasses the room roles on every floor. From level 2 the ground floor gets sales and
// back rooms, the next two stockrooms, and any floor above those an office at the front and a
// staff room behind.
void ShopFitout::_build(DiveBuilding& b) {
    const bool long_x = b.rect.w >= b.rect.d;  // a square footprint counts as long in x
    engine::Array spots_tag;
    for (size_t fi = 0; fi < b.floors.size(); ++fi) {
        DiveFloor& floor = b.floors[fi];
        floor_index = int(fi);
        fy = floor.y;
        // Cleared first so that a floor without an opening doesn't inherit the one below. An
        // opening at (4, 5) of 2 x 3 m becomes (3.4, 4.4) of 3.2 x 4.2 m.
        hole.reset();
        if (floor.hole.w > 0.0f) hole = GroundRect{floor.hole.x - 0.6f, floor.hole.z - 0.6f, floor.hole.w + 1.2f, floor.hole.d + 1.2f};
        _begin_floor();
        const char* side1 = long_x ? "S" : "E";
        // Room 1 lies on the high z or high x side, which is S or E. A sign on any other side, a
        // short end included, makes room 0 the front. The benchmark's shop_views repeats this rule
        // and must change with it.
        const int front = b.sign_side == side1 ? 1 : 0;
        for (int room = 0; room < 2; ++room) {
            _set_room(b, room, long_x);
            // Reset per room, so that each sales room may topple one run.
            toppled = false;
            const bool is_front = room == front;
            if (level == 1) {
                _scatter(floor, room);
            } else if (fi == 0) {
                if (is_front) {
                    _floor_finish(tp != "hardware");
                    _sales();
                } else {
                    _floor_finish(tp != "hardware");
                    if (tp == "pharmacy") _dispensary();
                    else if (tp == "shop") _chilled();
                    else _yard();
                }
            } else if (fi == 1) {
                _floor_finish(false);
                _stockroom();
            } else if (is_front) {
                _office();
            } else {
                _staffroom();
            }
        }
        _end_floor(floor);
        while (spots_tag.size() <= fi) spots_tag.push_back(engine::Array{});
        // Read after _end_floor, which must therefore leave `spots` filled.
        engine::Array pts;
        for (const Vector3& p : spots) pts.push_back(p);
        spots_tag[fi] = pts;
    }
    holder->set_meta("spots", spots_tag);
}

// Reads just the rectangle and fy, and shop_views relies on that by calling it on a bare builder.
// Both rooms share the direction of u, while v runs inward from opposite walls, so one of the two
// frames is left-handed; geometry code has to allow for the mirroring. A 20 x 12 m building gives
// r_len 19.4 and r_w 5.6, each room ending 0.1 m short of the middle, with doors at u 6.40 and
// 13.58.
void ShopFitout::_set_room(const DiveBuilding& b, int room, bool long_x) {
    const float x0 = b.rect.x + 0.3f, z0 = b.rect.z + 0.3f;
    const float x1 = b.rect.x + b.rect.w - 0.3f, z1 = b.rect.z + b.rect.d - 0.3f;
    if (long_x) {
        r_o = room == 0 ? Vector3(x0, fy, z0) : Vector3(x0, fy, z1);
        r_a = {1.0f, 0.0f, 0.0f};
        r_c = room == 0 ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(0.0f, 0.0f, -1.0f);
        r_len = x1 - x0;
        r_w = (z1 - z0) / 2.0f - 0.1f;
    } else {
        r_o = room == 0 ? Vector3(x0, fy, z0) : Vector3(x1, fy, z0);
        r_a = {0.0f, 0.0f, 1.0f};
        r_c = room == 0 ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(-1.0f, 0.0f, 0.0f);
        r_len = z1 - z0;
        r_w = (x1 - x0) / 2.0f - 0.1f;
    }
    doors = {0.33f * r_len, 0.7f * r_len};
}

float ShopFitout::_along() const { return _yaw(r_a); }

// Leaves 1.7 m open around each door. With L 19.4 the segments are 0.6 to 5.55, 7.25 to 12.73 and
// 14.43 to 18.8.
std::array<std::array<float, 2>, 3> ShopFitout::_centre_segments() const {
    const float L = r_len, d0 = doors[0], d1 = doors[1];
    return {{{0.6f, d0 - 0.85f}, {d0 + 0.85f, d1 - 0.85f}, {d1 + 0.85f, L - 0.6f}}};
}

// Level 1: the furniture list shared between the rooms, every third entry a box, the others bare
// shelf units standing where the furniture stood.
void ShopFitout::_scatter(const DiveFloor& floor, int room) {
    // Integer halves: of seven entries room 0 takes 0 to 2, room 1 takes 3 to 5, and the last is
    // not placed. The box test counts over the whole list, not per room.
    const size_t half = floor.furniture.size() / 2;
    const size_t first = room == 0 ? 0 : half;
    for (size_t i = first; i < first + half; ++i) {
        const DiveFurniture& e = floor.furniture[i];
        if (i % 3 == 2) {
            prop(*main, tp == "hardware" ? "wooden_crate_01" : "cardboard_box_01", e.pos, e.yaw, 1.0f, holder);
            continue;
        }
        // A frame of the unit's own: along its length, facing up x length, centred at the entry.
        const Vector3 saved_o = r_o, saved_a = r_a, saved_c = r_c;
        const float saved_w = r_w;
        // Rounds the yaw to quarter turns: 1.5 rad gives 1, which is odd, so the unit's length
        // runs along the room's v axis. A negative odd turn leaves remainder -1 and is still
        // treated as odd.
        const long quarter = std::lround(e.yaw / (PI / 2.0f));
        const Vector3 length_dir = (quarter % 2 == 0) ? saved_a : saved_c;
        r_o = {e.pos.x, fy, e.pos.z};
        r_a = length_dir;
        r_c = glm::cross(Vector3(0.0f, 1.0f, 0.0f), length_dir);
        r_w = 10.0f;  // the unit stands at v 0, so it faces +v: up x its length
        _unit(-0.6f, 0.6f, 0.0f, 0.45f, tp == "hardware" ? 1.8f : 1.5f, false, 1, "shelf", false, {false, false});
        // The next entry derives its direction from the room's axes, so the frame has to be put
        // back before the loop goes on.
        r_o = saved_o, r_a = saved_a, r_c = saved_c, r_w = saved_w;
    }
}

void ShopFitout::_sales() {
    const float L = r_len, W = r_w, d0 = doors[0], d1 = doors[1];
    const bool hw = tp == "hardware";
    _run(0.7f, L - 0.7f, 0.24f, 0.45f, 0.85f, false);
    for (const auto& s : _centre_segments()) {
        if (hw) _pegboard(s[0], s[1]);
        else _run(s[0], s[1], W - 0.22f, 0.42f, 1.95f, false);
    }
    _counter(L - 1.05f, 0.95f, 1.7f);
    _prop(std::string(SHOP) + "CashRegister_01/CashRegister_01.gltf", {L - 1.05f, COUNTER_TOP - FOOT, 1.25f}, _along(), 0.9f);
    _spot({L - 1.05f, COUNTER_TOP, 1.6f});
    if (tp == "pharmacy" && level >= 3) {
        _prop(std::string(SHOP) + "WetFloorSign_01/WetFloorSign_01.gltf", {L - 2.05f, 0.0f, 2.3f}, 0.6f);
    }
    const float lo = 1.99f, hi = W - 1.7f;
    // Each row is reckoned at 2.15 m, the 0.9 m shelf depth plus 1.25 m. With W 8, hi is 6.3 and
    // 5.56 / 2.15 floors to 2 rows, centred at v 3.07 and 5.22. A narrow room still gets one.
    const int rows = std::max(1, int(std::floor((hi - lo + 1.25f) / 2.15f)));
    const float shelf_h = hw ? 1.75f : 1.55f;
    const auto& sign_texts = signs(tp);
    for (int k = 0; k < rows; ++k) {
        const float v = lo + (hi - lo) * (float(k) + 0.5f) / float(rows);
        const std::array<std::array<float, 2>, 3> segs = {{{1.5f, d0 - 0.75f}, {d0 + 0.75f, d1 - 0.75f}, {d1 + 0.75f, L - 2.2f}}};
        for (const auto& s : segs) {
            const float len = s[1] - s[0];
            // The small tolerance keeps a segment of nominally 1.1 m from being dropped by float
            // rounding.
            if (len < 1.1f - 1e-4f) continue;
            float fall = 0.0f;
            // The start beyond 2 m rules out the first segment, which begins at 1.5. The gap runs
            // from the run's far face, half its depth past v, to the near face of the wall
            // shelving at W - 0.43; for W 8 and v 5.22 that is about 1.9 m. The flag is set
            // whatever angle comes back, so one segment per room is tried.
            if (level >= 3 && k == rows - 1 && !toppled && s[0] > 2.0f) {
                fall = fall_angle((W - 0.43f) - (v + 0.45f), shelf_h);
                toppled = true;
            }
            _run(s[0], s[1], v, 0.9f, shelf_h, true, fall);
            if (fall != 0.0f) {
                _spill(s[0], s[1], v, fall);
                continue;
            }
            // Varies the text by row and position: row 0 starting at u 7.15 gives 7 % 4 = 3, row 1
            // starting at 1.5 gives 4 % 4 = 0. A fallen run has already moved on and gets no sign.
            if (len > 2.0f + 1e-4f) _hang_sign(sign_texts[size_t((3 * k + int(std::floor(s[0]))) % 4)], (s[0] + s[1]) / 2.0f, v);
        }
        _strip_lights(1.5f, L - 2.2f, v);
    }
    if (level >= 3) _floating(14, false);
}

void ShopFitout::_dispensary() {
    const float L = r_len, W = r_w, d0 = doors[0], d1 = doors[1];
    _run(0.5f, L - 0.5f, 0.22f, 0.42f, 2.1f, false);
    _counter_along(d0 + 0.9f, d1 - 0.9f, W - 1.2f);
    _run(1.2f, d0 - 0.4f, W / 2.0f, 0.9f, 1.55f, true);
    _run(d1 + 0.6f, L - 1.2f, W / 2.0f, 0.9f, 1.55f, true);
    _wall_sign(back_sign(tp), d1);
    _strip_lights(1.0f, L - 1.0f, W / 2.0f);
    if (level >= 3) _floating(8, false);
}

void ShopFitout::_chilled() {
    const float L = r_len, W = r_w, d0 = doors[0], d1 = doors[1];
    for (float u = 0.6f; u + 0.8f < L - 0.6f; u += 0.85f) _fridge(u);
    for (float fu = 1.4f; fu + 1.6f < L - 1.4f; fu += 2.0f) {
        const float mid = fu + 0.8f;
        // Keeps freezers clear of the doors. With L 19.4 the candidate centres run from 2.2 to
        // 16.2 in steps of 2; 6.2, 12.2 and 14.2 lie within 1.4 m of a door, so five remain.
        if (std::abs(mid - d0) <= 1.4f || std::abs(mid - d1) <= 1.4f) continue;
        _freezer(fu);
    }
    for (int i = 0; i < 5; ++i) {
        // Crates 0, 2 and 4 form a stack of three, 1 and 3 a stack of two beside it, each layer
        // 0.32 m up.
        const Vector3 at{L - 1.0f - 0.6f * float(i % 2), 0.32f * float(i / 2), W - 0.6f};
        _prop(i % 2 == 0 ? "plastic_crate_01" : "plastic_crate_02", at, float(rng.randf_range(0.0, 0.3)));
    }
    _wall_sign(back_sign(tp), d1);
    _strip_lights(1.0f, L - 1.0f, W / 2.0f);
    if (level >= 3) _floating(8, false);
}

void ShopFitout::_yard() {
    const float L = r_len, W = r_w, d0 = doors[0], d1 = doors[1];
    _racking(0.6f, L - 0.6f, 0.55f);
    _racking(1.4f, d0 - 0.9f, 0.55f * W);
    // The stretch past the second door gets no middle racking.
    _racking(d0 + 0.9f, d1 - 0.9f, 0.55f * W);
    _wall_sign(back_sign(tp), d1);
    _strip_lights(1.0f, L - 1.0f, W / 2.0f);
}

void ShopFitout::_stockroom() {
    const float L = r_len, W = r_w;
    _run(0.5f, L - 0.5f, 0.25f, 0.48f, 2.0f, false, 0.0f, "steel", true);
    for (const auto& s : _centre_segments()) _run(s[0], s[1], W - 0.25f, 0.48f, 2.0f, false, 0.0f, "steel", true);
    // With L 19.4 this gives seven pallets, at u 1.8 to 17.4.
    for (float u = 1.8f; u < L - 1.8f; u += 2.6f) _pallet(u, W / 2.0f);
    _prop(std::string(SHOP) + "hand_truck/hand_truck.gltf", {L - 1.3f, 0.0f, W / 2.0f + 0.9f}, _along() + 0.4f);
    _strip_lights(1.0f, L - 1.0f, W / 2.0f);
    if (level >= 3) _floating(10, true);
}

void ShopFitout::_office() {
    const float L = r_len, W = r_w, d1 = doors[1];
    // The desk, its collider, chair and loot spot stand or fall together, so no loot is left
    // hanging over the stair opening.
    if (!_in_hole(_xz({L / 2.0f, 0.0f, 0.45f * W}), 1.4f)) {
        _prop(std::string(SHOP) + "metal_office_desk/metal_office_desk.gltf", {L / 2.0f, 0.0f, 0.45f * W}, _along());
        _solid({L / 2.0f, 0.4f, 0.45f * W}, {2.0f, 0.8f, 0.95f});
        _prop("dining_chair_02", {L / 2.0f + 0.2f, 0.0f, 0.45f * W + 0.8f}, _along() + PI);
        _spot({L / 2.0f - 0.5f, 0.8f, 0.45f * W - 0.2f});
    }
    for (float u : {0.9f, 1.45f, 2.0f}) {
        _add_box({u, 0.66f, W - 0.32f}, {0.5f, 1.32f, 0.6f}, "steel");
        _solid({u, 0.66f, W - 0.32f}, {0.5f, 1.32f, 0.6f});
    }
    _run(d1 + 0.85f, L - 0.6f, W - 0.25f, 0.42f, 1.9f, false, 0.0f, "steel", true);
    if (level >= 3) _floating(6, true);
}

void ShopFitout::_staffroom() {
    const float L = r_len, W = r_w, d0 = doors[0];
    // A 0.38 m locker every 0.4 m leaves 2 cm between them. With L 10 the door is at 3.3, so u
    // stays below 2.4 and five fit.
    for (float u = 0.7f; u < d0 - 0.9f; u += 0.4f) {
        _add_box({u, 0.9f, W - 0.26f}, {0.38f, 1.8f, 0.48f}, "locker");
        _solid({u, 0.9f, W - 0.26f}, {0.38f, 1.8f, 0.48f});
    }
    const Vector3 table{0.6f * L, 0.0f, W / 2.0f};
    if (!_in_hole(_xz(table), 1.4f)) {
        _prop("WoodenTable_01", table, _along());
        _prop("dining_chair_02", table + Vector3(0.0f, 0.0f, 0.75f), _along() + PI / 2.0f);
        _prop("dining_chair_02", table + Vector3(0.3f, 0.0f, -0.75f), _along() - PI / 2.0f + 0.3f);
        _spot(table + Vector3(0.0f, 0.78f, 0.0f));
    }
    if (level >= 3) _floating(5, true);
}

}  // namespace game
