#pragma once
// Primitive meshes: a box, cylinder (and cone), plane, sphere, torus and triangular prism, each
// keeping the parameters it was built from (readable through params()) and flagged by
// primitive_kind() so batching can tell them from imported or generated meshes.
//
// All primitives are centred on their origin, have one surface with normals, tangents and UVs,
// and face outwards with counter-clockwise front faces.
#include <memory>

#include "engine/render/mesh.h"

namespace engine {

struct BoxParams {
    Vector3 size{1.0f};
};

// Upright along Y. A cone has top_radius 0 (or a small value such as 0.02 to keep a tip cap).
struct CylinderParams {
    float top_radius = 0.5f;
    float bottom_radius = 0.5f;
    float height = 2.0f;
    int radial_segments = 16;  // 3..256
    int rings = 0;             // rows between bottom and top
    bool cap_top = true;
    bool cap_bottom = true;
};

enum class PlaneOrientation : uint8_t {
    FaceY,  // lying, facing +Y (up); use flip_faces to face down (hanging under something)
    FaceZ,  // standing, facing +Z
    FaceX,  // standing, facing +X
};

struct PlaneParams {
    Vector2 size{2.0f, 2.0f};
    int subdivide_width = 0;  // extra vertex rows across the width
    int subdivide_depth = 0;
    Vector3 center_offset{0.0f};
    PlaneOrientation orientation = PlaneOrientation::FaceY;
    bool flip_faces = false;
};

struct SphereParams {
    float radius = 0.5f;
    float height = 1.0f;       // a height other than 2·radius gives an ellipsoid
    int radial_segments = 32;  // 3..256
    int rings = 16;            // 1..256
    bool is_hemisphere = false;
};

// Lying in the XZ plane around Y. The tube spans from inner to outer radius; scale the node (or
// merge with a scaled transform) to flatten it.
struct TorusParams {
    float inner_radius = 0.5f;
    float outer_radius = 1.0f;
    int rings = 16;          // segments around the main axis, 3..256
    int ring_segments = 6;   // segments around the tube, 3..256
};

// A triangle in XY extruded along Z; left_to_right places the apex from the left (0) to the
// right (1) edge.
struct PrismParams {
    float left_to_right = 0.5f;
    Vector3 size{1.0f};
};

SurfaceArrays build_primitive(const BoxParams& p);
SurfaceArrays build_primitive(const CylinderParams& p);
SurfaceArrays build_primitive(const PlaneParams& p);
SurfaceArrays build_primitive(const SphereParams& p);
SurfaceArrays build_primitive(const TorusParams& p);
SurfaceArrays build_primitive(const PrismParams& p);

// The base of all primitives: one surface whose material survives a change of parameters.
class PrimitiveMesh : public Mesh {
public:
    void set_material(std::shared_ptr<Material> material);
    std::shared_ptr<Material> get_material() const { return _material; }

protected:
    void _set_arrays(SurfaceArrays arrays);

private:
    std::shared_ptr<Material> _material;
};

template <class P, PrimitiveKind K>
class PrimitiveMeshOf : public PrimitiveMesh {
public:
    using Params = P;
    explicit PrimitiveMeshOf(const P& p = {}) : _params(p) { _set_arrays(build_primitive(_params)); }

    const P& params() const { return _params; }
    // Rebuilds the arrays from new parameters.
    void set_params(const P& p) {
        _params = p;
        _set_arrays(build_primitive(_params));
    }
    PrimitiveKind primitive_kind() const override { return K; }

    static std::shared_ptr<PrimitiveMeshOf> make(const P& p = {}) { return std::make_shared<PrimitiveMeshOf>(p); }

private:
    P _params;
};

using BoxMesh = PrimitiveMeshOf<BoxParams, PrimitiveKind::Box>;
using CylinderMesh = PrimitiveMeshOf<CylinderParams, PrimitiveKind::Cylinder>;
using PlaneMesh = PrimitiveMeshOf<PlaneParams, PrimitiveKind::Plane>;
using SphereMesh = PrimitiveMeshOf<SphereParams, PrimitiveKind::Sphere>;
using TorusMesh = PrimitiveMeshOf<TorusParams, PrimitiveKind::Torus>;
using PrismMesh = PrimitiveMeshOf<PrismParams, PrimitiveKind::Prism>;

}  // namespace engine
