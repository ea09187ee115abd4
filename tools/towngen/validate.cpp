/*
 * Checks a generated town against what the game needs from it and returns each broken expectation
 * as a rule name with a message. validate() parses the files into one Context, plans the ladders
 * twice and then runs the wanted rules from a fixed table in order. The rules work on that shared
 * Context: they read the town, the collision boxes and the ladders, and append text to its fails
 * list, which validate() empties and labels after each run. Parsing has to succeed first, because
 * the rules index roofs and nodes on the strength of it; an unreadable file ends the run with a
 * single failure.
 */
#include "tools/towngen/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "game/content/items.h"
#include "game/content/town_rules.h"
#include "tools/common/gltf_reader.h"
#include "tools/towngen/dressing.h"
#include "tools/towngen/ladders.h"
#include "tools/towngen/open_areas.h"
#include "tools/towngen/town_read.h"

namespace towngen {

namespace {

// Slack in metres for near-equal coordinates and for loops that step by 0.1, where summed rounding
// could otherwise drop the last sample.
constexpr double EPS = 1e-6;

// Takes printf arguments, so a std::string has to be passed as c_str(). Text longer than 511
// characters is cut off by vsnprintf, which still ends it with a null.
std::string _fmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

namespace rules = game::town;

// The dive buildings' furniture: searchable props of the game's catalogue, or plain furniture.
bool _searchable(const std::string& prop) { return game::Items::scavenge_rows(prop) != nullptr; }
// Exact name match in the catalogue list. _dives accepts a prop that passes either this test or
// _searchable, and counts the two kinds apart for the apartments.
bool _furniture(const std::string& prop) {
    return std::find(rules::DIVE_FURNITURE_PROPS.begin(), rules::DIVE_FURNITURE_PROPS.end(), prop) !=
           rules::DIVE_FURNITURE_PROPS.end();
}

// The order of the boxes carries meaning in a Col_ body: index 0 is the body or roof slab, 1 to 4
// are the parapets on the north, south, west and east sides, and fixtures start at 5. _district
// checks the first five; other rules rely on the positions.
struct ColBody {
    std::string key;
    std::vector<Box> boxes;
};

// State shared by the rules. Ladder::roof and the entries of refused are indices into town.near,
// so that vector must keep its order once the ladders are planned.
struct Context {
    Town town;
    tools::GltfDocument doc;
    // Kept beside the parsed town because _facade_entries tests the presence and type of the raw
    // fields.
    nlohmann::json facades_raw;
    // Kept for the version number and for comparing the 'dive' record with the first 'dives'
    // entry.
    nlohmann::json near_raw;
    std::vector<Ladder> ladders;       // the game's placement over the files
    std::vector<Ladder> bare_ladders;  // the same without facade fittings
    // Indices into town.near of the roofs for which the plan found no clear ladder spot; _ladders
    // reports them.
    std::vector<int> refused;
    std::map<std::string, ColBody> col;       // Col_ bodies by key
    std::map<std::string, ColBody> dive_col;  // DiveCol_ bodies by key
    // Keys in node order. The map above sorts by text, but _fixtures has to know which clutter
    // fixtures come first in the file.
    std::vector<std::string> col_order;

    // Messages of the rule that is running now. validate() clears the list before each rule and
    // adds the rule's name afterwards, so a message does not need to name its rule.
    std::vector<std::string> fails;
    void fail(std::string s) { fails.push_back(std::move(s)); }

    // Compares corners exactly, without tolerance, and gives the index of the first match or -1.
    int near_at(double x, double z) const {
        for (int i = 0; i < int(town.near.size()); ++i)
            if (town.near[size_t(i)].rect.x == x && town.near[size_t(i)].rect.z == z) return i;
        return -1;
    }
    // Gives null for an unknown key. The pointer leads into town.near and holds only as long as
    // that vector is not resized.
    const NearRoof* roof(const std::string& key) const {
        const int i = town.find_near(key);
        return i < 0 ? nullptr : &town.near[size_t(i)];
    }
    // A positive pad widens the footprints, so a point just outside a wall already counts as
    // inside. Pass 0.0 to test the bare outlines, as the spray count in _focus_keys does.
    bool inside(double x, double z, double pad = rules::POINT_PAD) const {
        return inside_building(town.all, x, z, pad);
    }
};

// Measured from the roof's centre to the world origin, not to the nearest edge. The origin is the
// middle of the camp roof: -11 + 22 / 2 = 0 and -9 + 18 / 2 = 0.
double _dist(const NearRoof& n) { return std::hypot(n.rect.cx(), n.rect.cz()); }

// The exclusions come first, so a hero roof, a collapse candidate or an enterable building is no
// tower at any height. A landing pad counts at any height and distance; other roofs need 20 m and
// a centre under 80 m away, so 20.0 m at 79 m is a tower and at 80 m is not.
bool _is_tower(const NearRoof& n) {
    if (n.hero || is_candidate(n.key()) || !n.btype.empty()) return false;
    return n.helipad || (n.h >= 20.0 && _dist(n) < 80.0);
}

// Crate, stranded and theme roofs: ordinary roofs the rescue plan may pick.
bool _ordinary(const NearRoof& n) { return !n.hero && !n.helipad && !is_candidate(n.key()) && !_is_tower(n); }

// Takes an index into town.near, not a key.
bool _has_ladder(const Context& c, int roof) {
    for (const Ladder& l : c.ladders)
        if (l.roof == roof) return true;
    return false;
}

// What stands on a roof's deck in the game before the rescue plan and the roof dresser look for
// ground: the parapets and fixtures of its Col_ body (box 1, the body or roof slab, lies below the
// deck), the water tanks (stand 1.8 m square and 2.2 m tall with the barrel on top) and the roof
// units (a 1.2 m square, 1.0 m tall box lifted onto the deck).
std::vector<Box> _deck_obstacles(const Context& c, int roof) {
    const NearRoof& n = c.town.near[size_t(roof)];
    // A near roof's walkable deck lies DECK above its recorded height; tanks and units are matched
    // against this level.
    const double deck = n.h + DECK;
    std::vector<Box> out;
    // A roof without a Col_ body still gets its tanks and units here; _district reports the
    // missing body.
    auto col = c.col.find(n.key());
    if (col != c.col.end())
        for (size_t i = 1; i < col->second.boxes.size(); ++i) out.push_back(col->second.boxes[i]);
    // Matched by height as well as place, to within 1 mm, so a tank at another level over the same
    // ground is not taken for an obstacle of this deck.
    for (const Tank& t : c.town.facades.tanks)
        if (std::abs(t.foot.y - deck) < 1e-3 && n.rect.contains(t.foot.x, t.foot.z)) {
            // The box covers stand and barrel together. With the 1.8 m side and 2.2 m top given
            // above, a barrel of radius 1.0 m makes max(1.8, 2.0) = 2.0 m of width and 2.2 + 2.0 =
            // 4.2 m of height, centred 2.1 m above the deck.
            const double side = std::max(rules::TANK_STAND_SIDE, 2 * t.r), top = rules::TANK_STAND_TOP + 2 * t.r;
            out.push_back({{t.foot.x, deck + top / 2, t.foot.z}, {side, top, side}});
        }
    // A unit's recorded y lies ROOF_UNIT_LIFT below the deck, so the lift is added before
    // comparing. The box itself starts at the deck, hence its centre at half the unit's height.
    for (const Vec3& p : c.town.facades.roof_acs)
        if (std::abs(p.y + rules::ROOF_UNIT_LIFT - deck) < 1e-3 && n.rect.contains(p.x, p.z))
            out.push_back({{p.x, deck + rules::ROOF_UNIT_HEIGHT / 2, p.z},
                           {rules::ROOF_UNIT_SIDE, rules::ROOF_UNIT_HEIGHT, rules::ROOF_UNIT_SIDE}});
    return out;
}

// Strict overlap of an axis box [lo, hi] with a centre-size box (touching does not count).
bool _box_hits(const Box& b, const Vec3& lo, const Vec3& hi) {
    // The ranges must overlap on all three axes at once. A box centred at 0 and 2 m wide spans -1
    // to 1, so a probe that ends at -1 misses it.
    return b.c.x - b.s.x / 2 < hi.x && lo.x < b.c.x + b.s.x / 2 && b.c.y - b.s.y / 2 < hi.y &&
           lo.y < b.c.y + b.s.y / 2 && b.c.z - b.s.z / 2 < hi.z && lo.z < b.c.z + b.s.z / 2;
}

// An empty list hits nothing, so a roof without obstacles counts as fully open.
bool _hits_any(const std::vector<Box>& boxes, const Vec3& lo, const Vec3& hi) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return _box_hits(b, lo, hi); });
}

// Cell size in metres for both share measurements below. Halving it makes four times as many
// samples, each tested against every obstacle until one hits.
constexpr double SPOT_GRID = 0.2;

// The share of the rescue plan's free-spot draws that pass on a roof: x and z uniform over the
// rectangle shrunk by 2 m, refused when a 1.4 x 1.5 x 1.4 m box centred 0.9 m above the deck meets
// a collider or when any ladder's step-off point lies within 2.5 m. Measured on a 0.2 m grid.
double _spot_share(const Context& c, int roof) {
    const NearRoof& n = c.town.near[size_t(roof)];
    // A roof too small for the margin on both sides has no area left and scores 0, which _crates
    // then reports as a failing share.
    const Rect area = n.rect.grown(-rules::SPOT_MARGIN);
    if (area.w <= 0 || area.d <= 0) return 0.0;
    const std::vector<Box> obstacles = _deck_obstacles(c, roof);
    // Height of the box's centre. With the figures above, a 1.5 m tall box centred 0.9 m up spans
    // 0.15 m to 1.65 m over the deck, so an obstacle under 0.15 m does not block a spot.
    const double y = n.h + DECK + rules::SPOT_LIFT;
    const double hx = rules::SPOT_BOX[0] / 2, hy = rules::SPOT_BOX[1] / 2, hz = rules::SPOT_BOX[2] / 2;
    int all = 0, free = 0;
    // Samples sit at cell centres: a strip 1 m wide is probed at 0.1, 0.3, 0.5, 0.7 and 0.9 m.
    for (double x = area.x + SPOT_GRID / 2; x < area.x1(); x += SPOT_GRID)
        for (double z = area.z + SPOT_GRID / 2; z < area.z1(); z += SPOT_GRID) {
            ++all;
            const Vec3 lo{x - hx, y - hy, z - hz}, hi{x + hx, y + hy, z + hz};
            bool ok = !_hits_any(obstacles, lo, hi);
            // Goes through the ladders of every roof, since a neighbour's step-off point can lie
            // within the clearance too. The distance is flat and ignores height.
            for (const Ladder& l : c.ladders) {
                const Vec3 in = l.inside();
                ok = ok && std::hypot(in.x - x, in.z - z) >= rules::SPOT_LADDER_CLEAR;
            }
            free += ok;
        }
    // The count is 0 only if the loops took no sample; the test avoids dividing by it.
    return all ? double(free) / all : 0.0;
}

// The share of a roof's dressable ground (the rectangle shrunk by the dresser's 0.9 m margin) whose
// probe column, 0.25 m to 5.25 m above the dressing base, meets no collider and which lies outside the
// avoid squares the city dressing sets on each ladder's landing strip.
double _probe_share(const Context& c, int roof) {
    const NearRoof& n = c.town.near[size_t(roof)];
    // The margin is the dresser's, not the rescue plan's, so the two shares cover different areas
    // of one roof. A roof the margin uses up scores 0.
    const Rect area = n.rect.grown(-rules::DRESS_MARGIN);
    if (area.w <= 0 || area.d <= 0) return 0.0;
    const std::vector<Box> obstacles = _deck_obstacles(c, roof);
    const double base = n.h + DECK;
    std::vector<Vec2> avoid;
    for (const Ladder& l : c.ladders) {
        const Vec3 in = l.inside();
        // Keeps the ladders that step off onto this roof, with half a metre of slack around its
        // outline.
        if (!n.rect.contains(in.x, in.z, 0.5)) continue;
        // Each offset puts one square's centre that many metres along the ladder's wall normal, so
        // the squares follow the landing strip rather than the wall.
        for (double k : rules::LADDER_AVOID_OFFSETS) avoid.push_back({in.x + l.n.x * k, in.z + l.n.z * k});
    }
    int all = 0, free = 0;
    for (double x = area.x + SPOT_GRID / 2; x < area.x1(); x += SPOT_GRID)
        for (double z = area.z + SPOT_GRID / 2; z < area.z1(); z += SPOT_GRID) {
            ++all;
            // A column 2 cm wide stands in for the dresser's downward probe; its ends are measured
            // from the dressing base.
            const Vec3 lo{x - 0.01, base + rules::PROBE_LOW, z - 0.01}, hi{x + 0.01, base + rules::PROBE_HIGH, z + 0.01};
            bool ok = !_hits_any(obstacles, lo, hi);
            // A sample is blocked when it is close on both axes, which makes the avoided zone a
            // square and not a circle.
            for (const Vec2& a : avoid)
                ok = ok && (std::abs(a.x - x) >= rules::AVOID_HALF || std::abs(a.z - z) >= rules::AVOID_HALF);
            free += ok;
        }
    return all ? double(free) / all : 0.0;
}

// 60 draws at this share fail together with a chance under 1e-4 (0.86^60); the bar is set at twice
// that share so that the roof dressing, which takes ground before the crates are placed and is not
// in the town files, still leaves enough.
constexpr double MIN_SPOT_SHARE = 0.3;
// The dresser's spiral search finds ground for most of a recipe when this much of the roof is open.
constexpr double MIN_PROBE_SHARE = 0.6;

using Rule = std::function<void(Context&)>;

// Checks that near roofs and 'all' rows tell the same story and that keys identify one building
// each. Later rules look roofs, collision bodies and meshes up by key and would mix up two
// buildings that share one.
void _format(Context& c) {
    const Town& t = c.town;
    std::set<std::string> keys;
    for (const NearRoof& n : t.near) {
        // insert() reports false in second when the key was there already, so the second holder of
        // a key is the one that fails.
        if (!keys.insert(n.key()).second) c.fail("near roof key " + n.key() + " is not unique");
        if (c.near_at(n.rect.x, n.rect.z) < 0) c.fail("near roof " + n.key() + " unreadable");
        bool has_row = false;
        // Corner, size and height must be equal to the last bit; a rounded copy in one of the
        // lists does not count as the same building.
        for (const Footprint& f : t.all)
            if (f.rect.x == n.rect.x && f.rect.z == n.rect.z && f.rect.w == n.rect.w && f.rect.d == n.rect.d && f.h == n.h)
                has_row = true;
        if (!has_row) c.fail("near roof " + n.key() + " has no matching 'all' row");
    }
    std::set<std::string> near_round;
    // Rounded corners as text, so a corner at (-11, -9) becomes "-11_-9".
    for (const NearRoof& n : t.near) near_round.insert(_fmt("%ld_%ld", std::lround(n.rect.x), std::lround(n.rect.z)));
    for (const Footprint& f : t.all) {
        // 11.0 equals its floor and passes, 11.5 does not. Corners on whole metres are what makes
        // the rounded text above tell two buildings apart.
        if (f.rect.x != std::floor(f.rect.x) || f.rect.z != std::floor(f.rect.z))
            c.fail(_fmt("footprint corner (%g, %g) is not on whole metres", f.rect.x, f.rect.z));
        if (f.rect.w <= 0 || f.rect.d <= 0 || f.h <= 0) c.fail(_fmt("footprint at (%g, %g) is empty", f.rect.x, f.rect.z));
        // A negative near index marks a footprint without a near roof.
        if (f.near < 0 && near_round.count(_fmt("%ld_%ld", std::lround(f.rect.x), std::lround(f.rect.z))))
            c.fail(_fmt("far footprint at (%g, %g) shares a near roof's corner", f.rect.x, f.rect.z));
    }
    const auto& raw = c.near_raw;
    // contains() has to come first: the const operator[] of the JSON library requires the key to
    // exist. It also gives false for a root that is not an object.
    if (!raw.contains("version") || !raw["version"].is_number_integer()) c.fail("near_roofs.json carries no version");
}

// Visits each pair once by starting k after i; 200 footprints make 200 * 199 / 2 = 19900 tests.
void _overlaps(Context& c) {
    const auto& all = c.town.all;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t k = i + 1; k < all.size(); ++k)
            if (all[i].rect.overlaps(all[k].rect))
                c.fail(_fmt("footprints (%g, %g) and (%g, %g) overlap", all[i].rect.x, all[i].rect.z, all[k].rect.x,
                            all[k].rect.z));
}

// Tests rectangles first and then two circles, which need their own distance test.
void _open_areas(Context& c) {
    for (const Footprint& f : c.town.all)
        for (const OpenRect& o : open_areas())
            if (f.rect.overlaps(o.r))
                c.fail(_fmt("footprint (%g, %g, %g, %g) intrudes on the %s", f.rect.x, f.rect.z, f.rect.w, f.rect.d, o.what));
    // The henge disc itself, and the tower site's circle.
    for (const Footprint& f : c.town.all) {
        // Clamping the circle's centre to the footprint gives the footprint's nearest point. For a
        // footprint from 0 to 10 on both axes and a centre at (13, 14) that is (10, 10), 5 m away:
        // radius 5 passes, radius 6 fails. A centre inside the footprint is 0 m away.
        auto clear_of = [&](double cx, double cz, double r, const char* what) {
            const double nx = std::clamp(cx, f.rect.x, f.rect.x1()), nz = std::clamp(cz, f.rect.z, f.rect.z1());
            if (std::hypot(nx - cx, nz - cz) < r) c.fail(_fmt("footprint (%g, %g) within the %s", f.rect.x, f.rect.z, what));
        };
        clear_of(rules::HENGE_DISC.x, rules::HENGE_DISC.z, rules::HENGE_DISC.r, "henge disc");
        clear_of(rules::TOWER_SITE.x, rules::TOWER_SITE.z, rules::TOWER_SITE.r, "tower site");
    }
}

// The drowned-tree spots: rows z -60, -49, ... < 60 at x 14.2 and 25.8, each drawn within
// +-0.4 m in x and +-2 m in z and dropped inside a footprint grown by 3.5 m. The jitter comes from the
// game's tree generator, so the check takes each spot's whole jitter box: a spot is sure when no draw
// drops it, and open when some draw keeps it. Kerb buildings at x 11 and 29 (the camp, the roof
// across) reach 0.3-0.7 m into the boxes of their spots, so those hang on the draw; the crossing and
// the open stretches must give the street sure trees, and no spot may be walled off entirely.
void _tree_spots(Context& c) {
    int sure = 0;
    // The end is exclusive. With the figures above the rows run from -60 in steps of 11 up to 50,
    // which makes 11 rows and, with two sides, 22 spots.
    for (double z = rules::TREE_ROW_FIRST_Z; z < rules::TREE_ROW_END_Z; z += rules::TREE_ROW_STEP)
        for (double x : rules::TREE_SIDES_X) {
            int in = 0, all = 0;
            // Steps of 0.1 m over the whole jitter box: 9 values of x and 41 of z, or 369 samples
            // a spot. EPS keeps the samples on the far edge.
            for (double dx = -rules::TREE_JITTER_X; dx <= rules::TREE_JITTER_X + EPS; dx += 0.1)
                for (double dz = -rules::TREE_JITTER_Z; dz <= rules::TREE_JITTER_Z + EPS; dz += 0.1) {
                    ++all;
                    in += c.inside(x + dx, z + dz, rules::TREE_FOOTPRINT_PAD);
                }
            // Every sample inside means that no draw can keep the tree. A spot with some samples
            // inside and some outside neither fails here nor counts as sure.
            if (in == all)
                c.fail(_fmt("the tree spot (%g, %g) lies within %g m of a footprint at every draw", x, z,
                            rules::TREE_FOOTPRINT_PAD));
            sure += in == 0;
        }
    // Counts the sure spots alone, so the street has its trees whatever the jitter draws.
    if (sure < 5) c.fail(_fmt("only %d tree spots are clear of the footprints at every draw", sure));
}

// Tests a fixed list of points and then points derived from where certain buildings stand, so
// moving one of those buildings moves the water it needs.
void _open_water(Context& c) {
    for (const OpenPoint& p : open_water_points())
        if (c.inside(p.p.x, p.p.z)) c.fail(_fmt("(%g, %g) %s is not open water", p.p.x, p.p.z, p.what));
    // Cable ends of the roof across the street.
    for (const NearRoof& n : c.town.near) {
        // Takes the roof across the street by its exact corner x and by spanning z 6. If none
        // matches, this rule stays silent about the cables; _across reports the roof.
        if (n.rect.x != 29.0 || !(n.rect.z < 6 && 6 < n.rect.z1())) continue;
        // Both ends hang 1.6 m off a wall: the west one at 29 - 1.6 = 27.4, 78 % of the way along
        // the depth, the north one 62 % of the way along the width. A roof from z -4 with depth 16
        // puts the west end at -4 + 12.48 = 8.48.
        const double wx = 27.4, wz = n.rect.z + 0.78 * n.rect.d, nx = 29 + 0.62 * n.rect.w, nz = n.rect.z - 1.6;
        if (c.inside(wx, wz)) c.fail(_fmt("west cable end (%g, %g) is not open water", wx, wz));
        if (c.inside(nx, nz)) c.fail(_fmt("north cable end (%g, %g) is not open water", nx, nz));
        // Where the scripted runs swim and row by the first (west) cable's end.
        const struct {
            // Offsets in metres from the west cable end, where +x is east and +z is south. The
            // swim start lies at x 27.4 - 6.5 = 20.9.
            double dx, dz;
            const char* what;
        } by_cable[] = {{-1.5, 0.5, "swim stop 1.5 m W / 0.5 m S"}, {-0.8, 0.0, "raft stop 0.8 m W"},
                        {-6.5, -2.0, "swim start 6.5 m W / 2 m N"}};
        for (const auto& p : by_cable)
            if (c.inside(wx + p.dx, wz + p.dz))
                c.fail(_fmt("the %s of the first cable end (%g, %g) is not open water", p.what, wx + p.dx,
                            wz + p.dz));
        // The first matching roof carries the cables, so later ones are not tested.
        break;
    }
    // The raft stop east of the first enterable building.
    if (!c.town.dives.empty()) {
        // The point lies 3 m out from the middle of the east wall. An empty list skips this test
        // and is reported by _apartments and _dives.
        const Rect& r = c.town.dives[0].rect;
        if (c.inside(r.x1() + 3, r.cz())) c.fail("the raft stop east of the first enterable building is not open water");
    }
}

// Bounds the town and its number of buildings, so that neither a stray footprint nor a thinned-out
// town gets through.
void _extent(Context& c) {
    for (const Footprint& f : c.town.all) {
        // Measured at the footprint's centre from (10, -120), so a corner may reach past the 245 m
        // circle.
        if (std::hypot(f.rect.cx() - 10, f.rect.cz() + 120) > 245)
            c.fail(_fmt("footprint (%g, %g) lies beyond the town's reach", f.rect.x, f.rect.z));
        // z grows towards the south, so the south edge z1 is the one that meets the sea.
        if (f.rect.z1() > 92) c.fail(_fmt("footprint (%g, %g) stands past the seafront", f.rect.x, f.rect.z));
    }
    if (c.town.all.size() < 200) c.fail(_fmt("only %zu footprints", c.town.all.size()));
}

// Pins the camp roof to exact numbers because other rules write its edges out as constants:
// _apartments uses the north edge -9, _ladders the east edge -11 + 22 = 11 and the south edge -9 +
// 18 = 9.
void _camp(Context& c) {
    const NearRoof* camp = c.roof("-11_-9");
    if (!camp) return c.fail("no roof with key -11_-9");
    if (camp->rect.x != -11 || camp->rect.z != -9 || camp->rect.w != 22 || camp->rect.d != 18 || camp->h != 13.0 ||
        !camp->hero)
        c.fail("the camp roof is not [-11, -9, 22, 18] at 13.0 with hero set");
    if (camp->street_n.x != 1 || camp->street_n.z != 0) c.fail("the camp's street_n is not [1, 0]");
    int heroes = 0;
    // Counted over all near roofs, so a second hero roof fails even when the camp itself is right.
    for (const NearRoof& n : c.town.near) heroes += n.hero;
    if (heroes != 1) c.fail(_fmt("%d hero roofs", heroes));
    auto col = c.col.find("-11_-9");
    // Five boxes are the body and its four parapets; more would be fixtures. A missing body is
    // left to _district.
    if (col != c.col.end() && col->second.boxes.size() != 5) c.fail("the camp roof carries district fixtures");
}

// Checks the roof behind the plank bridge north of the camp and its record as the first enterable
// building. It is found by position first, and its type is tested afterwards.
void _apartments(Context& c) {
    int north = -1;
    for (int i = 0; i < int(c.town.near.size()); ++i) {
        const Rect& r = c.town.near[size_t(i)].rect;
        // Keeps the last match, unlike the search in _across, which stops at the first.
        if (r.x == -11.0 && r.z1() < -9.0 && r.z1() > -20.0) north = i;
    }
    if (north < 0) return c.fail("no roof north of the camp (corner x -11, far edge between z -20 and -9)");
    const NearRoof& a = c.town.near[size_t(north)];
    // Width of the water between the two roofs. A south edge at z -12 gives -9 + 12 = 3.0 m; the
    // accepted range of 2.7 to 4.0 puts that edge between -13 and -11.7.
    const double gap = -9.0 - a.rect.z1();
    if (gap < 2.7 || gap > 4.0) c.fail(_fmt("bridge gap to the camp is %.2f m", gap));
    if (a.h < 14.7 || a.h > 15.2) c.fail(_fmt("roof north of the camp stands at %.2f", a.h));
    // The roof has to lie behind the whole strip from x 0.95 to 2.05, so both of its ends are
    // tested.
    if (a.rect.x > 0.95 || a.rect.x1() < 2.05) c.fail("roof north of the camp does not span x 0.95..2.05");
    if (a.rect.z >= -14) c.fail("roof north of the camp does not reach z -14");
    if (a.btype != "apartments") c.fail("roof north of the camp is not the apartments");
    bool ladder = false;
    // A normal with x 1 means the east wall. The wished spot is 3 m north of the south corner.
    for (const Ladder& l : c.ladders)
        ladder = ladder || (l.roof == north && l.n.x == 1 && std::abs(l.wall.z - (a.rect.z1() - 3.0)) <= 0.25);
    // (positions along a wall step by 0.25 m from 1 m past its corner)
    if (!ladder) c.fail("the roof north of the camp has no east ladder at z1 - 3");
    // The empty test must stay first, as the others read the first entry. Comparing near with
    // north ties the record to this very roof and not just to its type.
    if (c.town.dives.empty() || c.town.dives[0].type != "apartments" || c.town.dives[0].near != north)
        c.fail("the apartments are not the first enterable building");
    // The single older record is a copy of the first entry, with the fields the checks read.
    const auto& raw = c.near_raw;
    // Each test protects the one after it, since the last one reads both keys. The comparison
    // covers the whole JSON value, so one differing field breaks the copy. The field names are
    // looked up only once the copies match.
    if (!raw.contains("dive") || !raw.contains("dives") || !raw["dives"].is_array() || raw["dives"].empty() ||
        raw["dive"] != raw["dives"][0])
        c.fail("'dive' is not a copy of the first 'dives' entry");
    else
        for (const char* key : {"openings", "floor_h", "open_floors"})
            if (!raw["dive"].contains(key)) c.fail(std::string("'dive' has no ") + key);
}

// Checks the roof across the street for the cable, the generator spot and its ladder.
void _across(Context& c) {
    int across = -1;
    for (int i = 0; i < int(c.town.near.size()) && across < 0; ++i) {
        const Rect& r = c.town.near[size_t(i)].rect;
        // The north edge must be under 6 and the south edge past -12; spanning z 6 is tested apart
        // below, so a shifted roof gets its own message.
        if (r.x == 29.0 && r.z < 6.0 && r.z1() > -12.0) across = i;
    }
    if (across < 0) return c.fail("no roof across the street (corner x 29, z0 < 6)");
    const NearRoof& n = c.town.near[size_t(across)];
    // _open_water skips a roof that does not span z 6, so without this message its cable ends
    // would go untested unnoticed.
    if (!(n.rect.z < 6 && 6 < n.rect.z1())) c.fail("the roof across does not span z 6");
    if (n.h <= 10.3) c.fail(_fmt("the roof across stands at %.2f", n.h));
    // Lays a strip 2.5 m deep along the north wall and looks for footprints in it. Comparing the z
    // corners leaves out the roof itself.
    for (const Footprint& f : c.town.all)
        if (f.rect.overlaps({n.rect.x, n.rect.z - 2.5, n.rect.w, 2.5}) && f.rect.z < n.rect.z)
            c.fail("less than 2.5 m of water north of the roof across");
    // The spot is 4.5 m in from the west edge and 2.5 m south of the middle, and must keep 1.4 m
    // to every edge. Along x that takes a roof at least 4.5 + 1.4 = 5.9 m wide.
    const double gx = n.rect.x + 4.5, gz = n.rect.cz() + 2.5;
    if (!n.rect.contains(gx, gz, -1.4)) c.fail("the generator spot is not on the roof across");
    bool found = false;
    // The wish is z -2, pulled in to stay 2 m from both corners. For a roof from z 1 to 17 it
    // becomes clamp(-2, 3, 15) = 3. The 0.25 m of tolerance is one step of the ladder search.
    for (const Ladder& l : c.ladders)
        if (l.roof == across && l.n.x == -1 && std::abs(l.wall.z - std::clamp(-2.0, n.rect.z + 2, n.rect.z1() - 2)) <= 0.25)
            found = true;
    if (!found) c.fail("the roof across has no west ladder at its wished spot");
}

// The checks below describe one roof, so the rule ends early unless exactly one landing pad
// exists.
void _helipad(Context& c) {
    std::vector<const NearRoof*> pads;
    for (const NearRoof& n : c.town.near)
        if (n.helipad) pads.push_back(&n);
    if (pads.size() != 1) return c.fail(_fmt("%zu landing-pad roofs", pads.size()));
    const NearRoof& p = *pads[0];
    if (p.h < rules::LZ_MIN_H) c.fail(_fmt("the landing-pad roof (%g m) lies under the final water", p.h));
    if (p.rect.x != 59 || std::abs(p.rect.cz()) > 1.0) c.fail("the landing-pad roof is not at x 59 about z 0");
    if (std::abs(p.h - 30.05) > EPS || !p.rect.contains(64, -6)) c.fail("the landing-pad roof does not hold (64, 30.15, -6)");
    int lz = 0;
    for (const Ladder& l : c.ladders) {
        if (!l.lz) continue;
        ++lz;
        // The wished spots are on the west wall, 4 m north of its middle, and on the south wall, 5
        // m from its west corner. With the corner at x 59 the latter is x 64.
        const bool wished = (l.n.x == -1 && std::abs(l.wall.z - (p.rect.cz() - 4.0)) <= 0.25) ||
                            (l.n.z == 1 && std::abs(l.wall.x - (p.rect.x + 5.0)) <= 0.25);
        if (!wished) c.fail(_fmt("a landing-pad ladder stands off its wished spot at (%g, %g)", l.wall.x, l.wall.z));
    }
    // Counts the ladders marked for the landing pad, wherever they stand, after each was tested
    // for its spot.
    if (lz != 2) c.fail(_fmt("%d landing-pad ladders", lz));
}

// Finds the pharmacy by place and height, and the hardware store by its type in the enterable
// list.
void _fixed_shops(Context& c) {
    bool pharmacy = false, hardware = false;
    for (const NearRoof& n : c.town.near) {
        // One roof has to hold both points, which lie 4.5 m apart; two neighbours sharing them do
        // not pass.
        if (n.rect.contains(-15, -20) && n.rect.contains(-19.5, -20) && n.h >= 9.0) pharmacy = true;
    }
    if (!pharmacy) c.fail("no roof of 9 m or more holds the pharmacy waypoint");
    for (const DiveBuilding& b : c.town.dives)
        if (b.type == "hardware") {
            hardware = true;
            if (b.rect.x != 29 || b.sign_side != "W") c.fail("the hardware store does not sign the main street");
            // The store's south edge must be at z -16.5 or further north.
            if (b.rect.z1() > -14 - 2.5) c.fail("the hardware store is not north of the roof across");
        }
    if (!hardware) c.fail("no hardware store");
}

// A single roof must meet every condition at once. The corner z is compared exactly, the east edge
// with EPS because it is a sum of corner and width.
void _waterline_roof(Context& c) {
    bool ok = false;
    for (const NearRoof& n : c.town.near)
        if (n.rect.z == 48 && std::abs(n.rect.x1() - 11.0) < EPS && n.rect.contains(0, 49) && n.h >= 5.85 && n.h <= 6.6 &&
            _dist(n) <= 60)
            ok = true;
    if (!ok) c.fail("no roof at z 48 with its east edge at x 11 and a height in 5.85..6.6");
}

// A building that may collapse gives way on day 5 and sinks carrying what stands on its roof: it
// stands at least 3 m clear of that day's water (11.5 m), so its fall shows and its roof is still dry
// when it goes (a flooded roof has lost its props to the water at dawn).
constexpr double CANDIDATE_MIN_H = 11.5 + 3.0;

// A candidate must be a plain roof with nothing on it that the collapse would have to carry or
// break: no special role, no ladder and no fixtures.
void _candidates(Context& c) {
    // The list is fixed, so a key missing from the town is a failure by itself; the loop then goes
    // on to the next key.
    for (const std::string& key : COLLAPSE_CANDIDATES) {
        const NearRoof* n = c.roof(key);
        if (!n) {
            c.fail("no collapse candidate " + key);
            continue;
        }
        if (!n->btype.empty() || _is_tower(*n) || n->hero || n->helipad) c.fail("candidate " + key + " is special");
        // The bar is 11.5 + 3.0 = 14.5 m, inclusive.
        if (n->h < CANDIDATE_MIN_H) c.fail(_fmt("candidate %s (%g m) stands under %g m", key.c_str(), n->h, CANDIDATE_MIN_H));
        // The ladder's roof index is turned back into a key for the comparison.
        for (const Ladder& l : c.ladders)
            if (c.town.near[size_t(l.roof)].key() == key) c.fail("candidate " + key + " has a ladder");
        auto col = c.col.find(key);
        if (col != c.col.end() && col->second.boxes.size() != 5) c.fail("candidate " + key + " carries fixtures");
    }
}

// Counts the towers and asks the ordinary ones to be climbable.
void _towers(Context& c) {
    int towers = 0;
    for (int i = 0; i < int(c.town.near.size()); ++i) {
        const NearRoof& n = c.town.near[size_t(i)];
        if (!_is_tower(n)) continue;
        ++towers;
        // The landing pad counts as a tower, but its height and ladders are the business of
        // _helipad.
        if (n.helipad) continue;
        // Stricter than _is_tower, which accepts up to 80 m: a 25 m roof at 75 m counts as a tower
        // and fails here even with a ladder, under the same message.
        if (_dist(n) > 70 || !_has_ladder(c, i)) c.fail("tower " + n.key() + " has no ladder");
        if (n.h < 20) c.fail("tower " + n.key() + " is not well above the final level");
    }
    if (towers < 3) c.fail(_fmt("%d towers", towers));
}

// Counts four overlapping groups of roofs by height and distance, and measures the free spots on
// those that the rescue plan may pick.
void _crates(Context& c) {
    int crates = 0, dry = 0, stranded = 0, stranded_low = 0, strobes = 0;
    for (int i = 0; i < int(c.town.near.size()); ++i) {
        const NearRoof& n = c.town.near[size_t(i)];
        const double d = _dist(n);
        // Dry and strobe roofs are counted before the ordinary test, so the camp, towers and
        // candidates count towards them as well.
        if (n.h >= 12.8 && d <= 75) ++dry;
        if (d > 25 && d < 90 && n.h > 9) ++strobes;
        if (!_ordinary(n)) continue;
        // A roof can be in both groups: 13 m tall at 50 m is a crate roof and a stranded one. One
        // of 12.5 m at that distance is only stranded.
        const bool crate_roof = n.h >= 12.8 && d <= 75, stranded_roof = n.h >= 12.0 && d >= 25 && d <= 68;
        if (!crate_roof && !stranded_roof) continue;
        // The plan walks a shuffled list, so every roof on it must hold a spot.
        const double share = _spot_share(c, i);
        // Applies to every listed roof, with or without a ladder, while the crate count below
        // takes only those with one.
        if (share < MIN_SPOT_SHARE)
            c.fail(_fmt("%s roof %s: only %.0f %% of free-spot draws pass", crate_roof ? "crate" : "stranded",
                        n.key().c_str(), share * 100));
        if (crate_roof && _has_ladder(c, i)) ++crates;
        if (stranded_roof) {
            ++stranded;
            // At least one stranded roof has to stand under 16.7 m; the number goes into the
            // message.
            stranded_low += n.h < 16.7;
        }
    }
    if (crates < 6) c.fail(_fmt("%d crate roofs", crates));
    if (dry < 5) c.fail(_fmt("%d roofs dry on day 6", dry));
    if (stranded < 3 || stranded_low < 1) c.fail(_fmt("%d stranded roofs, %d of them below 16.7", stranded, stranded_low));
    if (strobes < 4) c.fail(_fmt("%d strobe roofs", strobes));
}

// Every roof the city dressing themes keeps most of its ground open to the dresser's probe.
void _roof_life(Context& c) {
    for (int i = 0; i < int(c.town.near.size()); ++i) {
        const NearRoof& n = c.town.near[size_t(i)];
        // Leaves out special roofs and those whose centre is 85 m away or more; being exactly at
        // 85 m is out.
        if (!_ordinary(n) || _dist(n) >= 85) continue;
        const double share = _probe_share(c, i);
        if (share < MIN_PROBE_SHARE)
            c.fail(_fmt("roof %s: only %.0f %% of its dressable ground is open to the probe", n.key().c_str(),
                        share * 100));
    }
}

// The bands are open below and closed above, so a roof falls into at most one: 10.0 m is in the
// first, 10.1 m in the second. Two roofs in each band give every stage of the flood something to
// take.
void _flood_pacing(Context& c) {
    int a = 0, b = 0, d = 0;
    for (const NearRoof& n : c.town.near) {
        a += n.h > 8 && n.h <= 10;
        b += n.h > 10 && n.h <= 11.5;
        d += n.h > 11.5 && n.h <= 12.5;
    }
    if (a < 2 || b < 2 || d < 2) c.fail(_fmt("roofs in the flood bands: %d, %d, %d", a, b, d));
}

// Counts roofs by distance and size. The limits differ on purpose of the groups: a roof at exactly
// 85 m is within reach but not a theme roof.
void _roof_counts(Context& c) {
    int reach = 0, themes = 0, big = 0, pigeons = 0, dressing = 0;
    for (const NearRoof& n : c.town.near) {
        const double d = _dist(n);
        reach += d <= 85;
        if (d < 85 && n.btype.empty() && _ordinary(n)) {
            ++themes;
            // Needs 14 m one way and 13 m the other, either way round. A roof of 13.5 by 13.5 m is
            // not big.
            big += (n.rect.w >= 14 && n.rect.d >= 13) || (n.rect.w >= 13 && n.rect.d >= 14);
        }
        pigeons += d <= 75 && n.rect.w >= 8 && n.rect.d >= 8;
        // This counter collects roofs that are too narrow, so it has to stay at 0.
        if (d <= 60 && (n.rect.w < 2.4 || n.rect.d < 2.4)) ++dressing;
    }
    if (reach < 25 || reach > 35) c.fail(_fmt("%d near roofs within 85 m", reach));
    if (themes < 7 || big < 3) c.fail(_fmt("%d theme roofs, %d big ones", themes, big));
    if (pigeons < 8) c.fail(_fmt("%d perch roofs", pigeons));
    if (dressing) c.fail("a dressed roof is narrower than 2.4 m");
}

// Checks the planned ladders as a whole: none refused, the camp's pair in place, no influence from
// facade fittings and enough room between them.
void _ladders(Context& c) {
    for (int r : c.refused) c.fail("no clear ladder spot on roof " + c.town.near[size_t(r)].key());
    // The first two entries are taken for the camp's ladders, so the order of the plan matters
    // here.
    if (c.ladders.size() < 2) return c.fail("the camp has no ladders");
    const Ladder& e = c.ladders[0];
    const Ladder& s = c.ladders[1];
    // Compared exactly: x 11 is the camp's east edge, and in the next test z 9 is its south edge.
    if (e.n.x != 1 || e.wall.x != 11 || e.wall.z != -2) c.fail("the camp's east ladder is not at (11, -2)");
    if (s.n.z != 1 || s.wall.z != 9 || s.wall.x != -5) c.fail("the camp's south ladder is not at (-5, 9)");
    // Facade fittings push no ladder off its spot.
    if (c.ladders.size() != c.bare_ladders.size()) c.fail("facade fittings change the number of ladders");
    // Walks both plans in step. Taking the shorter length keeps the index valid when the counts
    // already differ.
    for (size_t i = 0; i < std::min(c.ladders.size(), c.bare_ladders.size()); ++i)
        if (c.ladders[i].wall.x != c.bare_ladders[i].wall.x || c.ladders[i].wall.z != c.bare_ladders[i].wall.z)
            c.fail("a facade fitting moves the ladder of " + c.town.near[size_t(c.ladders[i].roof)].key());
    // Flat distance between wall points, also across two different roofs.
    for (size_t i = 0; i < c.ladders.size(); ++i)
        for (size_t k = i + 1; k < c.ladders.size(); ++k)
            if (std::hypot(c.ladders[i].wall.x - c.ladders[k].wall.x, c.ladders[i].wall.z - c.ladders[k].wall.z) < 2.5)
                c.fail("two ladders closer than 2.5 m");
}

// Plank bridges span 0.4-4 m gaps between roofs of similar height; cables hang 7-24 m across a
// street between roofs that face each other over more than 5 m.
void _bridges_cables(Context& c) {
    // Looks at each pair of near roofs once, so one roof can take part in several bridges and
    // cables.
    int bridges = 0, cables = 0;
    bool camp_cable = false;
    const auto& near = c.town.near;
    for (size_t i = 0; i < near.size(); ++i)
        for (size_t k = i + 1; k < near.size(); ++k) {
            const Rect& a = near[i].rect;
            const Rect& b = near[k].rect;
            // Distance between the facing edges on each axis, negative where the ranges overlap.
            // For x ranges 0 to 10 and 13 to 20 it is max(13 - 10, 0 - 20) = 3.
            const double gap_x = std::max(b.x - a.x1(), a.x - b.x1()), gap_z = std::max(b.z - a.z1(), a.z - b.z1());
            const double over_z = std::min(a.z1(), b.z1()) - std::max(a.z, b.z);
            const double over_x = std::min(a.x1(), b.x1()) - std::max(a.x, b.x);
            // Roofs that share a stretch of z face each other across x, and the other way round. A
            // diagonal pair shares neither; its gap of -1 fails both tests below.
            const double gap = over_z > 0 ? gap_x : over_x > 0 ? gap_z : -1;
            const double overlap = over_z > 0 ? over_z : over_x;
            if (gap >= 0.4 && gap <= 4.0 && overlap > 1.0 && std::abs(near[i].h - near[k].h) <= 2.2) {
                ++bridges;
                // A bridge's ramp comes down about 3.65 m behind the edge and a survivor under it is
                // moved another 0.55 m back: both roofs need that depth along the bridge.
                const double da = over_z > 0 ? a.w : a.d, db = over_z > 0 ? b.w : b.d;
                // Applies to every bridgeable pair and not just to the four that are needed. The
                // two figures above add up to 4.2 m, which leaves 0.3 m to spare.
                if (std::min(da, db) < 4.5)
                    c.fail(_fmt("a bridgeable gap between %s and %s with a roof %.2f m deep (4.5 m needed)",
                                near[i].key().c_str(), near[k].key().c_str(), std::min(da, db)));
            }
            if (gap >= 7 && gap <= 24 && overlap > 5) {
                ++cables;
                // One cable span must join the hero roof with a building whose corner is at x 29.
                camp_cable = camp_cable || ((near[i].hero || near[k].hero) && (a.x == 29 || b.x == 29));
            }
        }
    if (bridges < 4) c.fail(_fmt("%d bridgeable gaps", bridges));
    if (cables < 3 || !camp_cable) c.fail(_fmt("%d cable spans%s", cables, camp_cable ? "" : ", none from the camp across the street"));
}

void _jumps(Context& c) {
    // Every near roof within reach has at least one edge with a landing 2.4 or 1.5 m out.
    for (const NearRoof& n : c.town.near) {
        if (_dist(n) > 85) continue;
        bool any = false;
        const Rect& r = n.rect;
        // The middle of each side followed by its outward direction, in the order west, east,
        // north, south.
        const double pts[4][4] = {{r.x, r.cz(), -1, 0}, {r.x1(), r.cz(), 1, 0}, {r.cx(), r.z, 0, -1}, {r.cx(), r.z1(), 0, 1}};
        for (const auto& p : pts)
            for (double out : rules::JUMP_LANDINGS)
                if (!c.inside(p[0] + p[2] * out, p[1] + p[3] * out)) any = true;
        // One open landing at one of the four sides is enough; both distances are tried at each.
        if (!any) c.fail("roof " + n.key() + " has no open water to jump into");
    }
}

// Checks the enterable buildings in three passes: floors, loot, furniture and ceilings of each
// one, then the apartments' special needs, then wall and slab collision.
void _dives(Context& c) {
    const auto& dives = c.town.dives;
    // The order is part of the format: the first entry is read as the apartments further down and
    // in other rules.
    const char* order[] = {"apartments", "pharmacy", "hardware", "shop"};
    // Ends here on a wrong count, because the code below indexes four entries.
    if (dives.size() != 4) return c.fail(_fmt("%zu enterable buildings", dives.size()));
    int loot0 = 0, shop_upper = 0;
    for (size_t i = 0; i < 4; ++i) {
        const DiveBuilding& b = dives[i];
        if (b.type != order[i]) c.fail("enterable building " + std::to_string(i) + " is not the " + order[i]);
        // The sign of near is tested first, since -1 must not be used as an index.
        if (b.near < 0 || c.town.near[size_t(b.near)].btype != b.type) c.fail("the " + b.type + " has no near roof of its type");
        // find() also succeeds for an empty string and for runs such as "NS", so the length is
        // tested as well.
        if (std::string("NSEW").find(b.sign_side) == std::string::npos || b.sign_side.size() != 1)
            c.fail("the " + b.type + " has no sign side");
        if (b.floors.empty() || b.floors[0].y != 0) c.fail("the " + b.type + " has no ground floor");
        size_t stocked = 0;
        for (size_t f = 0; f < b.floors.size(); ++f) {
            const DiveFloor& fl = b.floors[f];
            // Floors must rise strictly. The ceiling probes rely on it, because they take the next
            // entry as the floor above.
            if (f > 0 && fl.y <= b.floors[f - 1].y) c.fail("the " + b.type + "'s floors do not rise");
            stocked += fl.loot.size();
            for (const Vec3& p : fl.loot) {
                if (f == 0) ++loot0;
                if (f >= 1 && (b.type == "hardware" || b.type == "shop")) ++shop_upper;
                // A spot must be within 5 cm of its floor, 0.6 m inside the outline and 0.3 m
                // clear of the stair void. A void of width 0 means that the floor has none.
                if (std::abs(p.y - fl.y) > 0.05 || !b.rect.contains(p.x, p.z, -0.6) ||
                    (fl.hole.w > 0 && fl.hole.contains(p.x, p.z, 0.3)))
                    c.fail(_fmt("loot spot (%g, %g, %g) of the %s is not on its floor", p.x, p.y, p.z, b.type.c_str()));
            }
            for (const FurnitureRow& row : fl.furniture)
                if (!_searchable(row.prop) && !_furniture(row.prop))
                    c.fail("unknown furniture prop " + row.prop);
        }
        if (!stocked) c.fail("the " + b.type + " has no loot");
        // Ceilings over the probe grid of the open floors are solid.
        for (int f = 0; f < b.open_floors && f < int(b.floors.size()); ++f) {
            const bool top = f + 1 >= int(b.floors.size());
            // The probe lies 0.1 m under the next floor's level, or under the roof height on the
            // top floor, which is where the slab should be.
            const double ceil_y = top ? b.h - 0.1 : b.floors[size_t(f) + 1].y - 0.1;
            for (int i = 0; i < 7; ++i)
                for (int k = 0; k < 7; ++k) {
                    // Cell centres of a 7 x 7 grid that starts 1 m inside the outline. A building
                    // 16 m wide has cells of 14 / 7 = 2 m, so the first probe is at 1 + 1 = 2 m
                    // and the last at 14 m.
                    const double px = b.rect.x + 1 + (b.rect.w - 2) * (i + 0.5) / 7;
                    const double pz = b.rect.z + 1 + (b.rect.d - 2) * (k + 0.5) / 7;
                    if (!top && b.floors[size_t(f) + 1].hole.w > 0 && b.floors[size_t(f) + 1].hole.contains(px, pz))
                        c.fail(_fmt("a stair void of the %s lies over a ceiling probe", b.type.c_str()));
                    bool solid = false;
                    // An entry without a near roof was reported above; max() keeps its -1 from
                    // being used as an index.
                    const std::string key = c.town.near[size_t(std::max(0, b.near))].key();
                    // Either body may supply the slab, as the roof slab is in Col_ and the inner
                    // floors can be in DiveCol_.
                    for (const auto* body : {&c.col, &c.dive_col}) {
                        auto it = body->find(key);
                        if (it == body->end()) continue;
                        for (const Box& bx : it->second.boxes)
                            if (std::abs(px - bx.c.x) < bx.s.x / 2 && std::abs(ceil_y - bx.c.y) < bx.s.y / 2 &&
                                std::abs(pz - bx.c.z) < bx.s.z / 2)
                                solid = true;
                    }
                    if (!solid) c.fail(_fmt("the %s's ceiling over floor %d is open at (%g, %g)", b.type.c_str(), f, px, pz));
                }
        }
        if (b.type == "shop" && (b.rect.w < 12 || b.rect.d < 11 || b.floors.size() < 2 || b.floors.size() > 3))
            c.fail("the shop is too small for two rooms, or not 2-3 floors");
    }
    if (loot0 < 2) c.fail("fewer than two ground-floor loot spots");
    if (shop_upper < 1) c.fail("no upper-floor loot spot in the hardware store or the shop");

    const DiveBuilding& a = dives[0];
    // Three storeys must stay under 9.4 m: a floor height of 3.1 gives 9.3 and passes, 3.2 gives
    // 9.6 and fails.
    if (a.open_floors < 3 || 3 * a.floor_h >= 10 - 0.6) c.fail("the apartments' open floors do not suit day 4");
    // The underside of the slab of floors[2] is the ceiling of floors[1]. The size test guards the
    // index.
    if (a.floors.size() < 3 || a.floors[2].y - DiveBuilding::SLAB >= 6.0)
        c.fail("the apartments' first-floor ceiling is not below the day-2 water");
    int plain = 0, scav = 0;
    bool dry_table = false;
    for (const DiveFloor& fl : a.floors)
        for (const FurnitureRow& row : fl.furniture) {
            (_searchable(row.prop) ? scav : plain)++;
            if (!_furniture(row.prop) || row.p.y <= 5) continue;
            // Asks for a free lane on the east side: a point 1.8 m out must still be 0.3 m inside
            // the walls.
            bool clear = a.rect.contains(row.p.x + 1.8, row.p.z, -0.3);
            // Another piece blocks the lane if it starts less than 2.2 m further east and less
            // than 1.2 m to the side. The row itself is told apart by address.
            for (const FurnitureRow& o : fl.furniture)
                if (&o != &row && o.p.x > row.p.x && o.p.x < row.p.x + 2.2 && std::abs(o.p.z - row.p.z) < 1.2) clear = false;
            // A stair void must not cut the strip 2.2 m long and 1 m wide in front of the piece.
            if (fl.hole.w > 0 && fl.hole.overlaps({row.p.x, row.p.z - 0.5, 2.2, 1.0})) clear = false;
            dry_table = dry_table || clear;
        }
    if (plain < 3 || scav < 1) c.fail("the apartments lack furniture to chop or crates to search");
    if (!dry_table) c.fail("no furniture above 5 m with free floor on its +x side");
    // The openings of the single record.
    bool f1 = false, f0_same_wall = false;
    for (const Opening& o : a.openings) {
        // Takes openings of the first upper floor whose centre is lower than 6.45 m, so that their
        // lower part is under the 6 m level.
        if (o.floor != 1 || o.c.y - 0.45 >= 6) continue;
        bool loot_near = false;
        // A building with a single floor gives an empty list here instead of an index past the
        // end.
        for (const Vec3& p : a.floors.size() > 1 ? a.floors[1].loot : std::vector<Vec3>{})
            loot_near = loot_near || std::hypot(p.x - o.c.x, p.z - o.c.z) < 4.0;
        // A point 2.6 m out along the wall's outward normal; it must be water, not a neighbour.
        const double wx = o.c.x + 2.6 * o.n.x, wz = o.c.z + 2.6 * o.n.z;
        if (!loot_near || c.inside(wx, wz)) continue;
        f1 = true;
        // The dot product compares directions: 0.9 or more means that the two normals are within
        // about 26 degrees of each other. For walls along the axes that means the same side.
        for (const Opening& g : a.openings)
            if (g.floor == 0 && g.n.x * o.n.x + g.n.z * o.n.z >= 0.9 && g.c.y < 2.0) f0_same_wall = true;
    }
    if (!f1) c.fail("no first-floor opening over deep water with loot beside it");
    if (!f0_same_wall) c.fail("no ground-floor opening on the same wall");
    // Wall collision leaves a gap at every opening.
    for (const DiveBuilding& b : dives) {
        // The body is looked up by the near roof's key. Without it the rest of the loop has
        // nothing to test, hence the continue.
        auto it = c.dive_col.find(c.town.near[size_t(std::max(0, b.near))].key());
        if (it == c.dive_col.end()) {
            c.fail("the " + b.type + " has no wall collision");
            continue;
        }
        for (const Opening& o : b.openings) {
            // Goes 0.15 m inward from the opening, against its normal, where a wall box would
            // stand. A box around that point means that the hole is shut.
            const double px = o.c.x - o.n.x * 0.15, pz = o.c.z - o.n.z * 0.15;
            for (const Box& bx : it->second.boxes)
                if (std::abs(px - bx.c.x) < bx.s.x / 2 && std::abs(o.c.y - bx.c.y) < bx.s.y / 2 &&
                    std::abs(pz - bx.c.z) < bx.s.z / 2)
                    c.fail(_fmt("the %s's wall collision closes the opening at (%g, %g, %g)", b.type.c_str(), o.c.x, o.c.y, o.c.z));
        }
        // The view point is 30 % in from the north-west corner; in a building of 20 by 10 m it
        // lies 6 m and 3 m from the walls.
        const double ix = b.rect.x + 0.3 * b.rect.w, iz = b.rect.z + 0.3 * b.rect.d;
        // Only the first two upper floors are tested for a void or furniture at the view point.
        for (size_t f = 1; f < b.floors.size() && f <= 2; ++f) {
            if (b.floors[f].hole.w > 0 && b.floors[f].hole.contains(ix, iz, 0.3))
                c.fail("the " + b.type + "'s interior view point falls into a stair void");
            for (const FurnitureRow& row : b.floors[f].furniture)
                if (std::hypot(row.p.x - ix, row.p.z - iz) < 1.0) c.fail("furniture stands on the " + b.type + "'s view point");
        }
        // Each floor slab: solid under the probe point, open over its stair void.
        for (const DiveFloor& fl : b.floors) {
            // Probes 0.1 m below the floor's level, inside the slab. The comparison is strict, so
            // a point on a box's face is not covered.
            auto covered = [&](double x, double z) {
                for (const Box& bx : it->second.boxes)
                    if (std::abs(x - bx.c.x) < bx.s.x / 2 && std::abs(fl.y - 0.1 - bx.c.y) < bx.s.y / 2 &&
                        std::abs(z - bx.c.z) < bx.s.z / 2)
                        return true;
                return false;
            };
            if (!covered(ix, iz)) c.fail(_fmt("the %s has no slab under floor %g", b.type.c_str(), fl.y));
            // Tests the centre of the void, so a slab that covers just its rim is not noticed
            // here.
            if (fl.hole.w > 0 && covered(fl.hole.cx(), fl.hole.cz()))
                c.fail(_fmt("the %s's slab at %g closes its stair void", b.type.c_str(), fl.y));
        }
        size_t rows = 0;
        for (size_t f = 0; f < b.floors.size() && f < 2; ++f) rows += b.floors[f].furniture.size();
        if (!rows) c.fail("the " + b.type + " has no furniture on its lower floors");
    }
}

// First checks the raw entries by shape, then the parsed windows against the buildings and against
// each other.
void _facade_entries(Context& c) {
    if (!c.facades_raw.is_array()) return c.fail("facades.json is not an array");
    // True for an array of exactly n numbers; a missing field arrives here as null and fails the
    // first test.
    auto nums = [](const nlohmann::json& j, size_t n) {
        if (!j.is_array() || j.size() != n) return false;
        for (const auto& e : j)
            if (!e.is_number()) return false;
        return true;
    };
    size_t bad = 0;
    // The first known key decides what an entry is, in the order p, door, ac, roof_ac, tank. An
    // entry with none of them is malformed.
    for (const auto& e : c.facades_raw) {
        if (!e.is_object()) {
            ++bad;
            continue;
        }
        if (e.contains("p")) {
            // value() with a null default turns a missing field into one of the wrong type, so
            // absence and a bad type are caught by the same tests.
            if (!nums(e["p"], 3) || !nums(e.value("t", nlohmann::json()), 2) || !nums(e.value("n", nlohmann::json()), 2) ||
                !e.value("w", nlohmann::json()).is_number() || !e.value("wh", nlohmann::json()).is_number() ||
                !e.value("kind", nlohmann::json()).is_string() || !e.value("bal", nlohmann::json()).is_boolean() ||
                !e.value("street", nlohmann::json()).is_boolean() || !e.value("f", nlohmann::json()).is_number_integer() ||
                !e.value("b", nlohmann::json()).is_string())
                ++bad;
        } else if (e.contains("door")) {
            if (!nums(e["door"], 3)) ++bad;
        } else if (e.contains("ac")) {
            if (!nums(e["ac"], 3) || !nums(e.value("n", nlohmann::json()), 2) || !nums(e.value("t", nlohmann::json()), 2)) ++bad;
        } else if (e.contains("roof_ac")) {
            if (!nums(e["roof_ac"], 3)) ++bad;
        } else if (e.contains("tank")) {
            // The level is optional and counts as 0 when absent. The integer test has to come
            // before get<int>().
            const auto lod = e.value("lod", nlohmann::json(0));
            if (!nums(e["tank"], 4) || !lod.is_number_integer() || lod.get<int>() < 0 || lod.get<int>() > 1) ++bad;
        } else {
            ++bad;
        }
    }
    if (bad) c.fail(_fmt("%zu malformed facade entries", bad));
    std::set<std::string> keys;
    // Window records name their building by its key, so the set is made from all footprints and
    // not from the near roofs alone.
    for (const Footprint& f : c.town.all) keys.insert(roof_key(f.rect));
    for (const Window& w : c.town.facades.windows)
        if (!keys.count(w.b)) return c.fail("window of unknown building " + w.b);
    // Sills stand 0.95 m above their storey's floor, and one building keeps one storey height.
    std::map<std::string, double> storey;
    for (const Window& w : c.town.facades.windows) {
        if (w.f < 0) return c.fail("window on a negative storey");
        if (w.f == 0) {
            // From here on the first bad window ends the rule, since a shift of one building would
            // repeat for each of its windows.
            if (std::abs(w.p.y - 0.95) > 1e-3) return c.fail("ground-floor window of " + w.b + " not 0.95 m up");
            continue;
        }
        // Solves sill = 0.95 + storey * height for the height. Sills at 4.15 on storey 1 and 7.35
        // on storey 2 both give 3.2.
        const double s = (w.p.y - 0.95) / w.f;
        // emplace() leaves an existing value alone, so a building's first upper window sets the
        // height that the others must match within 1 mm.
        auto [it, fresh] = storey.emplace(w.b, s);
        if (!fresh && std::abs(it->second - s) > 1e-3) return c.fail("windows of " + w.b + " keep no single storey height");
    }
}

// Counts the places where the game can hang signs, washing lines, fire escapes and spray marks,
// and fails when there are too few.
void _focus_keys(Context& c) {
    const auto& ws = c.town.facades.windows;
    bool balcony = false, ac_high = false;
    std::set<std::string> sign_buildings;
    for (const Window& w : ws) {
        balcony = balcony || (w.bal && w.p.y > 6);
        // The set counts buildings, so several fitting windows on one house make one sign place.
        if (w.street && w.f == 1 && w.p.y >= 3.4) sign_buildings.insert(w.b);
    }
    for (const WallUnit& u : c.town.facades.acs) ac_high = ac_high || u.p.y > 7;
    if (!balcony) c.fail("no balcony above 6 m");
    if (sign_buildings.size() < 4) c.fail(_fmt("street signs possible on %zu buildings", sign_buildings.size()));
    if (!ac_high) c.fail("no wall unit above 7 m");
    std::vector<const Window*> lines;
    // Candidates for washing lines: street windows above 5 m without a balcony, within 90 m of the
    // origin.
    for (const Window& w : ws)
        if (w.street && !w.bal && w.p.y > 5.0 && std::hypot(w.p.x, w.p.z) < 90) lines.push_back(&w);
    int pairs = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t k = i + 1; k < lines.size(); ++k) {
            const Window& a = *lines[i];
            const Window& b = *lines[k];
            // The normals must point against each other, with a dot product of -0.9 or less, on
            // two buildings and at nearly the same height.
            if (a.b == b.b || a.n.x * b.n.x + a.n.z * b.n.z > -0.9 || std::abs(a.p.y - b.p.y) > 0.3) continue;
            const double dx = b.p.x - a.p.x, dz = b.p.z - a.p.z;
            // Splits the way from a to b into a part along a's normal and a part sideways. With a
            // at (0, 0) facing +x and b at (12, 1), along_n is 12 and side is 1, which passes. A
            // window behind a gives a negative along_n.
            const double along_n = dx * a.n.x + dz * a.n.z, side = std::abs(dx * a.n.z - dz * a.n.x);
            if (along_n >= 5 && along_n <= 22 && side < 1.5) ++pairs;
        }
    if (pairs < 12) c.fail(_fmt("%d washing-line window pairs", pairs));
    // Fire escapes: a residential wall of three storeys or more, three columns, no balcony.
    std::map<std::string, std::vector<const Window*>> walls;
    // Building and normal together name one wall.
    for (const Window& w : ws)
        if (w.resi) walls[w.b + _fmt("|%g|%g", w.n.x, w.n.z)].push_back(&w);
    int escapes = 0;
    for (const auto& [id, list] : walls) {
        int top = 0;
        bool bal = false;
        std::set<long> cols;
        for (const Window* w : list) {
            top = std::max(top, w->f);
            bal = bal || w->bal;
            // Position along the wall in tenths of a metre, so that small rounding differences
            // fall into one column: 2.96 and 3.04 both give 30. Walls facing along x are measured
            // in z.
            cols.insert(std::lround((w->n.x != 0 ? w->p.z : w->p.x) * 10));
        }
        // Storeys count from 0 at the ground floor, so this asks for a window at least three
        // levels above it.
        escapes += top >= 3 && !bal && cols.size() >= 3;
    }
    if (escapes < 3) c.fail(_fmt("%d walls fit a fire escape", escapes));
    int spray = 0;
    // Takes windows on storeys 1 to 3 with open water 3 m in front, tested against the bare
    // outlines without padding.
    for (const Window& w : ws)
        spray += w.f >= 1 && w.f <= 3 && !w.bal && !c.inside(w.p.x + w.n.x * 3, w.p.z + w.n.z * 3, 0.0);
    if (spray < 20) c.fail(_fmt("%d windows take spray marks", spray));
}

// Checks that each fitting rests on a building. Doors and units stop at the first fault; tanks
// report each one.
void _doors_units(Context& c) {
    for (const Vec3& d : c.town.facades.doors) {
        bool south = false;
        // A door belongs to the wall whose south edge has its z, and must lie strictly between the
        // corners.
        for (const Footprint& f : c.town.all)
            south = south || (std::abs(d.z - f.rect.z1()) < EPS && d.x > f.rect.x && d.x < f.rect.x1());
        if (!south) return c.fail(_fmt("door (%g, %g) is not on a south facade", d.x, d.z));
    }
    for (const Vec3& p : c.town.facades.roof_acs) {
        bool on_roof = false;
        // The unit's recorded y is 0.512 m below the deck, and its place must be 0.3 m inside the
        // outline.
        for (const NearRoof& n : c.town.near)
            on_roof = on_roof || (n.rect.contains(p.x, p.z, -0.3) && std::abs(p.y - (n.h + DECK - 0.512)) < 1e-3);
        if (!on_roof) return c.fail(_fmt("roof unit (%g, %g) does not stand on a deck", p.x, p.z));
    }
    bool far_tank = false;
    for (const Tank& t : c.town.facades.tanks) {
        far_tank = far_tank || std::hypot(t.foot.x, t.foot.z) > 18;
        if (t.r < 1.0 || t.r > 1.6) c.fail(_fmt("tank radius %g", t.r));
        bool on_roof = false;
        for (const Footprint& f : c.town.all) {
            // Near roofs carry their deck DECK above the recorded height; a footprint without a
            // near roof is flat at its height.
            const double deck = f.near >= 0 ? f.h + DECK : f.h;
            on_roof = on_roof || (f.rect.contains(t.foot.x, t.foot.z, -0.9) && std::abs(t.foot.y - deck) < 1e-3);
        }
        if (!on_roof) c.fail(_fmt("tank (%g, %g) does not stand on a roof", t.foot.x, t.foot.z));
        // Measured flat from the middle of the tank, so the barrel itself may come closer than 2.5
        // m.
        for (const Ladder& l : c.ladders)
            if (std::hypot(l.wall.x - t.foot.x, l.wall.z - t.foot.z) < 2.5) c.fail("a tank stands at a ladder");
    }
    if (!far_tank) c.fail("no tank beyond 18 m");
}

// Checks what stands on the near decks beyond body and parapets, and keeps it clear of ladders and
// tanks.
void _fixtures(Context& c) {
    int clutter = 0;
    for (const std::string& key : c.col_order) {
        const ColBody& body = c.col[key];
        const NearRoof* n = c.roof(key);
        if (!n) continue;
        // Index 5 is the first box after the body and its four parapets; a shorter list simply
        // skips the loop.
        for (size_t i = 5; i < body.boxes.size(); ++i) {
            const Box& b = body.boxes[i];
            const double x0 = b.c.x - b.s.x / 2, x1 = b.c.x + b.s.x / 2, z0 = b.c.z - b.s.z / 2, z1 = b.c.z + b.s.z / 2;
            if (std::abs(b.c.y - b.s.y / 2 - (n->h + DECK)) > 1e-3) c.fail("fixture of " + key + " does not stand on the deck");
            // Width in x and height decide what counts as clutter; slimmer, wider or taller
            // fixtures still get the other tests.
            const bool is_clutter = b.s.x >= 1.0 && b.s.x < 3.5 && b.s.y < 3.0;
            // The counter rises for every clutter piece, but only the first six, in node order,
            // must have room beside them. Changing the order of the nodes changes which six these
            // are.
            if (is_clutter && ++clutter <= 6) {
                // The far edge of the needed room: 1.2 m plus half the piece's own width. For a
                // piece 2 m wide ending at x 5 it is 5 + 1.2 + 1 = 7.2, which must not pass the
                // parapet's inner face.
                const double need = x1 + 1.2 + b.s.x / 2;
                if (need > n->rect.x1() - PARAPET_T) c.fail("one of the first six fixtures lacks roof on its +x side");
                for (size_t k = 5; k < body.boxes.size(); ++k) {
                    const Box& o = body.boxes[k];
                    // Another fixture is in the way when it reaches into the stretch between x1
                    // and need and overlaps the piece in z.
                    if (k != i && o.c.x - o.s.x / 2 < need && o.c.x + o.s.x / 2 > x1 && o.c.z - o.s.z / 2 < z1 &&
                        o.c.z + o.s.z / 2 > z0)
                        c.fail("one of the first six fixtures has another on its +x side");
                }
            }
            for (const Ladder& l : c.ladders) {
                // Nearest point of the fixture's outline to the ladder, so the 2.5 m count from
                // its edge and not from its centre.
                const double nx = std::clamp(l.wall.x, x0, x1), nz = std::clamp(l.wall.z, z0, z1);
                if (std::hypot(nx - l.wall.x, nz - l.wall.z) < 2.5) c.fail("fixture of " + key + " stands within 2.5 m of a ladder");
            }
            // 0.9 m is half the side of a 1.8 m stand. The height test leaves out tanks on other
            // levels.
            for (const Tank& t : c.town.facades.tanks)
                if (std::abs(t.foot.x - b.c.x) < 0.9 + b.s.x / 2 && std::abs(t.foot.z - b.c.z) < 0.9 + b.s.z / 2 &&
                    std::abs(t.foot.y - (n->h + DECK)) < 1e-3)
                    c.fail("a tank stand overlaps a fixture of " + key);
        }
    }
    if (clutter <= 20) c.fail(_fmt("%d clutter fixtures", clutter));
}

// Checks names, drawing and collision of the district's nodes: which node draws which building,
// and that the boxes follow the order that other rules index.
void _district(Context& c) {
    const auto& doc = c.doc;
    // The count is tested first, because the name test reads the first root.
    if (doc.roots.size() != 1 || doc.nodes[size_t(doc.roots[0])].name != "District") return c.fail("the root is not 'District'");
    const auto& root = doc.nodes[size_t(doc.roots[0])];
    std::map<std::string, int> drawers;  // RoofKey -> drawer count
    int group_keys = 0;
    std::set<std::string> names;
    for (int ci : root.children) {
        const auto& n = doc.nodes[size_t(ci)];
        if (!names.insert(n.name).second) c.fail("two nodes named " + n.name);
        auto starts = [&](const char* p) { return n.name.rfind(p, 0) == 0; };
        if (starts("Bld_")) {
            // The rest of the name after the prefix is the building's key. Counting instead of
            // marking shows both missing and doubled drawings below.
            drawers[n.name.substr(4)]++;
            if (n.mesh < 0) c.fail(n.name + " has no mesh");
        } else if (starts("BldGroup_")) {
            if (n.mesh < 0 || !n.extras.contains("keys") || !n.extras["keys"].is_array()) c.fail(n.name + " has no keys");
            else
                for (const auto& k : n.extras["keys"]) {
                    // A key that is not a string is passed over; its building then shows up below
                    // as not drawn.
                    if (!k.is_string()) continue;
                    drawers[k.get<std::string>()]++;
                    ++group_keys;
                    // A candidate sinks by itself, so it needs a mesh of its own rather than a
                    // part of a group.
                    if (is_candidate(k.get<std::string>())) c.fail("candidate " + k.get<std::string>() + " drawn in a group");
                }
        } else if (starts("Chunk1_") || starts("DiveBlock_") || starts("Col_") || starts("DiveCol_")) {
        } else {
            c.fail("unexpected node " + n.name + " under the root");
        }
    }
    if (group_keys < 8) c.fail(_fmt("groups draw %d buildings", group_keys));
    for (const NearRoof& n : c.town.near) {
        // A building type marks an enterable building, which is drawn by its DiveBlock_ shell. The
        // other near buildings must be drawn exactly once.
        const bool dive = !n.btype.empty();
        const int count = drawers.count(n.key()) ? drawers[n.key()] : 0;
        if (dive && count) c.fail("enterable building " + n.key() + " is drawn outside its shell");
        if (!dive && count != 1) c.fail(_fmt("near building %s is drawn %d times", n.key().c_str(), count));
        if (is_candidate(n.key()) && !names.count("Bld_" + n.key())) c.fail("candidate " + n.key() + " has no Bld_ mesh");
        auto col = c.col.find(n.key());
        if (col == c.col.end()) {
            c.fail("no Col_" + n.key());
            continue;
        }
        const auto& bx = col->second.boxes;
        // Leaves before the indices 0 to 4 are used.
        if (bx.size() < 5) {
            c.fail("Col_" + n.key() + " has fewer than five boxes");
            continue;
        }
        const Rect& r = n.rect;
        auto near_eq = [](double a, double b) { return std::abs(a - b) < 2e-3; };
        // The top of the box is its centre plus half its height; it must meet the deck and cover
        // the whole outline.
        if (!near_eq(bx[0].c.y + bx[0].s.y / 2, n.h + DECK) || !near_eq(bx[0].s.x, r.w) || !near_eq(bx[0].s.z, r.d))
            c.fail("Col_" + n.key() + ": the first box is not the body up to the deck");
        if (dive && bx[0].s.y > 0.5) c.fail("Col_" + n.key() + ": an enterable building's first box is not its roof slab");
        // Centres of the parapets in the order north, south, west, east. They are 0.15 m in from
        // the edge, which is half of their 0.3 m thickness.
        const double ring[4][2] = {{r.cx(), r.z + 0.15}, {r.cx(), r.z1() - 0.15}, {r.x + 0.15, r.cz()}, {r.x1() - 0.15, r.cz()}};
        for (int k = 0; k < 4; ++k) {
            const Box& p = bx[size_t(k) + 1];
            // The first two run along x, so their thickness is in z; for the other two it is in x.
            const double thick = k < 2 ? p.s.z : p.s.x;
            if (!near_eq(p.c.x, ring[k][0]) || !near_eq(p.c.z, ring[k][1]) || !near_eq(thick, 0.3) ||
                !near_eq(p.c.y + p.s.y / 2, n.h + PARAPET_TOP))
                c.fail(_fmt("Col_%s: box %d is not the parapet on side %c", n.key().c_str(), k + 2, "NSWE"[k]));
        }
    }
    // The loop above finds roofs without a body; this one finds bodies without a roof.
    for (const auto& [key, body] : c.col)
        if (!c.roof(key)) c.fail("Col_" + key + " names no near roof");
    // Enterable shells: their tops stand at the roof + 1.2, the proxies' rule.
    int shells = 0;
    for (int ci : root.children) {
        const auto& n = doc.nodes[size_t(ci)];
        if (n.name.rfind("DiveBlock_", 0) != 0 || n.mesh < 0) continue;
        ++shells;
        // Starts with the limits turned inside out, so that the first vertex sets them.
        double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9, top = -1e9;
        for (const auto& p : doc.meshes[size_t(n.mesh)].primitives)
            for (const auto& v : p.positions) {
                x0 = std::min(x0, double(v.x)), x1 = std::max(x1, double(v.x));
                z0 = std::min(z0, double(v.z)), z1 = std::max(z1, double(v.z));
                top = std::max(top, double(v.y));
            }
        // The shell is matched to its building by the middle of its extent, as its name is not
        // used for this.
        bool matched = false;
        for (const DiveBuilding& b : c.town.dives)
            if (b.rect.contains((x0 + x1) / 2, (z0 + z1) / 2)) {
                matched = true;
                if (std::abs(top - (b.h + COPING_TOP)) > 1e-3)
                    c.fail(_fmt("%s's top %.3f is not the roof + 1.2 (%.3f)", n.name.c_str(), top, b.h + COPING_TOP));
            }
        if (!matched) c.fail(_fmt("%s (%.1f..%.1f, %.1f..%.1f) stands on no enterable building", n.name.c_str(), x0, x1, z0, z1));
    }
    // Together with the match above this catches a building that has no shell.
    if (shells != int(c.town.dives.size())) c.fail(_fmt("%d enterable shells", shells));
}

// Up-facing (and down-facing) horizontal triangles of different meshes that lie within 3 cm of each
// other and overlap by more than 0.2 x 0.2 m flicker.
void _coplanar(Context& c) {
    // Keeps the bounding rectangle of a triangle instead of its corners, so overlaps are judged on
    // the rectangles.
    struct Tri {
        float y, x0, z0, x1, z1;
        int mesh;
        bool up;
    };
    std::map<std::pair<long, bool>, std::vector<Tri>> buckets;
    const auto& doc = c.doc;
    for (const auto& n : doc.nodes) {
        if (n.mesh < 0) continue;
        for (const auto& p : doc.meshes[size_t(n.mesh)].primitives)
            for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
                const auto& a = p.positions[p.indices[i]];
                const auto& b = p.positions[p.indices[i + 1]];
                const auto& d = p.positions[p.indices[i + 2]];
                // Keeps triangles that are level to within 0.1 mm.
                if (std::abs(a.y - b.y) > 1e-4f || std::abs(a.y - d.y) > 1e-4f) continue;
                // Twice the signed area seen from above. Its size sorts out slivers and its sign
                // gives the facing: (0, 0), (0, 1), (1, 0) in x and z gives -1, which faces up.
                const float cross = (b.x - a.x) * (d.z - a.z) - (b.z - a.z) * (d.x - a.x);
                if (std::abs(cross) < 1e-6f) continue;
                Tri t{a.y + n.translation.y,
                      std::min({a.x, b.x, d.x}) + n.translation.x,
                      std::min({a.z, b.z, d.z}) + n.translation.z,
                      std::max({a.x, b.x, d.x}) + n.translation.x,
                      std::max({a.z, b.z, d.z}) + n.translation.z,
                      n.mesh,
                      cross < 0};  // counter-clockwise seen from above faces up
                // Grouping by height in steps of 3 cm and by facing avoids comparing every
                // triangle with every other.
                buckets[{std::lround(t.y / 0.03f), t.up}].push_back(t);
            }
    }
    int faults = 0;
    for (const auto& [key, list] : buckets) {
        // Two heights up to 3 cm apart can fall into neighbouring buckets: 0.044 gives 1 and 0.046
        // gives 2. Looking at the own bucket and the next one is enough, as the lower neighbour
        // does the same from its side.
        for (long dk : {0L, 1L}) {
            auto other = buckets.find({key.first + dk, key.second});
            if (other == buckets.end()) continue;
            for (const Tri& a : list)
                for (const Tri& b : other->second) {
                    // Skipping the same mesh also skips the triangle itself. The height is
                    // compared again because two buckets together span more than 3 cm.
                    if (a.mesh == b.mesh || std::abs(a.y - b.y) > 0.03f) continue;
                    const float ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                    const float oz = std::min(a.z1, b.z1) - std::max(a.z0, b.z0);
                    // Stops adding messages after three, since one misplaced slab yields many
                    // triangle pairs.
                    if (ox > 0.2f && oz > 0.2f && faults++ < 3)
                        c.fail(_fmt("coplanar faces of two meshes at y %.2f near (%.1f, %.1f)", a.y, a.x0, a.z0));
                }
        }
    }
}

void _open_water_counts(Context& c) {
    // Supply crate: one of 24 bearings at 26 m from the spawn is clear by 2 m with 30 m beyond.
    bool crate = false;
    for (int i = 0; i < 24 && !crate; ++i) {
        // Bearings go in steps of 15 degrees from +z towards +x. At i = 6 the point lies due east,
        // at (0.6 + 26, 1.4).
        const double a = i * M_PI / 12, sx = std::sin(a), sz = std::cos(a);
        const double px = 0.6 + 26 * sx, pz = 1.4 + 26 * sz;
        if (c.inside(px, pz, 2.0)) continue;
        bool clear = true;
        // Walks outward from the crate's spot in steps of 1 m, 31 points with both ends, and stops
        // at the first footprint.
        for (double s = 0; s <= 30 && clear; s += 1.0) clear = !c.inside(px + sx * s, pz + sz * s);
        crate = clear;
    }
    if (!crate) c.fail("no clear bearing for the supply crate");
    // Counts open samples on a grid that includes both ends of each range.
    auto count_open = [&](double x0, double x1, double z0, double z1, double pad, double step) {
        int n = 0;
        for (double x = x0; x <= x1; x += step)
            for (double z = z0; z <= z1; z += step) n += !c.inside(x, z, pad);
        return n;
    };
    // The samples are 5 m apart: 24 by 43 makes 1032 points, of which 138 must be open. The street
    // test below takes 8 by 60 points at 2 m and needs 40.
    if (count_open(-40, 75, -170, 40, 0.8, 5.0) < 46 * 3) c.fail("too little open water for the debris");
    if (count_open(-45, 80, -120, 45, 0.8, 5.0) < 22 * 3) c.fail("too little open water for the bundles");
    if (count_open(13, 27, -110, 8, 0.6, 2.0) < 40) c.fail("too little open street for the floating junk");
    int wash = 0;
    // Twelve rings from 22 to 55 m with a sample every 10 degrees, 432 in all.
    for (double r = 22; r <= 55; r += 3)
        for (int i = 0; i < 36; ++i) {
            const double a = i * M_PI / 18;
            wash += !c.inside(0.6 + r * std::sin(a), 1.4 + r * std::cos(a), 1.5);
        }
    if (wash < 25) c.fail("too little open water for the wash-up");
}

// Reads the picture's header only; the pixels are not decoded.
void _waterline_file(Context& c, const std::vector<uint8_t>& png) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the 8-byte signature and the 25 bytes of the header chunk. The size test comes
    // first, so that the reads below stay inside the buffer.
    if (png.size() < 33 || !std::equal(sig, sig + 8, png.begin())) return c.fail("waterline.png is not a PNG");
    // PNG stores numbers with the highest byte first. The bytes are widened before the shift, so
    // the top one does not run into a sign bit.
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | uint32_t(png[at + 3]);
    };
    // Width and height follow the signature and the chunk's length and type: 8 + 4 + 4 = 16, and
    // then 20.
    if (be32(16) != 1024 || be32(20) != 1024) c.fail("waterline.png is not 1024 x 1024");
}

// The name serves both as the filter given to validate() and as the label of the failures, so
// renaming a rule changes what callers have to pass.
struct NamedRule {
    const char* name;
    Rule run;
};

// Built once, on first use. The order of the table is the order in which failures are returned.
const std::vector<NamedRule>& _rules() {
    static const std::vector<NamedRule> rules = {
        {"record format and keys", _format},
        {"footprints do not overlap", _overlaps},
        {"streets, car park and landmark sites stay open", _open_areas},
        {"open water where the game swims and rows", _open_water},
        {"drowned-tree spots", _tree_spots},
        {"town extent and seafront", _extent},
        {"camp roof", _camp},
        {"roof north of the camp (apartments)", _apartments},
        {"roof across the street", _across},
        {"landing-pad roof", _helipad},
        {"pharmacy and hardware store", _fixed_shops},
        {"waterline roof", _waterline_roof},
        {"collapse candidates", _candidates},
        {"towers", _towers},
        {"crate, dry, stranded and strobe roofs", _crates},
        {"roof-life probe columns", _roof_life},
        {"flood pacing", _flood_pacing},
        {"roofs within reach, themes and perches", _roof_counts},
        {"ladders", _ladders},
        {"roof-edge jumps", _jumps},
        {"bridges and cables", _bridges_cables},
        {"enterable buildings", _dives},
        {"facade entries", _facade_entries},
        {"facade focus keys, fire escapes and spray", _focus_keys},
        {"doors, roof units and tanks", _doors_units},
        {"rooftop fixtures", _fixtures},
        {"district node contract", _district},
        {"no coplanar overlaps", _coplanar},
        {"open water for crates, debris, junk and wash-up", _open_water_counts},
    };
    return rules;
}

}  // namespace

// The table's names with two added by hand, because those checks run outside the table. Both
// strings must stay equal to the ones that validate() uses.
const std::vector<std::string>& rule_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"files readable"};
        for (const NamedRule& r : _rules()) n.push_back(r.name);
        n.push_back("waterline picture");
        return n;
    }();
    return names;
}

// Returns an empty list when no rule that ran found a fault. The filter picks rules by exact name.
std::vector<Failure> validate(const TownFiles& files, const std::vector<std::string>& only) {
    // An empty filter means every rule; a name that matches no rule runs nothing.
    auto wanted = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    std::vector<Failure> out;
    Context c;
    std::string error;
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    c.facades_raw = nlohmann::json::parse(files.facades, nullptr, false);
    c.near_raw = nlohmann::json::parse(files.near_roofs, nullptr, false);
    // Reported whatever the filter says, because no rule can run without the town.
    if (!read_town(c.near_raw, c.facades_raw, c.town, &error)) {
        out.push_back({"files readable", error});
        return out;
    }
    c.doc = tools::read_glb(files.district);
    if (!c.doc.ok) {
        out.push_back({"files readable", "district.glb: " + c.doc.error});
        return out;
    }
    // Reads collision boxes from a node's extras, six numbers each: centre, then size. A node
    // without a box array gives an empty list, which _district reports for a near roof as fewer
    // than five boxes.
    auto boxes_of = [](const nlohmann::json& extras) {
        std::vector<Box> boxes;
        if (!extras.is_object() || !extras.contains("boxes") || !extras["boxes"].is_array()) return boxes;
        for (const auto& b : extras["boxes"]) {
            if (!b.is_array() || b.size() != 6) continue;
            double v[6];
            bool ok = true;
            for (size_t i = 0; i < 6; ++i) {
                ok = ok && b[i].is_number();
                // Once one value is no number, ok stays false and get() is no longer called; it
                // would throw on a wrong type.
                v[i] = ok ? b[i].get<double>() : 0.0;
            }
            if (ok) boxes.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
        }
        return boxes;
    };
    // With several roots or none the collision maps stay empty, and _district reports the root.
    if (c.doc.roots.size() == 1)
        for (int ci : c.doc.nodes[size_t(c.doc.roots[0])].children) {
            const auto& n = c.doc.nodes[size_t(ci)];
            // Both tests look at the start of the name, so a DiveCol_ node is not taken for a Col_
            // one.
            if (n.name.rfind("Col_", 0) == 0) {
                // A repeated name replaces the earlier body; _district reports the duplicate.
                c.col[n.name.substr(4)] = {n.name.substr(4), boxes_of(n.extras)};
                c.col_order.push_back(n.name.substr(4));
            } else if (n.name.rfind("DiveCol_", 0) == 0) {
                c.dive_col[n.name.substr(8)] = {n.name.substr(8), boxes_of(n.extras)};
            }
        }
    const LadderPlan plan = plan_ladders(c.town.all, c.town.near, c.town.facades);
    c.ladders = plan.ladders;
    c.refused = plan.refused;
    // The same plan without tanks, units or windows. _ladders compares the two to see whether a
    // fitting moved a ladder.
    c.bare_ladders = plan_ladders(c.town.all, c.town.near, {}).ladders;
    for (const NamedRule& r : _rules()) {
        if (!wanted(r.name)) continue;
        // The list still holds the previous rule's strings, so it is cleared before the next rule
        // writes to it.
        c.fails.clear();
        r.run(c);
        for (std::string& f : c.fails) out.push_back({r.name, std::move(f)});
    }
    // Needed even if the picture check is filtered out: the leftovers of the last rule would
    // otherwise be returned under the picture's name.
    c.fails.clear();
    // Stands outside the table because it needs the raw picture bytes, which the Context does not
    // hold.
    if (wanted("waterline picture")) _waterline_file(c, files.waterline);
    for (std::string& f : c.fails) out.push_back({"waterline picture", std::move(f)});
    return out;
}

}  // namespace towngen
