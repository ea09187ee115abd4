/*
 * Decides where ladders stand by trying spots along a wall until one clears the neighbouring
 * buildings, the ladders already placed, air conditioners and balconies. plan_ladders calls
 * Placer::ladder roof by roof; that searches one wall, falls back to the others, and appends to
 * the shared plan. A placed ladder blocks later ones nearby, so call order shapes the result: the
 * special roofs go first, then the rest by index.
 */
#include "tools/towngen/ladders.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace towngen {

namespace {

// Zero and negative values are real coordinates along a wall, so NaN marks failure. Test it with
// std::isnan, since NaN does not even equal itself.
constexpr double NO_SPOT = std::numeric_limits<double>::quiet_NaN();

bool _same_rect(const Rect& a, const Rect& b) {
    constexpr double eps = 1e-4;
    return std::abs(a.x - b.x) < eps && std::abs(a.z - b.z) < eps && std::abs(a.w - b.w) < eps &&
           std::abs(a.d - b.d) < eps;
}

Vec2 _normal(char side) {
    switch (side) {
        case 'E': return {1, 0};
        case 'W': return {-1, 0};
        case 'S': return {0, 1};
        default: return {0, -1};
    }
}

Vec3 _wall_point(const Rect& r, char side, double along) {
    switch (side) {
        case 'E': return {r.x1(), 0, along};
        case 'W': return {r.x, 0, along};
        case 'S': return {along, 0, r.z1()};
        default: return {along, 0, r.z};
    }
}

struct Placer {
    const std::vector<Footprint>& all;
    const Facades& facades;
    LadderPlan plan;

    bool spot_ok(const Rect& r, const Vec3& wall, const Vec2& n) const {
        const Vec2 tan = {-n.z, n.x};  // n x up in the ground plane: E -> +z, S -> -x
        const double colx = wall.x + n.x * 0.44, colz = wall.z + n.z * 0.44;
        for (const Footprint& f : all) {
            if (_same_rect(f.rect, r)) continue;
            // Three points, 0.59 m out from the wall and up to 0.45 m to either side, must miss
            // every other footprint.
            for (double k : {-0.45, 0.0, 0.45}) {
                const double px = colx + tan.x * k + n.x * 0.15, pz = colz + tan.z * k + n.z * 0.15;
                if (f.rect.contains(px, pz, 0.05)) return false;
            }
        }
        for (const Ladder& l : plan.ladders)
            if (std::hypot(l.wall.x - wall.x, l.wall.z - wall.z) < 2.5) return false;
        // Height is ignored, so a fitting on any storey blocks the spot, provided it lies within
        // 0.3 m of this wall's plane. A balcony on a 1.4 m window needs 0.7 + 1.0 = 1.7 m along
        // the wall.
        auto blocked = [&](const Vec3& p, double clearance) {
            const double off = (p.x - wall.x) * n.x + (p.z - wall.z) * n.z;
            if (std::abs(off) > 0.3) return false;
            return std::abs((p.x - wall.x) * tan.x + (p.z - wall.z) * tan.z) < clearance;
        };
        for (const WallUnit& ac : facades.acs)
            if (blocked(ac.p, 1.0)) return false;
        for (const Window& w : facades.windows)
            if (w.bal && blocked(w.p, w.w * 0.5 + 1.0)) return false;
        return true;
    }

    // Tries points every 0.25 m, staying 1 m from both wall ends. On a wall from 0 to 10 with
    // along at 3.1, the order is 3.0, 3.25, 2.75, 3.5. A wall of 2 m or less gives NO_SPOT.
    double clear(const Rect& r, char side, double along) const {
        const bool ew = side == 'E' || side == 'W';
        const double lo = (ew ? r.z : r.x) + 1.0, hi = (ew ? r.z1() : r.x1()) - 1.0;
        if (hi <= lo) return NO_SPOT;
        std::vector<double> cands;
        for (int i = 0;; ++i) {
            const double c = lo + 0.25 * i;
            if (c > hi + 1e-9) break;
            cands.push_back(c);
        }
        // Nearest first; of two at the same distance the lower one first.
        std::stable_sort(cands.begin(), cands.end(),
                         [&](double a, double b) { return std::abs(a - along) < std::abs(b - along); });
        const Vec2 n = _normal(side);
        for (double c : cands)
            if (spot_ok(r, _wall_point(r, side, c), n)) return c;
        return NO_SPOT;
    }

    void ladder(const NearRoof& roof, int index, char side, double along, bool lz) {
        const Rect& r = roof.rect;
        double fixed = clear(r, side, along);
        if (std::isnan(fixed)) {
            // Each other wall is searched from its middle and the first clear spot wins. side must
            // change with it, because the wall point and normal below are taken from it.
            for (char s : {'E', 'W', 'S', 'N'}) {
                if (s == side) continue;
                const double mid = (s == 'E' || s == 'W') ? r.cz() : r.cx();
                fixed = clear(r, s, mid);
                if (!std::isnan(fixed)) {
                    side = s;
                    break;
                }
            }
        }
        if (std::isnan(fixed)) {
            plan.refused.push_back(index);
            return;
        }
        Ladder l;
        l.wall = _wall_point(r, side, fixed);
        l.n = _normal(side);
        l.h = roof.h;
        l.roof = index;
        l.lz = lz;
        plan.ladders.push_back(l);
    }
};

}  // namespace

bool is_candidate(const std::string& key) {
    return std::find(COLLAPSE_CANDIDATES.begin(), COLLAPSE_CANDIDATES.end(), key) != COLLAPSE_CANDIDATES.end();
}

LadderPlan plan_ladders(const std::vector<Footprint>& all, const std::vector<NearRoof>& near, const Facades& facades) {
    Placer p{all, facades, {}};
    // A roof takes at most one of these three roles; camp and across keep the first match, north
    // the last. The x and z tests are exact, so moving such a roof in the layout drops its role.
    int camp = -1, across = -1, north = -1;
    for (int i = 0; i < int(near.size()); ++i) {
        const Rect& r = near[size_t(i)].rect;
        if (r.x == -11.0 && r.z == -9.0) {
            if (camp < 0) camp = i;
        } else if (r.x == 29.0 && r.z < 6.0 && r.z1() > -12.0) {
            if (across < 0) across = i;
        } else if (r.x == -11.0 && r.z1() < -9.0 && r.z1() > -20.0) {
            north = i;
        }
    }
    if (camp >= 0) {
        p.ladder(near[size_t(camp)], camp, 'E', -2.0, false);
        p.ladder(near[size_t(camp)], camp, 'S', -5.0, false);
    }
    if (across >= 0) {
        const Rect& r = near[size_t(across)].rect;
        // Aims at z = -2 but keeps 2 m from the wall ends: a roof from z = -20 to -8 gets -10.
        // std::clamp needs a roof at least 4 m deep.
        p.ladder(near[size_t(across)], across, 'W', std::clamp(-2.0, r.z + 2.0, r.z1() - 2.0), false);
    }
    if (north >= 0) p.ladder(near[size_t(north)], north, 'E', near[size_t(north)].rect.z1() - 3.0, false);
    int pad = -1;
    for (const NearRoof& hp : near) {
        if (!hp.helipad) continue;
        for (int i = 0; i < int(near.size()); ++i)
            if (std::abs(near[size_t(i)].rect.x - hp.rect.x) < 1e-4 && std::abs(near[size_t(i)].rect.z - hp.rect.z) < 1e-4)
                pad = i;
    }
    if (pad >= 0) {
        const Rect& r = near[size_t(pad)].rect;
        p.ladder(near[size_t(pad)], pad, 'W', r.cz() - 4.0, true);
        p.ladder(near[size_t(pad)], pad, 'S', r.x + 5.0, true);
    }
    for (int i = 0; i < int(near.size()); ++i) {
        if (i == camp || i == across || i == north || i == pad) continue;
        const NearRoof& roof = near[size_t(i)];
        const Rect& r = roof.rect;
        if (std::hypot(r.cx(), r.cz()) > 70.0 || is_candidate(roof.key())) continue;
        const Vec2 sn = roof.street_n;
        // A street_n along x picks that wall; otherwise the wall towards z = 0 is used, so a roof
        // centred at (10, -30) gets S, aimed at x = 13.
        if (sn.x > 0.5) p.ladder(roof, i, 'E', r.cz() + 2.0, false);
        else if (sn.x < -0.5) p.ladder(roof, i, 'W', r.cz() + 2.0, false);
        else if (r.cz() < 0) p.ladder(roof, i, 'S', r.cx() + 3.0, false);
        else p.ladder(roof, i, 'N', r.cx() + 3.0, false);
    }
    return p.plan;
}

}  // namespace towngen
