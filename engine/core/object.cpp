/*
 * Gives each object a slot in one mutex-guarded table at construction and takes it back at
 * destruction; an id resolves when its generation matches the slot's. Freed slots are recycled,
 * while the serial behind the printable name comes from a separate counter that only goes up. Tags
 * sit in a vector that is searched linearly, outside the lock.
 */
#include "engine/core/object.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// The process-wide slot table. Slot 0 is reserved for "no object".
struct SlotTable {
    std::mutex mutex;
    // The initial entry is slot 0, so the first object lands at index 1.
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> free_slots;
    size_t live = 0;
};

SlotTable& table() {
    static SlotTable t;
    return t;
}

// Relaxed order is enough: only distinct values matter, and no other data is published through the
// counter.
std::atomic<uint64_t> next_serial{1};

}  // namespace

Object::Object() : _serial(next_serial.fetch_add(1, std::memory_order_relaxed)) {
    SlotTable& t = table();
    std::lock_guard lock(t.mutex);
    uint32_t slot;
    if (!t.free_slots.empty()) {
        slot = t.free_slots.back();
        t.free_slots.pop_back();
    } else {
        slot = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[slot].object = this;
    _id = ObjectId{slot, t.slots[slot].generation};
    ++t.live;
}

// Runs after derived destructors, so the id still resolves while they execute. Freeing slot 3 at
// generation 1 leaves it at 2: the old id {3, 1} no longer matches, and the next owner gets {3,
// 2}.
Object::~Object() {
    SlotTable& t = table();
    std::lock_guard lock(t.mutex);
    Slot& s = t.slots[_id.slot];
    s.object = nullptr;
    // Generation 0 is skipped so that ObjectId{slot, 0} never names a live object.
    if (++s.generation == 0) s.generation = 1;
    t.free_slots.push_back(_id.slot);
    --t.live;
}

Object* object_from_id(ObjectId id) {
    if (id.is_null()) return nullptr;
    SlotTable& t = table();
    std::lock_guard lock(t.mutex);
    if (id.slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.slot];
    return s.generation == id.generation ? s.object : nullptr;
}

size_t live_object_count() {
    SlotTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.live;
}

std::string Object::unique_name() const { return "m" + std::to_string(_serial); }

// The pointer aims into _meta, so use it before the next set or remove.
const Variant* Object::_find_meta(std::string_view name) const {
    for (const auto& [key, value] : _meta) {
        if (key == name) return &value;
    }
    return nullptr;
}

void Object::set_meta(std::string_view name, Variant value) {
    for (auto& [key, v] : _meta) {
        if (key == name) {
            v = std::move(value);
            return;
        }
    }
    _meta.emplace_back(std::string(name), std::move(value));
}

Variant Object::get_meta(std::string_view name, const Variant& def) const {
    const Variant* v = _find_meta(name);
    return v ? *v : def;
}

bool Object::has_meta(std::string_view name) const { return _find_meta(name) != nullptr; }

void Object::remove_meta(std::string_view name) {
    std::erase_if(_meta, [&](const auto& entry) { return entry.first == name; });
}

std::vector<std::string> Object::meta_keys() const {
    std::vector<std::string> keys;
    keys.reserve(_meta.size());
    for (const auto& entry : _meta) keys.push_back(entry.first);
    return keys;
}

}  // namespace engine
