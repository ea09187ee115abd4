#pragma once
// Pieces of a camp that the builders lay: the fire pit (a "firepit" structure), a ring of rough
// stones round it and the dark contact bands about the feet of roof plant.
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Node;
class Rng;
class SurfaceTool;
class Node3D;
class OmniLight3D;
class Particles3D;
}  // namespace engine

namespace game {

class Main;

// Flames at `point` under `parent` (size 1 for a camp fire): a world-space emitter of camera-facing,
// additive flip-book quads rising from a small sphere, burning from the start. From size 0.8 up it
// carries a child "Embers": ten soft sparks that rise, wander and cool from orange to dark red.
engine::Node3D* _fire_fx(Main& m, const engine::Vector3& point, engine::Node* parent, float size = 1.0f);
// Lights or puts out the flames of `_fire_fx` and their embers (the flames also show or hide).
void set_fire_fx(engine::Particles3D* flames, bool on);

// A new fire pit "FirePit" at `pos` under `parent`, tagged with its `light` and its `flames`,
// registered as a "firepit" (reach 2.0 m, height 0.3 m, unlit), listed in `structures` and unlit:
// flames hidden, light dark.
engine::Node3D* _make_pit(Main& m, const engine::Vector3& pos, engine::OmniLight3D* light, engine::Node* parent);

// One mesh of `count` lumpy stones (`_rubble_chunk`) spaced evenly on a circle of about `radius`
// round `centre` under `parent`, each stone's angle, distance, size, tint and turn jittered from a
// generator seeded with seed + 4011; about one stone in three brick-red, the rest grey; textured
// with concrete, tinted by the vertex colours. The same arguments give the same ring.
engine::Node3D* _rubble_ring(Main& m, const engine::Vector3& centre, int count, float radius, const engine::Vector3& stone,
                             engine::Node* parent, int seed);

// One stone into `st`: a cube rounded toward a sphere, its 26 surface points jittered from `rng`
// and flattened underneath, `size` across, turned by `turn`, sitting on `centre`. Its colour runs
// from `tint` toward soot on the faces turned to `ring_centre` and on its top. Every face is a
// 2 x 2 grid of squares, two flat-shaded triangles each: 48 triangles, 144 vertices.
void _rubble_chunk(engine::SurfaceTool& st, engine::Rng& rng, const engine::Vector3& centre, const engine::Vector3& size,
                   const engine::Basis& turn, const engine::Color& tint, const engine::Vector3& ring_centre);

// A campfire's ring at `point` under `parent`: nine stones of about 0.26 x 0.18 x 0.2 m on a 0.5 m
// circle (`_rubble_ring` with `seed`) and three charred logs crossed in it, as children of the ring.
engine::Node3D* _stone_ring(Main& m, const engine::Vector3& point, engine::Node* parent, int seed);

}  // namespace game
