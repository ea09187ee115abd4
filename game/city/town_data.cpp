/*
 * Turns the town's JSON text into plain records and answers small questions about them. Text is
 * parsed once, then a row passes a shape check before its numbers are narrowed to float and pushed
 * to a list. One skipped count runs through the nested readers, so a bad loot point deep inside a
 * building shows in the total for the whole text. A wrong top level ends the read with ok false,
 * while a bad row costs only itself. Only load_facades touches the disk.
 */
#include "game/city/town_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/resource/resource_loader.h"

namespace game {

namespace {

constexpr const char* FACADES = "assets/city/facades.json";

// A list of exactly `n` finite numbers (or more when `at_least`), else false.
bool numbers(const engine::Variant& v, size_t n, bool at_least = false) {
    // With at_least, only the first n elements are looked at, so [0, 0, 10, 10, 12, "x"] is good
    // for n = 5.
    if (!v.is_array()) return false;
    const engine::Array& a = v.as_array();
    if (at_least ? a.size() < n : a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!a[i].is_number() || !std::isfinite(engine::var_float(a[i], 0.0))) return false;
    }
    return true;
}

float num(const engine::Array& a, int64_t i) { return float(engine::elem_float(a, i, 0.0)); }

// Leaves out untouched on failure, so a caller may ignore the result and keep the zero rectangle
// it started with.
bool read_rect(const engine::Variant& v, GroundRect& out) {
    if (!numbers(v, 4, true)) return false;
    const engine::Array& a = v.as_array();
    out = {num(a, 0), num(a, 1), num(a, 2), num(a, 3)};
    return true;
}

// A missing or malformed direction gives def and is not counted as skipped. The length is kept as
// read: [0, 2] stays (0, 2).
engine::Vector2 read_dir(const engine::Dictionary& d, const char* key, engine::Vector2 def) {
    const engine::Variant& v = engine::rec_field(d, key);
    if (!numbers(v, 2, true)) return def;
    return {num(v.as_array(), 0), num(v.as_array(), 1)};
}

bool read_point(const engine::Variant& v, engine::Vector3& out) {
    if (!numbers(v, 3, true)) return false;
    const engine::Array& a = v.as_array();
    out = {num(a, 0), num(a, 1), num(a, 2)};
    return true;
}

DiveFloor read_floor(const engine::Dictionary& d, int64_t& skipped) {
    DiveFloor f;
    f.y = float(engine::rec_float(d, "y", 0.0));
    read_rect(engine::rec_field(d, "hole"), f.hole);
    for (const engine::Variant& row : engine::rec_array(d, "furniture")) {
        const engine::Array& a = engine::var_array(row);
        // A good row is [prop, x, y, z, yaw]. The size test has to come first, because a[0] is
        // read right after it.
        bool good = a.size() >= 5 && a[0].is_string();
        for (int64_t i = 1; good && i < 5; ++i) good = a[size_t(i)].is_number();
        if (!good) {
            ++skipped;
            continue;
        }
        f.furniture.push_back({a[0].as_string_ref(), {num(a, 1), num(a, 2), num(a, 3)}, num(a, 4)});
    }
    for (const engine::Variant& p : engine::rec_array(d, "loot")) {
        engine::Vector3 at;
        if (!read_point(p, at)) {
            ++skipped;
            continue;
        }
        f.loot.push_back(at);
    }
    return f;
}

}  // namespace

// Adds to skipped without resetting it, so one counter can serve many buildings. The building
// itself is not refused: a missing rect leaves it at zero size.
DiveBuilding read_dive_building(const engine::Dictionary& d, int64_t& skipped) {
    DiveBuilding b;
    b.type = engine::rec_string(d, "type", "apartments");
    read_rect(engine::rec_field(d, "rect"), b.rect);
    b.h = float(engine::rec_float(d, "h", 0.0));
    const std::string side = engine::rec_string(d, "sign_side", "S");
    // Any other text, such as "n" or "north", becomes "S", so later code meets just these four
    // letters.
    b.sign_side = (side == "N" || side == "E" || side == "W") ? side : "S";
    for (const engine::Variant& f : engine::rec_array(d, "floors")) {
        if (!f.is_dictionary()) {
            ++skipped;
            continue;
        }
        b.floors.push_back(read_floor(f.as_dictionary(), skipped));
    }
    b.floor_h = float(engine::rec_float(d, "floor_h", 3.0, 0.0, 100.0));
    b.open_floors = int(engine::rec_int(d, "open_floors", 0, 0, 1000));
    for (const engine::Variant& o : engine::rec_array(d, "openings")) {
        // The six numbers are the point, the two parts of n and the floor: [1, 2, 3, 0, -1, 2]
        // gives p (1, 2, 3), n (0, -1) and floor 2.
        if (!numbers(o, 6, true)) {
            ++skipped;
            continue;
        }
        const engine::Array& a = o.as_array();
        b.openings.push_back({{num(a, 0), num(a, 1), num(a, 2)}, {num(a, 3), num(a, 4)}, int(engine::elem_int(a, 5, 0))});
    }
    return b;
}

TownData parse_town_data(std::string_view json_text) {
    TownData t;
    const engine::JsonResult parsed = engine::parse_json(json_text);
    if (!parsed.ok) {
        t.error = "it does not parse (" + parsed.error + ")";
        return t;
    }
    if (!parsed.value.is_dictionary()) {
        t.error = "it is not an object";
        return t;
    }
    const engine::Dictionary& root = parsed.value.as_dictionary();
    const engine::Variant& all = engine::rec_field(root, "all");
    const engine::Variant& near = engine::rec_field(root, "near");
    // Both lists must be there, but either may be empty: {"all": [], "near": []} is a valid town
    // with no roofs.
    if (!all.is_array() || !near.is_array()) {
        t.error = "it lacks the \"all\" or \"near\" list";
        return t;
    }
    for (const engine::Variant& row : all.as_array()) {
        if (!numbers(row, 5, true)) {
            ++t.skipped;
            continue;
        }
        const engine::Array& a = row.as_array();
        // Both pushes happen for the same good row, so rects[i] and all_roofs[i] describe the same
        // footprint. The raw row also keeps whatever follows its fifth number.
        t.rects.push_back({{num(a, 0), num(a, 1), num(a, 2), num(a, 3)}, num(a, 4)});
        t.all_roofs.push_back(row);
    }
    for (const engine::Variant& v : near.as_array()) {
        NearRoof r;
        // The rectangle is the one field a near roof cannot do without. The type test must precede
        // as_dictionary.
        if (!v.is_dictionary() || !read_rect(engine::rec_field(v.as_dictionary(), "rect"), r.rect)) {
            ++t.skipped;
            continue;
        }
        const engine::Dictionary& d = v.as_dictionary();
        r.h = float(engine::rec_float(d, "h", 0.0));
        r.hero = engine::rec_bool(d, "hero", false);
        r.helipad = engine::rec_bool(d, "helipad", false);
        r.btype = engine::rec_string(d, "btype");
        r.street_n = read_dir(d, "street_n", {0.0f, 0.0f});
        t.near_roofs.push_back(std::move(r));
    }
    const engine::Variant& dive = engine::rec_field(root, "dive");
    // An empty object counts as no building; reading it would add a zero-sized one made of
    // defaults.
    if (dive.is_dictionary() && !dive.as_dictionary().empty()) t.dive_info = read_dive_building(dive.as_dictionary(), t.skipped);
    const engine::Variant& dives = engine::rec_field(root, "dives");
    // A dives list wins even when it is empty: with "dives": [] and a filled dive, dives stays
    // empty while dive_info is still set.
    if (dives.is_array()) {
        for (const engine::Variant& v : dives.as_array()) {
            if (!v.is_dictionary()) {
                ++t.skipped;
                continue;
            }
            t.dives.push_back(read_dive_building(v.as_dictionary(), t.skipped));
        }
    } else if (t.dive_info) {
        t.dives.push_back(*t.dive_info);
    }
    t.ok = true;
    return t;
}

FacadeList parse_facades(std::string_view json_text) {
    FacadeList out;
    const engine::JsonResult parsed = engine::parse_json(json_text);
    if (!parsed.ok || !parsed.value.is_array()) return out;
    out.ok = true;
    const engine::Array& list = parsed.value.as_array();
    out.entries.reserve(list.size());
    for (const engine::Variant& v : list) {
        if (!v.is_dictionary()) {
            ++out.skipped;
            continue;
        }
        const engine::Dictionary& d = v.as_dictionary();
        FacadeEntry e;
        // Stays true when none of the keys below is found, so an unknown object is kept as Other
        // and not counted as skipped.
        bool good = true;
        // The first key found decides the kind, so the order of these tests matters: an entry with
        // both "p" and "tank" is read as a window.
        if (d.has("p")) {
            e.kind = FacadeEntry::Kind::Window;
            good = read_point(engine::rec_field(d, "p"), e.p);
            e.t = read_dir(d, "t", e.t);
            e.n = read_dir(d, "n", e.n);
            e.w = float(engine::rec_float(d, "w", 1.4, 0.0, 100.0));
            e.wh = float(engine::rec_float(d, "wh", 1.5, 0.0, 100.0));
            e.style = engine::rec_string(d, "kind");
            e.bal = engine::rec_bool(d, "bal", false);
            e.street = engine::rec_bool(d, "street", false);
            e.f = int(engine::rec_int(d, "f", 0, 0, 1000));
            const engine::Variant& b = engine::rec_field(d, "b");
            // The building may be given as a number or as text; both end up as a string, so 7 and
            // "7" name the same one.
            e.b = b.is_number() ? std::to_string(engine::var_int(b, 0)) : engine::var_string(b);
        } else if (d.has("door")) {
            e.kind = FacadeEntry::Kind::Door;
            good = read_point(engine::rec_field(d, "door"), e.p);
        } else if (d.has("ac")) {
            e.kind = FacadeEntry::Kind::WallUnit;
            good = read_point(engine::rec_field(d, "ac"), e.p);
            e.t = read_dir(d, "t", e.t);
            e.n = read_dir(d, "n", e.n);
        } else if (d.has("roof_ac")) {
            e.kind = FacadeEntry::Kind::RoofUnit;
            good = read_point(engine::rec_field(d, "roof_ac"), e.p);
        } else if (d.has("tank")) {
            e.kind = FacadeEntry::Kind::Tank;
            const engine::Variant& tank = engine::rec_field(d, "tank");
            good = numbers(tank, 4, true);
            if (good) {
                const engine::Array& a = tank.as_array();
                e.p = {num(a, 0), num(a, 1), num(a, 2)};
                e.radius = num(a, 3);
                // Four good numbers are not enough: a barrel of radius 0 or less is dropped and
                // counted too.
                good = e.radius > 0.0f;
            }
            // Clamped while still 64 bits wide, then narrowed. Cast first, a huge value could wrap
            // to a wrong level; this way 4294967296 gives 1.
            e.lod = int(std::clamp<int64_t>(engine::rec_int(d, "lod", 0), 0, 1));
        }
        if (!good) {
            ++out.skipped;
            continue;
        }
        out.entries.push_back(std::move(e));
    }
    return out;
}

FacadeList load_facades() {
    const std::optional<std::string> text = engine::read_file(engine::ResourceLoader::globalize_path(FACADES));
    // Nothing is logged here for an unreadable file or a text that is not an array, so the caller
    // has to test ok.
    if (!text) return {};
    FacadeList list = parse_facades(*text);
    if (list.skipped > 0) {
        engine::log_warning("town data: " + std::to_string(list.skipped) + " malformed entries of " + FACADES +
                            " left out");
    }
    return list;
}

// Makes no checks of its own: parse_facades has already ensured a radius above 0 and a lod of 0 or
// 1.
std::vector<TankRecord> tank_records(const FacadeList& list) {
    std::vector<TankRecord> out;
    for (const FacadeEntry& e : list.entries) {
        if (e.kind == FacadeEntry::Kind::Tank) out.push_back({e.p, e.radius, e.lod});
    }
    return out;
}

// Cutting toward zero makes the cell around 0 two units wide: -0.5 and 0.9 both give 0, so roofs
// with such corners share a name.
std::string roof_key(float x, float z) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d_%d", static_cast<int>(x), static_cast<int>(z));
    return buf;
}

// Not interchangeable with roof_key: a corner at 2.5 is "3" here and "2" there. The two agree on
// whole coordinates.
std::string rounded_corner_key(float x, float z) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld_%ld", std::lround(x), std::lround(z));
    return buf;
}

bool inside_any_footprint(const std::vector<RoofRow>& rects, float x, float z, float pad) {
    for (const RoofRow& r : rects) {
        const GroundRect& g = r.rect;
        // A negative pad can close a footprint entirely: with w = 1 and pad = -0.6, x would have
        // to be above 0.6 and below 0.4.
        if (g.x - pad < x && x < g.x + g.w + pad && g.z - pad < z && z < g.z + g.d + pad) return true;
    }
    return false;
}

}  // namespace game
