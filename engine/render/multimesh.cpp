/*
 * Holds per-instance transforms, colours and custom data in three parallel lists and tracks what a
 * reader has to fetch again. Writes widen one dirty span and raise the version; take_dirty_range
 * hands out that span and empties it. Bounds are rebuilt on request, after a change to the
 * instances or to the mesh.
 */
#include "engine/render/multimesh.h"

#include <algorithm>

namespace engine {

void MultiMesh::set_instance_count(int count) {
    const size_t n = size_t(std::max(count, 0));
    _transforms.resize(n, Transform3D());
    _colors.resize(n, Color(1, 1, 1, 1));
    _custom.resize(n, Vector4(0.0f));
    // Marks the whole set as dirty. With zero instances the span becomes 0 to -1, the form that
    // means nothing to send.
    _dirty_first = 0;
    _dirty_last = int(n) - 1;
    _touch();
}

void MultiMesh::set_visible_instance_count(int count) {
    _visible = count < 0 ? -1 : count;
    _touch();
}

int MultiMesh::get_drawn_instance_count() const {
    const int n = get_instance_count();
    // A visible count of 10 with 4 instances draws 4.
    return _visible < 0 ? n : std::min(_visible, n);
}

void MultiMesh::set_instance_transform(int i, const Transform3D& t) {
    if (i < 0 || i >= get_instance_count()) return;
    _transforms[size_t(i)] = t;
    _mark(i);
    _touch();
}

void MultiMesh::set_instance_color(int i, const Color& c) {
    if (i < 0 || i >= get_instance_count()) return;
    _colors[size_t(i)] = c;
    _mark(i);
    // Raises the version without _touch(), because a colour cannot move the bounds and the cached
    // box stays good.
    ++_instances_version;
}

void MultiMesh::set_instance_custom_data(int i, const Vector4& v) {
    if (i < 0 || i >= get_instance_count()) return;
    _custom[size_t(i)] = v;
    _mark(i);
    ++_instances_version;
}

Transform3D MultiMesh::get_instance_transform(int i) const {
    return i >= 0 && i < get_instance_count() ? _transforms[size_t(i)] : Transform3D();
}

Color MultiMesh::get_instance_color(int i) const {
    return i >= 0 && i < get_instance_count() ? _colors[size_t(i)] : Color(1, 1, 1, 1);
}

Vector4 MultiMesh::get_instance_custom_data(int i) const {
    return i >= 0 && i < get_instance_count() ? _custom[size_t(i)] : Vector4(0.0f);
}

bool MultiMesh::take_dirty_range(int& first, int& last) const {
    if (_dirty_last < _dirty_first) return false;
    first = _dirty_first;
    // The span is one range, not a list: writes to 3 and 9 give 3 to 9, with the untouched ones
    // between included.
    last = std::min(_dirty_last, get_instance_count() - 1);
    _dirty_first = 0;
    _dirty_last = -1;
    return last >= first;
}

void MultiMesh::set_custom_aabb(const AABB& box) {
    _custom_aabb = box;
    _has_custom_aabb = true;
}

void MultiMesh::clear_custom_aabb() {
    _has_custom_aabb = false;
    _aabb_dirty = true;
}

AABB MultiMesh::get_aabb() const {
    if (_has_custom_aabb) return _custom_aabb;
    const Mesh* m = mesh.get();
    const uint64_t rid = m ? m->rid() : 0;
    // The mesh can be swapped or edited without any call on this object, so its id and version are
    // compared with those the cached box was built from.
    if (rid != _aabb_mesh_rid || (m && m->version() != _aabb_mesh_version)) _aabb_dirty = true;
    if (!_aabb_dirty) return _cached_aabb;
    _aabb_mesh_rid = rid;
    _aabb_mesh_version = m ? m->version() : 0;
    _aabb_dirty = false;
    _cached_aabb = AABB();
    if (!m) return _cached_aabb;
    const AABB local = m->get_aabb();
    bool first = true;
    const int n = get_drawn_instance_count();
    for (int i = 0; i < n; ++i) {
        const Transform3D& t = _transforms[size_t(i)];
        // Its transformed box would shrink to a point and could stretch the union towards an
        // instance that is not seen.
        if (t.basis == Basis(0.0f)) continue;  // hidden by zero scale
        const AABB box = local.transformed(t);
        _cached_aabb = first ? box : _cached_aabb.merge(box);
        first = false;
    }
    return _cached_aabb;
}

}  // namespace engine
