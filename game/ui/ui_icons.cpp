/*
 * Draws the game's icons from lines, arcs and filled shapes, picked by a string id. UiIcons::draw
 * packs the canvas, centre, scale, colour and line width into a Pen, and draw_icon runs the branch
 * for the id through it; an id with no branch becomes a plain dot. Shapes are written in icon
 * units around (0, 0) with y growing downward, and the Pen alone turns them into canvas positions.
 * UiIcons::known answers from a list of its own, which has to be kept equal to the branches.
 */
#include "game/ui/ui_icons.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "engine/ui/control.h"

namespace game {

namespace {

using engine::Vector2;
// Pen arcs take degrees; this turns them into the radians that the canvas and the sine and cosine
// calls need.
constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
// Width of the thin glints inside the food and water icons, used as it stands and not multiplied
// by the icon's scale.
constexpr float HIGHLIGHT_W = 1.5f;

// Draws in icon units.
struct Pen {
    // A reference, so a Pen must not outlive the control it draws on.
    engine::Control& c;
    Vector2 o;
    float s;
    engine::Color col;
    // Line width in canvas units: positions and radii grow with `s`, this does not, so a larger
    // icon keeps the same stroke unless the caller passes a wider one.
    float w;

    // With centre (100, 50) and scale 0.5, the unit point (10, -12) lands on (105, 44).
    Vector2 p(float x, float y) const { return o + Vector2(x, y) * s; }
    void line(float x0, float y0, float x1, float y1) const { c.draw_line(p(x0, y0), p(x1, y1), col, w); }
    void outline(std::initializer_list<Vector2> pts, bool closed = false) const {
        std::vector<Vector2> v;
        v.reserve(pts.size() + 1);
        for (Vector2 q : pts) v.push_back(p(q.x, q.y));
        // A polyline stays open by itself, so closing means repeating the first point; the empty
        // check guards front().
        if (closed && !v.empty()) v.push_back(v.front());
        c.draw_polyline(v, col, w);
    }
    // The same as outline, for points computed in a loop instead of written out.
    void poly(const std::vector<Vector2>& units, bool closed) const {
        std::vector<Vector2> v;
        v.reserve(units.size() + 1);
        for (Vector2 q : units) v.push_back(p(q.x, q.y));
        if (closed && !v.empty()) v.push_back(v.front());
        c.draw_polyline(v, col, w);
    }
    void fill(std::initializer_list<Vector2> pts) const {
        std::vector<Vector2> v;
        v.reserve(pts.size());
        for (Vector2 q : pts) v.push_back(p(q.x, q.y));
        c.draw_colored_polygon(v, col);
    }
    // Angles run from +x towards +y, which is clockwise on screen: 180 to 360 is the upper half, 0
    // to 180 the lower. A negative width means the pen's own.
    void arc(float x, float y, float r, float a0_deg, float a1_deg, int segs, float width = -1.0f) const {
        c.draw_arc(p(x, y), r * s, a0_deg * DEG, a1_deg * DEG, segs, col, width < 0 ? w : width);
    }
    void ring(float x, float y, float r, int segs) const { arc(x, y, r, 0.0f, 360.0f, segs); }
    void dot(float x, float y, float r) const { c.draw_circle(p(x, y), r * s, col); }
};

// Samples a heart curve at 41 points. The first and last are both at the notch, (0, -2.8), so the
// outline closes itself and is drawn with `closed` false; halfway round, at i = 20, comes the tip,
// (0, 12.6). The leading minus turns the curve upright for a y that grows downward.
std::vector<Vector2> heart() {
    std::vector<Vector2> pts;
    for (int i = 0; i <= 40; ++i) {
        const float t = static_cast<float>(i) / 40.0f * 2.0f * std::numbers::pi_v<float>;
        const float st = std::sin(t);
        pts.emplace_back(16.0f * st * st * st * 0.7f,
                         (-(13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t)) + 1.0f) *
                             0.7f);
    }
    return pts;
}

// Compares ids exactly, case included, and returns false before drawing anything when none
// matches, which lets the caller put its own mark there.
bool draw_icon(const Pen& d, std::string_view id) {
    if (id == "axe") {
        d.line(-12, 16, 10, -12);
        d.fill({{4, -18}, {18, -10}, {16, 0}, {8, -6}, {2, -10}});
    } else if (id == "spear") {
        d.line(-16, 16, 10, -10);
        // Two triangles sharing the edge from (8, -8) to (18, -18) make up the head.
        d.fill({{8, -8}, {18, -18}, {12, -6}});
        d.fill({{8, -8}, {18, -18}, {6, -12}});
    } else if (id == "fishing_spear") {
        d.line(-16, 16, 8, -8);
        d.line(8, -8, 16, -16);
        d.line(8, -8, 18, -8);
        d.line(8, -8, 8, -18);
    } else if (id == "torch") {
        d.line(-6, 18, 4, -4);
        d.fill({{4, -4}, {12, -8}, {10, -18}, {6, -22}, {4, -14}, {-1, -10}});
    } else if (id == "campfire") {
        d.line(-16, 16, 14, 8);
        d.line(-14, 8, 16, 16);
        d.fill({{-8, 8}, {8, 8}, {6, -4}, {1, -18}, {-3, -8}, {-7, -4}});
    } else if (id == "boiler") {
        d.fill({{-16, -14}, {16, -14}, {5, -2}, {-5, -2}});
        d.line(-9, 0, -9, 18);
        d.line(9, 0, 9, 18);
        d.line(-9, 18, 9, 18);
        d.line(-9, 8, 9, 8);
        d.line(-10, -22, -12, -18);
        d.line(0, -24, -2, -20);
        d.line(10, -22, 8, -18);
    } else if (id == "lean_to") {
        d.line(-18, 16, 18, 16);
        d.line(-14, -10, -14, 16);
        d.line(-6, -4, -6, 16);
        d.fill({{-16, -14}, {-12, -14}, {18, 12}, {14, 12}});
    } else if (id == "flare") {
        d.fill({{-5, -2}, {5, -2}, {5, 18}, {-5, 18}});
        d.line(0, -6, 0, -20);
        d.line(-4, -6, -12, -16);
        d.line(4, -6, 12, -16);
    } else if (id == "food") {
        std::vector<Vector2> e;
        const float rot = -45.0f * DEG;
        // An ellipse of half-axes 12 and 8.5, turned by -45° and moved to (4, -5); point 0 lands
        // near (12.5, -13.5), at the upper right. The loop stops one step short of a full turn, so
        // poly has to close it.
        for (int i = 0; i < 32; ++i) {
            const float a = static_cast<float>(i) / 32.0f * 2.0f * std::numbers::pi_v<float>;
            const Vector2 q(12.0f * std::cos(a), 8.5f * std::sin(a));
            e.emplace_back(4.0f + q.x * std::cos(rot) - q.y * std::sin(rot), -5.0f + q.x * std::sin(rot) + q.y * std::cos(rot));
        }
        d.poly(e, true);
        d.line(-2.5f, 3.5f, -9, 10);
        d.line(1.5f, 6.5f, -5.5f, 13.5f);
        d.ring(-11.5f, 10, 3.4f, 14);
        d.ring(-7.5f, 15.5f, 3.4f, 14);
        d.arc(7, -9, 4, 189, 288, 8, HIGHLIGHT_W);
    } else if (id == "water") {
        // The tip comes first, then an arc from -27° to 207° around (0, 4), whose ends are near
        // (9.4, -0.8) and (-9.4, -0.8). Closing the line draws the second straight side back to
        // the tip.
        std::vector<Vector2> v{{0, -16}};
        for (int i = 0; i <= 24; ++i) {
            const float a = (-27.0f + (207.0f + 27.0f) * static_cast<float>(i) / 24.0f) * DEG;
            v.emplace_back(10.5f * std::cos(a), 4.0f + 10.5f * std::sin(a));
        }
        d.poly(v, true);
        d.arc(-2, 5, 5, 99, 189, 8, HIGHLIGHT_W);
    } else if (id == "health" || id == "sick") {
        // Both ids share the heart; "sick" adds a zigzag across it.
        d.poly(heart(), false);
        if (id == "sick") d.outline({{-10, 0}, {-4, -4}, {2, 4}, {10, -2}});
    } else if (id == "warmth") {
        d.ring(0, 10, 6.5f, 20);
        d.dot(0, 10, 3.2f);
        // The tube's sides stop at y 4.5 because the ring of radius 6.5 around (0, 10) passes x
        // ±3.5 at about that height.
        d.line(-3.5f, 4.5f, -3.5f, -14);
        d.line(3.5f, 4.5f, 3.5f, -14);
        d.arc(0, -14, 3.5f, 180, 360, 8);
        d.line(0, 8, 0, -6);
        for (float y : {-10.0f, -4.0f, 2.0f}) d.line(7, y, 11, y);
    } else if (id == "cold") {
        // Three lines through the centre, 60° apart, give six arms of 16 units.
        for (float deg : {90.0f, 150.0f, 210.0f}) {
            const Vector2 dir(std::cos(deg * DEG), std::sin(deg * DEG));
            const Vector2 dv = dir * 16.0f;
            d.line(-dv.x, -dv.y, dv.x, dv.y);
            // The sign picks one of the two arms on the line, and the barbs start 0.55 × 16 = 8.8
            // units out. `out` flips with it, so the barbs point away from the centre on both
            // arms.
            for (float side : {0.55f, -0.55f}) {
                const Vector2 at = dv * side;
                const Vector2 out = side > 0 ? dir : -dir;
                // These turns are in radians, about 46° to either side of the arm.
                for (float turn : {0.8f, -0.8f}) {
                    const Vector2 b(out.x * std::cos(turn) - out.y * std::sin(turn), out.x * std::sin(turn) + out.y * std::cos(turn));
                    d.line(at.x, at.y, at.x + b.x * 6.0f, at.y + b.y * 6.0f);
                }
            }
        }
    } else if (id == "raft") {
        for (float x : {-14.0f, -7.0f, 0.0f, 7.0f, 14.0f}) d.line(x, -2, x + 3, -2);
        d.fill({{-17, -6}, {17, -6}, {17, 2}, {-17, 2}});
        d.arc(-9, 7, 4.5f, 0, 180, 10);
        d.arc(9, 7, 4.5f, 0, 180, 10);
        d.line(-22, 13, 22, 13);
        d.line(4, -6, 14, -22);
        d.fill({{13, -20}, {18, -26}, {20, -24}, {15, -18}});
    } else if (id == "bolt") {
        d.fill({{4, -20}, {-10, 3}, {-1, 3}, {-5, 20}, {10, -4}, {1, -4}});
    } else if (id == "map") {
        d.outline({{-16, -10}, {-6, -14}, {6, -10}, {16, -14}, {16, 12}, {6, 16}, {-6, 12}, {-16, 16}}, true);
        d.line(-6, -14, -6, 12);
        d.line(6, -10, 6, 16);
    } else if (id == "gear") {
        d.ring(0, 0, 5, 20);
        d.ring(0, 0, 11, 28);
        // Teeth run from the outer ring, radius 11, to radius 16, one each 45°.
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 45.0f * DEG;
            d.line(11 * std::cos(a), 11 * std::sin(a), 16 * std::cos(a), 16 * std::sin(a));
        }
    } else if (id == "lungs") {
        d.line(0, -18, 0, -4);
        d.line(0, -4, -5, 0);
        d.line(0, -4, 5, 0);
        // The first point is repeated by hand here, so `closed` stays false. The next outline is
        // the same shape with x negated; change both together.
        d.outline({{3, -8}, {9, -14}, {15, -10}, {17, 4}, {15, 15}, {8, 17}, {4, 12}, {3, -8}});
        d.outline({{-3, -8}, {-9, -14}, {-15, -10}, {-17, 4}, {-15, 15}, {-8, 17}, {-4, 12}, {-3, -8}});
    } else if (id == "bag") {
        d.outline({{-14, -6}, {14, -6}, {16, 18}, {-16, 18}}, true);
        d.arc(0, -8, 8, 180, 360, 14);
        d.line(-8, 4, 8, 4);
        d.line(-6, 4, -6, 10);
        d.line(6, 4, 6, 10);
    } else if (id == "stomach") {
        d.outline({{-6, -18}, {-6, -10}, {-10, -4}, {-14, 6}, {-8, 16}, {4, 16}, {14, 8}, {14, -4}, {6, -10}, {0, -6}, {-2, -12}, {-2, -18}});
        d.line(4, 16, 8, 20);
    } else if (id == "plank") {
        // Each plank rises 4 units from left to right, and the second lies 12 units below the
        // first.
        for (float y0 : {-10.0f, 2.0f}) d.outline({{-18, y0}, {18, y0 - 4}, {18, y0 + 4}, {-18, y0 + 8}}, true);
        d.dot(-12, -6, 1.6f);
        d.dot(12, 6, 1.6f);
    } else if (id == "wave") {
        for (int k = 0; k < 3; ++k) {
            std::vector<Vector2> v;
            for (int i = 0; i < 17; ++i) {
                const float x = -18.0f + 36.0f * static_cast<float>(i) / 16.0f;
                v.emplace_back(x, -10.0f + 10.0f * static_cast<float>(k) + 3.5f * std::sin(0.35f * x + static_cast<float>(k)));
            }
            d.poly(v, false);
        }
    } else if (id == "eye") {
        // Two arcs of radius 22 centred 14 units below and above the eye. At 39.6° they reach y ≈
        // 0 and x ≈ ±17, so the lids meet at the corners; a new radius or centre needs new angles.
        d.arc(0, 14, 22, -140.4f, -39.6f, 18);
        d.arc(0, -14, 22, 39.6f, 140.4f, 18);
        d.ring(0, 0, 6, 18);
        d.dot(0, 0, 2.5f);
    } else if (id == "shield") {
        d.outline({{0, -18}, {15, -12}, {13, 4}, {0, 18}, {-13, 4}, {-15, -12}}, true);
        d.line(0, -12, 0, 11);
    } else if (id == "hourglass") {
        d.line(-12, -18, 12, -18);
        d.line(-12, 18, 12, 18);
        d.line(-10, -18, 10, 18);
        d.line(10, -18, -10, 18);
        d.fill({{-5, 12}, {5, 12}, {8, 17}, {-8, 17}});
    } else if (id == "boot") {
        d.outline({{-8, -18}, {4, -18}, {4, 4}, {16, 8}, {18, 16}, {-8, 16}}, true);
        d.line(-14, -6, -20, -6);
        d.line(-14, 2, -22, 2);
        d.line(-14, 10, -20, 10);
    } else if (id == "fist") {
        for (float x : {-9.0f, -3.0f, 3.0f, 9.0f}) d.arc(x, -9, 3.2f, 180, 360, 8);
        d.line(-12, -9, -12, 8);
        d.line(9, -9, 10, 8);
        d.line(-12, 8, 10, 8);
        d.line(-8, 8, -8, 18);
        d.line(7, 8, 7, 18);
        d.line(-12, 0, -4, 2);
    } else if (id == "wrench") {
        d.line(-14, 16, 6, -4);
        d.line(-10, 18, 8, 0);
        // Goes past 360 so that the jaw is a single arc of 288°. The open part, from 99° to 171°,
        // faces the lower left, where the handle's two lines come in.
        d.arc(10, -8, 8, 171, 459, 18);
    } else if (id == "crate") {
        d.outline({{-16, -10}, {16, -10}, {16, 16}, {-16, 16}}, true);
        d.line(-16, -10, -10, -18);
        d.line(16, -10, 22, -18);
        d.line(-10, -18, 22, -18);
        d.line(22, -18, 22, 8);
        d.line(22, 8, 16, 16);
        d.line(-16, 3, 16, 3);
        d.line(0, -10, 0, 16);
    } else if (id == "lock") {
        d.outline({{-12, -2}, {12, -2}, {12, 18}, {-12, 18}}, true);
        // The half ring ends at y -6; the two short lines below carry it down to the body's top
        // edge at -2.
        d.arc(0, -6, 8, 180, 360, 14);
        d.line(-8, -6, -8, -2);
        d.line(8, -6, 8, -2);
        d.dot(0, 7, 2.5f);
    } else if (id == "journal") {
        d.outline({{-14, -18}, {12, -18}, {12, 18}, {-14, 18}}, true);
        d.line(-9, -18, -9, 18);
        d.line(-4, -8, 7, -8);
        d.line(-4, -2, 7, -2);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void UiIcons::draw(engine::Control& canvas, std::string_view id, engine::Vector2 centre, float scale,
                   const engine::Color& colour, float width) {
    const Pen pen{canvas, centre, scale, colour, width};
    // An unknown id still shows something, a dot of radius 8 units, so a misspelt name leaves a
    // visible mark and no error.
    if (!draw_icon(pen, id)) pen.dot(0, 0, 8);
}

// Tells whether draw would find a real icon or fall back to the dot, without needing a canvas. An
// id added to draw_icon must be added here too, or it draws properly and is still reported as
// unknown.
bool UiIcons::known(std::string_view id) {
    static constexpr std::string_view IDS[] = {
        "axe",  "spear", "fishing_spear", "torch", "campfire", "boiler", "lean_to", "flare", "food",      "water", "health",
        "sick", "warmth", "cold",         "raft",  "bolt",     "map",    "gear",    "lungs", "bag",       "stomach",
        "plank", "wave", "eye",           "shield", "hourglass", "boot", "fist",    "wrench", "crate",    "lock", "journal"};
    for (std::string_view k : IDS) {
        if (k == id) return true;
    }
    return false;
}

}  // namespace game
