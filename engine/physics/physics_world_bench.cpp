// Cost of the collision world's per-step work against a town-sized set of static boxes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/rng.h"
#include "engine/physics/physics_test_scene.h"

namespace engine {
namespace {

using namespace physics_test;

// `count` boxes scattered over a 200 x 200 m square on a floor, as one static body per box
// (roof-top props) plus one body holding every box (far collision) when `one_body` is set.
void build_town(PhysicsWorld& w, int count, bool one_body) {
    add_floor(w);
    Rng rng(7);
    const BodyId far = one_body ? w.create_body({}) : BodyId{};
    for (int i = 0; i < count; ++i) {
        const Vector3 centre(rng.randf_range(-100.0f, 100.0f), rng.randf_range(0.5f, 3.0f),
                             rng.randf_range(-100.0f, 100.0f));
        const Vector3 half(rng.randf_range(0.3f, 3.0f), rng.randf_range(0.3f, 3.0f), rng.randf_range(0.3f, 3.0f));
        if (one_body) {
            w.add_shape(far, ShapeDesc::box(half), at(centre));
        } else {
            add_box(w, centre, half);
        }
    }
}

// One fixed step of a game frame: the character walks in a circle with gravity, the camera makes
// three sphere sweeps and the game twenty rays.
void BM_StepWithCharacterSweepsAndRays(benchmark::State& state) {
    PhysicsWorld w;
    build_town(w, int(state.range(0)), state.range(1) != 0);
    const BodyId body = add_capsule(w, {0, 0.01f, 0});
    CharacterBody c(w, body);
    const BodyId exclude[] = {body};
    double t = 0.0;
    int hits = 0;
    for (auto _ : state) {
        t += 1.0 / 60.0;
        c.velocity.x = 3.0f * float(std::cos(t * 0.5));
        c.velocity.z = 3.0f * float(std::sin(t * 0.5));
        if (!c.is_on_floor()) c.velocity.y -= DEFAULT_GRAVITY / 60.0f;
        c.move_and_slide(1.0 / 60.0);
        w.step(1.0 / 60.0);
        const Vector3 p = c.get_position();
        const QueryFilter filter{.exclude = exclude};
        const Vector3 head = p + Vector3(0, 1.58f, 0);
        hits += w.cast_sphere(p + Vector3(0, 0.35f, 0), head, 0.22f, filter).hit;
        hits += w.cast_sphere(head, head + Vector3(-1.6f, 0.3f, -1.6f), 0.22f, filter).hit;
        hits += w.cast_sphere(head, head + Vector3(1.6f, 0.3f, 1.6f), 0.22f, filter).hit;
        for (int i = 0; i < 20; ++i) {
            const float a = float(i) * 0.314f;
            const Vector3 dir = i == 0 ? Vector3(0, -40, 0) : Vector3(std::sin(a) * 16.0f, -2.0f, std::cos(a) * 16.0f);
            hits += w.intersect_ray(p + Vector3(0, 1, 0), p + Vector3(0, 1, 0) + dir, filter).hit;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(state.range(1) ? "boxes in one body" : "one body per box");
}
BENCHMARK(BM_StepWithCharacterSweepsAndRays)->Args({1000, 0})->Args({1000, 1})->Args({4000, 0});

void BM_Ray40m(benchmark::State& state) {
    PhysicsWorld w;
    build_town(w, int(state.range(0)), false);
    Rng rng(3);
    int hits = 0;
    for (auto _ : state) {
        const Vector3 from(rng.randf_range(-100.0f, 100.0f), 20.0f, rng.randf_range(-100.0f, 100.0f));
        hits += w.intersect_ray(from, from + Vector3(0, -40, 0)).hit;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Ray40m)->Arg(1000)->Arg(4000);

void BM_SphereSweep(benchmark::State& state) {
    PhysicsWorld w;
    build_town(w, int(state.range(0)), false);
    Rng rng(5);
    int hits = 0;
    for (auto _ : state) {
        const Vector3 from(rng.randf_range(-100.0f, 100.0f), 2.0f, rng.randf_range(-100.0f, 100.0f));
        hits += w.cast_sphere(from, from + Vector3(2.3f, 0.3f, 0.0f), 0.22f).hit;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_SphereSweep)->Arg(1000)->Arg(4000);

}  // namespace
}  // namespace engine
