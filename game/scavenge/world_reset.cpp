#include "game/scavenge/world_reset.h"

#include <algorithm>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/light_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/city/props.h"
#include "game/frame/survival.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/dive_block.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/threats/landmarks.h"
#include "game/threats/traps.h"

namespace game {

namespace {

void set_shapes_disabled(engine::Node* n, bool disabled) {
    if (auto* shape = dynamic_cast<engine::CollisionShape3D*>(n)) shape->set_disabled(disabled);
    for (engine::Node* c : n->get_children()) set_shapes_disabled(c, disabled);
}

bool is_prop_kind(const std::string& kind) { return kind == "debris" || kind == "furniture" || kind == "scavenge"; }

bool is_built(const engine::Node3D* n) {
    return n && n->get_parent() && n->get_parent()->get_meta("built", false).as_bool();
}

void drop_from(std::vector<engine::NodeRef<engine::Node3D>>& list, const engine::Node* n) {
    std::erase_if(list, [n](const engine::NodeRef<engine::Node3D>& r) { return !r.get() || r.get() == n; });
}

}  // namespace

void set_prop_present(Main& m, engine::Node3D* node, bool present) {
    if (!node) return;
    node->set_visible(present);
    _cshadow_set(m, node, present && !tag_b(node, "floated"));
    const engine::NodeRef<engine::Node3D> ref(node);
    auto apply = [ref, present] {
        if (engine::Node3D* n = ref.get()) set_shapes_disabled(n, !present);
    };
    if (engine::SceneTree* tree = node->get_tree()) {
        tree->call_deferred(apply);
    } else {
        apply();
    }
}

void _reset_world(Main& m) {
    // 1. Floated props home again, washed-up wreckage gone (the city's).
    m._routine(MainRoutine::ResetFloats);
    // 2. Every pickup and drop cleared; new loot scattered (the dive buildings').
    _spawn_loot(m);
    // 3. Floating pieces back at their homes.
    for (const auto& ref : m.debris) {
        engine::Node3D* n = ref.get();
        if (!n) continue;
        const engine::Variant home = n->get_meta("home");
        if (home.is_vector3()) n->set_global_position(home.as_vector3());
    }
    // 4. Traps and landmarks.
    if (m.traps) m.traps->reset();
    if (m.landmarks) m.landmarks->reset();
    // 5. A burning torch is put out.
    m.torch_left = 0.0;
    m._routine(MainRoutine::FreeTorch);
    // 6. Everything searchable can be searched again and is back in place.
    for (const auto& ref : m.interactables) {
        engine::Node3D* n = ref.get();
        if (!n) continue;
        n->set_meta("searched", false);
        if (is_prop_kind(tag_s(n, "kind"))) set_prop_present(m, n, true);
    }
    // 7. What the survivor built is gone.
    std::vector<engine::Node*> builds;
    for (const auto& ref : m.structures) {
        engine::Node3D* n = ref.get();
        if (!is_built(n)) continue;
        drop_from(m.interactables, n);
        if (std::find(builds.begin(), builds.end(), n->get_parent()) == builds.end()) builds.push_back(n->get_parent());
    }
    std::erase_if(m.structures, [](const engine::NodeRef<engine::Node3D>& r) { return !r.get() || is_built(r.get()); });
    for (engine::Node* b : builds) b->queue_free();
    m.bridges.clear();
    exit_bridge_mode(m);
    // 8. The camp's own pit back in the lists, its light on and its fire out.
    if (engine::Node3D* pit = m.camp_pit.get()) {
        const auto listed = [pit](const std::vector<engine::NodeRef<engine::Node3D>>& list) {
            return std::any_of(list.begin(), list.end(), [pit](const auto& r) { return r.get() == pit; });
        };
        if (!listed(m.structures)) m.structures.emplace_back(pit);
        if (!listed(m.interactables)) m.interactables.emplace_back(pit);
        const engine::Variant light = pit->get_meta("light");
        if (light.is_object()) {
            if (auto* l = dynamic_cast<engine::Node3D*>(engine::object_from_id(light.as_object()))) l->set_visible(true);
        }
        _set_fire(m, pit, false);
    }
    // 9. Needs full, the bag holding the starting water, the needs running.
    if (m.survival) {
        m.survival->reset();
        m.survival->paused = false;
    }
    // 10. The stash is empty.
    m.stash_items.clear();
}

}  // namespace game
