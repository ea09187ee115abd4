/*
 * Brings an Environment's values into range, converts them to and from a record, and flattens them
 * into the EnvironmentData a frame carries. The field tables drive sanitize, to_record and
 * from_record, so a key and its range are written once. to_render_data works on a sanitised copy
 * and settles the fog colour before the ambient, which may mix it in; that copy travels in
 * `extension`, where environment_of and probe_of find it. The panorama functions at the end read
 * the sky image on the CPU.
 */
#include "engine/render/environment.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/record.h"

namespace engine {

namespace {

float _finite_or(float v, float def) { return std::isfinite(v) ? v : def; }
// Non-finite values must go before the clamp, because std::clamp lets NaN through. Infinity
// therefore becomes the default, not the nearer limit.
float _clamped(float v, float lo, float hi, float def) { return std::clamp(_finite_or(v, def), lo, hi); }

// One non-finite channel discards the whole colour. Red, green and blue have no upper limit, so
// HDR values above 1 survive; alpha is held to 0..1.
Color _finite_color(const Color& c, const Color& def) {
    const bool ok = std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
    return ok ? Color(std::max(c.r, 0.0f), std::max(c.g, 0.0f), std::max(c.b, 0.0f), std::clamp(c.a, 0.0f, 1.0f))
              : def;
}

// `count` is the number of enumerators: 2 admits the values 0 and 1. It has to grow with the enum,
// or a new value falls outside the range on loading.
template <class E>
E _enum_field(const Dictionary& d, const char* key, E def, int count) {
    return E(rec_int(d, key, int64_t(def), 0, count - 1));
}


// The numeric fields with their record keys and ranges: one table for sanitising, writing and reading.
struct FloatField {
    const char* key;
    // A pointer to member lets one loop reach the same field in the live object, in the defaults
    // or in an object being loaded.
    float Environment::*member;
    float lo, hi;
};
constexpr float FAR = 100000.0f;
// The keys are also the saved format, so renaming one makes existing records fall back to the
// default for that field. A float field without a row here is neither clamped nor saved.
constexpr FloatField FLOAT_FIELDS[] = {
    {"background_energy", &Environment::background_energy, 0.0f, 16.0f},
    {"sky_energy", &Environment::sky_energy, 0.0f, 16.0f},
    {"ambient_energy", &Environment::ambient_energy, 0.0f, 16.0f},
    {"ambient_sky_contribution", &Environment::ambient_sky_contribution, 0.0f, 1.0f},
    {"fog_light_energy", &Environment::fog_light_energy, 0.0f, 16.0f},
    {"fog_density", &Environment::fog_density, 0.0f, 10.0f},
    {"fog_aerial_perspective", &Environment::fog_aerial_perspective, 0.0f, 1.0f},
    {"fog_sky_affect", &Environment::fog_sky_affect, 0.0f, 1.0f},
    {"fog_sun_scatter", &Environment::fog_sun_scatter, 0.0f, 16.0f},
    {"fog_height", &Environment::fog_height, -FAR, FAR},
    {"fog_height_density", &Environment::fog_height_density, 0.0f, 10.0f},
    {"water_level", &Environment::water_level, -FAR, FAR},
    {"water_density", &Environment::water_density, 0.0f, 100.0f},
    {"exposure", &Environment::exposure, 0.0f, 16.0f},
    {"glow_intensity", &Environment::glow_intensity, 0.0f, 8.0f},
    {"glow_bloom", &Environment::glow_bloom, 0.0f, 1.0f},
    {"glow_threshold", &Environment::glow_threshold, 0.0f, 16.0f},
    {"saturation", &Environment::saturation, 0.0f, 8.0f},
    {"contrast", &Environment::contrast, 0.0f, 8.0f},
};

struct ColorField {
    const char* key;
    Color Environment::*member;
};
constexpr ColorField COLOR_FIELDS[] = {
    {"background_color", &Environment::background_color},
    {"ambient_color", &Environment::ambient_color},
    {"fog_light_color", &Environment::fog_light_color},
    {"water_color", &Environment::water_color},
};

struct BoolField {
    const char* key;
    bool Environment::*member;
};
// Used for writing and reading only; sanitize has nothing to correct in a bool.
constexpr BoolField BOOL_FIELDS[] = {
    {"fog_enabled", &Environment::fog_enabled},
    {"water_enabled", &Environment::water_enabled},
    {"glow_enabled", &Environment::glow_enabled},
    {"adjustments_enabled", &Environment::adjustments_enabled},
};

// A texture without a path is written like no texture at all and comes back as null.
std::string _texture_path(const std::shared_ptr<Texture>& t) { return t ? t->path : std::string(); }

// A texture known by its path only: the caller loads it.
std::shared_ptr<Texture> _texture_by_path(const std::string& path) {
    if (path.empty()) return nullptr;
    auto t = std::make_shared<Texture>();
    t->path = path;
    return t;
}

}  // namespace

void Environment::sanitize() {
    // The fallbacks come from a default-constructed Environment, so the member initialisers in the
    // class are the single source of defaults.
    static const Environment d;
    for (const FloatField& f : FLOAT_FIELDS) this->*f.member = _clamped(this->*f.member, f.lo, f.hi, d.*f.member);
    for (const ColorField& f : COLOR_FIELDS) this->*f.member = _finite_color(this->*f.member, d.*f.member);
    // std::remainder wraps to -180..180, not 0..360: 350 becomes -10 and 725 becomes 5. An angle
    // advanced every frame thus stays small and keeps its precision.
    for (int i = 0; i < 3; ++i) sky_rotation[i] = std::remainder(_finite_or(sky_rotation[i], 0.0f), 360.0f);
    sky_radiance_size = std::clamp(sky_radiance_size, 16, 1024);
}

Dictionary Environment::to_record() const {
    Dictionary r;
    // Enums are stored as their integer values, so reordering the enumerators would change the
    // meaning of saved records.
    r.set("background_mode", int64_t(background_mode));
    r.set("ambient_source", int64_t(ambient_source));
    r.set("reflection_source", int64_t(reflection_source));
    r.set("tonemap", int64_t(tonemap));
    for (const FloatField& f : FLOAT_FIELDS) r.set(f.key, double(this->*f.member));
    for (const ColorField& f : COLOR_FIELDS) r.set(f.key, Variant(this->*f.member));
    for (const BoolField& f : BOOL_FIELDS) r.set(f.key, this->*f.member);
    r.set("sky_rotation", Variant(sky_rotation));
    r.set("sky_radiance_size", int64_t(sky_radiance_size));
    r.set("sky_panorama", _texture_path(sky_panorama));
    r.set("color_correction", _texture_path(color_correction));
    return r;
}

Environment Environment::from_record(const Dictionary& r) {
    // Starts at the defaults, and each read below passes the field's current value as its own
    // fallback.
    Environment e;
    e.background_mode = _enum_field(r, "background_mode", e.background_mode, 2);
    e.ambient_source = _enum_field(r, "ambient_source", e.ambient_source, 2);
    e.reflection_source = _enum_field(r, "reflection_source", e.reflection_source, 2);
    e.tonemap = _enum_field(r, "tonemap", e.tonemap, 2);
    for (const FloatField& f : FLOAT_FIELDS) e.*f.member = float(rec_float(r, f.key, e.*f.member, f.lo, f.hi));
    for (const ColorField& f : COLOR_FIELDS) e.*f.member = rec_color(r, f.key, e.*f.member);
    for (const BoolField& f : BOOL_FIELDS) e.*f.member = rec_bool(r, f.key, e.*f.member);
    e.sky_rotation = rec_vector3(r, "sky_rotation", e.sky_rotation);
    e.sky_radiance_size = int(rec_int(r, "sky_radiance_size", e.sky_radiance_size, 16, 1024));
    e.sky_panorama = _texture_by_path(rec_string(r, "sky_panorama"));
    e.color_correction = _texture_by_path(rec_string(r, "color_correction"));
    // Still needed after the ranged reads: colours and the sky rotation were read without limits
    // and are cleaned and wrapped here.
    e.sanitize();
    return e;
}

namespace {

// What EnvironmentData::extension points at when an Environment made it.
struct FrameEnvironment {
    Environment env;
    ProbeLook probe;
    // Tells a copied probe from the default-constructed one, so probe_of can return null.
    bool has_probe = false;
};

// The panorama's average at energy 1, worked out once per texture and version: a frame asks for
// it several times, and it walks a grid of the whole image. The energy scales it afterwards, as
// panorama_average itself does last.
Color sky_average(const Texture& tex) {
    struct Entry {
        // An entry matches only if id, version, image pointer and size all agree, so a replaced
        // image is averaged afresh. Pixels edited in place are noticed only through the version.
        uint64_t rid = 0;
        uint32_t version = 0;
        const Image* image = nullptr;
        int width = 0, height = 0;
        Color average;
    };
    // One cache per thread, so lookups need no lock; each thread works out its own averages.
    thread_local std::array<Entry, 4> cache{};
    thread_local size_t next = 0;
    // The image must not be null, as its size is read below. to_render_data checks this through
    // has_sky before calling.
    const Image* img = tex.image.get();
    for (const Entry& e : cache)
        if (e.rid == tex.rid() && e.version == tex.version() && e.image == img && e.width == img->get_width() &&
            e.height == img->get_height())
            return e.average;
    // Slots are reused in turn: a fifth distinct panorama overwrites the oldest entry.
    Entry& e = cache[next++ % cache.size()];
    e = {tex.rid(), tex.version(), img, img->get_width(), img->get_height(), panorama_average(img, 1.0f)};
    return e.average;
}

Color scaled(const Color& c, float energy) { return Color(c.r * energy, c.g * energy, c.b * energy, 1.0f); }

}  // namespace

EnvironmentData Environment::to_render_data(const ProbeLook* probe) const {
    auto frame = std::make_shared<FrameEnvironment>();
    // Clamping happens on this copy, so the caller's Environment stays as it was. The textures are
    // shared through their pointers, not duplicated.
    frame->env = *this;
    frame->env.sanitize();
    // A probe without a capture is dropped, and probe_of then reports none.
    if (probe && probe->capture) {
        frame->probe = *probe;
        frame->has_probe = true;
    }
    const Environment& e = frame->env;
    EnvironmentData out;
    const bool has_sky = e.sky_panorama && e.sky_panorama->image && !e.sky_panorama->image->is_empty();
    if (e.background_mode == BackgroundMode::Sky && has_sky) {
        // The clear colour under the sky pass: the horizon's average, so a missing pass still looks close.
        const Color avg = scaled(sky_average(*e.sky_panorama), e.sky_energy * e.background_energy);
        out.background = Color(avg.r, avg.g, avg.b, 1.0f);
    } else {
        const float k = e.background_energy;
        out.background = Color(e.background_color.r * k, e.background_color.g * k, e.background_color.b * k, 1.0f);
    }
    out.exposure = e.exposure;
    out.fog.enabled = e.fog_enabled;
    const float fe = e.fog_light_energy;
    Color fog(e.fog_light_color.r * fe, e.fog_light_color.g * fe, e.fog_light_color.b * fe, 1.0f);
    if (has_sky && e.fog_aerial_perspective > 0.0f) {
        // Aerial perspective: the fog takes on the sky's colour by its share (the sky's average
        // stands in for the colour behind each object).
        const Color sky = scaled(sky_average(*e.sky_panorama), e.sky_energy);
        const float k = e.fog_aerial_perspective;
        // A linear mix towards the sky: with k = 0.25, a fog channel of 0.6 and a sky channel of
        // 1.0 give 0.7.
        fog = Color(fog.r + (sky.r - fog.r) * k, fog.g + (sky.g - fog.g) * k, fog.b + (sky.b - fog.b) * k, 1.0f);
    }
    out.fog.color = fog;
    Color amb = e.ambient_color;
    if (e.ambient_source == AmbientSource::Sky && has_sky) {
        // The sky that lights the scene is the sky the view shows: the panorama under the fog's
        // share of it. A grey panorama under an amber dusk fog or a blue night fog lights the
        // world amber or blue, not the panorama's grey.
        Color sky = scaled(sky_average(*e.sky_panorama), e.sky_energy);
        if (e.fog_enabled) {
            const float f = e.fog_sky_affect;
            // At the default fog_sky_affect of 1, enabled fog replaces the sky colour completely
            // and the ambient follows the fog. With f = 0.5, sky 1.0 and fog 0.2 give 0.6.
            sky = Color(sky.r + (fog.r - sky.r) * f, sky.g + (fog.g - sky.g) * f, sky.b + (fog.b - sky.b) * f, 1.0f);
        }
        const float s = e.ambient_sky_contribution;
        // A contribution of 0 keeps the flat ambient colour; the default of 1 leaves nothing of
        // it.
        amb = Color(amb.r + (sky.r - amb.r) * s, amb.g + (sky.g - amb.g) * s, amb.b + (sky.b - amb.b) * s, 1.0f);
    }
    out.ambient_color = amb;
    // Passed on separately: the ambient colour above has not been multiplied by it.
    out.ambient_energy = e.ambient_energy;
    out.fog.density = e.fog_density;
    out.fog.height = e.fog_height;
    out.fog.height_density = e.fog_height_density;
    out.fog.sun_scatter = e.fog_sun_scatter;
    // Filled by position, so the order must match the member order of the water struct.
    out.water = {e.water_enabled, e.water_level, e.water_color, e.water_density};
    // Moved last because `e` refers into this object. The object lives on in `extension`, but
    // `frame` itself is null from here.
    out.extension = std::move(frame);
    return out;
}

const Environment* environment_of(const EnvironmentData& data) {
    // The cast is unchecked: `extension` must be null or hold a FrameEnvironment. The returned
    // pointer is valid only while something keeps that extension alive.
    const auto* frame = static_cast<const FrameEnvironment*>(data.extension.get());
    return frame ? &frame->env : nullptr;
}

const ProbeLook* probe_of(const EnvironmentData& data) {
    const auto* frame = static_cast<const FrameEnvironment*>(data.extension.get());
    return frame && frame->has_probe ? &frame->probe : nullptr;
}

glm::mat3 panorama_lookup_rotation(const Vector3& rotation_deg) {
    glm::mat4 m(1.0f);
    // glm::rotate multiplies on the right, so m is Y * X * Z and a vector is rolled first, then
    // pitched, then yawed.
    m = glm::rotate(m, glm::radians(rotation_deg.y), Vector3(0, 1, 0));
    m = glm::rotate(m, glm::radians(rotation_deg.x), Vector3(1, 0, 0));
    m = glm::rotate(m, glm::radians(rotation_deg.z), Vector3(0, 0, 1));
    // The transpose of a pure rotation is its inverse, which takes world directions into the
    // panorama's frame.
    return glm::transpose(glm::mat3(m));
}

Color sample_panorama(const Image* img, const Vector3& direction, const Vector3& rotation_deg, float energy) {
    if (!img || img->is_empty()) return Color(0, 0, 0, 1);
    const float len = glm::length(direction);
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(len > 1e-8f) || !std::isfinite(len)) return Color(0, 0, 0, 1);
    const Vector3 d = panorama_lookup_rotation(rotation_deg) * (direction / len);
    // Equirectangular: u = 0.5 looks along -Z, u grows towards +X; the top row is straight up.
    const float u = std::atan2(d.x, -d.z) / (2.0f * float(M_PI)) + 0.5f;
    // Rounding can push d.y just past 1, where acos returns NaN, hence the clamp. Straight up
    // gives v = 0 and straight down v = 1.
    const float v = std::acos(std::clamp(d.y, -1.0f, 1.0f)) / float(M_PI);
    const int w = img->get_width(), h = img->get_height();
    // u and v can reach exactly 1, which would index one past the last pixel. Looking along +X
    // gives u = 0.75, column 1536 of a 2048-wide image.
    const int x = std::clamp(int(u * float(w)), 0, w - 1);
    const int y = std::clamp(int(v * float(h)), 0, h - 1);
    const Color c = img->get_pixel(x, y);
    return Color(c.r * energy, c.g * energy, c.b * energy, 1.0f);
}

Color panorama_average(const Image* img, float energy) {
    if (!img || img->is_empty()) return Color(0, 0, 0, 1);
    const int w = img->get_width(), h = img->get_height();
    // A coarse grid is plenty for an average; each row weighs by the solid angle it covers.
    const int sx = std::max(1, w / 64), sy = std::max(1, h / 32);
    // A 2048 x 1024 image is stepped by 32 both ways, giving 64 x 32 samples; one smaller than 64
    // x 32 is read in full.
    double r = 0, g = 0, b = 0, wsum = 0;
    for (int y = 0; y < h; y += sy) {
        // The sine of the polar angle at the row's centre: with h = 4, row 0 weighs about 0.38 and
        // row 1 about 0.92. Without it the stretched rows near the poles would count too much.
        const double weight = std::sin((double(y) + 0.5) / double(h) * M_PI);
        for (int x = 0; x < w; x += sx) {
            const Color c = img->get_pixel(x, y);
            r += c.r * weight;
            g += c.g * weight;
            b += c.b * weight;
            // Added once per sample, so the division below returns a uniform image's own colour.
            wsum += weight;
        }
    }
    if (wsum <= 0) return Color(0, 0, 0, 1);
    return Color(float(r / wsum) * energy, float(g / wsum) * energy, float(b / wsum) * energy, 1.0f);
}

}  // namespace engine
