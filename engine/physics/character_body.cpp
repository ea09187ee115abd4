#include "engine/physics/character_body.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

constexpr float MIN_MOTION = 1e-5f;     // m: less than this left of a move is nothing
constexpr float MIN_DEPTH = 1e-4f;      // m: shallower penetrations are left alone (no jitter)
constexpr float RECOVER_SKIN = 5e-4f;   // m: a push out goes this much past the touch
constexpr float ANGLE_EPSILON = 1e-4f;  // a floor exactly at the steepest angle still counts
constexpr int MAX_CONTACTS = 8;
constexpr int SNAP_SLIDES = 3;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3 remove_component(const Vector3& v, const Vector3& n) { return v - n * glm::dot(v, n); }

}  // namespace

CharacterBody::CharacterBody(PhysicsWorld& world, BodyId body, const CharacterBodySettings& settings)
    : _world(&world), _body(body) {
    set_settings(settings);
}

void CharacterBody::set_settings(const CharacterBodySettings& settings) {
    _settings = settings;
    const float len = glm::length(_settings.up);
    _settings.up = std::isfinite(len) && len > 1e-6f ? _settings.up / len : Vector3(0.0f, 1.0f, 0.0f);
    if (!std::isfinite(_settings.floor_snap_length) || _settings.floor_snap_length < 0.0f)
        _settings.floor_snap_length = 0.0f;
    const float angle = std::isfinite(_settings.max_floor_angle_rad)
                            ? std::clamp(_settings.max_floor_angle_rad, 0.0f, std::numbers::pi_v<float> / 2.0f)
                            : 0.0f;
    _settings.max_floor_angle_rad = angle;
    _settings.max_slides = std::clamp(_settings.max_slides, 1, 16);
    _settings.max_recoveries = std::clamp(_settings.max_recoveries, 0, 16);
    _floor_cos = std::cos(angle);
}

Transform3D CharacterBody::_at(const Vector3& pos) const {
    Transform3D t = _world->get_body_transform(_body);
    t.origin = pos;
    return t;
}

Vector3 CharacterBody::get_position() const { return _world->get_body_transform(_body).origin; }

float CharacterBody::get_floor_angle() const {
    if (!_on_floor) return 0.0f;
    return std::acos(std::clamp(glm::dot(_floor_normal, _settings.up), -1.0f, 1.0f));
}

void CharacterBody::set_position(const Vector3& position) {
    if (!finite(position)) return;
    _world->set_body_transform(_body, _at(position));
}

void CharacterBody::teleport(const Vector3& position) {
    if (!finite(position)) return;
    _world->set_body_transform(_body, _at(position));
    _world->reset_interpolation(_body);
    velocity = Vector3(0.0f);
    _on_floor = _on_wall = _on_ceiling = false;
    _floor_normal = _wall_normal = Vector3(0.0f);
    _floor_body = {};
    _position_delta = _real_velocity = _platform_velocity = Vector3(0.0f);
}

CharacterBody::Surface CharacterBody::_classify(const Vector3& normal) const {
    if (_settings.motion_mode == MotionMode::FLOATING) return Surface::WALL;
    const float d = glm::dot(normal, _settings.up);
    if (d >= _floor_cos - ANGLE_EPSILON) return Surface::FLOOR;
    if (-d >= _floor_cos - ANGLE_EPSILON) return Surface::CEILING;
    return Surface::WALL;
}

void CharacterBody::_touch(Surface s, const Vector3& normal, BodyId body) {
    ++_collisions;
    switch (s) {
        case Surface::FLOOR:
            _on_floor = true;
            _floor_normal = normal;
            _floor_body = body;
            break;
        case Surface::WALL:
            _on_wall = true;
            _wall_normal = normal;
            break;
        case Surface::CEILING: _on_ceiling = true; break;
    }
}

// Follows the floor body's motion since the character last stood on it (position only).
Vector3 CharacterBody::_carry(const Vector3& pos, double delta, const QueryFilter& filter, BodyId floor) {
    _platform_velocity = Vector3(0.0f);
    if (!_world->is_body_valid(floor) || _world->get_body_type(floor) != BodyType::KINEMATIC) return pos;
    const Transform3D now = _world->get_body_transform(floor);
    if (now == _floor_transform) return pos;
    const Vector3 carried = now.xform(_floor_transform.affine_inverse().xform(pos));
    const Vector3 motion = carried - pos;
    if (!finite(motion)) return pos;
    _platform_velocity = motion / float(delta);
    // The floor itself moves the character, so it is not an obstacle to this part of the move.
    std::array<BodyId, 16> ignore{};
    const size_t n = std::min(filter.exclude.size(), ignore.size() - 1);
    std::copy_n(filter.exclude.begin(), n, ignore.begin());
    ignore[n] = floor;
    QueryFilter carry_filter = filter;
    carry_filter.exclude = std::span<const BodyId>(ignore.data(), n + 1);
    return _slide(pos, motion, carry_filter, false, false);
}

// Pushes the shape out of whatever it overlaps (a body that moved into it), deepest first.
Vector3 CharacterBody::_recover(Vector3 pos, const QueryFilter& filter) {
    std::array<Contact, MAX_CONTACTS> contacts;
    for (int i = 0; i < _settings.max_recoveries; ++i) {
        const int n = _world->collect_contacts(_body, _settings.shape, _at(pos), filter, contacts);
        const Contact* deepest = nullptr;
        for (int k = 0; k < n; ++k)
            if (contacts[k].depth > MIN_DEPTH && (!deepest || contacts[k].depth > deepest->depth)) deepest = &contacts[k];
        if (!deepest) break;
        const Vector3 push = deepest->normal * (deepest->depth + RECOVER_SKIN);
        if (!finite(push)) break;
        pos += push;
        const Surface s = _classify(deepest->normal);
        _touch(s, deepest->normal, deepest->body);
        if (s == Surface::FLOOR) velocity -= _settings.up * std::min(glm::dot(velocity, _settings.up), 0.0f);
    }
    return pos;
}

Vector3 CharacterBody::_slide(Vector3 pos, Vector3 motion, const QueryFilter& filter, bool was_on_floor, bool touch) {
    const Vector3 up = _settings.up;
    const Vector3 original = motion;
    for (int i = 0; i < _settings.max_slides; ++i) {
        if (glm::length(motion) < MIN_MOTION) break;
        const SweepHit hit = _world->cast_body_shape(_body, _settings.shape, _at(pos), motion, filter);
        if (!hit.hit) {
            pos += motion;
            break;
        }
        pos += motion * hit.safe_fraction;
        const Vector3 n = hit.normal;
        if (n == Vector3(0.0f)) break;  // no usable normal: stop here rather than guess
        const Surface s = _classify(n);
        if (touch) _touch(s, n, hit.body);
        Vector3 rest = motion * (1.0f - hit.safe_fraction);
        // The plane to slide on. A too-steep slope met while walking is a vertical wall for the
        // level and upward part of the motion, so it cannot be climbed; falling still slides down it.
        Vector3 plane = n;
        if (s == Surface::WALL && _settings.motion_mode == MotionMode::GROUNDED && (was_on_floor || _on_floor) &&
            glm::dot(n, up) > 0.0f && glm::dot(rest, up) >= 0.0f) {
            const Vector3 level = remove_component(n, up);
            const float len = glm::length(level);
            if (len > 1e-3f) plane = level / len;
        }
        if (glm::dot(rest, plane) < 0.0f) rest = remove_component(rest, plane);
        if (touch) {
            if (s == Surface::FLOOR) {
                velocity -= up * std::min(glm::dot(velocity, up), 0.0f);  // landing ends the fall, keeps the run
            } else if (glm::dot(velocity, plane) < 0.0f) {
                velocity = remove_component(velocity, plane);
            }
        }
        // Turned back against the wanted direction (a corner): stop instead of jittering.
        if (glm::dot(rest, original) <= 0.0f) break;
        motion = rest;
    }
    return pos;
}

// After walking off a step: follow a floor within the snap length below, sliding round the edge.
// Nothing moves unless a floor is found.
Vector3 CharacterBody::_snap(const Vector3& pos, const QueryFilter& filter) {
    const Vector3 up = _settings.up;
    Vector3 p = pos;
    Vector3 motion = -up * _settings.floor_snap_length;
    for (int i = 0; i < SNAP_SLIDES; ++i) {
        if (glm::length(motion) < MIN_MOTION) break;
        const SweepHit hit = _world->cast_body_shape(_body, _settings.shape, _at(p), motion, filter);
        if (!hit.hit || hit.normal == Vector3(0.0f)) break;
        p += motion * hit.safe_fraction;
        if (_classify(hit.normal) == Surface::FLOOR) {
            _touch(Surface::FLOOR, hit.normal, hit.body);
            velocity -= up * std::min(glm::dot(velocity, up), 0.0f);
            return p;
        }
        motion = remove_component(motion * (1.0f - hit.safe_fraction), hit.normal);
    }
    return pos;
}

void CharacterBody::move_and_slide(double delta) {
    if (!_world->is_body_valid(_body)) return;
    if (!finite(velocity)) velocity = Vector3(0.0f);
    const Vector3 start = get_position();
    const bool was_on_floor = _on_floor;
    _on_floor = _on_wall = _on_ceiling = false;
    _floor_normal = _wall_normal = Vector3(0.0f);
    _collisions = 0;
    _position_delta = _real_velocity = Vector3(0.0f);
    if (!std::isfinite(delta) || delta <= 0.0) {
        _on_floor = was_on_floor;  // nothing moved: the floor is still there
        return;
    }
    const QueryFilter filter{.mask = _world->get_mask(_body), .exclude = {}, .self = _body};
    const BodyId old_floor = _floor_body;
    _floor_body = {};

    Vector3 pos;
    if (!_world->is_collision_enabled(_body) || _world->get_shape_count(_body) <= _settings.shape ||
        _world->get_shape(_body, _settings.shape).disabled) {
        pos = start + velocity * float(delta);  // collision switched off: moves through everything
    } else {
        pos = _carry(start, delta, filter, was_on_floor ? old_floor : BodyId{});
        pos = _recover(pos, filter);
        pos = _slide(pos, velocity * float(delta), filter, was_on_floor, true);
        if (_settings.motion_mode == MotionMode::GROUNDED && !_on_floor && was_on_floor &&
            glm::dot(velocity, _settings.up) <= 0.0f && _settings.floor_snap_length > 0.0f) {
            pos = _snap(pos, filter);
        }
    }
    if (!finite(pos)) pos = start;  // never hand a broken position to the world

    _world->set_body_transform(_body, _at(pos));
    if (_on_floor && _world->is_body_valid(_floor_body)) {
        _floor_transform = _world->get_body_transform(_floor_body);
    } else {
        _floor_body = {};
    }
    _position_delta = pos - start;
    _real_velocity = _position_delta / float(delta);
    _world->note_contact_pairs(_collisions);
}

}  // namespace engine
