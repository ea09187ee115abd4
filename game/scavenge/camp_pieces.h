#pragma once
// Pieces of a camp that the builders lay: the fire pit (a "firepit" structure), a ring of rough
// stones round it and the dark contact bands about the feet of roof plant.
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Node;
class Node3D;
class OmniLight3D;
}  // namespace engine

namespace game {

class Main;

// Flames at `point` under `parent` (size 1 for a camp fire): a world-space emitter of camera-facing,
// additive flip-book quads rising from a small sphere; it starts switched off.
engine::Node3D* _fire_fx(Main& m, const engine::Vector3& point, engine::Node* parent, float size = 1.0f);

// A new fire pit "FirePit" at `pos` under `parent`, tagged with its `light` and its `flames`,
// registered as a "firepit" (reach 2.0 m, height 0.3 m, unlit), listed in `structures` and unlit:
// flames hidden, light dark.
engine::Node3D* _make_pit(Main& m, const engine::Vector3& pos, engine::OmniLight3D* light, engine::Node* parent);

// One mesh of `count` rough stones spaced evenly on a circle of about `radius` round `centre`
// under `parent`, each stone's angle, distance and size jittered from a generator seeded with
// seed + 4011; about one stone in three brick-red, the rest grey. The same arguments give the same ring.
engine::Node3D* _rubble_ring(Main& m, const engine::Vector3& centre, int count, float radius, const engine::Vector3& stone,
                             engine::Node* parent, int seed);

}  // namespace game
