#pragma once
// The common base of render data (meshes, materials, textures, multimeshes).
//
// A resource is shared by std::shared_ptr. It carries a process-unique id, which a render device
// uses as the key of its uploaded copy (never the address, which can be reused after a free), and
// a version that rises with every change the device must see, so uploads happen lazily and only
// when the data changed.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class RenderResource {
public:
    RenderResource() : _rid(_next_rid()) {}
    RenderResource(const RenderResource& o) : name(o.name), path(o.path), _rid(_next_rid()) {}
    RenderResource& operator=(const RenderResource& o) {
        name = o.name;
        path = o.path;
        changed();
        return *this;
    }
    virtual ~RenderResource() = default;

    std::string name;  // imported or given name ("head", "jacket"), kept for lookups
    std::string path;  // the file it came from, if any

    uint64_t rid() const { return _rid; }
    uint32_t version() const { return _version; }
    // Marks the data as changed so the device re-uploads it on next use.
    void changed() { ++_version; }

private:
    uint64_t _rid;
    uint32_t _version = 1;
    static uint64_t _next_rid() {
        static std::atomic<uint64_t> counter{1};
        return counter.fetch_add(1, std::memory_order_relaxed);
    }
};

}  // namespace engine
