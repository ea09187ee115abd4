#pragma once
// The drawable nodes, lights and cameras that are inside a scene tree, listed as they enter and
// leave, so the renderer builds its list without walking the whole tree every frame. Entries are
// removed when a node leaves its tree or is destroyed, so the pointers here are always live.
// Main thread only.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

class SceneTree;
class GeometryInstance3D;
class Light3D;
class Camera3D;
class SubViewport;

// An unordered list with O(1) removal; each member remembers its slot.
template <class T>
class NodeRegistry {
public:
    void add(T* node, size_t& slot) {
        if (slot != NONE) return;
        slot = _items.size();
        _items.push_back(node);
        _slots.push_back(&slot);
    }
    void remove(size_t& slot) {
        if (slot == NONE || slot >= _items.size()) return;
        const size_t last = _items.size() - 1;
        _items[slot] = _items[last];
        _slots[slot] = _slots[last];
        *_slots[slot] = slot;
        _items.pop_back();
        _slots.pop_back();
        slot = NONE;
    }
    const std::vector<T*>& items() const { return _items; }
    static constexpr size_t NONE = size_t(-1);

private:
    std::vector<T*> _items;
    std::vector<size_t*> _slots;
};

struct RenderRegistry {
    NodeRegistry<GeometryInstance3D> geometries;
    NodeRegistry<Light3D> lights;
    NodeRegistry<Camera3D> cameras;
    NodeRegistry<SubViewport> viewports;
};

RenderRegistry& render_registry();

}  // namespace engine
