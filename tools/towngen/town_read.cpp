/*
 * Parses the two town texts and rebuilds a Town from them, near_roofs first and facades second.
 * Small typed getters absorb missing or mistyped fields by returning a fallback, while read_town
 * itself rejects a wrong overall shape with a reason. Once the footprints, near roofs and dives
 * are loaded, it links footprints and dives to near roofs by index, so those loops must follow the
 * loading. Facade entries are then sorted into lists by the key they carry.
 */
#include "tools/towngen/town_read.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace towngen {

namespace {

using Json = nlohmann::json;

double _num(const Json& j, double fallback = 0.0) {
    return j.is_number() && std::isfinite(j.get<double>()) ? j.get<double>() : fallback;
}

double _field(const Json& o, const char* key, double fallback = 0.0) {
    // operator[] on a const object must not be given a missing key, so contains() has to come
    // first.
    return o.is_object() && o.contains(key) ? _num(o[key], fallback) : fallback;
}

// Only the first n elements are checked, so a longer row passes and its tail is ignored. Infinite
// or NaN elements also pass here, and _num later turns them into 0.
bool _numbers(const Json& j, size_t n) {
    if (!j.is_array() || j.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!j[i].is_number()) return false;
    return true;
}

Rect _rect(const Json& j) {
    // All or nothing: [1, 2, "x", 4] gives a default Rect, not one with three good values.
    if (!_numbers(j, 4)) return {};
    return {_num(j[0]), _num(j[1]), _num(j[2]), _num(j[3])};
}

Vec3 _vec3(const Json& j) {
    if (!_numbers(j, 3)) return {};
    return {_num(j[0]), _num(j[1]), _num(j[2])};
}

Vec2 _vec2(const Json& j) {
    if (!_numbers(j, 2)) return {};
    return {_num(j[0]), _num(j[1])};
}

std::string _text(const Json& o, const char* key, const char* fallback = "") {
    return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : fallback;
}

bool _flag(const Json& o, const char* key) {
    return o.is_object() && o.contains(key) && o[key].is_boolean() && o[key].get<bool>();
}

// The caller must pass an object, because value() throws on other types. A missing "rect" becomes
// a null Json, which _rect turns into a default Rect.
DiveBuilding _dive(const Json& o) {
    DiveBuilding b;
    b.type = _text(o, "type", "apartments");
    b.rect = _rect(o.value("rect", Json()));
    b.h = _field(o, "h");
    b.sign_side = _text(o, "sign_side", "S");
    b.floor_h = _field(o, "floor_h", 3.0);
    b.open_floors = int(_field(o, "open_floors", 0));
    if (o.contains("floors") && o["floors"].is_array()) {
        for (const Json& f : o["floors"]) {
            if (!f.is_object()) continue;
            DiveFloor fl;
            fl.y = _field(f, "y");
            fl.hole = _rect(f.value("hole", Json()));
            // A row is a prop name followed by four numbers. The name is checked alone and the
            // rest copied into a temporary array for _numbers; a bad row is dropped but its floor
            // is kept.
            if (f.contains("furniture") && f["furniture"].is_array())
                for (const Json& row : f["furniture"])
                    if (row.is_array() && row.size() >= 5 && row[0].is_string() && _numbers(Json(row.begin() + 1, row.end()), 4))
                        fl.furniture.push_back({row[0].get<std::string>(), {_num(row[1]), _num(row[2]), _num(row[3])}, _num(row[4])});
            if (f.contains("loot") && f["loot"].is_array())
                for (const Json& p : f["loot"])
                    if (_numbers(p, 3)) fl.loot.push_back(_vec3(p));
            b.floors.push_back(fl);
        }
    }
    if (o.contains("openings") && o["openings"].is_array())
        for (const Json& row : o["openings"])
            if (_numbers(row, 6)) {
                Opening op;
                op.c = {_num(row[0]), _num(row[1]), _num(row[2])};
                op.n = {_num(row[3]), _num(row[4])};
                op.floor = int(_num(row[5]));
                b.openings.push_back(op);
            }
    return b;
}

}  // namespace

bool read_town(const std::string& near_roofs_text, const std::string& facades_text, Town& out, std::string* error) {
    // With exceptions turned off, a syntax error yields a discarded value, which the overload
    // below reports as a failure. The arguments are already Json, so this call doesn't recurse.
    return read_town(Json::parse(near_roofs_text, nullptr, false), Json::parse(facades_text, nullptr, false), out, error);
}

bool read_town(const Json& nr, const Json& fa, Town& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (nr.is_discarded() || !nr.is_object()) return fail("near_roofs.json is not a JSON object");
    if (!nr.contains("all") || !nr["all"].is_array()) return fail("near_roofs.json has no 'all' list");
    if (!nr.contains("near") || !nr["near"].is_array()) return fail("near_roofs.json has no 'near' list");
    // The checks above leave the caller's Town untouched when they fail. From here on it is
    // overwritten, so a later failure, even one in the facades, leaves it partly filled.
    out = Town{};
    // A bad row here ends the read instead of being skipped, unlike bad dives or facade entries.
    for (const Json& row : nr["all"]) {
        if (!_numbers(row, 5)) return fail("an 'all' row is not five numbers");
        Footprint f;
        f.rect = {_num(row[0]), _num(row[1]), _num(row[2]), _num(row[3])};
        f.h = _num(row[4]);
        out.all.push_back(f);
    }
    for (const Json& o : nr["near"]) {
        if (!o.is_object()) return fail("a 'near' entry is not an object");
        NearRoof n;
        n.rect = _rect(o.value("rect", Json()));
        n.h = _field(o, "h");
        n.hero = _flag(o, "hero");
        n.helipad = _flag(o, "helipad");
        n.btype = _text(o, "btype");
        n.street_n = _vec2(o.value("street_n", Json()));
        out.near.push_back(n);
    }
    // Corners are compared exactly, which works because the writer rounds equal coordinates to
    // equal numbers. Only x and z count, not the size, and with no break the last matching roof
    // wins. Without a match the field keeps its default.
    for (Footprint& f : out.all)
        for (int i = 0; i < int(out.near.size()); ++i)
            if (out.near[size_t(i)].rect.x == f.rect.x && out.near[size_t(i)].rect.z == f.rect.z) f.near = i;
    if (nr.contains("dives") && nr["dives"].is_array())
        for (const Json& o : nr["dives"])
            if (o.is_object()) out.dives.push_back(_dive(o));
    for (DiveBuilding& b : out.dives)
        for (int i = 0; i < int(out.near.size()); ++i)
            if (out.near[size_t(i)].rect.x == b.rect.x && out.near[size_t(i)].rect.z == b.rect.z) b.near = i;

    if (fa.is_discarded() || !fa.is_array()) return fail("facades.json is not a JSON array");
    for (const Json& e : fa) {
        if (!e.is_object()) continue;
        // The first key found decides the kind, and an entry with none of the five is ignored. A
        // window with malformed vectors is still added, with defaults in their place, so the
        // window count holds.
        if (e.contains("p")) {
            Window w;
            w.p = _vec3(e["p"]);
            w.t = _vec2(e.value("t", Json()));
            w.n = _vec2(e.value("n", Json()));
            w.w = _field(e, "w", 1.4);
            w.wh = _field(e, "wh", 1.5);
            w.resi = _text(e, "kind") == "resi";
            w.bal = _flag(e, "bal");
            w.street = _flag(e, "street");
            w.f = int(_field(e, "f"));
            w.b = _text(e, "b");
            out.facades.windows.push_back(w);
        } else if (e.contains("door")) {
            out.facades.doors.push_back(_vec3(e["door"]));
        } else if (e.contains("ac")) {
            out.facades.acs.push_back({_vec3(e["ac"]), _vec2(e.value("t", Json())), _vec2(e.value("n", Json()))});
        } else if (e.contains("roof_ac")) {
            out.facades.roof_acs.push_back(_vec3(e["roof_ac"]));
        } else if (e.contains("tank")) {
            const Json& t = e["tank"];
            // A malformed tank is dropped, whereas a malformed door above is kept with a default
            // position.
            if (!_numbers(t, 4)) continue;
            out.facades.tanks.push_back({{_num(t[0]), _num(t[1]), _num(t[2])}, _num(t[3]), int(_field(e, "lod"))});
        }
    }
    return true;
}

}  // namespace towngen
