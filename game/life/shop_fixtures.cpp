// The fixtures of the shop fit-out: shelving runs cut into bays of thin boxes with their stock
// rows, counters, fridges and freezers, racking, pegboard, pallets, strip lights and signs, and
// the flood's damage (a toppled run, spilled and floating stock). All in room coordinates.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/label_3d.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/node_3d.h"
#include "game/city/props.h"
#include "game/life/shop_fitout.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr const char* SIGN_FONT = "assets/fonts/BigShoulders-Black.ttf";
// Labels are hidden beyond this many metres from the camera.
constexpr float LABEL_VISIBLE = 26.0f;

// A count taken to the nearest whole number with halves up, at least one.
int bays_of(float length, float bay) { return std::max(1, int(std::floor(length / bay + 0.5f))); }

// Slabs that carry things (a low unit's top board, a counter top) are this thick, and what stands
// on them sinks ShopFitout::FOOT into them: every level face of the pile then keeps 3 cm or more
// from the next one of its facing, so none of them shimmers through another in the depth buffer.
constexpr float TOP_BOARD = 0.04f;

}  // namespace

// Gives the heights of the shelf surfaces from the bottom up. The first is the top of the base
// plate that _unit lays at 0.115 m with a thickness of 0.012, so the two must change together. The
// others follow at a fixed step while they stay more than 0.22 m under the top: 1.55 m gives 0.42,
// 0.82 and 1.22, as 1.62 is over the limit of 1.33. Units up to and including 1 m use the low
// spacing.
std::vector<float> ShopFitout::shelf_levels(float h) {
    std::vector<float> out{0.121f};
    const bool tall = h > 1.0f;
    const float first = tall ? 0.42f : 0.45f, step = tall ? 0.4f : 0.36f;
    for (int i = 0;; ++i) {
        const float y = first + step * float(i);
        // Written as a negated less-than so that a NaN height ends the loop too.
        if (!(y < h - 0.22f)) break;
        out.push_back(y);
    }
    return out;
}

// Splits the length into equal bays of roughly 1.2 m and leaves each to _unit; a 3 m run becomes
// three bays of 1 m. A fall other than 0 is an angle in radians that tips the whole run about the
// foot of its +v side.
void ShopFitout::_run(float u0, float u1, float v, float depth, float h, bool dbl, float fall, const std::string& key, bool bulk) {
    const float len = u1 - u0;
    // The small tolerance keeps a run of exactly 0.6 m whose length came out a hair short in the
    // subtraction.
    if (len < 0.6f - 1e-4f) return;
    const int bays = bays_of(len, 1.2f);
    const float bw = len / float(bays);
    const Tip tip{fall, v + depth / 2.0f};
    // The tilt is shared state that holds while the bays are built. It is cleared before the
    // collider is made, which gets the angle and pivot as arguments instead.
    if (fall != 0.0f) _xf = tip;
    for (int i = 0; i < bays; ++i) {
        const float a = u0 + bw * float(i), b = a + bw;
        // A bay over the stair opening is left out; the run's collider still covers it.
        if (_in_hole(_xz({(a + b) / 2.0f, 0.0f, v}), 0.5f * std::max(bw, depth))) continue;
        // A toppled run is built with mode -1, so its shelves are bare and it offers no spot or
        // search point. The end panels go with the first and last bay; if one of those lies over
        // the opening, its panel is left out with it.
        _unit(a, b, v, depth, h, dbl, fall != 0.0f ? -1 : 0, key, bulk, {i == 0, i == bays - 1});
    }
    _xf = Tip{};
    const Vector3 centre{(u0 + u1) / 2.0f, h / 2.0f, v}, size{len, h, depth};
    if (fall != 0.0f) _solid_xf(centre, size, fall, tip.pivot);
    else _solid(centre, size);
}

// Builds one bay from its frame outwards, then its shelves, then the stock. A negative mode stops
// before the stock, 0 stocks the bay and adds loot spots and search points, and any other value
// stocks it without them.
void ShopFitout::_unit(float a, float b, float v, float depth, float h, bool dbl, int mode, const std::string& key, bool bulk,
                       std::array<bool, 2> ends) {
    const float w = b - a, cu = (a + b) / 2.0f, D = depth;
    // A single-sided unit turns its face to the middle of the room. In a room 4.5 m wide a unit at
    // v 0.3 faces +v and one at 4.2 faces -v.
    const float f = v < r_w / 2.0f ? 1.0f : -1.0f;
    const std::vector<float> faces = dbl ? std::vector<float>{1.0f, -1.0f} : std::vector<float>{f};
    // A double unit has its panel in the middle as a spine; a single one has it 2 cm in from the
    // rear edge.
    const float back = dbl ? v : v - f * (D / 2.0f - 0.02f);
    for (float s : faces) _add_box({cu, 0.06f, v + s * (D / 2.0f - 0.045f)}, {w - 0.004f, 0.11f, 0.012f}, "kick");
    _add_box({cu, 0.115f, v}, {w - 0.01f, 0.012f, D - 0.04f}, key);
    _add_box({cu, (h + 0.12f) / 2.0f, back}, {w - 0.05f, h - 0.12f, 0.012f}, key == "shelf" ? "perf" : key);
    for (float u : {a + 0.025f, b - 0.025f}) _add_box({u, h / 2.0f, back}, {0.05f, h, dbl ? 0.06f : 0.032f}, "upright");
    if (dbl && level >= 2) _add_box({cu, h + 0.075f, v}, {w, 0.15f, 0.025f}, "brand");
    // A low unit's top is a board things stand on: thick enough that the underside of a box put
    // on it lies clear of the board's own underside.
    if (!dbl) _add_box({cu, h + TOP_BOARD / 2.0f, v}, {w, TOP_BOARD, D}, key);
    for (int e = 0; e < 2; ++e) {
        if (!ends[size_t(e)]) continue;
        const float u = e == 0 ? a + 0.008f : b - 0.008f;
        // The end panel of a single unit reaches the upper face of the top board, while that of a
        // double unit stands 2 cm over the shelving.
        const float panel = dbl ? h + 0.02f : h + TOP_BOARD;
        _add_box({u, panel / 2.0f, v}, {0.016f, panel, D}, key);
        // The brand strip on the panel's outer side.
        if (level >= 2) _add_box({e == 0 ? u - 0.0105f : u + 0.0105f, h - 0.12f, v}, {0.004f, 0.16f, D - 0.04f}, "brand");
    }
    const std::vector<float> levels = shelf_levels(h);
    for (float s : faces) {
        // Per face: the depth of a shelf, its centre and its front edge. For a double unit 0.9 m
        // deep these are 0.41, 0.225 and 0.41 m, the last two measured from the spine, so the
        // shelves of the two faces stay 4 cm apart.
        const float sd = dbl ? D / 2.0f - 0.04f : D - 0.05f;
        const float vs = dbl ? v + s * D / 4.0f : v + 0.01f * s;
        const float vf = dbl ? v + s * (D / 2.0f - 0.04f) : v + s * (D / 2.0f - 0.025f);
        // Level 0 is the base plate built above, so it gets no shelf board here, only the ticket
        // strip after the loop.
        for (size_t li = 1; li < levels.size(); ++li) {
            const float y = levels[li];
            _add_box({cu, y - 0.006f, vs}, {w - 0.06f, 0.012f, sd}, key);
            _add_box({cu, y - 0.016f, vf}, {w - 0.06f, 0.04f, 0.012f}, key);
            _add_box({cu, y - 0.016f, vf + 0.009f * s}, {w - 0.07f, 0.038f, 0.005f}, "ticket");
            for (float u : {a + 0.055f, b - 0.055f}) _add_box({u, y - 0.04f, vs}, {0.006f, 0.06f, 0.9f * sd}, "upright");
        }
        _add_box({cu, 0.1f, vf + 0.006f * s}, {w - 0.07f, 0.03f, 0.005f}, "ticket");
    }
    if (mode < 0) return;
    // The chance that a facing is left empty. Mode 1 takes precedence over the level, so its
    // shelves stay the fullest even after the flood.
    float gap = 0.06f;
    if (mode == 1) gap = 0.04f;
    else if (level >= 3) gap = tp == "shop" ? 0.1f : 0.22f;
    for (size_t li = 0; li < levels.size(); ++li) {
        const float y = levels[li];
        // The space up to the next shelf less 6 cm, as that shelf's front lip hangs 3.6 cm below
        // its surface. On a 1.55 m unit the base has 0.239 m and the top shelf 1.55 - 1.22 - 0.04
        // = 0.29 m.
        const float clear = li + 1 < levels.size() ? levels[li + 1] - y - 0.06f : h - y - 0.04f;
        for (float s : faces) {
            const float sd = dbl ? D / 2.0f - 0.04f : D - 0.05f;
            const float vf = dbl ? v + s * (D / 2.0f - 0.04f) : v + s * (D / 2.0f - 0.025f);
            _fill(a + 0.05f, b - 0.05f, y + 0.001f, vf - 0.012f * s, s, sd - 0.03f, clear, gap, bulk);
        }
    }
    if (mode != 0) return;
    if (!dbl && h < 1.0f) {
        // Things can lie on top of low units. Double units get a spot on the floor instead, 0.4 m
        // out into the aisle on a random side, and tall single units get none.
        _spot({cu + float(rng.randf_range(-0.3 * w, 0.3 * w)), h + TOP_BOARD, v});
    } else if (dbl) {
        if (rng.randf() < 0.6) {
            const float side = rng.randf() < 0.5 ? 1.0f : -1.0f;
            _spot({cu, 0.06f, v + side * (D / 2.0f + 0.4f)});
        }
        // The level is tested first, so below 3 no random number is drawn. Search points are
        // stored in world coordinates, unlike the room coordinates given to _spot.
        if (level >= 3 && rng.randf() < (tp == "shop" ? 0.7 : 0.35)) search.push_back(_room_to_world({cu, 0.9f, v}));
    }
}

// Walks along one shelf from a to b and sets facings of a product side by side, each up to three
// deep. front is the v of the shelf's front and dir the side it faces, so depth is counted against
// dir.
void ShopFitout::_fill(float a, float b, float y, float front, float dir, float usable, float clear, float gap, bool bulk) {
    const std::vector<StockRow>& rows = bulk ? bulk_table() : stock_table(tp);
    const StockRow* p = _pick(rows);
    if (!p) return;
    // The product changes at most once on account of this point. It may fall up to 0.5 m beyond
    // the end, in which case one product can fill the shelf; on a stretch of 1.1 m that happens in
    // about 43 percent of cases.
    float switch_at = float(rng.randf_range(a + 0.4 * (b - a), b + 0.5));
    float u = a;
    while (u < b) {
        if (u > switch_at) {
            p = _pick(rows);
            switch_at = b + 1.0f;
        }
        const float pw = p->size.x, ph = p->size.y, pd = p->size.z;
        // The first product that no longer fits the remaining width ends the row, so the tail of a
        // shelf can stay bare.
        if (u + pw > b) break;
        if (ph > clear) {
            // Too tall for this shelf: try another product a little further on.
            p = _pick(rows);
            u += 0.05f;
            continue;
        }
        // A skipped facing still uses up its width below, which is what leaves a visible hole in
        // the row.
        if (rng.randf() >= gap) {
            // With 0.38 m usable, a product 0.1 m deep gives 0.38 / 0.11 = 3.45 and so three. The
            // lower bound still sets one item when the product is deeper than the shelf.
            const int deep = std::clamp(int(std::floor(usable / (pd + 0.01f))), 1, 3);
            const float setback = rng.randf() < 0.7 ? float(rng.randf_range(0.0, 0.05)) : float(rng.randf_range(0.05, 0.12));
            for (int k = 0; k < deep; ++k) {
                // For front 0.4, dir 1, a depth of 0.1 and no setback the centres are 0.338, 0.232
                // and 0.126. The setback is drawn once per facing, so the items in it move back
                // together.
                const float across = front - dir * (pd / 2.0f + 0.012f + setback + float(k) * (pd + 0.006f));
                // The half turn makes goods on the -v side face their own aisle; the rest is a
                // disorder of up to 4 degrees.
                const float yaw = (dir > 0.0f ? 0.0f : PI) + float(rng.randf_range(-0.07, 0.07));
                _item(*p, {u + pw / 2.0f, y, across}, {0.0f, yaw, 0.0f});
            }
        }
        u += pw + 0.008f;
    }
}

// Only the x and z of c are used; the heights are counted from the floor.
void ShopFitout::_counter_body(const Vector3& c, float len, float depth) {
    // The body stops FOOT inside the top's underside (it reached 2 cm under the top's upper face);
    // the top overhangs it by 5 cm all round.
    const float body = COUNTER_TOP - TOP_BOARD + FOOT;
    _add_box({c.x, body / 2.0f, c.z}, {len, body, depth}, "brand");
    _add_box({c.x, COUNTER_TOP - TOP_BOARD / 2.0f, c.z}, {len + 0.1f, TOP_BOARD, depth + 0.1f}, "top");
}

// A counter standing across the room, from v p to v q. The collider is 0.65 m wide, between the
// 0.6 m body and the 0.7 m top.
void ShopFitout::_counter(float u, float p, float q) {
    const Vector3 c{u, 0.5f, (p + q) / 2.0f};
    _counter_body(c, 0.6f, q - p);
    _solid(c, {0.65f, 1.0f, q - p});
}

// A counter along the room with a loot spot and five loose products on it. Less than 0.8 m builds
// nothing. An empty product table ends the loop but leaves the counter standing.
void ShopFitout::_counter_along(float u0, float u1, float v) {
    const float len = u1 - u0;
    if (len < 0.8f - 1e-4f) return;
    const float c = (u0 + u1) / 2.0f;
    _counter_body({c, 0.5f, v}, len, 0.6f);
    _solid({c, 0.5f, v}, {len, 1.0f, 0.65f});
    _spot({c - 0.3f, COUNTER_TOP + 0.01f, v});
    for (int i = 0; i < 5; ++i) {
        const StockRow* p = _pick(stock_table(tp));
        if (!p) break;
        const float du = float(rng.randf_range(-0.5, 0.5)), dv = float(rng.randf_range(-0.2, 0.2));
        _item(*p, {c + du, COUNTER_TOP, v + dv}, {0.0f, float(rng.randf_range(0.0, 2.0 * PI)), 0.0f});
    }
}

void ShopFitout::_fridge(float u) {
    // The cabinet (0.8 x 2.0 x 0.7 m at v 0.42) as a shell open behind its glass door, so the
    // stock on its shelves shows: back, sides, top and plinth.
    _add_box({u + 0.4f, 1.0f, 0.09f}, {0.8f, 2.0f, 0.04f}, "white");
    for (float side : {u + 0.02f, u + 0.78f}) _add_box({side, 1.0f, 0.42f}, {0.04f, 2.0f, 0.7f}, "white");
    _add_box({u + 0.4f, 1.94f, 0.42f}, {0.8f, 0.12f, 0.7f}, "white");
    _add_box({u + 0.4f, 0.125f, 0.42f}, {0.8f, 0.25f, 0.7f}, "white");
    _add_box({u + 0.4f, 1.05f, 0.78f}, {0.66f, 1.6f, 0.02f}, "glass");
    for (float y : {0.35f, 0.75f, 1.15f, 1.55f}) {
        _add_box({u + 0.4f, y - 0.01f, 0.44f}, {0.66f, 0.02f, 0.6f}, "steel");
        // The shelves are 0.4 m apart, and 0.36 m of that is offered to the stock. From level 3 a
        // fifth of the facings are left out instead of a twentieth.
        _fill(u + 0.1f, u + 0.7f, y, 0.72f, 1.0f, 0.5f, 0.36f, level >= 3 ? 0.2f : 0.05f, false);
    }
    _solid({u + 0.4f, 1.0f, 0.42f}, {0.8f, 2.0f, 0.7f});
}

void ShopFitout::_freezer(float fu) {
    const float v = 0.55f * r_w;
    _add_box({fu + 0.8f, 0.43f, v}, {1.6f, 0.86f, 0.72f}, "white");
    // The glass lid sits FOOT into the cabinet and stands 3.5 cm over its top.
    _add_box({fu + 0.8f, 0.86f + (0.035f - FOOT) / 2.0f, v}, {1.56f, 0.035f + FOOT, 0.68f}, "glass");
    _solid({fu + 0.8f, 0.43f, v}, {1.6f, 0.86f, 0.72f});
    // The spot lies 9 cm outside the cabinet, whose half depth is 0.36 m, so it is not buried in
    // the collider.
    _spot({fu + 0.5f, 0.9f, v + 0.45f});
}

// Builds shared frames, three levels of beams and decks, and one random load for each bay and
// level. One collider spans the lot, so nobody passes between the decks.
void ShopFitout::_racking(float u0, float u1, float v) {
    const float len = u1 - u0;
    if (len < 1.0f - 1e-4f) return;
    const int bays = bays_of(len, 2.4f);
    const float bw = len / float(bays), mid = (u0 + u1) / 2.0f;
    for (int i = 0; i <= bays; ++i) {
        const float u = u0 + bw * float(i);
        for (float s : {-1.0f, 1.0f}) _add_box({u, 1.25f, v + s * 0.405f}, {0.08f, 2.5f, 0.08f}, "rack");
    }
    for (float y : {0.15f, 1.3f, 2.4f}) {
        for (float s : {-1.0f, 1.0f}) _add_box({mid, y, v + s * 0.405f}, {len, 0.1f, 0.05f}, "beam");
        for (int i = 0; i < bays; ++i) {
            const float bm = u0 + bw * (float(i) + 0.5f);
            _add_box({bm, y + 0.07f, v}, {bw - 0.15f, 0.12f, 0.8f}, "wood");
            switch (rng.pick(3)) {
            case 0:
                for (int k = 0; k < 6; ++k) {
                    // Six sacks in three columns and two layers: sack 4 has k % 3 = 1 and k / 3 =
                    // 1, so it lies in the middle of the upper layer. The height y + 0.13 is the
                    // upper face of the deck.
                    _item(sack_row(), {bm - 0.6f + 0.55f * float(k % 3), y + 0.13f + 0.13f * float(k / 3), v},
                          {0.0f, float(rng.randf_range(-0.1, 0.1)), 0.0f});
                }
                break;
            case 1: _add_box({bm, y + 0.2f, v}, {bw - 0.3f, 0.16f, 0.65f}, "timber"); break;
            default:
                for (int k = 0; k < 4; ++k) {
                    // The index runs 0, 1, 2, 0, so the bulk table must have at least three rows.
                    _item(bulk_table()[size_t(k % 3)], {bm - 0.55f + 0.38f * float(k), y + 0.13f, v + float(rng.randf_range(-0.1, 0.1))},
                          {0.0f, 0.0f, 0.0f});
                }
                break;
            }
        }
    }
    _spot({mid, 0.32f, v - 0.27f});
    _solid({mid, 1.25f, v}, {len, 2.5f, 0.9f});
}

void ShopFitout::_pegboard(float u0, float u1) {
    const float len = u1 - u0;
    if (len < 0.6f - 1e-4f) return;
    const float v = r_w - 0.04f, mid = (u0 + u1) / 2.0f;
    _add_box({mid, 1.25f, v}, {len, 1.8f, 0.03f}, "peg");
    for (float y : {0.6f, 1.02f, 1.44f, 1.86f}) {
        // The step is drawn anew after each tool, so the four rows do not line up. Nothing hangs
        // within 0.15 m of the board's ends.
        for (float u = u0 + 0.15f; u < u1 - 0.15f; u += float(rng.randf_range(0.2, 0.32))) {
            switch (rng.pick(3)) {
            case 0:
                _add_box({u, y, v - 0.05f}, {0.03f, 0.28f, 0.03f}, "handle");
                _add_box({u, y + 0.14f, v - 0.05f}, {0.1f, 0.035f, 0.035f}, "metal");
                break;
            case 1:
                _add_box({u, y, v - 0.04f}, {0.11f, 0.24f, 0.01f}, "metal");
                _add_box({u, y + 0.14f, v - 0.04f}, {0.07f, 0.06f, 0.025f}, "handle");
                break;
            default: _add_box({u, y, v - 0.06f}, {0.14f, 0.2f, 0.05f}, "card"); break;
            }
        }
    }
    // The collider reaches 0.2 m out from the board and so takes in the tools, which stand out
    // less than 0.1 m.
    _solid({mid, 1.0f, v - 0.1f}, {len, 2.0f, 0.2f});
}

void ShopFitout::_pallet(float u, float v) {
    // The margin of 1 m keeps the whole pallet, not just its centre, away from the stair opening.
    if (_in_hole(_xz({u, 0.0f, v}), 1.0f)) return;
    _add_box({u, 0.07f, v}, {1.2f, 0.14f, 1.0f}, "wood");
    const int layers = 1 + int(rng.randi_range(0, 2));
    const StockRow& carton = bulk_table()[0];
    for (int layer = 0; layer < layers; ++layer) {
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                _item(carton, {u - 0.3f + 0.6f * float(i), 0.14f + 0.31f * float(layer), v - 0.25f + 0.5f * float(j)},
                      {0.0f, float(rng.randf_range(-0.08, 0.08)), 0.0f});
            }
        }
    }
    const float fl = float(layers);
    if (level >= 2) _add_box({u, 0.14f + 0.155f * fl, v}, {1.22f, 0.31f * fl + 0.02f, 1.02f}, "wrap");
    _solid({u, 0.07f + 0.16f * fl, v}, {1.2f, 0.14f + 0.31f * fl, 1.0f});
    // 2 cm above the top layer: with three layers 0.16 + 0.93 = 1.09 m.
    _spot({u, 0.16f + 0.31f * fl, v});
}

void ShopFitout::_strip_lights(float u0, float u1, float v) {
    if (level < 2) return;
    // Lights keep 0.6 m from both ends, so 12 m gets five, at 0.6, 3.0, 5.4, 7.8 and 10.2 m, and a
    // stretch of 1.2 m or less gets none.
    for (float u = u0 + 0.6f; u < u1 - 0.6f; u += 2.4f) {
        _add_box({u, CEIL - 0.04f, v}, {1.22f, 0.06f, 0.2f}, "fitting");
        _add_box({u, CEIL - 0.075f, v}, {1.18f, 0.012f, 0.15f}, "diffuser");
    }
}

void ShopFitout::_hang_sign(const std::string& text, float u, float v) {
    const float y = CEIL - 0.5f;
    _add_box({u, y, v}, {1.3f, 0.32f, 0.03f}, "sign");
    for (float s : {-0.5f, 0.5f}) _add_box({u + s, 2.58f, v}, {0.01f, 0.34f, 0.01f}, "metal");
    // Two one-sided labels, back to back, make the sign readable from both directions. Each stands
    // 3 mm off the board, whose half thickness is 0.015 m.
    _label(text, _room_to_world({u, y, v + 0.018f}), r_c, 0.0045f);
    _label(text, _room_to_world({u, y, v - 0.018f}), -r_c, 0.0045f);
}

void ShopFitout::_wall_sign(const std::string& text, float u) {
    _add_box({u, 2.5f, r_w + 0.19f}, {1.9f, 0.3f, 0.02f}, "brand");
    // The board stands beyond the room's far edge and its text faces away from the room, 5 mm in
    // front of the board.
    _label(text, _room_to_world({u, 2.5f, r_w + 0.205f}), r_c, 0.0042f);
}

void ShopFitout::_label(const std::string& text, const Vector3& pos, const Vector3& facing, float pixel) {
    static std::shared_ptr<engine::SdfFont> font;
    // The font is loaded on first use and shared by later labels. If a load gives nothing, the
    // next label tries again.
    if (!font) font = engine::SdfFont::load(engine::ResourceLoader::globalize_path(SIGN_FONT).string());
    auto l = std::make_unique<engine::Label3D>("Label_" + text);
    l->text = text;
    l->font = font;
    l->font_size = 64;
    l->pixel_size = pixel;
    l->modulate = engine::Color(0.95f, 0.94f, 0.9f, 1.0f);
    l->shaded = true;
    l->double_sided = false;
    l->visibility_range.end = LABEL_VISIBLE;
    const Vector3 up{0.0f, 1.0f, 0.0f};
    // The x axis comes from up cross facing, so the basis is a pure rotation in mirrored rooms too
    // and the text is not reversed. facing has to be a level unit vector for that.
    l->set_transform(engine::Transform3D(engine::Basis(glm::cross(up, facing), up, facing), pos));
    holder->add_child(std::move(l));
}

engine::Node3D* ShopFitout::_prop(const std::string& name, const Vector3& room_pt, float yaw, float scale) {
    if (!main) return nullptr;
    return prop(*main, name, _P(room_pt), yaw, scale, holder, MESH_VISIBLE);
}

// ---- Flood damage ----

float ShopFitout::fall_angle(float gap, float shelf_h) { return std::asin(std::clamp(gap / shelf_h, 0.2f, 0.97f)); }

// Strews 44 products around a toppled run. Every third one, 15 in all, lies behind its foot and
// the others near where its top came down: at 1 radian and 1.55 m that is v + 0.45 + 1.30. The
// 0.45 is half the depth of a 0.9 m run.
void ShopFitout::_spill(float u0, float u1, float v, float fall) {
    const float shelf_h = tp == "hardware" ? 1.75f : 1.55f;
    const std::vector<StockRow>& rows = stock_table(tp);
    for (int i = 0; i < 44; ++i) {
        const StockRow* p = _pick(rows);
        if (!p) return;
        const float u = float(rng.randf_range(u0, u1));
        const float across = i % 3 == 0 ? v - 0.45f - std::abs(float(rng.randfn(0.0, 0.35))) - 0.05f
                                        : v + 0.45f + shelf_h * std::sin(fall) - std::abs(float(rng.randfn(0.0, 0.25)));
        if (rng.randf() < 0.7) {
            // On its side: a quarter turn about its depth axis, resting on the floor.
            _item(*p, {u, p->size.x / 2.0f, across}, {0.0f, float(rng.randf_range(0.0, 2.0 * PI)), PI / 2.0f});
        } else {
            _item(*p, {u, 0.0f, across}, {0.0f, float(rng.randf_range(0.0, 2.0 * PI)), 0.0f});
        }
    }
}

// n is the number of tries, not of items, since tins are dropped. With cartons set, every second
// try takes the bulk carton in row 1.
void ShopFitout::_floating(int n, bool cartons) {
    const float L = r_len, W = r_w;
    for (int i = 0; i < n; ++i) {
        const StockRow* p = cartons && i % 2 == 0 ? &bulk_table()[1] : _pick(stock_table(tp));
        if (!p) continue;
        if (std::string(p->shape) == "tin") continue;  // tins sink: the item is dropped
        const float u = float(rng.randf_range(0.6, L - 0.6)), v = float(rng.randf_range(0.6, W - 0.6));
        // Every third item is rolled a further quarter turn, so that it floats on its side.
        const float roll = float(rng.randf_range(-0.5, 0.5)) + (i % 3 == 0 ? PI / 2.0f : 0.0f);
        const float tilt = float(rng.randf_range(-0.5, 0.5));
        const float yaw = float(rng.randf_range(0.0, 2.0 * PI));
        // The height is given as 0 and the last argument marks the item as floating, the mark that
        // ends up in the instance's custom data.
        _item(*p, {u, 0.0f, v}, {tilt, yaw, roll}, true);
    }
}

}  // namespace game
