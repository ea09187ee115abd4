/*
 * Implements a value that holds one of several types, and a dictionary that keeps insertion order.
 * The as_ accessors are strict and return a default on any other type, the to_ accessors convert
 * between Int and Float, and array() and dictionary() change the held type when needed. A
 * Dictionary stores its entries in a sequence and finds them through an index from key to
 * position, so each change must update both. Lookup relies on hash() and operator== agreeing:
 * values that compare equal as keys must hash alike.
 */
#include "engine/core/variant.h"

#include <bit>
#include <cmath>

namespace engine {

namespace {

// Shared fallbacks for the accessors that return a const reference, so a type mismatch can still
// refer to something that outlives the call.
const Array EMPTY_ARRAY;
const Dictionary EMPTY_DICTIONARY;
const std::string EMPTY_STRING;

// Reals match by value, and NaN matches NaN (see the header).
bool _same_real(double a, double b) {
    // The second part is needed for keys: NaN == NaN is false, so an entry stored under NaN could
    // never be found again.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// -0.0 and 0.0 hash alike, and so do all NaNs, to agree with _same_real.
size_t _hash_real(double d) {
    // Looks idle but is not: -0.0 passes the test and gets the bits of 0.0. The hash below works
    // on bits, where the two differ in the sign.
    if (d == 0.0) d = 0.0;
    // NaN has many bit patterns; one fixed result makes them all agree.
    if (std::isnan(d)) return 0x7ff8000000000000ull;
    return std::hash<uint64_t>{}(std::bit_cast<uint64_t>(d));
}

// Depends on order, so the components (1, 2) and (2, 1) normally give different results.
size_t _mix(size_t seed, size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Float components widen to double exactly, so they follow the same zero and NaN rules as a Float.
template <class It>
size_t _hash_reals(size_t seed, It first, It last) {
    for (; first != last; ++first) seed = _mix(seed, _hash_real(*first));
    return seed;
}

}  // namespace

std::string Variant::type_name(VariantType t) {
    switch (t) {
        case VariantType::Nil: return "Nil";
        case VariantType::Bool: return "bool";
        case VariantType::Int: return "int";
        case VariantType::Float: return "float";
        case VariantType::String: return "String";
        case VariantType::Vector2: return "Vector2";
        case VariantType::Vector3: return "Vector3";
        case VariantType::Color: return "Color";
        case VariantType::Array: return "Array";
        case VariantType::Dictionary: return "Dictionary";
        case VariantType::Object: return "Object";
    }
    // Reached only by a number outside the enum, such as one made by a cast.
    return "?";
}

bool Variant::as_bool(bool def) const {
    const bool* p = std::get_if<bool>(&_v);
    return p ? *p : def;
}

// No conversion: a Float 2.0 gives `def`. Use to_int when either number type will do.
int64_t Variant::as_int(int64_t def) const {
    const int64_t* p = std::get_if<int64_t>(&_v);
    return p ? *p : def;
}

double Variant::as_float(double def) const {
    const double* p = std::get_if<double>(&_v);
    return p ? *p : def;
}

int64_t Variant::to_int(int64_t def) const {
    if (const int64_t* p = std::get_if<int64_t>(&_v)) return *p;
    if (const double* p = std::get_if<double>(&_v)) {
        // 2^63 is exact as a double; every finite double in [-2^63, 2^63) truncates into range.
        constexpr double LIMIT = 9223372036854775808.0;
        // The range test must come before the cast, because converting an out-of-range double to
        // an integer is undefined. -2.7 gives -2; NaN, infinities and 2^63 itself give `def`.
        if (std::isfinite(*p) && *p >= -LIMIT && *p < LIMIT) return static_cast<int64_t>(*p);
    }
    return def;
}

double Variant::to_float(double def) const {
    if (const double* p = std::get_if<double>(&_v)) return *p;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (const int64_t* p = std::get_if<int64_t>(&_v)) return static_cast<double>(*p);
    return def;
}

std::string Variant::as_string(std::string_view def) const {
    const std::string* p = std::get_if<std::string>(&_v);
    return p ? *p : std::string(def);
}

// Avoids the copy that as_string makes. The reference into a held string is good only until this
// Variant is changed or destroyed.
const std::string& Variant::as_string_ref() const {
    const std::string* p = std::get_if<std::string>(&_v);
    return p ? *p : EMPTY_STRING;
}

Vector2 Variant::as_vector2(Vector2 def) const {
    const Vector2* p = std::get_if<Vector2>(&_v);
    return p ? *p : def;
}

Vector3 Variant::as_vector3(Vector3 def) const {
    const Vector3* p = std::get_if<Vector3>(&_v);
    return p ? *p : def;
}

Color Variant::as_color(Color def) const {
    const Color* p = std::get_if<Color>(&_v);
    return p ? *p : def;
}

ObjectId Variant::as_object(ObjectId def) const {
    const ObjectId* p = std::get_if<ObjectId>(&_v);
    return p ? *p : def;
}

const Array& Variant::as_array() const {
    const auto* p = std::get_if<_ValueBox<Array>>(&_v);
    // A box without content reads as an empty list, the same as a wrong type.
    return p && p->get() ? *p->get() : EMPTY_ARRAY;
}

const Dictionary& Variant::as_dictionary() const {
    const auto* p = std::get_if<_ValueBox<Dictionary>>(&_v);
    return p && p->get() ? *p->get() : EMPTY_DICTIONARY;
}

// Gives a writable list and replaces whatever else was held, so calling it on a String loses the
// text. A list already there is kept.
Array& Variant::array() {
    auto* p = std::get_if<_ValueBox<Array>>(&_v);
    if (!p || !p->get()) {
        _v = _ValueBox<Array>(new Array());
        // The pointer is fetched again because the assignment may have replaced the alternative it
        // pointed to, or it was null to begin with.
        p = std::get_if<_ValueBox<Array>>(&_v);
    }
    return *p->get();
}

// Works like array(): any other content is replaced by an empty dictionary. The parser uses this
// to turn a fresh Nil into the container it fills.
Dictionary& Variant::dictionary() {
    auto* p = std::get_if<_ValueBox<Dictionary>>(&_v);
    if (!p || !p->get()) {
        _v = _ValueBox<Dictionary>(new Dictionary());
        p = std::get_if<_ValueBox<Dictionary>>(&_v);
    }
    return *p->get();
}

size_t Variant::hash() const {
    // The type goes into the seed, so the Int 3, the Float 3.0 and the String "3" start apart, in
    // line with operator==, which never matches across types.
    const size_t seed = static_cast<size_t>(type()) * 0x100000001b3ull;
    switch (type()) {
        case VariantType::Nil: return seed;
        case VariantType::Bool: return _mix(seed, std::get<bool>(_v) ? 1 : 2);
        case VariantType::Int: return _mix(seed, std::hash<int64_t>{}(std::get<int64_t>(_v)));
        case VariantType::Float: return _mix(seed, _hash_real(std::get<double>(_v)));
        case VariantType::String: return _mix(seed, std::hash<std::string>{}(std::get<std::string>(_v)));
        case VariantType::Vector2: {
            const Vector2& v = std::get<Vector2>(_v);
            const float c[] = {v.x, v.y};
            return _hash_reals(seed, std::begin(c), std::end(c));
        }
        case VariantType::Vector3: {
            const Vector3& v = std::get<Vector3>(_v);
            const float c[] = {v.x, v.y, v.z};
            return _hash_reals(seed, std::begin(c), std::end(c));
        }
        case VariantType::Color: {
            const Color& v = std::get<Color>(_v);
            const float c[] = {v.r, v.g, v.b, v.a};
            return _hash_reals(seed, std::begin(c), std::end(c));
        }
        case VariantType::Array: {
            size_t h = seed;
            for (const Variant& e : as_array()) h = _mix(h, e.hash());
            return h;
        }
        case VariantType::Dictionary: {
            size_t h = seed;
            for (const auto& [k, v] : as_dictionary()) h = _mix(_mix(h, k.hash()), v.hash());
            return h;
        }
        case VariantType::Object: return _mix(seed, std::hash<ObjectId>{}(std::get<ObjectId>(_v)));
    }
    return seed;
}

bool operator==(const Variant& a, const Variant& b) {
    // Must come first: the std::get calls below throw if a side holds another type. It also makes
    // Int 3 and Float 3.0 unequal.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case VariantType::Nil: return true;
        case VariantType::Bool: return std::get<bool>(a._v) == std::get<bool>(b._v);
        case VariantType::Int: return std::get<int64_t>(a._v) == std::get<int64_t>(b._v);
        // Follows _same_real, so -0.0 equals 0.0. Code that cares about the sign must check it
        // separately.
        case VariantType::Float: return _same_real(std::get<double>(a._v), std::get<double>(b._v));
        case VariantType::String: return std::get<std::string>(a._v) == std::get<std::string>(b._v);
        case VariantType::Vector2: {
            const Vector2 &x = std::get<Vector2>(a._v), &y = std::get<Vector2>(b._v);
            return _same_real(x.x, y.x) && _same_real(x.y, y.y);
        }
        case VariantType::Vector3: {
            const Vector3 &x = std::get<Vector3>(a._v), &y = std::get<Vector3>(b._v);
            return _same_real(x.x, y.x) && _same_real(x.y, y.y) && _same_real(x.z, y.z);
        }
        case VariantType::Color: {
            const Color &x = std::get<Color>(a._v), &y = std::get<Color>(b._v);
            return _same_real(x.r, y.r) && _same_real(x.g, y.g) && _same_real(x.b, y.b) && _same_real(x.a, y.a);
        }
        // Uses the accessor and not std::get, so a box without content compares as an empty list.
        case VariantType::Array: return a.as_array() == b.as_array();
        case VariantType::Dictionary: return a.as_dictionary() == b.as_dictionary();
        case VariantType::Object: return std::get<ObjectId>(a._v) == std::get<ObjectId>(b._v);
    }
    return false;
}

// --- Dictionary ---

Variant Dictionary::get(const Variant& key, const Variant& def) const {
    const Variant* v = find(key);
    return v ? *v : def;
}

// Null when the key is absent. The pointer leads into _entries, so do not keep it across an
// insertion, an erase or a clear.
const Variant* Dictionary::find(const Variant& key) const {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

Variant* Dictionary::find(const Variant& key) {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

// Returns false and drops the value when the key is a list or dictionary. An existing key keeps
// its place in the order and only its value changes.
bool Dictionary::set(const Variant& key, Variant value) {
    if (!key.is_scalar()) return false;
    (*this)[key] = std::move(value);
    return true;
}

Variant& Dictionary::operator[](const Variant& key) {
    if (!key.is_scalar()) {
        // Gives container keys something to refer to without storing an entry. It is cleared on
        // each such call, so a value written there does not carry over, and each thread has its
        // own.
        static thread_local Variant scratch;
        scratch = Variant();
        return scratch;
    }
    // The size before the append is the position the new entry will get: with two entries stored,
    // the third is indexed as 2. For a known key try_emplace changes nothing and returns the old
    // position.
    auto [it, inserted] = _index.try_emplace(key, _entries.size());
    if (inserted) _entries.emplace_back(key, Variant());
    return _entries[it->second].second;
}

bool Dictionary::erase(const Variant& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return false;
    // Read before the index entry is erased, since that invalidates the iterator.
    const size_t pos = it->second;
    _index.erase(it);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    // Entries behind the gap moved down by one, so their positions are rewritten. Erasing b from
    // a, b, c moves c from 2 to 1. This makes erase linear in the number of entries that follow.
    for (size_t i = pos; i < _entries.size(); ++i) _index[_entries[i].first] = i;
    return true;
}

void Dictionary::clear() {
    _entries.clear();
    _index.clear();
}

// Copies in insertion order, so the n-th key belongs to the n-th item of values() as long as the
// dictionary is not changed in between.
std::vector<Variant> Dictionary::keys() const {
    std::vector<Variant> out;
    out.reserve(_entries.size());
    for (const auto& e : _entries) out.push_back(e.first);
    return out;
}

std::vector<Variant> Dictionary::values() const {
    std::vector<Variant> out;
    out.reserve(_entries.size());
    for (const auto& e : _entries) out.push_back(e.second);
    return out;
}

}  // namespace engine
