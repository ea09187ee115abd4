#pragma once
// Generated images: colour ramps drawn as linear or radial gradients, 1D look-up tables and
// tileable cellular fBm noise. Plain CPU work, the same headless.
#include <cstdint>
#include <vector>

#include "engine/render/image.h"

namespace engine {

// A colour ramp: stops sorted by offset (0..1); between stops the colour is interpolated
// linearly, outside them the end colours hold. No stops reads transparent black.
class Gradient {
public:
    struct Stop {
        float offset = 0.0f;
        Color color;
    };
    Gradient() = default;
    Gradient(std::initializer_list<Stop> stops);

    void add_stop(float offset, Color color);  // kept sorted
    const std::vector<Stop>& stops() const { return _stops; }
    Color sample(float t) const;

private:
    std::vector<Stop> _stops;
};

// Each pixel takes the ramp at the projection of its centre on the line from `from` to `to`
// (UV coordinates, 0..1 across the image).
Image make_linear_gradient(int width, int height, const Gradient& g, Vector2 from = {0, 0}, Vector2 to = {1, 0});
// Each pixel takes the ramp at its distance from `centre` divided by `radius` (UV units; the
// distance is measured in UV, so a non-square image gives an elliptical gradient).
Image make_radial_gradient(int width, int height, const Gradient& g, Vector2 centre = {0.5f, 0.5f}, float radius = 0.5f);
// A one-row table of the ramp, `width` samples from offset 0 to 1 inclusive.
Image make_gradient_lut(int width, const Gradient& g);

struct CellularNoiseParams {
    uint64_t seed = 0;
    int cells = 8;            // feature cells across the image at the first octave
    int octaves = 3;          // fBm octaves, each with twice the cells
    float gain = 0.5f;        // amplitude factor per octave
    bool invert = false;      // 1 - distance: bright cell centres instead of bright edges
};

// Worley (cellular) noise summed over octaves, normalised to 0..1, one float channel (RF); tiles
// seamlessly because the feature points wrap.
Image make_cellular_noise(int width, int height, const CellularNoiseParams& p);

}  // namespace engine
