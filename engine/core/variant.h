#pragma once
// Variant: the engine's dynamic value. Tags on nodes and resources, the run save's text notation and
// the JSON bridge all hold their data in it.
//
// Value semantics throughout: copying a Variant that holds an Array or a Dictionary copies the whole
// container (a deep copy), so two copies never share state. Reads never fail: every typed getter
// takes a default that is returned when the value holds another kind. There are no implicit
// conversions out of a Variant; a wrong kind never turns silently into 0.
//
// Equality compares kind and value: Int 1 and Float 1.0 are different values (and different
// dictionary keys). Reals compare by value (so -0.0 equals 0.0) except that NaN equals NaN, which
// keeps equality an equivalence and lets any value serve as a hash key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/object_id.h"

namespace engine {

enum class VariantType : uint8_t { Nil, Bool, Int, Float, String, Vector2, Vector3, Color, Array, Dictionary, Object };

class Variant;
class Dictionary;
using Array = std::vector<Variant>;

// A heap cell with value semantics: copying copies the pointee. Lets Variant hold the containers
// that are themselves made of Variants. Internal to Variant.
template <class T>
class _ValueBox {
public:
    explicit _ValueBox(T* p) : _p(p) {}
    _ValueBox(const _ValueBox& o) : _p(o._p ? new T(*o._p) : nullptr) {}
    _ValueBox(_ValueBox&& o) noexcept : _p(std::exchange(o._p, nullptr)) {}
    _ValueBox& operator=(_ValueBox o) noexcept {
        std::swap(_p, o._p);
        return *this;
    }
    ~_ValueBox();

    T* get() const { return _p; }

private:
    T* _p;
};

class Variant {
public:
    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v) : _v(v) {}
    // Every integer type becomes Int (unsigned values above the int64 range wrap).
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Variant(T v) : _v(static_cast<int64_t>(v)) {}
    Variant(double v) : _v(v) {}
    Variant(float v) : _v(static_cast<double>(v)) {}
    Variant(const char* s) : _v(std::string(s ? s : "")) {}
    Variant(std::string s) : _v(std::move(s)) {}
    Variant(std::string_view s) : _v(std::string(s)) {}
    Variant(const engine::Vector2& v) : _v(v) {}
    Variant(const engine::Vector3& v) : _v(v) {}
    Variant(const engine::Color& c) : _v(c) {}
    Variant(engine::Array a);
    Variant(engine::Dictionary d);
    Variant(ObjectId id) : _v(id) {}
    // A pointer of any other kind would otherwise turn into a Bool.
    template <class T>
    Variant(const T*) = delete;

    Variant(const Variant&) = default;
    Variant& operator=(const Variant&) = default;
    // A moved-from Variant is Nil.
    Variant(Variant&& o) noexcept : _v(std::move(o._v)) { o._v = std::monostate{}; }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            _v = std::move(o._v);
            o._v = std::monostate{};
        }
        return *this;
    }
    ~Variant() = default;

    VariantType type() const { return static_cast<VariantType>(_v.index()); }
    static std::string type_name(VariantType t);
    std::string type_name() const { return type_name(type()); }

    bool is_nil() const { return type() == VariantType::Nil; }
    bool is_bool() const { return type() == VariantType::Bool; }
    bool is_int() const { return type() == VariantType::Int; }
    bool is_float() const { return type() == VariantType::Float; }
    bool is_number() const { return is_int() || is_float(); }
    bool is_string() const { return type() == VariantType::String; }
    bool is_vector2() const { return type() == VariantType::Vector2; }
    bool is_vector3() const { return type() == VariantType::Vector3; }
    bool is_color() const { return type() == VariantType::Color; }
    bool is_array() const { return type() == VariantType::Array; }
    bool is_dictionary() const { return type() == VariantType::Dictionary; }
    bool is_object() const { return type() == VariantType::Object; }
    // Nil, Bool, Int, Float, String, Vector2, Vector3 or Color: the kinds a Dictionary key may have.
    bool is_scalar() const { return type() <= VariantType::Color; }

    // Typed reads. Each returns `def` when the value holds another kind.
    bool as_bool(bool def = false) const;
    int64_t as_int(int64_t def = 0) const;       // Int only
    double as_float(double def = 0.0) const;     // Float only
    int64_t to_int(int64_t def = 0) const;       // Int, or a finite Float in int64 range (fraction dropped)
    double to_float(double def = 0.0) const;     // Int or Float
    std::string as_string(std::string_view def = {}) const;
    const std::string& as_string_ref() const;    // the string, or a shared empty one
    engine::Vector2 as_vector2(engine::Vector2 def = engine::Vector2(0.0f)) const;
    engine::Vector3 as_vector3(engine::Vector3 def = engine::Vector3(0.0f)) const;
    engine::Color as_color(engine::Color def = engine::Color()) const;
    ObjectId as_object(ObjectId def = {}) const;
    // The container, or a shared empty one when the value holds another kind.
    const engine::Array& as_array() const;
    const engine::Dictionary& as_dictionary() const;

    // Mutable access to the container. A value of another kind (Nil included) is first replaced by
    // an empty container of the asked kind.
    engine::Array& array();
    engine::Dictionary& dictionary();

    size_t hash() const;
    friend bool operator==(const Variant& a, const Variant& b);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, engine::Vector2, engine::Vector3, engine::Color,
                 _ValueBox<engine::Array>, _ValueBox<engine::Dictionary>, ObjectId>
        _v;
};

struct VariantHasher {
    size_t operator()(const Variant& v) const noexcept { return v.hash(); }
};

// A map ordered by insertion. Keys are scalar Variants (see Variant::is_scalar); keys of different
// kinds never match, so key 3 and key "3" are two entries. Setting an existing key keeps its place.
class Dictionary {
public:
    using Entry = std::pair<Variant, Variant>;
    using const_iterator = std::vector<Entry>::const_iterator;

    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    bool has(const Variant& key) const { return find(key) != nullptr; }
    // The value under `key`, or `def` when absent.
    Variant get(const Variant& key, const Variant& def = {}) const;
    // The value under `key`, or nullptr when absent. The pointer lives until the next insert or erase.
    const Variant* find(const Variant& key) const;
    Variant* find(const Variant& key);
    // Inserts or replaces. A non-scalar key is refused (returns false, nothing changes).
    bool set(const Variant& key, Variant value);
    // The value under `key`, inserting Nil first when absent. A non-scalar key yields a scratch value
    // that is not stored.
    Variant& operator[](const Variant& key);
    bool erase(const Variant& key);  // true when the key was present
    void clear();
    std::vector<Variant> keys() const;
    std::vector<Variant> values() const;

    // (key, value) pairs in insertion order.
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    const Entry& entry_at(size_t i) const { return _entries[i]; }

    // Same entries in the same order.
    friend bool operator==(const Dictionary& a, const Dictionary& b) { return a._entries == b._entries; }

private:
    std::vector<Entry> _entries;
    std::unordered_map<Variant, size_t, VariantHasher> _index;  // key -> position in _entries
};

template <class T>
_ValueBox<T>::~_ValueBox() {
    delete _p;
}

inline Variant::Variant(engine::Array a) : _v(_ValueBox<engine::Array>(new engine::Array(std::move(a)))) {}
inline Variant::Variant(engine::Dictionary d)
    : _v(_ValueBox<engine::Dictionary>(new engine::Dictionary(std::move(d)))) {}

}  // namespace engine

template <>
struct std::hash<engine::Variant> {
    size_t operator()(const engine::Variant& v) const noexcept { return v.hash(); }
};
