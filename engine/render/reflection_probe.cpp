#include "engine/render/reflection_probe.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::vector<ReflectionProbe*>& _probes() {
    static std::vector<ReflectionProbe*> list;
    return list;
}

}  // namespace

ReflectionProbe::ReflectionProbe(std::string name) : Node3D(std::move(name)) { _probes().push_back(this); }

ReflectionProbe::~ReflectionProbe() {
    auto& v = _probes();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

bool ReflectionProbe::take_capture_request() {
    if (!_pending) return false;
    _pending = false;
    ++_captures;
    return true;
}

AABB ReflectionProbe::get_world_box() const {
    const Vector3 s = glm::abs(size);
    const Vector3 safe(std::isfinite(s.x) ? s.x : 0.0f, std::isfinite(s.y) ? s.y : 0.0f, std::isfinite(s.z) ? s.z : 0.0f);
    return AABB(-safe * 0.5f, safe).transformed(get_global_transform());
}

float ReflectionProbe::get_capture_far() const {
    if (std::isfinite(max_distance) && max_distance > 0.0f) return max_distance;
    const Vector3 s = glm::abs(size);
    const float half_diagonal = 0.5f * glm::length(s);
    return std::isfinite(half_diagonal) && half_diagonal > 0.0f ? half_diagonal : 1.0f;
}

float ReflectionProbe::get_influence(const Vector3& world_point) const {
    if (!is_visible_in_tree()) return 0.0f;
    return get_world_box().contains(world_point) ? 1.0f : 0.0f;
}

std::vector<ReflectionProbe*> ReflectionProbe::probes_in(const SceneTree* tree) {
    std::vector<ReflectionProbe*> out;
    if (!tree) return out;
    for (ReflectionProbe* p : _probes())
        if (p->get_tree() == tree) out.push_back(p);
    return out;
}

}  // namespace engine
