#pragma once
// Test fixture for scavenging: a tree holding a world node, a main node outside it (so nothing is
// built) with a bag, a day cycle and a survivor standing at the origin, and a routine that places
// registered interactables.
#include <memory>
#include <string>

#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/registry.h"
#include "game/survivor/player.h"

namespace game::test {

struct ScavengeScene {
    engine::SceneTree tree;
    engine::Node3D* world = nullptr;
    Main m;
    Survival survival;
    DayCycle day;
    Player player;

    ScavengeScene() {
        auto w = std::make_unique<engine::Node3D>("World");
        world = w.get();
        tree.set_current_scene(std::move(w));
        m.survival = &survival;
        m.day = &day;
        day.level = 3.0;
        player.load_default_model = false;
        player.state = Player::LAND;
        at({0.0f, 0.0f, 0.0f});
        survival.bag.clear();
    }

    // The survivor's feet at `p` (its chest is 1.1 m higher on land, 0.45 m in the water).
    void at(const engine::Vector3& p) { player.set_position(p); }

    engine::Node3D* add(const std::string& kind, const engine::Vector3& pos, engine::Dictionary data = {},
                        const std::string& name = "Thing") {
        auto* n = world->add_child(std::make_unique<engine::Node3D>(name));
        n->set_position(pos);
        _register(m, n, kind, data);
        return n;
    }
    // A node whose aim point is `d` m in front of the survivor's chest (reach and aim height given).
    engine::Node3D* add_at_chest(const std::string& kind, float d, engine::Dictionary data = {}) {
        const engine::Vector3 chest = player.chest_pos();
        const float hy = float(data.get("hy", 0.3).to_float(0.3));
        return add(kind, {chest.x, chest.y - hy, chest.z + d}, std::move(data));
    }
};

inline engine::Dictionary dict(std::initializer_list<std::pair<const char*, engine::Variant>> kv) {
    engine::Dictionary d;
    for (const auto& [k, v] : kv) d.set(k, v);
    return d;
}

inline engine::Array give_rows(std::initializer_list<std::tuple<const char*, int, double>> rows) {
    engine::Array out;
    for (const auto& [id, n, chance] : rows) {
        engine::Array r;
        r.push_back(id);
        r.push_back(int64_t(n));
        r.push_back(chance);
        out.push_back(r);
    }
    return out;
}

}  // namespace game::test
