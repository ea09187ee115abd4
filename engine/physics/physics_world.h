#pragma once
// The collision world: static and kinematic bodies made of locally placed shapes, layers, masks and
// collision exceptions, ray, sweep and overlap queries, and the fixed step that moves characters and
// kinematic bodies. There is no rigid-body dynamics: whatever moves is moved by code.
//
// Every body is also visible to queries from the moment it is added; enabling or disabling shapes
// and whole bodies takes effect at the next flush (end of frame, or the end of a step).
#include <functional>
#include <memory>
#include <span>

#include "engine/physics/physics_types.h"

namespace engine {

struct BodyDesc {
    BodyType type = BodyType::STATIC;
    Transform3D transform;
    uint32_t layer = 1;  // the layers this body is on
    uint32_t mask = 1;   // the layers this body collides with when it moves
    ObjectId owner{};    // handed back in query results (the node that owns the body)
    bool collision_enabled = true;  // applied at once for a new body
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    float gravity = DEFAULT_GRAVITY;  // m/s^2, read by characters that fall

    // ---- Bodies ----
    BodyId create_body(const BodyDesc& desc);
    void free_body(BodyId body);  // its handle and every copy of it stop resolving at once
    bool is_body_valid(BodyId body) const;
    int get_body_count() const;

    // Immediate: the body (all its shapes) is placed at once and queries see it there. A kinematic
    // body's move is remembered, so a character standing on it is carried.
    void set_body_transform(BodyId body, const Transform3D& transform);
    Transform3D get_body_transform(BodyId body) const;
    // The body's transform at the start of the current step (equals the current one after
    // reset_interpolation), and a blend between the two for drawing: 0 = previous, 1 = current.
    Transform3D get_previous_transform(BodyId body) const;
    Transform3D get_interpolated_transform(BodyId body, float fraction) const;
    void reset_interpolation(BodyId body);  // after a teleport: no blend from the old place

    BodyType get_body_type(BodyId body) const;
    ObjectId get_body_owner(BodyId body) const;
    void set_layer(BodyId body, uint32_t layer);
    uint32_t get_layer(BodyId body) const;
    void set_mask(BodyId body, uint32_t mask);
    uint32_t get_mask(BodyId body) const;

    // Deferred: the whole body stops (or starts) colliding and answering queries at the next flush.
    void set_collision_enabled(BodyId body, bool enabled);
    bool is_collision_enabled(BodyId body) const;  // as applied

    // Two bodies that ignore each other when either moves (queries with `self` set skip them too).
    void add_collision_exception(BodyId a, BodyId b);
    void remove_collision_exception(BodyId a, BodyId b);
    bool has_collision_exception(BodyId a, BodyId b) const;

    // Called once per fixed step, in the order the callbacks were set; an empty function removes it.
    // Freeing the body removes its callback.
    void set_step_callback(BodyId body, std::function<void(double)> callback);

    // ---- Shapes (kept in the order added; the index names a shape in its body) ----
    // A local transform's basis may carry a scale: it scales the shape (uniform scale for spheres and
    // capsules). A body's own transform is rigid; scale in it is dropped.
    // Returns the shape's index, or -1 when the body is not valid. `disabled` applies at once.
    int add_shape(BodyId body, const ShapeDesc& shape, const Transform3D& local = {}, bool disabled = false);
    // Puts a different shape in an existing slot (e.g. swapping a character's capsules).
    bool replace_shape(BodyId body, int index, const ShapeDesc& shape, const Transform3D& local);
    // Takes a shape out at once; the shapes after it move down one index.
    void remove_shape(BodyId body, int index);
    int get_shape_count(BodyId body) const;
    ShapeInfo get_shape(BodyId body, int index) const;  // a zero ShapeInfo for a bad index
    // Deferred to the next flush, like set_collision_enabled.
    void set_shape_disabled(BodyId body, int index, bool disabled);

    // Applies pending enable/disable changes. PhysicsSpace calls it at the end of a frame in which
    // changes were asked; step() calls it at the end of each step.
    void flush();

    // One fixed step: remembers every body's transform as the previous one, runs the step
    // callbacks, then flushes.
    void step(double delta);

    // ---- Queries (all answer against the current transforms) ----
    RayHit intersect_ray(const Vector3& from, const Vector3& to, const QueryFilter& filter = {}) const;
    SweepHit cast_sphere(const Vector3& from, const Vector3& to, float radius,
                         const QueryFilter& filter = {}) const;
    // A convex shape (box, sphere, capsule, cylinder, convex) moved by `motion` from `from`.
    // A trimesh cannot be swept and gives no hit.
    SweepHit cast_shape(const ShapeDesc& shape, const Transform3D& from, const Vector3& motion,
                        const QueryFilter& filter = {}) const;
    // Shape `index` of `body` swept from `from` (the body's own transform is not used) by
    // `motion`; the body itself is always left out, as are trimesh back faces the motion leaves
    // through, unless that trimesh has backface_collision. A surface the shape already touches and
    // moves along or away from is no hit, and a trimesh hit within a few degrees of its triangle's
    // face takes the face's normal (the seams between a mesh's faces do not catch a slide).
    SweepHit cast_body_shape(BodyId body, int index, const Transform3D& from, const Vector3& motion,
                             const QueryFilter& filter) const;
    // Bodies whose shapes overlap `shape` at `transform`; each body counts once. Fills `out` and
    // returns how many were written (at most out.size()).
    int overlap_shape(const ShapeDesc& shape, const Transform3D& transform, const QueryFilter& filter,
                      std::span<OverlapHit> out) const;
    // Penetrations of shape `index` of `body`, placed by `from`, into other bodies.
    int collect_contacts(BodyId body, int index, const Transform3D& from, const QueryFilter& filter,
                         std::span<Contact> out) const;

    // ---- Statistics ----
    PhysicsStats get_stats() const;
    void note_contact_pairs(int count);  // characters report how many bodies they touched

    struct Impl;  // internal: the library's world and the body table

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
