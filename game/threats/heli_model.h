#pragma once
// HeliModel: the rescue helicopter built from code. The fuselage, the engine housing, the tail fin
// and the side sponsons are lofted through short tables of cross-section stations (super-ellipse
// rings along z); the rest is boxes, cylinders and spheres. Nose toward +z, up +y; the hoist, the
// open door and the crew figure are on the -x side. Each build makes a fresh model: nothing is
// cached between helicopters.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"

namespace engine {
class SpotLight3D;
class SurfaceTool;
}  // namespace engine

namespace game {

class Main;

// One cross-section: z, half width, half height, centre height.
using HeliStation = std::array<float, 4>;

struct HeliParts {
    std::unique_ptr<engine::Node3D> node;  // "Helicopter"; the caller adds it to the world
    engine::Node3D* rotor = nullptr;       // spun about its vertical axis
    engine::Node3D* tail_rotor = nullptr;  // spun about its x axis
    engine::SpotLight3D* spot = nullptr;   // the search light
    engine::Vector3 hoist{-1.95f, 0.06f, 0.4f};  // the rope-ladder hoist point, model space
};

class HeliModel {
public:
    // The fuselage stations, nose first.
    static const std::vector<HeliStation>& stations();
    // Catmull-Rom refinement: (n - 1) * s + 1 stations; half sizes kept at 0 or more.
    static std::vector<HeliStation> _refine(const std::vector<HeliStation>& st, int s);
    // The lofted surface of refined stations, 2 * rings points a ring; q squares the section.
    static void _loft(engine::SurfaceTool& st, const std::vector<HeliStation>& stations, int rings = 16, float q = 3.0f);
    // A new helicopter (not yet in the world); its materials are its own.
    static HeliParts build(Main& m);
};

}  // namespace game
