#pragma once
// Object: the base of every node and resource. Gives each instance a weak id, tags and a class name.
//
// Ids. Every live Object owns one slot of a process-wide table. An ObjectId is the slot plus the
// generation the slot had when the object took it; freeing the object bumps the generation, and the
// slot is then reused by a later object. So object_from_id() of a stale id answers null, even once
// its slot holds a new object. Slot 0 is never used: a default ObjectId is "no object".
//
// Threads. Creating and destroying objects is safe from any thread (resources are decoded on loader
// workers), and object_from_id() may be asked from any thread, but the pointer it returns, the tags
// and everything else about an object belong to the thread that uses it: the main thread for nodes.
//
// Tags (meta) are Variants under string names, kept in the order they were first set.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object_id.h"
#include "engine/core/trackable.h"
#include "engine/core/variant.h"

namespace engine {

class Object : public Trackable {
public:
    Object();
    // An object is an identity: copies would share its id, so they are refused.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    ObjectId get_instance_id() const { return _id; }
    // The class name, for diagnostics and kind counts ("Node", "Node3D", "MeshInstance3D" ...).
    virtual const char* get_class() const { return "Object"; }
    // A printable name unique in this process, never reused: "m" followed by a serial number.
    std::string unique_name() const;

    void set_meta(std::string_view name, Variant value);
    // The tag under `name`, or `def` when there is none.
    Variant get_meta(std::string_view name, const Variant& def = Variant()) const;
    bool has_meta(std::string_view name) const;
    void remove_meta(std::string_view name);
    std::vector<std::string> meta_keys() const;

private:
    ObjectId _id;
    uint64_t _serial = 0;
    std::vector<std::pair<std::string, Variant>> _meta;

    const Variant* _find_meta(std::string_view name) const;
};

// The live object with this id, or null when it was freed (or the id is null).
Object* object_from_id(ObjectId id);
// Number of live objects; for leak checks in tests.
size_t live_object_count();

// A weak, typed handle to an object: its id plus generation. get() answers null once the object is
// gone, or when the object is not a T. Never keep a raw pointer across frames; keep one of these.
template <class T>
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(std::nullptr_t) {}
    ObjRef(const T* object) : _id(object ? object->get_instance_id() : ObjectId{}) {}
    // A handle stored in a Variant (a tag or a saved list). Any other kind gives a null handle.
    static ObjRef from_variant(const Variant& v) { return ObjRef(v.as_object()); }
    static ObjRef from_id(ObjectId id) { return ObjRef(id); }

    T* get() const {
        Object* o = object_from_id(_id);
        if constexpr (std::is_same_v<T, Object>) {
            return o;
        } else {
            return o ? dynamic_cast<T*>(o) : nullptr;
        }
    }
    bool is_valid() const { return get() != nullptr; }
    bool is_null() const { return _id.is_null(); }
    ObjectId id() const { return _id; }
    Variant to_variant() const { return Variant(_id); }
    void reset() { _id = {}; }

    T* operator->() const { return get(); }
    explicit operator bool() const { return is_valid(); }
    friend bool operator==(const ObjRef& a, const ObjRef& b) { return a._id == b._id; }

private:
    explicit ObjRef(ObjectId id) : _id(id) {}
    ObjectId _id;
};

}  // namespace engine
