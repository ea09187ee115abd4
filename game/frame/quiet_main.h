#pragma once
// Test helper: a main node as the current scene of a tree with physics, without its build steps
// or its frame, for the routines that place things and probe the world around them.
#include <memory>

#include "engine/physics/physics_space.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"

namespace game::test {

struct QuietMain {
    class Quiet : public Main {
    public:
        void _ready() override {}
        void _process(double) override {}
    };
    engine::SceneTree tree;
    Main* main = nullptr;

    QuietMain() {
        tree.add_service(std::make_unique<engine::PhysicsSpace>());
        auto owned = std::make_unique<Quiet>();
        main = owned.get();
        tree.set_current_scene(std::move(owned));
    }
};

}  // namespace game::test
