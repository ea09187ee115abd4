/*
 * Turns a Town into the text of two JSON files, rounding coordinates and lengths through one
 * helper so that equal values print alike in both. The helpers build short arrays and building
 * objects, and the two public functions walk the Town's lists in order to assemble them.
 * ordered_json keeps insertion order, so moving an assignment changes the bytes written. read_town
 * takes array items by position, so their order must change in both places together.
 */
#include "tools/towngen/town_files.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace towngen {

namespace {

using Json = nlohmann::ordered_json;

// Millimetres are plenty, and short numbers keep the files readable.
double _num(double v) {
    // Scaling by 1000 keeps three decimals: 1.23456 rounds to 1235 and comes back as 1.235. A tiny
    // negative such as -0.0004 rounds to -0.0, which equals 0.0 and so is replaced by plain zero.
    const double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;  // no "-0.0"
}

Json _rect(const Rect& r) { return Json::array({_num(r.x), _num(r.z), _num(r.w), _num(r.d)}); }
Json _vec2(const Vec2& v) { return Json::array({_num(v.x), _num(v.z)}); }
Json _vec3(const Vec3& v) { return Json::array({_num(v.x), _num(v.y), _num(v.z)}); }

Json _dive(const DiveBuilding& b, bool with_openings) {
    Json j;
    j["type"] = b.type;
    j["rect"] = _rect(b.rect);
    j["h"] = _num(b.h);
    j["sign_side"] = b.sign_side;
    Json floors = Json::array();
    for (const DiveFloor& f : b.floors) {
        Json fj;
        fj["y"] = _num(f.y);
        fj["hole"] = _rect(f.hole);
        Json furniture = Json::array();
        for (const FurnitureRow& row : f.furniture)
            furniture.push_back(Json::array({row.prop, _num(row.p.x), _num(row.p.y), _num(row.p.z), _num(row.yaw)}));
        fj["furniture"] = furniture;
        Json loot = Json::array();
        for (const Vec3& p : f.loot) loot.push_back(_vec3(p));
        fj["loot"] = loot;
        floors.push_back(fj);
    }
    j["floors"] = floors;
    j["floor_h"] = _num(b.floor_h);
    j["open_floors"] = b.open_floors;
    if (with_openings) {
        Json openings = Json::array();
        for (const Opening& o : b.openings)
            openings.push_back(Json::array({_num(o.c.x), _num(o.c.y), _num(o.c.z), _num(o.n.x), _num(o.n.z), o.floor}));
        j["openings"] = openings;
    }
    return j;
}

}  // namespace

std::string near_roofs_json(const Town& town) {
    Json j;
    j["version"] = TOWN_DATA_VERSION;
    Json all = Json::array();
    for (const Footprint& f : town.all)
        all.push_back(Json::array({_num(f.rect.x), _num(f.rect.z), _num(f.rect.w), _num(f.rect.d), _num(f.h)}));
    j["all"] = all;
    Json near = Json::array();
    for (const NearRoof& n : town.near) {
        Json nj;
        nj["rect"] = _rect(n.rect);
        nj["h"] = _num(n.h);
        nj["hero"] = n.hero;
        nj["helipad"] = n.helipad;
        nj["btype"] = n.btype;
        nj["street_n"] = _vec2(n.street_n);
        near.push_back(nj);
    }
    j["near"] = near;
    Json dives = Json::array();
    for (const DiveBuilding& b : town.dives) dives.push_back(_dive(b, true));
    j["dives"] = dives;
    // The first building is written a second time, as a single object. front() on an empty vector
    // is undefined, hence the test; without dives the key is absent.
    if (!town.dives.empty()) j["dive"] = _dive(town.dives.front(), true);
    return j.dump(1) + "\n";
}

std::string facades_json(const Town& town) {
    const Facades& f = town.facades;
    Json a = Json::array();
    for (const Window& w : f.windows) {
        Json e;
        // No entry names its own kind: read_town recognises a window by this key, so other kinds
        // of entry must not use it.
        e["p"] = _vec3(w.p);
        e["t"] = _vec2(w.t);
        e["n"] = _vec2(w.n);
        e["w"] = _num(w.w);
        e["wh"] = _num(w.wh);
        e["kind"] = w.resi ? "resi" : "shop";
        e["bal"] = w.bal;
        e["street"] = w.street;
        e["f"] = w.f;
        e["b"] = w.b;
        a.push_back(e);
    }
    // The library takes a braced string and value as a key with its value, so this makes an
    // object, not a nested array.
    for (const Vec3& d : f.doors) a.push_back(Json{{"door", _vec3(d)}});
    for (const WallUnit& u : f.acs) {
        Json e;
        e["ac"] = _vec3(u.p);
        e["n"] = _vec2(u.n);
        e["t"] = _vec2(u.t);
        a.push_back(e);
    }
    for (const Vec3& p : f.roof_acs) a.push_back(Json{{"roof_ac", _vec3(p)}});
    for (const Tank& t : f.tanks) {
        Json e;
        e["tank"] = Json::array({_num(t.foot.x), _num(t.foot.y), _num(t.foot.z), _num(t.r)});
        e["lod"] = t.lod;
        a.push_back(e);
    }
    // One entry a line: small enough to diff, short enough to read.
    std::string out = "[\n";
    // JSON allows no trailing comma, so the last entry gets only a newline; an empty list leaves
    // just the two brackets.
    for (size_t i = 0; i < a.size(); ++i) out += a[i].dump() + (i + 1 < a.size() ? ",\n" : "\n");
    return out + "]\n";
}

}  // namespace towngen
