/*
 * Simulates particles on the CPU and copies the live ones into a MultiMesh. advance() runs the
 * preprocess time once after a restart, cuts the frame into steps of at most 0.1 seconds, then
 * writes the instances or, when out of view, updates just the count and bounds and marks the
 * instances stale. _about_to_draw() makes up the skipped write. Within _step() particles move and
 * die before the emission cycle spawns new ones. A process-wide list of systems serves the two
 * global switches.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/render/primitives.h"

namespace engine {

namespace {

constexpr double PREPROCESS_STEP = 1.0 / 30.0;
constexpr double MAX_STEP = 0.1;  // longer frames are split so emission and motion stay stable
constexpr int MAX_AMOUNT = 100000;

// Holds plain pointers that own nothing: the constructor adds a system and the destructor removes
// it. Being a function-local static, the list exists by the time the first system registers.
std::vector<Particles3D*>& _systems() {
    static std::vector<Particles3D*> list;
    return list;
}

float _lerp(float a, float b, float t) { return a + (b - a) * t; }
Color _lerp(const Color& a, const Color& b, float t) {
    return Color(_lerp(a.r, b.r, t), _lerp(a.g, b.g, t), _lerp(a.b, b.b, t), _lerp(a.a, b.a, t));
}

float _finite(float v, float def) { return std::isfinite(v) ? v : def; }

// A unit vector within `spread_deg` of `dir` (any length), uniform over the cap.
Vector3 _spread_direction(Vector3 dir, float spread_deg, Rng& rng) {
    const float len = glm::length(dir);
    // A zero or non-finite direction falls back to +X, since dividing by its length would spread
    // NaN into the velocity.
    dir = len > 1e-6f && std::isfinite(len) ? dir / len : Vector3(1, 0, 0);
    const float spread = glm::radians(std::clamp(_finite(spread_deg, 0.0f), 0.0f, 180.0f));
    const float cos_max = std::cos(spread);
    // Equal slices of height on a sphere have equal area, so a uniform z gives a uniform
    // direction. A spread of 60 degrees draws z from 0.5 to 1; 180 degrees covers the whole
    // sphere.
    const float z = _lerp(1.0f, cos_max, float(rng.randf()));
    const float phi = float(rng.randf() * 2.0 * M_PI);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    // The helper must not be nearly parallel to dir, or the cross product shrinks to zero and
    // cannot be normalized.
    const Vector3 helper = std::abs(dir.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    const Vector3 t = glm::normalize(glm::cross(helper, dir));
    const Vector3 b = glm::cross(dir, t);
    return dir * z + t * (r * std::cos(phi)) + b * (r * std::sin(phi));
}

// A smooth push field that drifts with time; each axis from a different pair of coordinates.
Vector3 _turbulence(const Vector3& p, float scale, double time) {
    const float s = 1.0f / std::max(scale, 0.01f);
    const float t = float(time);
    return Vector3(std::sin(p.y * s + t * 0.9f) * std::cos(p.z * s * 1.3f),
                   std::sin(p.z * s + t * 1.1f) * std::cos(p.x * s * 0.7f) * 0.5f,
                   std::sin(p.x * s + t * 0.8f) * std::cos(p.y * s * 1.1f));
}

}  // namespace

// Finds the first key at or after t and blends from the key before it; this relies on ascending
// offsets. With offsets 0.2 and 0.6, t = 0.3 lies a quarter of the way between the two values.
template <class T>
T LifeRamp<T>::sample(float t, const T& fallback) const {
    if (count <= 0) return fallback;
    if (t <= offsets[0]) return values[0];
    for (int k = 1; k < count; ++k) {
        const size_t i = size_t(k);
        if (t <= offsets[i]) {
            const float span = offsets[i] - offsets[i - 1];
            // Keys closer than 1e-6 act as a step to the later value, which avoids dividing by a
            // vanishing span.
            return _lerp(values[i - 1], values[i], span > 1e-6f ? (t - offsets[i - 1]) / span : 1.0f);
        }
    }
    return values[size_t(count - 1)];
}

// sample() is defined in this file, so a ramp of another type needs its own instantiation here to
// link.
template struct LifeRamp<float>;
template struct LifeRamp<Color>;

Particles3D::Particles3D(std::string name) : MultiMeshInstance3D(std::move(name)) {
    PlaneParams quad;
    quad.size = Vector2(1.0f);
    quad.orientation = PlaneOrientation::FaceZ;
    draw_mesh = PlaneMesh::make(quad);
    multimesh = std::make_shared<MultiMesh>();
    multimesh->use_colors = true;
    multimesh->use_custom_data = true;
    cast_shadow = ShadowCasting::Off;
    set_amount(_amount);
    _listed = _systems().size();
    _systems().push_back(this);
}

Particles3D::~Particles3D() {
    auto& v = _systems();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// A one-shot system whose cycle is over spawns nothing when switched on this way; it needs
// restart() to clear _cycled_once.
void Particles3D::set_all_emitting(bool on) {
    for (Particles3D* p : _systems()) p->emitting = on;
}

void Particles3D::set_all_visible(bool on) {
    for (Particles3D* p : _systems()) p->set_visible(on);
}

// Replaces every slot, so live particles are lost, and restart() turns emission back on. The lower
// clamp of 1 keeps the phase division in _step() away from zero.
void Particles3D::set_amount(int amount) {
    _amount = std::clamp(amount, 1, MAX_AMOUNT);
    _particles.assign(size_t(_amount), Particle{});
    restart();
}

void Particles3D::restart() {
    for (Particle& p : _particles) p.alive = false;
    _alive_count = 0;
    _cycle = 0.0;
    _cycled_once = false;
    _fresh = true;
    _time = 0.0;
    // Reseeding makes a restarted system repeat the same random sequence for the same seed.
    _rng.seed(seed);
    emitting = true;
    if (multimesh) multimesh->set_visible_instance_count(0);
}

void Particles3D::_process(double delta) { advance(delta); }

void Particles3D::advance(double delta) {
    const Transform3D global = is_inside_tree() ? get_global_transform() : get_transform();
    if (_fresh) {
        _fresh = false;
        const float pre = std::clamp(_finite(preprocess, 0.0f), 0.0f, 60.0f);
        // The last step is shortened to land on the requested time: 0.05 seconds runs as 1/30 and
        // then 1/60. The 1e-9 slack stops rounding from adding a sliver of a step.
        for (double done = 0.0; done + 1e-9 < pre; done += PREPROCESS_STEP)
            _step(std::min(PREPROCESS_STEP, double(pre) - done), global);
    }
    // A negative or non-finite delta counts as no time, so no step runs, but the instances or
    // bounds are still refreshed below.
    double left = std::isfinite(delta) ? std::max(delta, 0.0) * std::max(_finite(speed_scale, 1.0f), 0.0f) : 0.0;
    while (left > 1e-12) {
        const double dt = std::min(left, MAX_STEP);
        _step(dt, global);
        left -= dt;
    }
    // Off screen only the count and the bounds follow the particles: the render list then tells
    // (by _about_to_draw) when the writes are wanted again.
    if ((_out_of_frame || (is_inside_tree() && !is_visible_in_tree())) && multimesh) {
        _stale = true;
        // The set may hold fewer instances than there are live particles, for example before the
        // first write has sized it.
        const int shown = std::min(_alive_count, multimesh->get_instance_count());
        if (multimesh->get_visible_instance_count() != shown) multimesh->set_visible_instance_count(shown);
        // The stored transforms are out of date here, so bounds taken from them would lag behind
        // the particles; a custom box replaces them.
        multimesh->set_custom_aabb(visibility_aabb.has_volume() ? visibility_aabb : _drawn_bounds(global));
        return;
    }
    _write_instances(global);
}

// Clearing _out_of_frame first lets later advance() calls write directly again, until _left_out()
// sets it once more.
void Particles3D::_about_to_draw() {
    _out_of_frame = false;
    if (!_stale) return;
    _write_instances(is_inside_tree() ? get_global_transform() : get_transform());
}

AABB Particles3D::_drawn_bounds(const Transform3D& global) const {
    const Transform3D to_local = local_coords ? Transform3D() : global.affine_inverse();
    bool any = false;
    Vector3 lo(0.0f), hi(0.0f);
    float reach = 0.0f;
    for (const Particle& p : _particles) {
        if (!p.alive) continue;
        const Vector3 q = local_coords ? p.pos : to_local.xform(p.pos);
        // The first live particle sets both corners; starting from zero would pull the node's
        // origin into the box.
        lo = any ? glm::min(lo, q) : q;
        hi = any ? glm::max(hi, q) : q;
        const float t = p.life > 0.0f ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
        // Uses the same age share and curve as _view_of(), so the margin matches the scale that is
        // drawn. The absolute value covers negative scales.
        reach = std::max(reach, std::abs(p.scale * scale_curve.sample(t, 1.0f)));
        any = true;
    }
    if (!any) return AABB();
    // Any turn of the quad stays within its box's half diagonal times the particle's scale.
    const AABB quad = draw_mesh ? draw_mesh->get_aabb() : AABB(Vector3(-0.5f), Vector3(1.0f));
    // Takes the distance from the mesh origin to its farthest corner. For the fallback box that is
    // sqrt(3 × 0.25), about 0.87, so a particle of scale 2 grows the bounds by about 1.73.
    const float half = glm::length(glm::max(glm::abs(quad.position), glm::abs(quad.position + quad.size)));
    const float grow = reach * half;
    const AABB box(lo, hi - lo);
    return box.grow(grow);
}

// Overwrites one slot with a new particle in the space the simulation uses. All values come from
// the shared generator, so adding, removing or reordering a draw changes every later particle for
// a given seed.
void Particles3D::_spawn(Particle& p, const Transform3D& global) {
    Rng& r = _rng;
    Vector3 pos(0.0f);
    bool world_point = false;
    switch (emission_shape) {
        case EmissionShape::Point:
            break;
        case EmissionShape::Points:
            // With no points to pick from, the particle starts at the node's origin.
            if (!emission_points.empty()) {
                pos = emission_points[r.pick(emission_points.size())];
                world_point = emission_points_world;
            }
            break;
        case EmissionShape::Box:
            pos = Vector3(float(r.randf_range(-1, 1)), float(r.randf_range(-1, 1)), float(r.randf_range(-1, 1))) *
                  emission_box_extents;
            break;
        case EmissionShape::Sphere: {
            // Uniform in the ball: a direction and a cube-rooted radius.
            const Vector3 d = _spread_direction(Vector3(0, 1, 0), 180.0f, r);
            // A draw of 0.125 lands at half the radius, which encloses an eighth of the volume.
            pos = d * (emission_sphere_radius * float(std::cbrt(r.randf())));
            break;
        }
        case EmissionShape::Ring: {
            const float outer = std::max(emission_ring_radius, 0.0f);
            const float inner = std::clamp(emission_ring_inner_radius, 0.0f, outer);
            // Uniform over the annulus area.
            const float rad = std::sqrt(_lerp(inner * inner, outer * outer, float(r.randf())));
            const float a = float(r.randf() * 2.0 * M_PI);
            pos = Vector3(std::cos(a) * rad, float(r.randf_range(-0.5, 0.5)) * emission_ring_height, std::sin(a) * rad);
            break;
        }
    }
    Vector3 vel = _spread_direction(direction, spread, r) *
                  float(r.randf_range(initial_velocity_min, initial_velocity_max));
    // Positions must end up in world space, or in node space with local_coords. World points are
    // therefore converted in the local case alone, and node-space shapes in the world case alone.
    if (!local_coords) {
        if (!world_point) pos = global.xform(pos);
        vel = global.xform_dir(vel);
    } else if (world_point) {
        pos = global.affine_inverse().xform(pos);
    }
    p.pos = pos;
    p.vel = vel;
    p.age = 0.0f;
    const float life = std::max(_finite(lifetime, 1.0f), 0.001f);
    // A lifetime of 2 with randomness 0.5 gives lives between 1 and 2 seconds.
    p.life = life * (1.0f - std::clamp(randomness, 0.0f, 1.0f) * float(r.randf()));
    p.angle = 0.0f;
    p.ang_vel = float(r.randf_range(angular_velocity_min, angular_velocity_max));
    p.damping = float(r.randf_range(damping_min, damping_max));
    p.scale = float(r.randf_range(scale_min, scale_max));
    p.anim_speed = float(r.randf_range(anim_speed_min, anim_speed_max));
    p.anim_offset = float(r.randf_range(anim_offset_min, anim_offset_max));
    p.alive = true;
}

// Advances every live particle by dt, then spawns the slots whose phase falls in this step's part
// of the cycle. New particles get no motion until the next step.
void Particles3D::_step(double dt, const Transform3D& global) {
    _time += dt;
    // Motion and death first, so a slot that dies this step can be reborn in it.
    const Vector3 g = local_coords ? global.affine_inverse().xform_dir(gravity) : gravity;
    const bool turb = turbulence_enabled && turbulence_strength != 0.0f;
    const float fdt = float(dt);
    for (Particle& p : _particles) {
        if (!p.alive) continue;
        p.age += fdt;
        if (p.age >= p.life) {
            p.alive = false;
            continue;
        }
        Vector3 acc = g;
        if (turb) acc += _turbulence(p.pos, turbulence_scale, _time) * turbulence_strength;
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest, -9.8 over 0.1 seconds gives -0.98 and a move of -0.098.
        p.vel += acc * fdt;
        if (p.damping > 0.0f) {
            const float speed = glm::length(p.vel);
            // Damping takes off a fixed speed and stops at zero, so it cannot reverse the motion.
            // Speed 3 with damping 10 over 0.1 seconds becomes 2.
            if (speed > 0.0f) p.vel *= std::max(0.0f, speed - p.damping * fdt) / speed;
        }
        p.pos += p.vel * fdt;
        p.angle += p.ang_vel * fdt;
    }
    // Births: the slots whose phase the cycle passes in [cycle, cycle + dt / lifetime).
    const double life = std::max(double(_finite(lifetime, 1.0f)), 0.001);
    const double from = _cycle;
    const double to = _cycle + dt / life;
    // Decided before the cycle wraps, so the step that finishes a one-shot cycle still spawns its
    // last slots.
    const bool can_emit = emitting && !(one_shot && _cycled_once);
    if (can_emit) {
        const float ratio = std::clamp(_finite(amount_ratio, 1.0f), 0.0f, 1.0f);
        const int active = std::clamp(int(std::lround(double(_amount) * ratio)), 0, _amount);
        const double spread_share = 1.0 - std::clamp(double(explosiveness), 0.0, 1.0);
        for (int i = 0; i < active; ++i) {
            // With 8 slots and explosiveness 0.5, slot 4 has phase 4/8 × 0.5 = 0.25. The window is
            // half open, so a phase on the border of two steps fires in one of them; a window from
            // 0.95 to 1.05 catches slot 0 as 0 + 1.
            const double phase = double(i) / double(_amount) * spread_share;
            // The phase may be passed in this cycle or, after a wrap, in the next.
            const bool hit = (phase >= from && phase < to) || (one_shot ? false : phase + 1.0 >= from && phase + 1.0 < to);
            if (hit) _spawn(_particles[size_t(i)], global);
        }
    }
    _cycle = to;
    if (_cycle >= 1.0) {
        // Drops whole cycles and keeps the fraction, so a long step ending at 2.3 continues from
        // 0.3.
        _cycle -= std::floor(_cycle);
        // Testing can_emit means a cycle that passes while emission is off does not use up the one
        // shot.
        if (one_shot && can_emit) {
            _cycled_once = true;
            emitting = false;
        }
    }
    int alive = 0;
    for (const Particle& p : _particles) alive += p.alive ? 1 : 0;
    _alive_count = alive;
}

Particles3D::View Particles3D::_view_of(const Particle& p) const {
    View v;
    const float t = p.life > 0.0f ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
    v.position = p.pos;
    v.velocity = p.vel;
    v.age = p.age;
    v.life = p.life;
    v.scale = p.scale * scale_curve.sample(t, 1.0f);
    v.angle = p.angle;
    const Color ramp = color_ramp.sample(t, Color(1, 1, 1, 1));
    v.color = Color(color.r * ramp.r, color.g * ramp.g, color.b * ramp.b, color.a * ramp.a);
    const int frames = std::max(anim_h_frames, 1) * std::max(anim_v_frames, 1);
    const float f = p.anim_offset + p.anim_speed * t;
    // Keeps the fraction of f, so the flip-book loops: on a 4 × 4 sheet f = 1.3 gives 0.3 × 16 =
    // 4.8, frame 4. The modulo guards against rounding up to the frame count.
    v.frame = float(int(std::floor((f - std::floor(f)) * float(frames))) % frames);
    return v;
}

// The index counts live particles in slot order, not slots, so it can mean another particle after
// a step. Past the end, a default View comes back.
Particles3D::View Particles3D::get_particle(int index) const {
    int k = 0;
    for (const Particle& p : _particles)
        if (p.alive && k++ == index) return _view_of(p);
    return {};
}

// Encloses particle centres alone, without the quad margin that _drawn_bounds() adds.
AABB Particles3D::capture_aabb() const {
    const Transform3D to_local = local_coords ? Transform3D() : get_global_transform().affine_inverse();
    bool any = false;
    Vector3 lo(0.0f), hi(0.0f);
    for (const Particle& p : _particles) {
        if (!p.alive) continue;
        const Vector3 q = local_coords ? p.pos : to_local.xform(p.pos);
        lo = any ? glm::min(lo, q) : q;
        hi = any ? glm::max(hi, q) : q;
        any = true;
    }
    return any ? AABB(lo, hi - lo) : AABB();
}

void Particles3D::_write_instances(const Transform3D& global) {
    if (!multimesh) return;
    if (multimesh->mesh != draw_mesh) multimesh->mesh = draw_mesh;
    if (multimesh->get_instance_count() != _amount) multimesh->set_instance_count(_amount);
    const Transform3D to_local = local_coords ? Transform3D() : global.affine_inverse();
    // Live particles packed to the front: the first get_particle_count() instances are drawn.
    int k = 0;
    for (const Particle& p : _particles) {
        if (!p.alive) continue;
        const View v = _view_of(p);
        const float a = glm::radians(v.angle);
        const float c = std::cos(a) * v.scale, sn = std::sin(a) * v.scale;
        Transform3D xf;
        // The columns are a turn about Z times the scale: at 90 degrees and scale 2, the quad's X
        // axis becomes (0, 2, 0).
        xf.basis = Basis(Vector3(c, sn, 0.0f), Vector3(-sn, c, 0.0f), Vector3(0.0f, 0.0f, v.scale));
        const float speed = glm::length(v.velocity);
        if (align_y_to_velocity && speed > 1e-5f) {
            const Vector3 y = v.velocity / speed;
            // The side axis must differ clearly from the motion, or the cross product degenerates
            // when a particle flies along Z.
            const Vector3 side = std::abs(y.z) < 0.9f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
            const Vector3 x = glm::normalize(glm::cross(y, side));
            xf.basis = Basis(x * v.scale, y * v.scale, glm::cross(x, y) * v.scale);
        }
        xf.origin = v.position;
        // Instances live in node space, so world-space particles are taken back through the
        // inverse node transform, which cancels the node's own movement when drawn.
        if (!local_coords) xf = to_local * xf;
        multimesh->set_instance_transform(k, xf);
        multimesh->set_instance_color(k, v.color);
        multimesh->set_instance_custom_data(k, Vector4(v.frame, float(anim_h_frames), float(anim_v_frames), a));
        ++k;
    }
    // Instances from k on keep old data but are not drawn.
    multimesh->set_visible_instance_count(k);
    _stale = false;
    // Without a fixed box the custom one must be cleared, since an off-screen advance() may have
    // left its temporary bounds there.
    if (visibility_aabb.has_volume())
        multimesh->set_custom_aabb(visibility_aabb);
    else
        multimesh->clear_custom_aabb();
}

}  // namespace engine
