#pragma once
// The open areas of the town: streets, the car park, the landmark sites and the stretches of water
// that the game swims, drives or looks through. Footprints keep out of them; the validator checks
// each one on the written files.
#include <string>
#include <vector>

#include "tools/towngen/town.h"

namespace towngen {

struct OpenRect {
    Rect r;
    const char* what;
};

struct OpenPoint {
    Vec2 p;
    const char* what;
};

// Rectangles that hold no footprint (landmark discs are given by their bounding squares).
const std::vector<OpenRect>& open_areas();
// Their rectangles alone, for the far-block fill.
std::vector<Rect> open_rects();
// Points that must lie outside every footprint grown by 0.6 m.
const std::vector<OpenPoint>& open_water_points();

}  // namespace towngen
