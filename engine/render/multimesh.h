#pragma once
// MultiMesh: one mesh drawn many times, each instance with its own transform (shear allowed),
// and optionally a colour and a custom vec4. Instances can be rewritten at run time; only the
// first visible_instance_count are drawn; a zero-scale transform hides an instance.
//
// Bounds: a fixed custom box when set, else the union of every drawn instance's transformed mesh
// box (never the node origin; a set placed in world space at the origin would otherwise be culled).
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

class MultiMesh : public RenderResource {
public:
    std::shared_ptr<Mesh> mesh;
    bool use_colors = false;
    bool use_custom_data = false;

    // Resizes the set; new instances get the identity transform, white and zero custom data.
    void set_instance_count(int count);
    int get_instance_count() const { return int(_transforms.size()); }
    // -1 draws all instances; otherwise only the first N (clamped to the count).
    void set_visible_instance_count(int count);
    int get_visible_instance_count() const { return _visible; }
    int get_drawn_instance_count() const;

    // Out-of-range indices are ignored on write and read the default on read.
    void set_instance_transform(int i, const Transform3D& t);
    void set_instance_color(int i, const Color& c);
    void set_instance_custom_data(int i, const Vector4& v);
    Transform3D get_instance_transform(int i) const;
    Color get_instance_color(int i) const;
    Vector4 get_instance_custom_data(int i) const;

    const std::vector<Transform3D>& transforms() const { return _transforms; }
    const std::vector<Color>& colors() const { return _colors; }
    const std::vector<Vector4>& custom_data() const { return _custom; }

    void set_custom_aabb(const AABB& box);
    void clear_custom_aabb();
    bool has_custom_aabb() const { return _has_custom_aabb; }
    // Local bounds of the set (custom box, else from the instances); cached until a change.
    AABB get_aabb() const;

    // Rises when instance data changes (the device re-sends the instance buffer).
    uint32_t instances_version() const { return _instances_version; }
    // The instances written since the last call, as [first, last]; false when none. The device
    // re-sends only that span, so a few rewrites per frame of a large set stay cheap.
    // Reading the span resets it (the device is its one reader), hence const with mutable state.
    bool take_dirty_range(int& first, int& last) const;

private:
    std::vector<Transform3D> _transforms;
    std::vector<Color> _colors;
    std::vector<Vector4> _custom;
    int _visible = -1;
    AABB _custom_aabb;
    bool _has_custom_aabb = false;
    mutable AABB _cached_aabb;
    mutable bool _aabb_dirty = true;
    mutable uint32_t _aabb_mesh_version = 0;
    mutable uint64_t _aabb_mesh_rid = 0;
    uint32_t _instances_version = 1;

    mutable int _dirty_first = 0;
    mutable int _dirty_last = -1;

    void _touch() {
        _aabb_dirty = true;
        ++_instances_version;
    }
    void _mark(int i) {
        if (_dirty_last < _dirty_first) {
            _dirty_first = _dirty_last = i;
        } else {
            _dirty_first = std::min(_dirty_first, i);
            _dirty_last = std::max(_dirty_last, i);
        }
    }
};

}  // namespace engine
