/*
 * Builds shape descriptions whose radii, heights and half extents have a positive, finite minimum,
 * while hull and mesh points pass through unchecked.
 */
#include "engine/physics/physics_types.h"

#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr float MIN_SIZE = 0.001f;  // m; sizes below this (or not finite) take it instead

// NaN and infinity both fail the test and become 0.001, so an infinite size turns tiny, not huge.
float safe_size(float v) { return std::isfinite(v) && v > MIN_SIZE ? v : MIN_SIZE; }

}  // namespace

ShapeDesc ShapeDesc::box(const Vector3& half_extents) {
    ShapeDesc d;
    d.kind = ShapeKind::BOX;
    d.half_extents = {safe_size(half_extents.x), safe_size(half_extents.y), safe_size(half_extents.z)};
    return d;
}

ShapeDesc ShapeDesc::sphere(float radius) {
    ShapeDesc d;
    d.kind = ShapeKind::SPHERE;
    d.radius = safe_size(radius);
    return d;
}

ShapeDesc ShapeDesc::capsule(float radius, float height) {
    ShapeDesc d;
    d.kind = ShapeKind::CAPSULE;
    d.radius = safe_size(radius);
    const float h = safe_size(height);
    // The total height includes both caps, so it cannot be less than the diameter: radius 0.5 with
    // height 0.6 gives height 1.0, which is a sphere.
    d.height = h < 2.0f * d.radius ? 2.0f * d.radius : h;
    return d;
}

ShapeDesc ShapeDesc::cylinder(float radius, float height) {
    ShapeDesc d;
    d.kind = ShapeKind::CYLINDER;
    d.radius = safe_size(radius);
    d.height = safe_size(height);
    return d;
}

ShapeDesc ShapeDesc::convex(std::vector<Vector3> points) {
    ShapeDesc d;
    d.kind = ShapeKind::CONVEX;
    d.points = std::move(points);
    return d;
}

ShapeDesc ShapeDesc::trimesh(std::vector<Vector3> triangle_points, bool backface_collision) {
    ShapeDesc d;
    d.kind = ShapeKind::TRIMESH;
    d.points = std::move(triangle_points);
    d.backface_collision = backface_collision;
    return d;
}

}  // namespace engine
