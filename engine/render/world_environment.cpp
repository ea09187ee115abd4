/*
 * Keeps one list of the environment nodes that are in a tree and answers which of them a given
 * tree and world draws with. Nodes join the list on attach and leave it on detach or destruction,
 * so it holds no pointer to a destroyed node. resolve_environment() looks the node up through
 * find_world_environment() and converts its Environment, with the look of an active reflection
 * probe when there is one.
 */
#include "engine/render/world_environment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/reflection_probe.h"
#include "engine/render/sub_viewport.h"

namespace engine {

namespace {

// In order of entering, so the first one of a world wins. Main thread only.
std::vector<WorldEnvironment*>& _listed_nodes() {
    static std::vector<WorldEnvironment*> nodes;
    return nodes;
}

void _unlist(WorldEnvironment* node) {
    auto& v = _listed_nodes();
    v.erase(std::remove(v.begin(), v.end(), node), v.end());
}

}  // namespace

WorldEnvironment::~WorldEnvironment() {
    if (_listed) _unlist(this);
}

void WorldEnvironment::_on_tree_attach() {
    Node::_on_tree_attach();
    _world = world_owner_of(this);
    // Asked before this node is listed, so it cannot find itself.
    if (find_world_environment(get_tree(), _world) != nullptr)
        log_warning("WorldEnvironment: its world already has one; the first keeps drawing");
    if (!_listed) _listed_nodes().push_back(this);
    _listed = true;
}

void WorldEnvironment::_on_tree_detach() {
    if (_listed) _unlist(this);
    _listed = false;
    Node::_on_tree_detach();
}

const WorldEnvironment* find_world_environment(const SceneTree* tree, const SubViewport* world) {
    if (!tree) return nullptr;
    // A node without an Environment is passed over, so a later one of the same world can be found
    // instead.
    for (const WorldEnvironment* n : _listed_nodes())
        if (n->get_tree() == tree && n->get_world_owner() == world && n->environment) return n;
    return nullptr;
}

void resolve_environment(const SceneTree* tree, const SubViewport* world, const EnvironmentData& fallback,
                         EnvironmentData& out, bool with_probe) {
    const WorldEnvironment* node = find_world_environment(tree, world);
    if (!node) {
        out = fallback;
        return;
    }
    const ReflectionProbe* probe = with_probe ? ReflectionProbe::active_in(tree, world) : nullptr;
    if (!probe) {
        out = node->environment->to_render_data();
        return;
    }
    ProbeLook look;
    look.capture = probe->get_capture();
    look.box = probe->get_world_box();
    look.origin = probe->get_capture_origin();
    // std::clamp lets NaN through, so a value that is not finite is replaced by 1 first.
    look.intensity = std::isfinite(probe->intensity) ? std::clamp(probe->intensity, 0.0f, 16.0f) : 1.0f;
    look.box_projection = probe->box_projection;
    out = node->environment->to_render_data(&look);
}

}  // namespace engine
