#include "engine/core/json.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>

#include "engine/core/value_text.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// false when the nesting passes JSON_MAX_DEPTH.
bool _from_json(const Json& j, Variant& out, int depth) {
    switch (j.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: out = Variant(); return true;
        case Json::value_t::boolean: out = Variant(j.get<bool>()); return true;
        case Json::value_t::number_integer: out = Variant(j.get<int64_t>()); return true;
        case Json::value_t::number_unsigned: {
            const uint64_t u = j.get<uint64_t>();
            if (u <= static_cast<uint64_t>(INT64_MAX)) out = Variant(static_cast<int64_t>(u));
            else out = Variant(static_cast<double>(u));
            return true;
        }
        case Json::value_t::number_float: out = Variant(j.get<double>()); return true;
        case Json::value_t::string: out = Variant(j.get_ref<const std::string&>()); return true;
        case Json::value_t::binary: out = Variant(); return true;
        case Json::value_t::array: {
            if (depth >= JSON_MAX_DEPTH) return false;
            Array& a = out.array();
            a.reserve(j.size());
            for (const Json& e : j) {
                a.emplace_back();
                if (!_from_json(e, a.back(), depth + 1)) return false;
            }
            return true;
        }
        case Json::value_t::object: {
            if (depth >= JSON_MAX_DEPTH) return false;
            Dictionary& d = out.dictionary();
            for (const auto& [k, e] : j.items()) {
                Variant v;
                if (!_from_json(e, v, depth + 1)) return false;
                d.set(Variant(k), std::move(v));
            }
            return true;
        }
    }
    return false;
}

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
            Json o = Json::object();
            for (const auto& [k, e] : v.as_dictionary()) {
                // Key 3 and key "3" meet here; the later one wins.
                o[k.is_string() ? k.as_string_ref() : to_display_text(k)] = _to_json(e);
            }
            return o;
        }
    }
    return Json(nullptr);
}

}  // namespace

JsonResult parse_json(std::string_view text) {
    JsonResult r;
    try {
        const Json j = Json::parse(text.begin(), text.end());
        if (!_from_json(j, r.value, 0)) {
            r.value = Variant();
            r.error = "nested too deeply";
            return r;
        }
        r.ok = true;
    } catch (const std::exception& e) {
        r.value = Variant();
        r.error = e.what();
    }
    return r;
}

std::optional<Dictionary> parse_json_object(std::string_view text, std::string* error) {
    JsonResult r = parse_json(text);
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
