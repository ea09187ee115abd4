#include "engine/core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/value_text.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Builds the Variant straight from the parser's events: no intermediate document, one hash lookup
// per key, and the nesting limit is enforced as each container opens, so a deeply nested text is
// refused before it costs any stack or memory.
class VariantBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit VariantBuilder(const JsonLimits& limits) : _limits(limits) {}

    Variant root;
    std::string error;

    bool null() override { return _put(Variant()); }
    bool boolean(bool v) override { return _put(Variant(v)); }
    bool number_integer(number_integer_t v) override { return _put(Variant(int64_t(v))); }
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<uint64_t>(INT64_MAX)) return _put(Variant(static_cast<int64_t>(u)));
        return _put(Variant(static_cast<double>(u)));
    }
    bool number_float(number_float_t v, const string_t&) override { return _put(Variant(double(v))); }
    bool string(string_t& v) override { return _put(Variant(std::move(v))); }
    bool binary(binary_t&) override { return _put(Variant()); }
    bool start_object(std::size_t) override { return _open(false); }
    bool key(string_t& k) override {
        _key = std::move(k);
        return true;
    }
    bool end_object() override { return _close(); }
    bool start_array(std::size_t) override { return _open(true); }
    bool end_array() override { return _close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 1, ...": the bracketed tag says nothing to a reader.
        const std::string_view what = e.what();
        const size_t tag = what.rfind("] ", what.find(' '));
        error = std::string(tag == std::string_view::npos ? what : what.substr(tag + 2));
        return false;
    }

private:
    JsonLimits _limits;
    std::vector<Variant*> _open_containers;  // innermost last; each lives in its parent or is root
    std::string _key;                        // the key of the next value in the innermost object

    // The slot the next value goes into, or null when the innermost container is full. The parent
    // is not touched again while a child container is open, so the pointers on the stack stay valid.
    Variant* _slot() {
        if (_open_containers.empty()) return &root;
        Variant& parent = *_open_containers.back();
        const size_t held = parent.is_array() ? parent.as_array().size() : parent.as_dictionary().size();
        if (held >= _limits.max_entries && !(parent.is_dictionary() && parent.as_dictionary().has(Variant(_key)))) {
            error = "more than " + std::to_string(_limits.max_entries) + " entries in one list or object";
            return nullptr;
        }
        if (parent.is_array()) return &parent.array().emplace_back();
        Variant& slot = parent.dictionary()[Variant(_key)];  // a repeated key: the later value wins
        slot = Variant();
        return &slot;
    }
    bool _put(Variant v) {
        Variant* slot = _slot();
        if (slot) *slot = std::move(v);
        return slot != nullptr;
    }
    bool _open(bool array) {
        if (_open_containers.size() >= size_t(std::max(_limits.max_depth, 0))) {
            error = "nested too deeply";
            return false;
        }
        Variant* slot = _slot();
        if (!slot) return false;
        if (array) slot->array();
        else slot->dictionary();
        _open_containers.push_back(slot);
        return true;
    }
    bool _close() {
        _open_containers.pop_back();
        return true;
    }
};

Json _real(double d) {
    return std::isfinite(d) ? Json(d) : Json(nullptr);
}

// A float component goes out as the double nearest its shortest text (0.1f prints "0.1", not
// "0.10000000149011612"), which reads back to the same float.
Json _component(float f) {
    if (!std::isfinite(f)) return Json(nullptr);
    const std::string text = real_to_shortest(f);
    double d = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return Json(d);
}

template <class... F>
Json _numbers(F... parts) {
    Json a = Json::array();
    for (const float f : {parts...}) a.push_back(_component(f));
    return a;
}

Json _to_json(const Variant& v) {
    switch (v.type()) {
        case VariantType::Nil:
        case VariantType::Object: return Json(nullptr);
        case VariantType::Bool: return Json(v.as_bool());
        case VariantType::Int: return Json(v.as_int());
        case VariantType::Float: return _real(v.as_float());
        case VariantType::String: return Json(v.as_string_ref());
        case VariantType::Vector2: {
            const Vector2 p = v.as_vector2();
            return _numbers(p.x, p.y);
        }
        case VariantType::Vector3: {
            const Vector3 p = v.as_vector3();
            return _numbers(p.x, p.y, p.z);
        }
        case VariantType::Color: {
            const Color c = v.as_color();
            return _numbers(c.r, c.g, c.b, c.a);
        }
        case VariantType::Array: {
            Json a = Json::array();
            for (const Variant& e : v.as_array()) a.push_back(_to_json(e));
            return a;
        }
        case VariantType::Dictionary: {
            // The object's own insert searches its keys one by one; appending to its entry list
            // with a hash index beside it keeps a large object linear.
            Json o = Json::object();
            auto& entries = static_cast<std::vector<Json::object_t::value_type>&>(o.get_ref<Json::object_t&>());
            std::unordered_map<std::string, size_t> index;
            for (const auto& [k, e] : v.as_dictionary()) {
                std::string key = k.is_string() ? k.as_string_ref() : to_display_text(k);
                const auto [at, fresh] = index.try_emplace(key, entries.size());
                // Key 3 and key "3" meet here; the later one wins.
                if (fresh) entries.emplace_back(std::move(key), _to_json(e));
                else entries[at->second].second = _to_json(e);
            }
            return o;
        }
    }
    return Json(nullptr);
}

}  // namespace

JsonResult parse_json(std::string_view text, const JsonLimits& limits) {
    JsonResult r;
    VariantBuilder builder(limits);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        builder.error = e.what();
    }
    if (!ok) {
        r.error = builder.error.empty() ? "not JSON" : builder.error;
        return r;
    }
    r.value = std::move(builder.root);
    r.ok = true;
    return r;
}

std::optional<Dictionary> parse_json_object(std::string_view text, std::string* error, const JsonLimits& limits) {
    JsonResult r = parse_json(text, limits);
    if (!r.ok) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    if (!r.value.is_dictionary()) {
        if (error) *error = "not an object";
        return std::nullopt;
    }
    if (error) error->clear();
    return std::move(r.value.dictionary());
}

std::string to_json(const Variant& value, bool pretty) {
    try {
        // Invalid UTF-8 in a string is replaced rather than thrown about.
        return _to_json(value).dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "null";
    }
}

}  // namespace engine
