#include "tools/towngen/dressing.h"

#include <algorithm>
#include <cmath>

#include "tools/towngen/ladders.h"

namespace towngen {

namespace {

constexpr double BAY = 3.4;  // window column spacing, on one grid for the whole town

struct Wall {
    Vec2 n;              // outward normal
    Vec2 t;              // along the wall (n x up)
    double plane = 0.0;  // x of an E/W wall, z of an N/S wall
    double lo = 0.0, hi = 0.0;  // extent along the wall's own axis (z for E/W, x for N/S)
    char side = 'N';
};

std::array<Wall, 4> _walls(const Rect& r) {
    return {{{{0, -1}, {1, 0}, r.z, r.x, r.x1(), 'N'},
             {{0, 1}, {-1, 0}, r.z1(), r.x, r.x1(), 'S'},
             {{-1, 0}, {0, -1}, r.x, r.z, r.z1(), 'W'},
             {{1, 0}, {0, 1}, r.x1(), r.z, r.z1(), 'E'}}};
}

Vec3 _on_wall(const Wall& w, double along, double y) {
    return w.n.x != 0 ? Vec3{w.plane, y, along} : Vec3{along, y, w.plane};
}

// Clearance along the wall from every planned ladder standing on the same wall plane.
double _ladder_gap(const Town& town, const Wall& w, double along) {
    double best = 1e9;
    for (const Ladder& l : town.ladders) {
        if (l.n.x != w.n.x || l.n.z != w.n.z) continue;
        const double plane = w.n.x != 0 ? l.wall.x : l.wall.z;
        if (std::abs(plane - w.plane) > 0.3) continue;
        const double la = w.n.x != 0 ? l.wall.z : l.wall.x;
        best = std::min(best, std::abs(la - along));
    }
    return best;
}

bool _is_dive(const Town& town, int near) {
    for (const DiveBuilding& b : town.dives)
        if (b.near == near) return true;
    return false;
}

bool _near_opening(const Town& town, int near, const Wall& w, double along) {
    for (const DiveBuilding& b : town.dives) {
        if (b.near != near) continue;
        for (const Opening& o : b.openings) {
            if (o.n.x != w.n.x || o.n.z != w.n.z) continue;
            const double oa = w.n.x != 0 ? o.c.z : o.c.x;
            if (std::abs(oa - along) < 1.6) return true;
        }
    }
    return false;
}

bool _residential(Style s) {
    return s == Style::Brick || s == Style::Plaster || s == Style::Stone || s == Style::Apartments;
}

}  // namespace

int storey_count(double h, double storey_h) {
    return std::max(1, int(std::floor((h - 2.6) / storey_h)) + 1);
}

Rect roof_reserve(const Rect& r) { return {r.cx() - 2.2, r.cz() - 2.2, 4.4, 4.4}; }

void build_facades(Town& town, engine::Rng& rng) {
    Facades& out = town.facades;
    for (const Footprint& fp : town.all) {
        const Rect& r = fp.rect;
        const double dist = std::hypot(r.cx(), r.cz());
        if (fp.near < 0 && dist > FACADE_RANGE) continue;
        const std::string key = roof_key(r);
        const bool hero = fp.near >= 0 && town.near[size_t(fp.near)].hero;
        const bool dive = fp.near >= 0 && _is_dive(town, fp.near);
        const int storeys = storey_count(fp.h, fp.storey_h);
        const double win_w = hero ? 1.4 : (rng.whole(3) == 0 ? 1.2 : 1.4);
        for (const Wall& w : _walls(r)) {
            const double mid = (w.lo + w.hi) * 0.5;
            const Vec3 mid_p = _on_wall(w, mid, 0);
            // A wall that nearly touches a neighbour is a blind party wall.
            if (inside_building(town.all, mid_p.x + w.n.x * 1.2, mid_p.z + w.n.z * 1.2, 0.0)) continue;
            const bool street = !inside_building(town.all, mid_p.x + w.n.x * 4.0, mid_p.z + w.n.z * 4.0, 0.0);
            std::vector<double> cols;
            for (double c = std::ceil((w.lo + 1.2 - 1.7) / BAY) * BAY + 1.7; c <= w.hi - 1.2; c += BAY)
                cols.push_back(c);
            if (cols.empty()) continue;
            const bool resi = _residential(fp.style);
            // Balconies on about a quarter of the residential walls of three storeys or more; the
            // rest stay plain so fire escapes find walls without them.
            const bool bal_wall = resi && !hero && !dive && storeys >= 3 && rng.randf() < 0.25;
            const int door_col = w.side == 'S' && street ? int(rng.pick(cols.size())) : -1;
            for (int f = 0; f < storeys; ++f) {
                const double floor_y = f * fp.storey_h;
                for (int ci = 0; ci < int(cols.size()); ++ci) {
                    const double c = cols[size_t(ci)];
                    if (dive && _near_opening(town, fp.near, w, c)) continue;
                    if (f == 0 && ci == door_col) {
                        out.doors.push_back(_on_wall(w, c, 0.0));
                        continue;
                    }
                    Window win;
                    win.p = _on_wall(w, c, floor_y + 0.95);
                    win.t = w.t;
                    win.n = w.n;
                    win.w = win_w;
                    win.wh = f == 0 ? 1.6 : 1.5;
                    win.resi = resi && !(f == 0 && street && !hero && fp.style != Style::Apartments);
                    win.street = street;
                    win.f = f;
                    win.b = key;
                    win.bal = bal_wall && f >= 2 && ci % 2 == 0 &&
                              _ladder_gap(town, w, c) > win.w * 0.5 + 1.0 + 0.5;
                    out.windows.push_back(win);
                }
            }
            // Wall air conditioners, hung between window columns on an upper storey.
            if (storeys >= 2 && !dive && rng.randf() < (fp.near >= 0 ? 0.45 : 0.3)) {
                const int units = 1 + int(rng.whole(2));
                for (int u = 0; u < units; ++u) {
                    const double c = cols[rng.pick(cols.size())] + BAY * 0.5;
                    if (c > w.hi - 0.8 || _ladder_gap(town, w, c) < 1.0 + 0.5) continue;
                    const int f = 1 + int(rng.whole(uint32_t(storeys - 1)));
                    out.acs.push_back({_on_wall(w, c, f * fp.storey_h + 1.6), w.t, w.n});
                }
            }
        }
    }
}

void build_roof_fittings(Town& town, engine::Rng& rng) {
    // Ground rectangles that a fitting must keep out of, per near roof: the planned ladders (2.5 m
    // about the foot, which also holds the step-off point and the landing strip) and the middle.
    auto keepouts = [&](int near) {
        std::vector<Rect> k;
        for (const Ladder& l : town.ladders)
            if (l.roof == near) k.push_back({l.wall.x - 2.6, l.wall.z - 2.6, 5.2, 5.2});
        k.push_back(roof_reserve(town.near[size_t(near)].rect));
        return k;
    };
    struct Kind {
        const char* name;
        double sx, sy, sz;
    };
    const Kind kinds[] = {
        {"ac_unit", 1.4, 1.0, 0.9}, {"hatch", 1.2, 0.5, 1.2}, {"vent", 0.6, 0.9, 0.6},
        {"skylight", 2.0, 0.6, 1.4}, {"stair_hut", 3.0, 2.5, 3.4},
    };
    for (int i = 0; i < int(town.near.size()); ++i) {
        NearRoof& roof = town.near[size_t(i)];
        if (roof.hero || is_candidate(roof.key())) continue;
        const bool dive = !roof.btype.empty();
        const Rect inner = roof.rect.grown(-(PARAPET_T + 0.4));
        std::vector<Rect> taken = keepouts(i);
        const double deck = roof.h + DECK;
        auto free_at = [&](const Rect& r) {
            if (r.x < inner.x || r.z < inner.z || r.x1() > inner.x1() || r.z1() > inner.z1()) return false;
            for (const Rect& t : taken)
                if (r.overlaps(t)) return false;
            return true;
        };
        const double area = roof.rect.w * roof.rect.d;
        const int wanted = std::clamp(int(area / 90.0), 2, 4);
        int placed = 0;
        for (int attempt = 0; attempt < 200 && placed < wanted; ++attempt) {
            const Kind& k = placed == 0 && area >= 250 && !dive && roof.role != Role::Helipad
                                ? kinds[4]
                                : kinds[rng.whole(4)];
            if (dive && k.sy > 1.0) continue;  // the shell's top stays at the coping
            const double x = rng.randf_range(inner.x, inner.x1() - k.sx);
            const double z = rng.randf_range(inner.z, inner.z1() - k.sz);
            const Rect foot{std::round(x * 10) / 10, std::round(z * 10) / 10, k.sx, k.sz};
            // Walkable roof beyond the +x side: 1.2 m plus half the width, for a hand on the unit.
            const Rect beyond{foot.x1(), foot.z, 1.2 + k.sx * 0.5, foot.d};
            if (!free_at(foot.grown(0.3)) || !free_at(beyond)) continue;
            roof.fixtures.push_back({{{foot.cx(), deck + k.sy * 0.5, foot.cz()}, {k.sx, k.sy, k.sz}}, k.name});
            taken.push_back(foot.grown(0.3));
            taken.push_back(beyond);
            ++placed;
        }
        // A water tank on most roofs beyond the camp's close neighbours, and a roof unit or two.
        if (!dive && roof.role != Role::Helipad && rng.randf() < 0.7) {
            const double r = std::round(rng.randf_range(1.0, 1.5) * 10) / 10;
            const double side = std::max(1.8, 2 * r) + 0.6;
            for (int attempt = 0; attempt < 60; ++attempt) {
                const double x = rng.randf_range(inner.x + side * 0.5, inner.x1() - side * 0.5);
                const double z = rng.randf_range(inner.z + side * 0.5, inner.z1() - side * 0.5);
                const Rect foot{x - side * 0.5, z - side * 0.5, side, side};
                // The barrel overhangs its stand: keep it clear of the middle of the roof too.
                if (!free_at(foot) || roof_reserve(roof.rect).contains(x, z, 0.9 + r + 0.1)) continue;
                town.facades.tanks.push_back({{std::round(x * 100) / 100, deck, std::round(z * 100) / 100}, r, 0});
                taken.push_back(foot);
                break;
            }
        }
        const int units = int(rng.whole(3));
        for (int u = 0; u < units; ++u) {
            for (int attempt = 0; attempt < 40; ++attempt) {
                const double x = rng.randf_range(inner.x + 0.8, inner.x1() - 0.8);
                const double z = rng.randf_range(inner.z + 0.8, inner.z1() - 0.8);
                const Rect foot{x - 0.8, z - 0.8, 1.6, 1.6};
                if (!free_at(foot)) continue;
                town.facades.roof_acs.push_back({std::round(x * 100) / 100, deck - 0.512, std::round(z * 100) / 100});
                taken.push_back(foot);
                break;
            }
        }
    }
    // Far roofs: a tank on some, drawn at the reduced level of detail.
    for (const Footprint& fp : town.all) {
        if (fp.near >= 0) continue;
        const double d = std::hypot(fp.rect.cx(), fp.rect.cz());
        if (d > FAR_TANK_RANGE || fp.rect.w < 8 || fp.rect.d < 8 || rng.randf() > 0.35) continue;
        const double r = std::round(rng.randf_range(1.0, 1.6) * 10) / 10;
        town.facades.tanks.push_back({{fp.rect.cx() + 1.5, fp.h, fp.rect.cz() - 1.0}, r, 1});
    }
}

}  // namespace towngen
