/*
 * Keeps bodies in a table of reusable slots, represents their shapes as Bullet collision objects,
 * and answers ray, sweep, overlap and contact queries against them. Nothing is simulated: a step
 * runs the registered callbacks, and bodies move when set_body_transform is called. A handle is
 * resolved through Impl::get, which rejects stale generations. The way back from a Bullet object
 * goes through its two user indices, body slot and shape index, so these must follow the table.
 * Enabling and disabling wait in pending fields until flush; transforms, layers, exceptions and
 * shape changes act at once.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <variant>

#include <btBulletCollisionCommon.h>

#include "engine/core/log.h"

namespace engine {

namespace {

// A sweep stops this far short of the first touch, so the next sweep does not start in contact.
constexpr float SWEEP_SKIN = 0.001f;  // m
// A body's own sweep: a touch this close to its start that the motion enters at less than this
// cosine (about 0.06 degrees) is a graze, not a stop.
constexpr float GRAZE_START = 0.001f;  // m
constexpr float GRAZE_COS = 0.001f;
// Within this cosine (about 5.7 degrees) of its triangle's face, a trimesh hit's normal is the face's.
constexpr float SEAM_COS = 0.995f;
// Triangles with less area than this are dropped: they have no normal to collide with.
constexpr float MIN_TRIANGLE_AREA2 = 1e-12f;  // squared length of the edge cross product
// Bullet rounds the edges of boxes and cylinders by their margin and grows hulls by it; the default
// (4 cm) makes a groove where two boxes meet that catches a sliding capsule. Nothing here is
// simulated, so a thin margin costs no stability.
constexpr float SHAPE_MARGIN = 0.001f;  // m

// Margins of the shapes that take one (spheres and capsules are all margin and keep theirs).
void thin_margin(btCollisionShape& shape, ShapeKind kind) {
    if (kind == ShapeKind::BOX || kind == ShapeKind::CYLINDER || kind == ShapeKind::CONVEX) shape.setMargin(SHAPE_MARGIN);
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const Transform3D& t) {
    return finite(t.basis[0]) && finite(t.basis[1]) && finite(t.basis[2]) && finite(t.origin);
}

// Rotation part only: bodies are rigid, so scale and shear are taken out (Gram-Schmidt).
Basis orthonormal(const Basis& b) {
    Vector3 x = b[0], y = b[1];
    const float lx = glm::length(x);
    // A first column too short to have a direction becomes the x axis instead of being divided by
    // almost zero.
    x = lx > 1e-6f ? x / lx : Vector3(1, 0, 0);
    y -= x * glm::dot(x, y);
    const float ly = glm::length(y);
    y = ly > 1e-6f ? y / ly : (std::abs(x.y) < 0.9f ? glm::normalize(glm::cross(Vector3(0, 0, 1), x))
                                                      : glm::normalize(glm::cross(x, Vector3(1, 0, 0))));
    // The third axis comes from the other two, not from b[2], so a mirrored basis still gives a
    // right-handed rotation: columns (1,0,0), (0,1,0), (0,0,-1) come out as the identity.
    return Basis(x, y, glm::cross(x, y));
}

btVector3 to_bt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

btTransform to_bt(const Transform3D& t) {
    const Basis& b = t.basis;
    // Bullet takes the matrix row by row while Basis is indexed by column, hence the transposed
    // reading order.
    const btMatrix3x3 m(b[0].x, b[1].x, b[2].x, b[0].y, b[1].y, b[2].y, b[0].z, b[1].z, b[2].z);
    return btTransform(m, to_bt(t.origin));
}

// Does not look for NaN or infinity; the callers test with finite() first and choose their own
// fallback.
Transform3D sanitized(const Transform3D& t) { return {orthonormal(t.basis), t.origin}; }

Vector3 safe_normal(const btVector3& n) {
    const Vector3 v = from_bt(n);
    const float len = glm::length(v);
    // A zero vector stands for "no usable normal". ContactCallback drops such a contact, while
    // rays and sweeps still report the hit with a zero normal.
    if (!std::isfinite(len) || len < 1e-6f) return Vector3(0.0f);
    return v / len;
}

Vector3 shape_size(const ShapeDesc& d) {
    switch (d.kind) {
        case ShapeKind::BOX: return d.half_extents * 2.0f;
        case ShapeKind::SPHERE: return Vector3(d.radius * 2.0f);
        case ShapeKind::CAPSULE:
        case ShapeKind::CYLINDER: return {d.radius * 2.0f, d.height, d.radius * 2.0f};
        case ShapeKind::CONVEX:
        case ShapeKind::TRIMESH: {
            if (d.points.empty()) return Vector3(0.0f);
            // The bounds start inverted, so if no point is finite they stay infinite and the check
            // after the loop returns a zero size.
            Vector3 lo(INFINITY), hi(-INFINITY);
            for (const Vector3& p : d.points) {
                if (!finite(p)) continue;
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            return finite(lo) && finite(hi) ? hi - lo : Vector3(0.0f);
        }
    }
    return Vector3(0.0f);
}

// Adds the finite points to a hull; false when none was.
bool fill_hull(btConvexHullShape& hull, const std::vector<Vector3>& points) {
    int n = 0;
    for (const Vector3& p : points) {
        if (!finite(p)) continue;
        // Passing false puts off the bounding box update, which is then done once after the loop
        // instead of per point.
        hull.addPoint(to_bt(p), false);
        ++n;
    }
    if (n > 0) hull.recalcLocalAabb();
    return n > 0;
}

// A convex shape built on the stack for one query (no heap use except for hulls).
using QueryShape = std::variant<std::monostate, btBoxShape, btSphereShape, btCapsuleShape, btCylinderShape,
                                btConvexHullShape>;

// The returned pointer refers into `out`, so that storage must outlive the query and must not be
// refilled meanwhile. Null means there is nothing to sweep: a trimesh, which is not convex, or a
// hull without finite points.
btConvexShape* make_query_shape_default_margin(const ShapeDesc& d, QueryShape& out) {
    switch (d.kind) {
        case ShapeKind::BOX: return &out.emplace<btBoxShape>(to_bt(d.half_extents));
        case ShapeKind::SPHERE: return &out.emplace<btSphereShape>(d.radius);
        case ShapeKind::CAPSULE:
            // Bullet wants the distance between the cap centres, not the total height: radius 0.3
            // and height 1.8 give 1.2. The clamp covers descriptions filled in by hand with a
            // height below the diameter.
            return &out.emplace<btCapsuleShape>(d.radius, std::max(d.height - 2.0f * d.radius, 0.0f));
        case ShapeKind::CYLINDER:
            return &out.emplace<btCylinderShape>(btVector3(d.radius, d.height * 0.5f, d.radius));
        case ShapeKind::CONVEX: {
            auto& hull = out.emplace<btConvexHullShape>();
            return fill_hull(hull, d.points) ? &hull : nullptr;
        }
        case ShapeKind::TRIMESH: return nullptr;
    }
    return nullptr;
}

btConvexShape* make_query_shape(const ShapeDesc& d, QueryShape& out) {
    btConvexShape* shape = make_query_shape_default_margin(d, out);
    // Body shapes get the same margin in build_shape, so a query shape and a body shape of one
    // description have the same outline.
    if (shape) thin_margin(*shape, d.kind);
    return shape;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Storage

struct ShapeSlot {
    ShapeKind kind = ShapeKind::BOX;
    Vector3 size{0.0f};
    // Rotation and offset only; a scale in the given placement goes into the Bullet shape and into
    // `size`.
    Transform3D local;
    bool disabled = false;
    // The requested state. `disabled` is the state in force, and flush copies this one over it.
    bool pending_disabled = false;
    bool backface_collision = false;
    // The order of these members matters: they are destroyed from last to first, so the object
    // goes before the shape it points to, and the shape before the mesh it reads.
    std::unique_ptr<btTriangleMesh> mesh;      // TRIMESH vertex data, owned here
    std::vector<Vector3> face_normals;         // TRIMESH, local frame, one per kept triangle
    std::unique_ptr<btCollisionShape> shape;   // null when the description had nothing to collide with
    std::unique_ptr<btCollisionObject> object;
    bool in_world = false;
};

struct BodySlot {
    uint32_t generation = 1;
    bool alive = false;
    BodyType type = BodyType::STATIC;
    Transform3D transform;
    // Where the body was when the latest step began; interpolation runs from here to `transform`.
    Transform3D previous;
    uint32_t layer = 1;
    uint32_t mask = 1;
    ObjectId owner{};
    bool enabled = true;
    bool pending_enabled = true;
    bool moved = false;
    std::vector<std::unique_ptr<ShapeSlot>> shapes;
    // Kept in pairs: when this list names a body, that body's list names this one.
    std::vector<BodyId> exceptions;
};

// The Bullet parts are declared in the order they depend on one another, so the collision world is
// destroyed before the broadphase, dispatcher and configuration it uses.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    std::vector<BodySlot> bodies = std::vector<BodySlot>(1);  // slot 0 is "no body"
    std::vector<uint32_t> free_slots;
    struct StepCallback {
        BodyId body;
        std::shared_ptr<std::function<void(double)>> fn;  // shared: a step keeps it alive while it runs
    };
    std::vector<StepCallback> callbacks;
    bool has_pending = false;
    int body_count = 0;
    int contact_pairs = 0;
    int steps = 0;
    PhysicsStats last_step_stats{};

    // The body table is declared after the Bullet world and so is destroyed before it; the objects
    // must be taken out here, or the world would be left holding pointers to freed ones.
    ~Impl() {
        for (BodySlot& b : bodies)
            for (auto& s : b.shapes) remove_from_world(*s);
    }

    // The pointer lasts until create_body grows the table, which may move the slots. Null covers
    // the null handle, an index past the end and a handle whose body was freed, even if the slot
    // is in use again.
    BodySlot* get(BodyId id) {
        if (id.slot == 0 || id.slot >= bodies.size()) return nullptr;
        BodySlot& b = bodies[id.slot];
        return b.alive && b.generation == id.generation ? &b : nullptr;
    }
    const BodySlot* get(BodyId id) const { return const_cast<Impl*>(this)->get(id); }

    BodyId id_of(const btCollisionObject* obj) const {
        // There is no range check: replace_shape sets the index before an object can enter the
        // world, and the callbacks pass in objects found there.
        const uint32_t slot = uint32_t(obj->getUserIndex());
        return {slot, bodies[slot].generation};
    }

    void remove_from_world(ShapeSlot& s) {
        if (s.in_world) world.removeCollisionObject(s.object.get());
        s.in_world = false;
    }

    // A shape is in the Bullet world exactly when its body is alive and enabled and the shape is not
    // disabled. Bullet's own broadphase filter is not used (our callbacks decide), so no pairs form.
    void sync_presence(BodySlot& b, ShapeSlot& s) {
        // A description with nothing to collide with leaves no object, so such a shape stays out
        // of the world whatever its flags say.
        const bool want = b.alive && b.enabled && !s.disabled && s.object;
        if (want && !s.in_world) {
            world.addCollisionObject(s.object.get(), 1, 0);
            s.in_world = true;
        } else if (!want) {
            remove_from_world(s);
        }
    }

    void place(BodySlot& b, ShapeSlot& s) {
        if (!s.object) return;
        // Shapes that are out of the world are moved too, so enabling one later needs no extra
        // placement.
        s.object->setWorldTransform(to_bt(b.transform * s.local));
        if (s.in_world) world.updateSingleAabb(s.object.get());  // queries see the new place at once
    }

    bool build_shape(ShapeSlot& s, const ShapeDesc& d) {
        s.kind = d.kind;
        s.size = shape_size(d);
        s.backface_collision = d.backface_collision;
        s.face_normals.clear();
        // The old triangle shape reads its vertices from the mesh, so it has to go first. For the
        // same reason the caller must already have dropped the collision object that points to the
        // shape.
        s.shape.reset();
        s.mesh.reset();
        switch (d.kind) {
            case ShapeKind::BOX: s.shape = std::make_unique<btBoxShape>(to_bt(d.half_extents)); break;
            case ShapeKind::SPHERE: s.shape = std::make_unique<btSphereShape>(d.radius); break;
            case ShapeKind::CAPSULE:
                s.shape = std::make_unique<btCapsuleShape>(d.radius, std::max(d.height - 2.0f * d.radius, 0.0f));
                break;
            case ShapeKind::CYLINDER:
                s.shape = std::make_unique<btCylinderShape>(btVector3(d.radius, d.height * 0.5f, d.radius));
                break;
            case ShapeKind::CONVEX: {
                auto hull = std::make_unique<btConvexHullShape>();
                if (fill_hull(*hull, d.points)) s.shape = std::move(hull);
                break;
            }
            case ShapeKind::TRIMESH: {
                auto mesh = std::make_unique<btTriangleMesh>();
                // Leftover points that do not fill a triangle are ignored: 7 points make 2
                // triangles.
                for (size_t i = 0; i + 2 < d.points.size(); i += 3) {
                    const Vector3 a = d.points[i], b = d.points[i + 1], c = d.points[i + 2];
                    if (!finite(a) || !finite(b) || !finite(c)) continue;
                    const Vector3 n = glm::cross(b - a, c - a);
                    const float area2 = glm::dot(n, n);
                    // Written as a negated comparison so that a NaN area, possible with huge
                    // coordinates, is skipped as well.
                    if (!(area2 > MIN_TRIANGLE_AREA2)) continue;  // degenerate: no normal
                    mesh->addTriangle(to_bt(a), to_bt(b), to_bt(c));
                    // Stored in step with addTriangle, because the triangle index Bullet reports
                    // is used to look up this list. Counter-clockwise corners (0,0,0), (1,0,0),
                    // (0,1,0) give the normal (0,0,1).
                    s.face_normals.push_back(n / std::sqrt(area2));
                }
                if (!s.face_normals.empty()) {
                    // The shape keeps a plain pointer to the mesh. Moving the unique_ptr
                    // afterwards does not change the mesh's address, so that pointer stays good.
                    s.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                    s.mesh = std::move(mesh);
                }
                break;
            }
        }
        if (s.shape) thin_margin(*s.shape, d.kind);
        if (!s.shape) {
            log_once("physics.empty_shape", "physics: a shape with nothing to collide with was added; it is ignored");
            return false;
        }
        return true;
    }

    // Whether a query or a move under `filter` may touch the object.
    bool accepts(const btCollisionObject* obj, const QueryFilter& filter) const {
        const int slot = obj->getUserIndex();
        // Valid slots start at 1, so an object without a body, such as a probe, is turned away
        // here.
        if (slot <= 0 || size_t(slot) >= bodies.size()) return false;
        const BodySlot& b = bodies[slot];
        // The match goes one way: the other body's layers against the filter's mask. Layer 2 with
        // mask 1 shares no bit and is rejected; the other body's own mask is not consulted.
        if (!b.alive || (b.layer & filter.mask) == 0) return false;
        const BodyId id{uint32_t(slot), b.generation};
        if (id == filter.self) return false;
        for (const BodyId& e : filter.exclude)
            if (e == id) return false;
        // Looking at one list is enough because exceptions are stored on both bodies. A null or
        // stale `self` simply brings none.
        if (const BodySlot* self = get(filter.self)) {
            for (const BodyId& e : self->exceptions)
                if (e == id) return false;
        }
        return true;
    }

    const ShapeSlot* shape_of(const btCollisionObject* obj) const {
        const int slot = obj->getUserIndex();
        const int index = obj->getUserIndex2();
        if (slot <= 0 || size_t(slot) >= bodies.size()) return nullptr;
        const BodySlot& b = bodies[slot];
        if (index < 0 || size_t(index) >= b.shapes.size()) return nullptr;
        return b.shapes[index].get();
    }

    // The world-space front normal of a single-sided trimesh triangle, or nullopt when the shape is
    // not a single-sided trimesh (then both sides collide).
    std::optional<Vector3> one_sided_normal(const btCollisionObject* obj, int triangle) const {
        const ShapeSlot* s = shape_of(obj);
        if (!s || s->kind != ShapeKind::TRIMESH || s->backface_collision) return std::nullopt;
        // An unknown triangle counts as two-sided, so it still collides.
        if (triangle < 0 || size_t(triangle) >= s->face_normals.size()) return std::nullopt;
        const btMatrix3x3& m = obj->getWorldTransform().getBasis();
        return from_bt(m * to_bt(s->face_normals[triangle]));
    }

    // The world-space normal of any trimesh triangle (either side), or nullopt for other shapes.
    std::optional<Vector3> face_normal(const btCollisionObject* obj, int triangle) const {
        const ShapeSlot* s = shape_of(obj);
        if (!s || s->kind != ShapeKind::TRIMESH) return std::nullopt;
        if (triangle < 0 || size_t(triangle) >= s->face_normals.size()) return std::nullopt;
        return from_bt(obj->getWorldTransform().getBasis() * to_bt(s->face_normals[triangle]));
    }

    // `one_sided` lets the motion leave single-sided triangles through their back and also turns
    // on the seam and graze rules in SweepCallback. cast_body_shape passes true; cast_sphere and
    // cast_shape pass false.
    SweepHit sweep(const btConvexShape& shape, const Transform3D& from, const Vector3& motion,
                   const QueryFilter& filter, bool one_sided) const;
};

// ---------------------------------------------------------------------------------------------
// Query callbacks

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const PhysicsWorld::Impl* impl;
    const QueryFilter* filter;
    RayCallback(const btVector3& a, const btVector3& b, const PhysicsWorld::Impl* i, const QueryFilter* f)
        : ClosestRayResultCallback(a, b), impl(i), filter(f) {}
    // Replaces Bullet's own group and mask test, which would reject our objects because they are
    // added with mask 0.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl->accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::Impl* impl;
    const QueryFilter* filter;
    btVector3 motion;
    bool one_sided;
    SweepCallback(const btVector3& a, const btVector3& b, const PhysicsWorld::Impl* i, const QueryFilter* f,
                  bool sided)
        : ClosestConvexResultCallback(a, b), impl(i), filter(f), motion(b - a), one_sided(sided) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl->accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        // Free query shapes take Bullet's result as it is, so both sides of a triangle stop them.
        if (!one_sided) return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
        const int triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        if (r.m_localShapeInfo) {
            // With a front normal of (0,1,0), a motion of (0,2,0) gives a dot product of 2 and
            // passes up through the floor, while (0,-2,0) gives -2 and can be stopped. Returning
            // the closest fraction unchanged discards the touch and lets the search go on.
            const auto front = impl->one_sided_normal(r.m_hitCollisionObject, triangle);
            // Leaving a single-sided triangle through its back: it does not stop the motion.
            if (front && glm::dot(*front, from_bt(motion)) > 0.0f) return m_closestHitFraction;
        }
        // Brought into world space here, since the motion and the face normals it is compared with
        // are in world space.
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A touch on a triangle's edge gets a normal between the faces that meet there; on the
        // seam of two faces that lie almost in one plane that tilt is noise, and sliding on it
        // pushes the body back into the neighbour face. Such a normal is the face's own.
        if (const auto face = impl->face_normal(r.m_hitCollisionObject, triangle); face && n.length2() > 0.0f) {
            btVector3 f = to_bt(*face);
            // The face normal is turned to the side that was hit, so the comparison also works for
            // the back of a two-sided mesh.
            if (f.dot(n) < 0.0f) f = -f;
            // The stored normal has unit length, so only n's length enters the limit. A tilt of 3
            // degrees (cosine 0.9986) snaps to the face; one of 10 degrees (0.985) is a real edge
            // and keeps its normal.
            if (f.dot(n) >= SEAM_COS * n.length()) n = f;
        }
        // A body resting against a surface and moving along it (or away) does not go into it: a
        // foot that has slid up a ramp to the very edge of its landing touches that edge at the
        // start of every sweep along the ramp, and counting the touch would hold it there.
        const btScalar len = motion.length();
        // For a motion of 0.1 m along x, a touch at fraction 0.005 lies 0.0005 m from the start.
        // Against a floor normal (0,1,0) the dot product is 0, above the limit of -0.0001, so the
        // touch is ignored; the same motion straight down gives -0.1 and stops.
        if (len > 0.0f && r.m_hitFraction * len <= GRAZE_START && n.dot(motion) >= -GRAZE_COS * len * n.length())
            return m_closestHitFraction;
        // The adjusted normal is written back in world space, which is why the base class is told
        // true below.
        r.m_hitNormalLocal = n;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
};

// A probe shape tested against the world, filling a caller-owned list of results.
template <class Hit>
struct ProbeCallback : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl* impl;
    const QueryFilter* filter;
    // The probe object. Bullet may report it as either side of a pair, so results compare against
    // this pointer to find the other body.
    const btCollisionObject* self;
    std::span<Hit> out;
    int count = 0;
    ProbeCallback(const PhysicsWorld::Impl* i, const QueryFilter* f, const btCollisionObject* s, std::span<Hit> o)
        : impl(i), filter(f), self(s), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // A full list turns further objects away, so with a short `out` the entries are the first
        // bodies found, not the deepest or nearest.
        return size_t(count) < out.size() &&
               impl->accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
};

struct ContactCallback : ProbeCallback<Contact> {
    using ProbeCallback::ProbeCallback;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet gives penetration as a negative distance: -0.02 becomes a depth of 0.02. Touching
        // without depth and near misses are dropped by the next check.
        const float depth = -cp.getDistance();
        if (!(depth > 0.0f) || !std::isfinite(depth)) return 0;
        const bool self_is_a = w0->getCollisionObject() == self;
        const btCollisionObject* other = self_is_a ? w1->getCollisionObject() : w0->getCollisionObject();
        // Bullet's normal is on B pointing toward A: it pushes A out of B.
        Vector3 normal = safe_normal(cp.m_normalWorldOnB);
        // When the probe is B, the normal would push the other body out, so it is reversed to push
        // the probe.
        if (!self_is_a) normal = -normal;
        if (normal == Vector3(0.0f)) return 0;
        const Vector3 point = from_bt(self_is_a ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA());
        // The triangle index belongs to the other object, so it is taken from the side opposite
        // the probe.
        if (const auto front = impl->one_sided_normal(other, self_is_a ? index1 : index0)) {
            // Behind a single-sided triangle: it neither holds nor pushes the shape.
            const Vector3 centre = from_bt(self->getWorldTransform().getOrigin());
            // The shape's centre decides the side. For a floor facing up at height 0, a centre at
            // 0.9 keeps the contact, while one at -0.2 is behind the face and drops it.
            if (glm::dot(centre - point, *front) < 0.0f) return 0;
        }
        if (!finite(point)) return 0;
        const BodyId body = impl->id_of(other);
        // Keep the deepest contact per body: one push per body is enough to leave it.
        for (int i = 0; i < count; ++i) {
            if (out[i].body == body) {
                if (depth > out[i].depth) out[i] = {normal, depth, point, body};
                return 0;
            }
        }
        if (size_t(count) < out.size()) out[count++] = {normal, depth, point, body};
        return 0;
    }
};

struct OverlapCallback : ProbeCallback<OverlapHit> {
    using ProbeCallback::ProbeCallback;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // The negated form also rejects a NaN distance.
        if (!(cp.getDistance() <= 0.0f)) return 0;  // only real overlaps, not near misses
        const btCollisionObject* other =
            w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
        const BodyId body = impl->id_of(other);
        // One entry per body: the shape index reported is that of the first overlapping shape
        // found, and the body's other shapes add nothing.
        for (int i = 0; i < count; ++i)
            if (out[i].body == body) return 0;
        if (size_t(count) < out.size())
            out[count++] = {body, impl->bodies[body.slot].owner, other->getUserIndex2()};
        return 0;
    }
};

}  // namespace

SweepHit PhysicsWorld::Impl::sweep(const btConvexShape& shape, const Transform3D& from, const Vector3& motion,
                                   const QueryFilter& filter, bool one_sided) const {
    SweepHit result;
    const float len = glm::length(motion);
    // A motion this short has no direction to sweep along, so it reports no hit even when the
    // shape already overlaps something.
    if (!finite(from) || !std::isfinite(len) || len < 1e-6f) return result;
    const btTransform a = to_bt(sanitized(from));
    // Copying the start keeps the rotation fixed, so the shape moves without turning.
    btTransform b = a;
    b.setOrigin(a.getOrigin() + to_bt(motion));
    SweepCallback cb(a.getOrigin(), b.getOrigin(), this, &filter, one_sided);
    world.convexSweepTest(&shape, a, b, cb);
    if (!cb.hasHit()) return result;
    const float f = std::clamp(float(cb.m_closestHitFraction), 0.0f, 1.0f);
    if (!std::isfinite(f)) return result;
    result.hit = true;
    result.unsafe_fraction = f;
    // The skin is a length and has to become a fraction of the motion: over 2 m, a touch at 0.5
    // leaves 0.5 - 0.0005 = 0.4995. Over 0.1 m, a touch at 0.005 would go below zero and is held
    // at 0.
    result.safe_fraction = std::max(0.0f, f - SWEEP_SKIN / len);
    result.normal = safe_normal(cb.m_hitNormalWorld);
    result.position = finite(from_bt(cb.m_hitPointWorld)) ? from_bt(cb.m_hitPointWorld) : from.origin + motion * f;
    result.body = id_of(cb.m_hitCollisionObject);
    result.owner = bodies[result.body.slot].owner;
    result.shape = cb.m_hitCollisionObject->getUserIndex2();
    return result;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::create_body(const BodyDesc& desc) {
    Impl& w = *_impl;
    uint32_t slot;
    if (!w.free_slots.empty()) {
        // The generation was raised when the slot was freed, so handles to its former body do not
        // match the new one.
        slot = w.free_slots.back();
        w.free_slots.pop_back();
    } else {
        slot = uint32_t(w.bodies.size());
        w.bodies.emplace_back();
    }
    BodySlot& b = w.bodies[slot];
    b.alive = true;
    b.type = desc.type;
    b.transform = finite(desc.transform) ? sanitized(desc.transform) : Transform3D{};
    // Starting both transforms equal keeps a new body from being drawn sliding in from the slot's
    // former place.
    b.previous = b.transform;
    b.layer = desc.layer;
    b.mask = desc.mask;
    b.owner = desc.owner;
    // Both fields are set, otherwise the next flush would overwrite the requested state with a
    // leftover value.
    b.enabled = b.pending_enabled = desc.collision_enabled;
    b.moved = false;
    ++w.body_count;
    return {slot, b.generation};
}

void PhysicsWorld::free_body(BodyId id) {
    Impl& w = *_impl;
    BodySlot* b = w.get(id);
    if (!b) return;
    for (auto& s : b->shapes) w.remove_from_world(*s);
    b->shapes.clear();
    for (const BodyId& other : b->exceptions) {
        // The partners must forget this body too, or their lists would gather handles that no
        // longer resolve.
        if (BodySlot* o = w.get(other)) std::erase(o->exceptions, id);
    }
    b->exceptions.clear();
    std::erase_if(w.callbacks, [&](const Impl::StepCallback& c) { return c.body == id; });
    b->alive = false;
    // This makes old handles stale: after {slot 3, generation 1} is freed, the next body there is
    // {3, 2}. On wrapping round, generation 0 is skipped, so a live body does not carry it.
    ++b->generation;
    if (b->generation == 0) b->generation = 1;
    w.free_slots.push_back(id.slot);
    --w.body_count;
}

bool PhysicsWorld::is_body_valid(BodyId id) const { return _impl->get(id) != nullptr; }
int PhysicsWorld::get_body_count() const { return _impl->body_count; }

void PhysicsWorld::set_body_transform(BodyId id, const Transform3D& transform) {
    BodySlot* b = _impl->get(id);
    if (!b) return;
    if (!finite(transform)) {
        log_once("physics.bad_transform", "physics: a body was given a transform that is not finite; it stays put");
        return;
    }
    // Scale is dropped here, which is why body nodes put theirs into the shapes. `previous` is
    // left alone so the move can be drawn blended.
    b->transform = sanitized(transform);
    b->moved = true;
    for (auto& s : b->shapes) _impl->place(*b, *s);
}

Transform3D PhysicsWorld::get_body_transform(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? b->transform : Transform3D{};
}

Transform3D PhysicsWorld::get_previous_transform(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? b->previous : Transform3D{};
}

Transform3D PhysicsWorld::get_interpolated_transform(BodyId id, float fraction) const {
    const BodySlot* b = _impl->get(id);
    if (!b) return {};
    // A fraction that is not finite shows the current place.
    const float t = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
    // Both bases are pure rotations, as the quaternion conversion requires. Positions blend
    // linearly: from x = 0 to x = 1, fraction 0.25 gives 0.25.
    const Quaternion qa = glm::quat_cast(b->previous.basis);
    const Quaternion qb = glm::quat_cast(b->transform.basis);
    return {glm::mat3_cast(glm::slerp(qa, qb, t)), glm::mix(b->previous.origin, b->transform.origin, t)};
}

void PhysicsWorld::reset_interpolation(BodyId id) {
    // For a jump that should not be drawn as a slide: with both ends equal, the body appears at
    // the new place at any fraction.
    if (BodySlot* b = _impl->get(id)) b->previous = b->transform;
}

BodyType PhysicsWorld::get_body_type(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? b->type : BodyType::STATIC;
}

ObjectId PhysicsWorld::get_body_owner(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? b->owner : ObjectId{};
}

void PhysicsWorld::set_layer(BodyId id, uint32_t layer) {
    // Takes effect with the next query, because accepts reads the field directly and Bullet holds
    // no copy of it.
    if (BodySlot* b = _impl->get(id)) b->layer = layer;
}
uint32_t PhysicsWorld::get_layer(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? b->layer : 0;
}
void PhysicsWorld::set_mask(BodyId id, uint32_t mask) {
    // accepts compares with the mask in the query's filter, so this value counts when a caller
    // passes it there.
    if (BodySlot* b = _impl->get(id)) b->mask = mask;
}
uint32_t PhysicsWorld::get_mask(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? b->mask : 0;
}

void PhysicsWorld::set_collision_enabled(BodyId id, bool enabled) {
    if (BodySlot* b = _impl->get(id)) {
        // The Bullet world is not touched until flush, so is_collision_enabled keeps giving the
        // old answer until then. Several changes before a flush collapse into the last one.
        b->pending_enabled = enabled;
        _impl->has_pending = true;
    }
}

bool PhysicsWorld::is_collision_enabled(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b && b->enabled;
}

void PhysicsWorld::add_collision_exception(BodyId a, BodyId b) {
    BodySlot* sa = _impl->get(a);
    BodySlot* sb = _impl->get(b);
    // Checking for an existing pair keeps the lists free of duplicates; a body cannot be its own
    // exception.
    if (!sa || !sb || a == b || has_collision_exception(a, b)) return;
    sa->exceptions.push_back(b);
    sb->exceptions.push_back(a);
}

void PhysicsWorld::remove_collision_exception(BodyId a, BodyId b) {
    if (BodySlot* sa = _impl->get(a)) std::erase(sa->exceptions, b);
    if (BodySlot* sb = _impl->get(b)) std::erase(sb->exceptions, a);
}

bool PhysicsWorld::has_collision_exception(BodyId a, BodyId b) const {
    const BodySlot* sa = _impl->get(a);
    return sa && _impl->get(b) && std::find(sa->exceptions.begin(), sa->exceptions.end(), b) != sa->exceptions.end();
}

void PhysicsWorld::set_step_callback(BodyId id, std::function<void(double)> callback) {
    Impl& w = *_impl;
    if (!w.get(id)) return;
    auto it = std::find_if(w.callbacks.begin(), w.callbacks.end(), [&](const auto& c) { return c.body == id; });
    // An empty function removes the callback; otherwise a body has at most one, and a new one
    // takes the old one's position in the order.
    if (!callback) {
        if (it != w.callbacks.end()) w.callbacks.erase(it);
    } else if (it != w.callbacks.end()) {
        // A fresh function object is made instead of assigning into the old one, which step may be
        // running at this moment.
        it->fn = std::make_shared<std::function<void(double)>>(std::move(callback));
    } else {
        w.callbacks.push_back({id, std::make_shared<std::function<void(double)>>(std::move(callback))});
    }
}

int PhysicsWorld::add_shape(BodyId id, const ShapeDesc& shape, const Transform3D& local, bool disabled) {
    Impl& w = *_impl;
    BodySlot* b = w.get(id);
    if (!b) return -1;
    const int index = int(b->shapes.size());
    b->shapes.push_back(std::make_unique<ShapeSlot>());
    // Set before the shape is built, because replace_shape adds it to the world according to
    // `disabled`; a shape added as disabled is not visible to queries even briefly.
    b->shapes.back()->disabled = b->shapes.back()->pending_disabled = disabled;
    // The slot stays even if the description was empty, so the returned index remains valid and
    // the node's numbering still matches.
    if (!replace_shape(id, index, shape, local)) b->shapes.back()->local = finite(local) ? sanitized(local) : Transform3D{};
    return index;
}

bool PhysicsWorld::replace_shape(BodyId id, int index, const ShapeDesc& shape, const Transform3D& local) {
    Impl& w = *_impl;
    BodySlot* b = w.get(id);
    if (!b || index < 0 || size_t(index) >= b->shapes.size()) return false;
    ShapeSlot& s = *b->shapes[index];
    // Taken apart from the outside in: out of the world, then the object, then the shape inside
    // build_shape. If the new description is empty, the old shape is gone and the slot collides
    // with nothing.
    w.remove_from_world(s);
    s.local = finite(local) ? sanitized(local) : Transform3D{};
    s.object.reset();
    if (!w.build_shape(s, shape)) return false;
    // A scaled local basis scales the shape in its own frame (the placement keeps rotation only).
    const Vector3 scale(glm::length(local.basis[0]), glm::length(local.basis[1]), glm::length(local.basis[2]));
    // Measured on `local`, since s.local has already lost its scale. A zero or non-finite scale is
    // ignored and the shape keeps its described size; lengths within 0.00001 of 1 count as
    // unscaled.
    if (finite(scale) && glm::all(glm::greaterThan(scale, Vector3(1e-6f))) &&
        glm::any(glm::greaterThan(glm::abs(scale - 1.0f), Vector3(1e-5f)))) {
        s.shape->setLocalScaling(to_bt(scale));
        // Keeps the reported size in line with the scaled shape: a box of half extents 0.5 at
        // scale 2 goes from 1 to 2 m.
        s.size *= scale;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    // These two indices are how accepts, id_of and shape_of find the body and shape again.
    s.object->setUserIndex(int(id.slot));
    s.object->setUserIndex2(index);
    s.object->setCollisionFlags(b->type == BodyType::STATIC ? btCollisionObject::CF_STATIC_OBJECT
                                                            : btCollisionObject::CF_KINEMATIC_OBJECT);
    s.object->setActivationState(DISABLE_DEACTIVATION);
    s.object->setWorldTransform(to_bt(b->transform * s.local));
    w.sync_presence(*b, s);  // added to the broadphase now: the next query sees it
    return true;
}

void PhysicsWorld::remove_shape(BodyId id, int index) {
    BodySlot* b = _impl->get(id);
    if (!b || index < 0 || size_t(index) >= b->shapes.size()) return;
    _impl->remove_from_world(*b->shapes[index]);
    b->shapes.erase(b->shapes.begin() + index);
    // The shapes behind the removed one have moved down, and their objects must say so, or hits
    // would name the wrong shape. Empty shapes have no object to update.
    for (size_t i = size_t(index); i < b->shapes.size(); ++i)
        if (b->shapes[i]->object) b->shapes[i]->object->setUserIndex2(int(i));
}

int PhysicsWorld::get_shape_count(BodyId id) const {
    const BodySlot* b = _impl->get(id);
    return b ? int(b->shapes.size()) : 0;
}

ShapeInfo PhysicsWorld::get_shape(BodyId id, int index) const {
    const BodySlot* b = _impl->get(id);
    if (!b || index < 0 || size_t(index) >= b->shapes.size()) return {};
    const ShapeSlot& s = *b->shapes[index];
    return {s.kind, s.size, s.local, b->transform.xform(s.local.origin), s.disabled};
}

void PhysicsWorld::set_shape_disabled(BodyId id, int index, bool disabled) {
    BodySlot* b = _impl->get(id);
    if (!b || index < 0 || size_t(index) >= b->shapes.size()) return;
    b->shapes[index]->pending_disabled = disabled;
    _impl->has_pending = true;
}

void PhysicsWorld::flush() {
    Impl& w = *_impl;
    // The walk over the whole table is paid for only when something was asked since the last
    // flush.
    if (!w.has_pending) return;
    w.has_pending = false;
    for (BodySlot& b : w.bodies) {
        if (!b.alive) continue;
        b.enabled = b.pending_enabled;
        for (auto& s : b.shapes) {
            s->disabled = s->pending_disabled;
            // Called for unchanged shapes too, since a change of the body's enabled state affects
            // them all; where nothing differs it does nothing.
            w.sync_presence(b, *s);
        }
    }
}

void PhysicsWorld::step(double delta) {
    Impl& w = *_impl;
    for (BodySlot& b : w.bodies) {
        // Recorded before the callbacks run, so a move made by one of them lies between `previous`
        // and `transform`.
        b.previous = b.transform;
        b.moved = false;
    }
    w.contact_pairs = 0;
    // A callback may free bodies or set callbacks; walk a snapshot of the ids and look each up again.
    const size_t n = w.callbacks.size();
    // The count is taken before the walk, so callbacks appended meanwhile do not lengthen it, and
    // the second test stops in time if the list shrinks.
    for (size_t i = 0; i < n && i < w.callbacks.size(); ++i) {
        // Copied, not referenced: a callback that registers another may make the vector move its
        // elements.
        const BodyId id = w.callbacks[i].body;
        const auto fn = w.callbacks[i].fn;  // held: the callback may replace or remove itself
        if (w.get(id)) (*fn)(delta);
    }
    // Changes requested by the callbacks reach the Bullet world here, after the last of them has
    // run.
    flush();
    ++w.steps;
    int moving = 0;
    for (const BodySlot& b : w.bodies)
        if (b.alive && b.type == BodyType::KINEMATIC && b.moved) ++moving;
    w.last_step_stats.active_bodies = moving;
    w.last_step_stats.islands = moving;
    w.last_step_stats.pairs = w.contact_pairs;
}

RayHit PhysicsWorld::intersect_ray(const Vector3& from, const Vector3& to, const QueryFilter& filter) const {
    RayHit result;
    // A ray shorter than this has no usable direction and reports no hit.
    if (!finite(from) || !finite(to) || glm::length(to - from) < 1e-6f) return result;
    RayCallback cb(to_bt(from), to_bt(to), _impl.get(), &filter);
    _impl->world.rayTest(to_bt(from), to_bt(to), cb);
    if (!cb.hasHit()) return result;
    const float f = std::clamp(float(cb.m_closestHitFraction), 0.0f, 1.0f);
    if (!std::isfinite(f)) return result;
    result.hit = true;
    result.fraction = f;
    // Computed from the fraction, so the point lies on the ray itself: from x = 0 to x = 10, a
    // fraction of 0.3 gives x = 3.
    result.position = glm::mix(from, to, f);
    result.normal = safe_normal(cb.m_hitNormalWorld);
    result.body = _impl->id_of(cb.m_collisionObject);
    result.owner = _impl->bodies[result.body.slot].owner;
    result.shape = cb.m_collisionObject->getUserIndex2();
    return result;
}

SweepHit PhysicsWorld::cast_sphere(const Vector3& from, const Vector3& to, float radius,
                                   const QueryFilter& filter) const {
    // A NaN, infinite, zero or negative radius becomes 1 mm, which makes the cast nearly a ray.
    const btSphereShape sphere(std::isfinite(radius) && radius > 0.001f ? radius : 0.001f);
    return _impl->sweep(sphere, Transform3D(Basis(1.0f), from), to - from, filter, false);
}

SweepHit PhysicsWorld::cast_shape(const ShapeDesc& shape, const Transform3D& from, const Vector3& motion,
                                  const QueryFilter& filter) const {
    QueryShape storage;
    const btConvexShape* s = make_query_shape(shape, storage);
    if (!s) return {};
    return _impl->sweep(*s, from, motion, filter, false);
}

SweepHit PhysicsWorld::cast_body_shape(BodyId id, int index, const Transform3D& from, const Vector3& motion,
                                       const QueryFilter& filter) const {
    const BodySlot* b = _impl->get(id);
    if (!b || index < 0 || size_t(index) >= b->shapes.size()) return {};
    const ShapeSlot& s = *b->shapes[index];
    // Bullet sweeps convex shapes, so a trimesh body gets no hit from here.
    if (!s.shape || !s.shape->isConvex()) return {};
    QueryFilter f = filter;
    // Overrides whatever `self` the caller set, so the sweep skips this body and its exceptions.
    f.self = id;
    // `from` is a place for the body, which need not be where it stands; the shape's own offset is
    // added to it. The stored shape already includes its scale.
    return _impl->sweep(*static_cast<const btConvexShape*>(s.shape.get()), from * s.local, motion, f, true);
}

int PhysicsWorld::overlap_shape(const ShapeDesc& shape, const Transform3D& transform, const QueryFilter& filter,
                                std::span<OverlapHit> out) const {
    if (out.empty() || !finite(transform)) return 0;
    QueryShape storage;
    btConvexShape* s = make_query_shape(shape, storage);
    if (!s) return 0;
    // The probe lives on the stack and is not added to the world, so other queries do not meet it.
    btCollisionObject probe;
    probe.setCollisionShape(s);
    probe.setWorldTransform(to_bt(sanitized(transform)));
    OverlapCallback cb(_impl.get(), &filter, &probe, out);
    _impl->world.contactTest(&probe, cb);
    return cb.count;
}

int PhysicsWorld::collect_contacts(BodyId id, int index, const Transform3D& from, const QueryFilter& filter,
                                   std::span<Contact> out) const {
    const BodySlot* b = _impl->get(id);
    if (!b || out.empty() || !finite(from) || index < 0 || size_t(index) >= b->shapes.size()) return 0;
    const ShapeSlot& s = *b->shapes[index];
    if (!s.shape) return 0;
    btCollisionObject probe;
    // Borrows the body's stored shape, so testing another place neither moves the body nor builds
    // anything.
    probe.setCollisionShape(s.shape.get());
    probe.setWorldTransform(to_bt(sanitized(from) * s.local));
    QueryFilter f = filter;
    // Without this, a probe close to the body's present place would report the body itself as a
    // contact.
    f.self = id;
    ContactCallback cb(_impl.get(), &f, &probe, out);
    _impl->world.contactTest(&probe, cb);
    return cb.count;
}

PhysicsStats PhysicsWorld::get_stats() const {
    const Impl& w = *_impl;
    // The movement and pair figures are those saved by the last step, while the counts below are
    // taken now.
    PhysicsStats st = w.last_step_stats;
    st.objects = w.body_count;
    st.steps = w.steps;
    st.shapes = 0;
    st.shapes_by_kind = {};
    for (const BodySlot& b : w.bodies) {
        if (!b.alive) continue;
        for (const auto& s : b.shapes) {
            // Disabled and empty shapes are counted too, as they still occupy a slot.
            ++st.shapes;
            ++st.shapes_by_kind[size_t(s->kind)];
        }
    }
    return st;
}

// Adds up over several calls until step sets it back to zero; a negative count is taken as zero so
// it cannot lower the sum.
void PhysicsWorld::note_contact_pairs(int count) { _impl->contact_pairs += std::max(count, 0); }

}  // namespace engine
