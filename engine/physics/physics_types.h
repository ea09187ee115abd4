#pragma once
// Plain data shared by the collision world, its queries and the character body: body handles,
// shape descriptions, query filters and results, statistics. Nothing here names the library
// underneath, so any header may include it.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/object_id.h"

namespace engine {

constexpr float DEFAULT_GRAVITY = 9.8f;      // m/s^2, the engine's default 3D gravity
constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;  // a mask that sees every layer

// A body in a PhysicsWorld: slot index plus the generation the slot had when the body was made.
// A freed body bumps its slot's generation, so stale handles stop resolving.
struct BodyId {
    uint32_t slot = 0;  // 0 means "no body"
    uint32_t generation = 0;

    bool is_null() const { return slot == 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
};

enum class BodyType : uint8_t {
    STATIC,     // never moves (the town, far collision, blockers)
    KINEMATIC,  // moved by code every step (props, collapsing buildings, characters, the raft)
};

enum class ShapeKind : uint8_t { BOX, SPHERE, CAPSULE, CYLINDER, CONVEX, TRIMESH };
constexpr int SHAPE_KIND_COUNT = 6;

// What a shape is, in its own frame (y is the axis of capsules and cylinders). Build one with the
// named constructors; sizes that are not finite or not positive fall back to small safe values.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::BOX;
    Vector3 half_extents{0.5f};  // BOX
    float radius = 0.5f;         // SPHERE, CAPSULE, CYLINDER (m)
    float height = 1.0f;         // CAPSULE: total, caps included (at least 2 * radius); CYLINDER: total
    // CONVEX: hull points. TRIMESH: three points per triangle, front faces wound counter-clockwise.
    std::vector<Vector3> points;
    bool backface_collision = false;  // TRIMESH: back faces stop movement too

    static ShapeDesc box(const Vector3& half_extents);
    static ShapeDesc sphere(float radius);
    static ShapeDesc capsule(float radius, float height);
    static ShapeDesc cylinder(float radius, float height);
    static ShapeDesc convex(std::vector<Vector3> points);
    static ShapeDesc trimesh(std::vector<Vector3> triangle_points, bool backface_collision = false);
};

// One shape of a body as the world holds it, readable in order (index = order of adding).
struct ShapeInfo {
    ShapeKind kind = ShapeKind::BOX;
    Vector3 size{0.0f};         // full extents of the shape's own bounding box (m)
    Transform3D local;          // relative to the body
    Vector3 world_position{0.0f};
    bool disabled = false;      // as applied (a pending change shows after the next flush)
};

// What a query ignores. `mask` is matched against each body's layers; `self` also brings that
// body's collision exceptions (a character's query skips what the character may not touch).
struct QueryFilter {
    uint32_t mask = ALL_LAYERS;
    std::span<const BodyId> exclude{};
    BodyId self{};
};

struct RayHit {
    bool hit = false;
    Vector3 position{0.0f};
    Vector3 normal{0.0f};
    float fraction = 1.0f;  // of the way from `from` to `to`
    BodyId body{};
    ObjectId owner{};       // the node that owns the body, when one was given
    int shape = -1;         // index of the shape within its body
};

// A shape moved along a motion. `safe_fraction` is how far it can go without touching anything;
// `unsafe_fraction` is where it first touches (both 1 without a hit, both 0 when it starts inside).
struct SweepHit {
    bool hit = false;
    float safe_fraction = 1.0f;
    float unsafe_fraction = 1.0f;
    Vector3 position{0.0f};  // contact point
    Vector3 normal{0.0f};    // points away from the surface hit, toward the moving shape
    BodyId body{};
    ObjectId owner{};
    int shape = -1;
};

struct OverlapHit {
    BodyId body{};
    ObjectId owner{};
    int shape = -1;
};

// A penetration of a body's shape by another body: move the shape by normal * depth to leave it.
struct Contact {
    Vector3 normal{0.0f};
    float depth = 0.0f;
    Vector3 position{0.0f};
    BodyId body{};
};

struct PhysicsStats {
    int objects = 0;        // bodies in the world
    int active_bodies = 0;  // kinematic bodies that moved in the last step
    int pairs = 0;          // body pairs in contact found by characters in the last step
    int islands = 0;        // groups of touching moving bodies (no dynamics: moving bodies count alone)
    int shapes = 0;
    std::array<int, SHAPE_KIND_COUNT> shapes_by_kind{};  // indexed by ShapeKind
    int steps = 0;          // fixed steps run so far
};

}  // namespace engine

template <>
struct std::hash<engine::BodyId> {
    size_t operator()(const engine::BodyId& id) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(id.generation) << 32) | id.slot);
    }
};
