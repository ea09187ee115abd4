#pragma once
// Particles3D: one CPU particle system, simulated the same headless and drawn as instanced quads
// (a MultiMesh of `draw_mesh`; give it a material with a billboard mode to face the camera).
//
// Emission runs on a cycle of `lifetime` seconds: particle slot i is (re)born when the cycle
// passes its phase, i / amount × (1 − explosiveness) of the way through, so explosiveness 1 births
// every slot at once. Only the first amount × amount_ratio slots are reborn. `one_shot` runs one
// cycle and then stops emitting. Changing `lifetime` while emitting keeps the cycle's position.
//
//     auto* rain = rig->add_child(std::make_unique<engine::Particles3D>("Rain"));
//     rain->set_amount(2400);
//     rain->lifetime = 1.1f;
//     rain->preprocess = 1.1f;
//     rain->local_coords = false;
//     rain->emission_shape = engine::EmissionShape::Box;
//     rain->emission_box_extents = {16, 1, 16};
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/render/multimesh_instance_3d.h"

namespace engine {

enum class EmissionShape : uint8_t { Point, Points, Box, Sphere, Ring };

// Up to three keys over a particle's life (offsets 0..1, ascending), linear between them; values
// before the first key and after the last hold.
template <class T>
struct LifeRamp {
    int count = 0;
    std::array<float, 3> offsets{};
    std::array<T, 3> values{};

    void add(float offset, const T& value) {
        if (count < 3) offsets[size_t(count)] = offset, values[size_t(count)] = value, ++count;
    }
    T sample(float t, const T& fallback) const;
};

class Particles3D : public MultiMeshInstance3D {
public:
    explicit Particles3D(std::string name = "Particles3D");
    ~Particles3D() override;
    const char* get_class() const override { return "Particles3D"; }

    // --- emission ---
    bool emitting = true;
    float amount_ratio = 1.0f;    // 0..1 of the slots that are reborn
    float lifetime = 1.0f;        // seconds
    float preprocess = 0.0f;      // seconds simulated when the system first runs or restarts
    bool one_shot = false;
    float explosiveness = 0.0f;   // 0..1
    float randomness = 0.0f;      // 0..1: shortens each particle's life by up to this share
    float speed_scale = 1.0f;
    bool local_coords = true;     // false: particles stay where they were born as the node moves
    uint64_t seed = 1;

    EmissionShape emission_shape = EmissionShape::Point;
    Vector3 emission_box_extents{1.0f};     // half extents
    float emission_sphere_radius = 1.0f;
    float emission_ring_radius = 1.0f;
    float emission_ring_inner_radius = 0.0f;
    float emission_ring_height = 0.0f;      // along the ring's axis (local Y)
    std::vector<Vector3> emission_points;   // Points: in world space when !local_coords
    bool emission_points_world = false;     // Points are world positions (re-set each frame)

    // --- motion ---
    Vector3 direction{1.0f, 0.0f, 0.0f};
    float spread = 45.0f;  // degrees around `direction`
    float initial_velocity_min = 0.0f, initial_velocity_max = 0.0f;
    Vector3 gravity{0.0f, -9.8f, 0.0f};
    float damping_min = 0.0f, damping_max = 0.0f;  // speed lost per second (m/s²)
    float angular_velocity_min = 0.0f, angular_velocity_max = 0.0f;  // degrees per second
    bool turbulence_enabled = false;
    float turbulence_strength = 0.6f;   // m/s² of push
    float turbulence_scale = 1.5f;      // metres per noise cell

    // --- look ---
    float scale_min = 1.0f, scale_max = 1.0f;
    LifeRamp<float> scale_curve;        // times the particle's scale over its life
    Color color{1, 1, 1, 1};
    LifeRamp<Color> color_ramp;         // times `color` over the life
    // Each quad's Y axis points along its particle's motion (a streak falls along its path); with a
    // material in the FixedY billboard mode it still turns about that axis to face the camera.
    bool align_y_to_velocity = false;
    int anim_h_frames = 1, anim_v_frames = 1;            // flip-book grid (4 × 4)
    float anim_speed_min = 0.0f, anim_speed_max = 0.0f;  // flip-book loops per lifetime
    float anim_offset_min = 0.0f, anim_offset_max = 0.0f;  // random start frame share 0..1
    // The quad drawn for each particle (default: 1 × 1 facing +Z). Each instance's custom data is
    // (frame, anim_h_frames, anim_v_frames, spin in radians): a material in the Particles
    // billboard mode draws that one cell of its sheet, turned by the spin.
    std::shared_ptr<Mesh> draw_mesh;
    // Fixed bounds in the node's space; an empty box means "the live particles' box".
    AABB visibility_aabb;

    // Slots (the most particles alive at once). Resets the system.
    void set_amount(int amount);
    int get_amount() const { return _amount; }
    // Particles alive now.
    int get_particle_count() const { return _alive_count; }
    bool is_emitting() const { return emitting; }
    // Clears every particle and starts a new cycle (emitting again, preprocess re-run).
    void restart();
    // Runs the simulation by `delta` seconds (× speed_scale); _process calls this each frame.
    void advance(double delta);
    // The live particles' box in the node's space (empty with none alive).
    AABB capture_aabb() const;

    // A live particle's state, for tests and game queries (index < get_particle_count()).
    struct View {
        Vector3 position;  // node space when local_coords, else world
        Vector3 velocity;
        float age = 0.0f, life = 0.0f, scale = 1.0f, angle = 0.0f, frame = 0.0f;
        Color color;
    };
    View get_particle(int index) const;

    // Every system in every tree stops emitting (or starts again); hidden ones stay hidden.
    static void set_all_emitting(bool on);
    static void set_all_visible(bool on);

    // Whether the instances hold this frame's particles. A system the last render list left out
    // (off screen, out of range, hidden) keeps simulating but writes its instances only when a
    // pass is about to draw it; until then its bounds are the live particles' box, so coming back
    // into view is seen.
    bool instances_current() const { return !_stale; }
    void _about_to_draw() override;
    void _left_out() override { _out_of_frame = true; }

protected:
    void _process(double delta) override;

private:
    struct Particle {
        Vector3 pos{0.0f}, vel{0.0f};
        float age = 0.0f, life = 1.0f, angle = 0.0f, ang_vel = 0.0f, damping = 0.0f;
        float scale = 1.0f, anim_speed = 0.0f, anim_offset = 0.0f;
        bool alive = false;
    };
    std::vector<Particle> _particles;
    int _amount = 8;
    int _alive_count = 0;
    double _cycle = 0.0;        // 0..1 position in the emission cycle
    bool _cycled_once = false;  // one-shot: the first cycle is over
    bool _fresh = true;         // preprocess still to run
    double _time = 0.0;         // for the turbulence field
    Rng _rng;
    size_t _listed = size_t(-1);
    bool _out_of_frame = false;  // the last render list drew it in no pass
    bool _stale = false;         // the instances are older than the particles

    // The live particles' box in the node's space, grown by the largest drawn quad.
    AABB _drawn_bounds(const Transform3D& global) const;

    View _view_of(const Particle& p) const;
    void _spawn(Particle& p, const Transform3D& global);
    void _step(double dt, const Transform3D& global);
    void _write_instances(const Transform3D& global);
};

}  // namespace engine
