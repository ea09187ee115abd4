/*
 * Supplies the final colour step and the reflection lookups as GLSL text, with a C++ version of
 * the colour step. tone_params_of() turns an environment into the four values that the shader
 * reads from u_tonemap and that the C++ finish_color() takes as ToneParams. The two versions
 * repeat the same constants and the same order of steps, so a change to one must be made in the
 * other or they drift apart. The reflection text stands alone: it samples either a probe or the
 * sky panorama, both laid out by panorama_uv().
 */
#include "engine/render/post_shaders.h"

#include <algorithm>
#include <cmath>

#include "engine/render/environment.h"
#include "engine/render/render_list.h"

namespace engine {

// Saturation and contrast are copied only when adjustments are enabled; otherwise they stay at 1,
// which changes nothing. A tone mapper other than AgX becomes Linear. RawHdr is not chosen here,
// so a caller that wants it sets the mode itself.
ToneParams tone_params_of(const EnvironmentData& env) {
    ToneParams p;
    // The finite test comes first because clamp would let NaN through. Infinity therefore gives 1,
    // while a large finite value such as 20 gives 16.
    p.exposure = std::isfinite(env.exposure) ? std::clamp(env.exposure, 0.0f, 16.0f) : 1.0f;
    if (const Environment* e = environment_of(env)) {
        p.mode = e->tonemap == ToneMapper::AgX ? ToneMode::AgX : ToneMode::Linear;
        if (e->adjustments_enabled) {
            p.saturation = e->saturation;
            p.contrast = e->contrast;
        }
    }
    return p;
}

// AgX: a log2 encoding between -12.47 and +4.03 stops around mid grey in a slightly inset gamut,
// an S-curve fitted by a polynomial, then back out of the inset gamut; the curve's output is
// display-encoded (about gamma 2.2), so it is decoded to linear for the shared sRGB step.
const char* tone_map_glsl() {
    // The mode arrives as a float, so the tests at 0.5 and 1.5 sit halfway between the codes 0, 1
    // and 2. Raw mode returns before exposure is applied, which leaves exposure to the later pass.
    return R"(
uniform vec4 u_tonemap;  // exposure, mode (0 linear, 1 AgX, 2 raw HDR), saturation, contrast
vec3 agx_curve(vec3 x) {
    vec3 x2 = x * x;
    vec3 x4 = x2 * x2;
    return 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 + 0.1191 * x - 0.00232;
}
vec3 agx_tone(vec3 c) {
    const mat3 inset = mat3(0.842479062253094, 0.0423282422610123, 0.0423756549057051,
                            0.0784335999999992, 0.878468636469772, 0.0784336,
                            0.0792237451477643, 0.0791661274605434, 0.879142973793104);
    const mat3 outset = mat3(1.19687900512017, -0.0528968517574562, -0.0529716355144438,
                             -0.0980208811401368, 1.15190312990417, -0.0980434501171241,
                             -0.0990297440797205, -0.0989611768448433, 1.15107367264116);
    const float lo = -12.47393, hi = 4.026069;
    c = inset * max(c, vec3(1e-10));
    c = (clamp(log2(c), lo, hi) - lo) / (hi - lo);
    c = outset * agx_curve(c);
    return pow(clamp(c, 0.0, 1.0), vec3(2.2));
}
vec3 finish_color(vec3 c) {
    if (u_tonemap.y > 1.5) return c;
    c *= u_tonemap.x;
    c = u_tonemap.y > 0.5 ? agx_tone(c) : clamp(c, 0.0, 1.0);
    vec3 s = linear_to_srgb(c);
    float grey = dot(s, vec3(0.2126, 0.7152, 0.0722));
    s = mix(vec3(grey), s, u_tonemap.z);
    s = (s - 0.5) * u_tonemap.w + 0.5;
    return clamp(s, 0.0, 1.0);
}
)";
}

const char* panorama_glsl() {
    // In panorama_uv(), -Z maps to u = 0.5, +X to 0.75 and straight up to v = 0. Roughness scales
    // the mip level: 0.5 with a max lod of 6 reads level 3. For box projection, near-zero ray
    // components become ±1e-5 so the divisions stay finite. The larger of the two wall distances
    // on each axis is where the ray leaves that slab, and the smallest of the three is the wall it
    // meets first.
    return R"(
vec2 panorama_uv(vec3 d) {
    return vec2(atan(d.x, -d.z) / 6.28318531 + 0.5, acos(clamp(d.y, -1.0, 1.0)) / 3.14159265);
}
// The light a hazy sky scatters toward the eye round the sun: the sun's light with its hue
// deepened (its colour over its brightest channel, cubed), as light crossing a long path of haze
// loses its blue first. A white sun glows white; a pale warm low sun glows amber.
vec3 sun_glow(vec3 light) {
    float peak = max(max(light.r, light.g), max(light.b, 1e-4));
    vec3 hue = light / peak;
    return hue * hue * hue * peak;
}
uniform sampler2D u_sky_reflect;
uniform mat3 u_sky_reflect_rot;
uniform vec4 u_sky_reflect_params;  // sky energy, on, sky max lod, probe max lod
vec3 sky_reflection(vec3 dir, float roughness) {
    vec2 uv = panorama_uv(u_sky_reflect_rot * dir);
    return textureLod(u_sky_reflect, uv, clamp(roughness, 0.0, 1.0) * u_sky_reflect_params.z).rgb * u_sky_reflect_params.x;
}
uniform sampler2D u_probe;
uniform vec4 u_probe_min;     // box corner, w = on
uniform vec4 u_probe_max;     // box corner, w = intensity
uniform vec4 u_probe_origin;  // capture point, w = box projection
// Inside the probe's box its capture (box-projected: the ray is followed to the box's wall and
// looked up from the capture point), elsewhere the sky.
vec3 reflection_at(vec3 pos, vec3 dir, float roughness) {
    if (u_probe_min.w > 0.5 && all(greaterThanEqual(pos, u_probe_min.xyz)) && all(lessThanEqual(pos, u_probe_max.xyz))) {
        vec3 d = dir;
        if (u_probe_origin.w > 0.5) {
            vec3 safe = mix(vec3(-1e-5), vec3(1e-5), step(0.0, dir));
            safe = mix(dir, safe, step(abs(dir), vec3(1e-5)));
            vec3 far_t = max((u_probe_max.xyz - pos) / safe, (u_probe_min.xyz - pos) / safe);
            float t = min(min(far_t.x, far_t.y), far_t.z);
            d = normalize(pos + dir * t - u_probe_origin.xyz);
        }
        return textureLod(u_probe, panorama_uv(d), clamp(roughness, 0.0, 1.0) * u_sky_reflect_params.w).rgb * u_probe_max.w;
    }
    return sky_reflection(dir, roughness);
}
)";
}

namespace {

// Negative input is raised to zero. Values up to 0.0031308 take the straight segment, the rest the
// power curve.
float _srgb(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Meant for x in 0..1, the normalised log range. At x = 0 it gives -0.00232, a slight negative
// that _agx() must clamp before its power step.
float _agx_curve(float x) {
    const float x2 = x * x, x4 = x2 * x2;
    return 15.5f * x4 * x2 - 40.14f * x4 * x + 31.96f * x4 - 6.868f * x2 * x + 0.4298f * x2 + 0.1191f * x - 0.00232f;
}

Vector3 _agx(Vector3 c) {
    // Column-major like the GLSL above.
    const glm::mat3 inset(0.842479062253094f, 0.0423282422610123f, 0.0423756549057051f, 0.0784335999999992f,
                          0.878468636469772f, 0.0784336f, 0.0792237451477643f, 0.0791661274605434f,
                          0.879142973793104f);
    const glm::mat3 outset(1.19687900512017f, -0.0528968517574562f, -0.0529716355144438f, -0.0980208811401368f,
                           1.15190312990417f, -0.0980434501171241f, -0.0990297440797205f, -0.0989611768448433f,
                           1.15107367264116f);
    const float lo = -12.47393f, hi = 4.026069f;
    // The floor keeps log2 finite for black and negative channels. log2(1e-10) is about -33, which
    // the clamp below lifts to the bottom of the range.
    c = inset * glm::max(c, Vector3(1e-10f));
    // Mid grey 0.18 has a log2 of -2.474, which lands at 10 / 16.5 = 0.606 of the range, and the
    // curve takes it to about 0.5.
    for (int i = 0; i < 3; ++i) c[i] = _agx_curve((std::clamp(std::log2(c[i]), lo, hi) - lo) / (hi - lo));
    c = outset * c;
    // The outset matrix can push channels outside 0..1, and a negative base would make pow return
    // NaN, so the clamp comes first. The 2.2 power returns to linear because finish_color()
    // encodes to sRGB afterwards.
    for (int i = 0; i < 3; ++i) c[i] = std::pow(std::clamp(c[i], 0.0f, 1.0f), 2.2f);
    return c;
}

}  // namespace

// Saturation and contrast work on the sRGB-encoded values, not on linear light, so moving them
// before the encoding would change the look.
Vector3 finish_color(const Vector3& linear, const ToneParams& p) {
    if (p.mode == ToneMode::RawHdr) return linear;
    Vector3 c = linear * p.exposure;
    if (p.mode == ToneMode::AgX)
        c = _agx(c);
    else
        c = glm::clamp(c, Vector3(0.0f), Vector3(1.0f));
    Vector3 s(_srgb(c.x), _srgb(c.y), _srgb(c.z));
    const float grey = glm::dot(s, Vector3(0.2126f, 0.7152f, 0.0722f));
    // Saturation 0 gives pure grey, 1 leaves the colour alone, and above 1 the mix extrapolates
    // away from grey.
    s = glm::mix(Vector3(grey), s, p.saturation);
    // Contrast pivots on 0.5: at 1.2 a channel of 0.75 becomes 0.25 × 1.2 + 0.5 = 0.8. This step
    // and the one above can both leave 0..1, hence the last clamp.
    s = (s - Vector3(0.5f)) * p.contrast + Vector3(0.5f);
    return glm::clamp(s, Vector3(0.0f), Vector3(1.0f));
}

}  // namespace engine
