#pragma once
// WorldEnvironment: the node that gives its world (the main view, or the SubViewport it sits
// under) an Environment. While one is in the tree the renderer draws with it instead of
// Renderer::environment; assigning another Environment swaps the look from the next frame on
// (under water and back). With several in one world the first to enter wins (logged).
#include <memory>

#include "engine/render/environment.h"
#include "engine/scene/node.h"

namespace engine {

class SceneTree;
class SubViewport;

class WorldEnvironment : public Node {
public:
    explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) {}
    ~WorldEnvironment() override;
    const char* get_class() const override { return "WorldEnvironment"; }

    std::shared_ptr<Environment> environment;

    const SubViewport* get_world_owner() const { return _world; }

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    const SubViewport* _world = nullptr;
    bool _listed = false;
};

// The environment node of `world` (null: the main view) in `tree`, or null when it has none or
// its node holds no Environment.
const WorldEnvironment* find_world_environment(const SceneTree* tree, const SubViewport* world);
// Fills `out` from the world's environment node when there is one (with the world's captured
// reflection probe unless `with_probe` is false); otherwise copies `fallback`.
void resolve_environment(const SceneTree* tree, const SubViewport* world, const EnvironmentData& fallback,
                         EnvironmentData& out, bool with_probe = true);

}  // namespace engine
