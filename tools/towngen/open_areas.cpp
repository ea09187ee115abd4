/*
 * Supplies the rectangles and sample points that buildings must leave clear. Each table is built
 * on the first call and then shared by reference, while open_rects copies the bare rectangles for
 * _build_far, which drops a lot that overlaps one of them.
 */
#include "tools/towngen/open_areas.h"

namespace towngen {

// Entries may overlap, as "main street" does with the x band 11 to 29, so they can't be summed as
// areas.
const std::vector<OpenRect>& open_areas() {
    static const std::vector<OpenRect> areas = [] {
        std::vector<OpenRect> a = {
            {{-9, 12.6, 16, 9.4}, "sunken car park"},
            {{-10.5, 17.5, 21, 21}, "henge site"},
            {{-48.5, 91.5, 17, 9}, "moai site"},
            {{-17, 91, 26, 18}, "liberty plaza"},
            {{32, 84, 20, 20}, "tower site"},
            {{11, -78, 18, 138}, "main street"},
            {{11, 9, 18, 20}, "crossing"},
            {{-450, 92, 900, 208}, "open sea beyond the seafront"},
        };
        // A band is [from, to] but a Rect is corner and size: {11, 29} becomes x 11, w 18, running
        // from z -600 to 300, past both ends of the far-block range.
        for (const auto& s : STREETS_X) a.push_back({{s[0], -600, s[1] - s[0], 900}, "street band (x)"});
        for (const auto& s : CROSS_Z) a.push_back({{-450, s[0], 900, s[1] - s[0]}, "cross street band (z)"});
        return a;
    }();
    return areas;
}

std::vector<Rect> open_rects() {
    std::vector<Rect> out;
    for (const OpenRect& o : open_areas()) out.push_back(o.r);
    return out;
}

// The reference stays valid until the program exits.
const std::vector<OpenPoint>& open_water_points() {
    static const std::vector<OpenPoint> points = [] {
        std::vector<OpenPoint> p = {
            {{20, -14}, "drowning swim"}, {{20, -20}, "drowning swim"}, {{20, -6}, "drowning swim"},
            {{20, -10}, "drowning swim"}, {{20, 2}, "drowning swim"},   {{20, 30}, "drowning swim"},
            {{20, -40}, "drowning swim"}, {{19, -12}, "street swim"},   {{19, -22}, "street swim"},
            {{19, -26}, "street swim"},   {{18, -6}, "street swim"},    {{12.5, -20}, "street swim"},
            {{14.6, -12.6}, "street swim"}, {{12.3, -3.6}, "dive marker east of the camp"},
            {{15, -3.0}, "icon above and below"}, {{-4, -10.6}, "alley between camp and apartments"},
            {{0, 46.6}, "raft stop at the waterline roof"}, {{12.8, -2}, "raft stop at the camp east ladder"},
            {{13.4, -2}, "camp east jump landing"}, {{-5, 11.4}, "camp south jump landing"},
            {{0, -11.4}, "camp north jump landing"}, {{-13.4, 0}, "camp west jump landing"},
            {{-5, 47}, "looter row-in start"}, {{-5, 10.9}, "looter row-in end"},
        };
        // The channel south of the main street and the diagonal swim.
        for (double z = -30; z >= -60; z -= 2.5) p.push_back({{20, z}, "main street channel"});
        // Eleven points from (18, -26) to (22, -60), 3.4 m apart in z.
        for (int i = 0; i <= 10; ++i) p.push_back({{18 + 0.4 * i, -26 - 3.4 * i}, "diagonal street swim"});
        // The last step lands on z 46.9, so the start at z 47 has its own entry above.
        for (double z = 10.9; z <= 47; z += 3) p.push_back({{-5, z}, "looter row-in"});
        return p;
    }();
    return points;
}

}  // namespace towngen
