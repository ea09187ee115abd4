// The layout: the near roofs around the camp (a fixed plan, since the game's builders and checks
// rely on their keys and heights), the seeded far blocks between the streets, and the four
// enterable buildings with their floors, furniture, loot and openings.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/rng.h"
#include "tools/towngen/dressing.h"
#include "tools/towngen/ladders.h"
#include "tools/towngen/open_areas.h"
#include "tools/towngen/town.h"

namespace towngen {

std::string roof_key(double x, double z) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d_%d", int(std::trunc(x)), int(std::trunc(z)));
    return buf;
}

int Town::find_near(const std::string& key) const {
    for (int i = 0; i < int(near.size()); ++i)
        if (near[size_t(i)].key() == key) return i;
    return -1;
}

bool inside_building(const std::vector<Footprint>& all, double x, double z, double pad) {
    for (const Footprint& f : all)
        if (f.rect.contains(x, z, pad)) return true;
    return false;
}

namespace {

struct NearPlan {
    Rect rect;
    double h;
    Role role;
    Style style;
    const char* btype = "";
};

// The near roofs in file order. The camp, its two fixed neighbours, the landing-pad roof, the
// enterable buildings and the collapse candidates sit where the game's builders look for them; the
// rest fill the blocks within reach so the flood leaves roofs dry day after day.
const NearPlan NEAR_PLAN[] = {
    {{-11, -9, 22, 18}, 13.0, Role::Camp, Style::Plaster},
    {{-11, -31, 22, 18.3}, 15.0, Role::Apartments, Style::Apartments, "apartments"},
    {{29, -14, 14, 22}, 12.0, Role::Across, Style::Brick},
    {{59, -10, 20, 20}, 30.05, Role::Helipad, Style::Concrete},
    {{-25, -32, 11, 18}, 9.5, Role::Pharmacy, Style::Pharmacy, "pharmacy"},
    {{29, -37, 14, 20}, 12.0, Role::Hardware, Style::Hardware, "hardware"},
    {{-60, -30, 20, 14}, 9.2, Role::Shop, Style::Shop, "shop"},
    {{-9, 48, 20, 14}, 6.2, Role::Waterline, Style::Plaster},
    {{-25, 30, 11, 14}, 15.8, Role::Candidate, Style::Brick},
    {{29, 26, 14, 14}, 16.4, Role::Candidate, Style::Stone},
    {{-11, -62, 22, 14}, 17.6, Role::Candidate, Style::Brick},
    {{33, -62, 12, 12}, 24.0, Role::Tower, Style::Concrete},
    {{-56, -50, 12, 12}, 27.0, Role::Tower, Style::Concrete},
    {{-11, -46, 22, 12}, 16.5, Role::Plain, Style::Stone},
    {{-25, -12, 10, 20}, 11.0, Role::Plain, Style::Brick},
    {{-25, -60, 11, 20}, 13.5, Role::Plain, Style::Plaster},
    {{-60, -8, 20, 16}, 14.0, Role::Plain, Style::Brick},
    {{-60, 30, 20, 16}, 13.2, Role::Plain, Style::Stone},
    {{29, 44, 14, 18}, 13.8, Role::Plain, Style::Plaster},
    {{-25, 48, 11, 16}, 8.6, Role::Plain, Style::Brick},
    {{59, -38, 18, 16}, 16.0, Role::Plain, Style::Concrete},
    {{59, 30, 20, 16}, 13.0, Role::Plain, Style::Brick},
    {{-11, -90, 22, 24}, 18.0, Role::Plain, Style::Concrete},
    {{-60, -70, 20, 16}, 15.0, Role::Plain, Style::Plaster},
    {{-25, -90, 11, 24}, 12.0, Role::Plain, Style::Brick},
    {{-9, 66, 20, 16}, 9.0, Role::Plain, Style::Stone},
    {{29, 66, 14, 14}, 11.0, Role::Plain, Style::Brick},
    {{-60, 50, 20, 16}, 10.0, Role::Plain, Style::Plaster},
};

void _build_near(Town& town) {
    for (const NearPlan& p : NEAR_PLAN) {
        NearRoof r;
        r.rect = p.rect;
        r.h = p.h;
        r.role = p.role;
        r.style = p.style;
        r.btype = p.btype;
        r.hero = p.role == Role::Camp;
        r.helipad = p.role == Role::Helipad;
        // The facade that faces the main street (x 11..29), if any.
        if (std::abs(p.rect.x1() - 11.0) < 1e-9) r.street_n = {1, 0};
        else if (std::abs(p.rect.x - 29.0) < 1e-9) r.street_n = {-1, 0};
        r.storey_h = p.role == Role::Tower || p.role == Role::Helipad ? 3.4 : 3.0;
        town.near.push_back(r);
    }
}

// The stretches between street bands (each band [from, to]) from lo to hi.
std::vector<std::array<double, 2>> _between(std::vector<std::array<double, 2>> bands, double lo, double hi) {
    std::sort(bands.begin(), bands.end());
    std::vector<std::array<double, 2>> out;
    for (const auto& b : bands) {
        out.push_back({lo, b[0]});
        lo = b[1];
    }
    out.push_back({lo, hi});
    return out;
}

// Far blocks: each block between streets is cut into lots with whole-metre corners and sizes, a
// lane of 1 to 3 m between lots, and heights that rise away from the harbour front.
void _build_far(Town& town, engine::Rng& rng) {
    // The town's street bands, plus outer lanes of our own beyond them.
    std::vector<std::array<double, 2>> xs(STREETS_X.begin(), STREETS_X.end());
    for (double x0 : {-143.0, -177.0, -211.0, -245.0, 149.0, 183.0, 217.0, 251.0}) xs.push_back({x0, x0 + 10});
    std::vector<std::array<double, 2>> zs(CROSS_Z.begin(), CROSS_Z.end());
    zs.push_back({-164, -158});
    zs.push_back({-272, -266});
    const auto x_blocks = _between(xs, -280, 290);
    const auto z_blocks = _between(zs, -365, 88);  // the seafront: open sea south of z 88

    const std::vector<Rect> open = open_rects();
    for (const auto& xb : x_blocks) {
        for (const auto& zb : z_blocks) {
            // Lots in rows along z, columns along x.
            double z = zb[0] + 1;
            while (z < zb[1] - 6) {
                const double depth = std::min(double(rng.randi_range(10, 24)), zb[1] - 1 - z);
                double x = xb[0] + 1;
                while (x < xb[1] - 6) {
                    const double width = std::min(double(rng.randi_range(9, 22)), xb[1] - 1 - x);
                    const double hroll = rng.randf();
                    const double gap = double(rng.randi_range(1, 3));
                    Rect r{x, z, width, depth};
                    x += width + gap;
                    if (width < 6 || depth < 6) continue;
                    const double cx = r.cx() - 10, cz = r.cz() + 120;
                    if (std::hypot(cx, cz) > 240) continue;
                    bool clash = false;
                    for (const NearRoof& n : town.near)
                        if (r.overlaps(n.rect, 1.5) || roof_key(r) == n.key()) clash = true;
                    for (const Rect& o : open)
                        if (r.overlaps(o)) clash = true;
                    if (clash) continue;
                    const double d = std::hypot(r.cx(), r.cz());
                    // Low near the harbour, taller inland, a few tall blocks in the middle band.
                    double h = 7.0 + 10.0 * hroll + std::min(d, 230.0) * 0.03;
                    if (hroll > 0.9 && d > 110) h += 14.0;
                    if (r.z > 40) h = std::min(h, 12.0);
                    h = std::round(h * 10.0) / 10.0;
                    Footprint f;
                    f.rect = r;
                    f.h = h;
                    f.style = Style(rng.whole(4));
                    f.storey_h = 3.0 + 0.1 * double(rng.whole(4));
                    town.all.push_back(f);
                }
                z += depth + double(rng.randi_range(1, 3));
            }
        }
    }
}

// The floor slab's stair void, placed between the ceiling probe columns and rows (x + 1 + (w -
// 2)(i + 0.5)/7) so that no probe point of the floor below looks up through it.
Rect _stair_hole(const Rect& r, int column, int row, double hw, double hd) {
    auto probe = [](double start, double extent, int i) { return start + 1 + (extent - 2) * (i + 0.5) / 7.0; };
    const double x0 = probe(r.x, r.w, column), x1 = probe(r.x, r.w, column + 1);
    const double z0 = probe(r.z, r.d, row), z1 = probe(r.z, r.d, row + 1);
    const double w = std::min(hw, x1 - x0 - 0.3), d = std::min(hd, z1 - z0 - 0.3);
    return {(x0 + x1) * 0.5 - w * 0.5, (z0 + z1) * 0.5 - d * 0.5, w, d};
}

void _build_dives(Town& town) {
    const char* order[] = {"apartments", "pharmacy", "hardware", "shop"};
    for (const char* type : order) {
        int index = -1;
        for (int i = 0; i < int(town.near.size()); ++i)
            if (town.near[size_t(i)].btype == type) index = i;
        if (index < 0) continue;
        const NearRoof& roof = town.near[size_t(index)];
        DiveBuilding b;
        b.type = type;
        b.near = index;
        b.rect = roof.rect;
        b.h = roof.h;
        b.floor_h = 3.0;
        const Rect& r = b.rect;
        // Every storey keeps 2.75 m of headroom under the slab above; the roof slab's underside is
        // at h - 0.25.
        const int floors = int(std::floor((b.h - 3.0) / b.floor_h)) + 1;
        b.open_floors = std::min(3, floors);
        // The hardware store signs the main street, the shop the street band east of it.
        b.sign_side = b.type == "hardware" ? "W" : b.type == "shop" ? "E" : "S";
        const double in = DiveBuilding::WALL + 0.9;  // loot and furniture keep off the walls
        for (int f = 0; f < floors; ++f) {
            DiveFloor fl;
            fl.y = f * b.floor_h;
            if (f > 0) fl.hole = _stair_hole(r, 5, 0, 2.4, 2.0);
            const double y = fl.y;
            // Loot: near the street wall and deeper in, two a floor.
            fl.loot.push_back({r.x1() - in - 0.6, y, r.cz() - 0.5});
            fl.loot.push_back({r.x + in + 1.0, y, r.z + in + 1.5});
            if (b.type == "apartments") {
                if (f == 0) {
                    fl.furniture.push_back({"sofa_02", {r.x + 4.0, y, r.z1() - 3.0}, 0.0});
                    fl.furniture.push_back({"wooden_crate_01", {r.x + 2.5, y, r.z + 3.0}, 0.4});
                } else if (f == 1) {
                    fl.furniture.push_back({"dining_chair_02", {r.x + 6.0, y, r.z1() - 4.0}, 1.2});
                    fl.furniture.push_back({"CoffeeTable_01", {r.x + 3.5, y, r.z1() - 6.0}, 0.0});
                    fl.furniture.push_back({"cardboard_box_01", {r.x + 2.0, y, r.z + 2.5}, 0.0});
                } else if (f == 2) {
                    // The table with a clear stretch of dry floor on its +x side.
                    fl.furniture.push_back({"WoodenTable_01", {r.x + 8.0, y, r.cz() + 2.0}, 0.0});
                    fl.furniture.push_back({"ArmChair_01", {r.x + 3.0, y, r.z1() - 3.0}, 2.4});
                    fl.furniture.push_back({"plastic_crate_02", {r.x + 2.0, y, r.z + 2.0}, 0.0});
                } else {
                    fl.furniture.push_back({"ArmChair_01", {r.x + 4.0, y, r.z1() - 3.5}, 0.8});
                    fl.furniture.push_back({"dining_chair_02", {r.x + 6.5, y, r.z + 3.0}, 3.1});
                }
            } else {
                // Shops: shelving crates along the back wall and a counter table near the front.
                fl.furniture.push_back({"wooden_crate_01", {r.x + 2.0, y, r.z + 2.0}, 0.0});
                fl.furniture.push_back({"WoodenTable_01", {r.cx() - 2.0, y, r.z1() - 3.0}, 1.57});
                if (f == 0) fl.furniture.push_back({"cardboard_box_01", {r.x + 3.5, y, r.z1() - 2.2}, 0.3});
            }
            b.floors.push_back(fl);
        }
        // Openings: on the street wall two a storey for the open floors, and one a storey on the
        // wall opposite, so a diver can swim through.
        auto add_wall = [&](Vec2 n, double along, int f) {
            Opening o;
            o.n = n;
            o.floor = f;
            const double y0 = f * b.floor_h;
            o.c.y = f == 0 ? 1.2 : y0 + 1.45;
            o.hgt = f == 0 ? 1.8 : 1.6;
            if (n.x != 0) o.c = {n.x > 0 ? r.x1() : r.x, o.c.y, along};
            else o.c = {along, o.c.y, n.z > 0 ? r.z1() : r.z};
            b.openings.push_back(o);
        };
        const Vec2 street = roof.street_n.x != 0 ? roof.street_n : Vec2{1, 0};
        const double mid_along = street.x != 0 ? r.cz() : r.cx();
        for (int f = 0; f < b.open_floors; ++f) {
            add_wall(street, mid_along - 0.35, f);
            add_wall(street, mid_along + 4.0, f);
            add_wall({0, 1}, r.cx() - 2.0, f);
        }
        town.dives.push_back(b);
    }
}

}  // namespace

Town build_town(uint64_t seed) {
    Town town;
    town.seed = seed;
    engine::Rng rng(seed);
    _build_near(town);
    for (int i = 0; i < int(town.near.size()); ++i) {
        const NearRoof& n = town.near[size_t(i)];
        town.all.push_back({n.rect, n.h, i, n.style, n.storey_h});
    }
    _build_far(town, rng);
    _build_dives(town);
    // Ladders first (no facade fitting blocks them yet), then the facades and roof fittings keep
    // clear of them, so the game's own placement over the finished files finds the same spots.
    town.ladders = plan_ladders(town.all, town.near, {}).ladders;
    engine::Rng dress_rng(seed ^ 0x5EEDFACADEull);
    build_facades(town, dress_rng);
    build_roof_fittings(town, dress_rng);
    return town;
}

}  // namespace towngen
