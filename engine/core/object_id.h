#pragma once
// A weak handle to an engine object: a slot index plus the generation the slot had when the
// handle was taken. A freed object bumps its slot's generation, so stale handles stop resolving.
#include <cstdint>
#include <functional>

namespace engine {

struct ObjectId {
    uint32_t slot = 0;        // 0 means "no object"
    uint32_t generation = 0;

    bool is_null() const { return slot == 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

}  // namespace engine

template <>
struct std::hash<engine::ObjectId> {
    size_t operator()(const engine::ObjectId& id) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(id.generation) << 32) | id.slot);
    }
};
