#pragma once
// Tone mapping and the look after it, as GLSL text the device's programs share and as a CPU twin
// for tests: exposure, then Linear (clamped) or AgX, then saturation and contrast, then sRGB.
//
// Shaders that write the final colour end with `frag_color = vec4(finish_color(hdr), a);`.
// u_tonemap = (exposure, mode, saturation, contrast); mode 0 = linear, 1 = AgX, 2 = write the
// linear HDR value unchanged (an HDR target whose post pass finishes the colour).
#include "engine/core/math_types.h"

namespace engine {

struct EnvironmentData;

enum class ToneMode : int { Linear = 0, AgX = 1, RawHdr = 2 };

struct ToneParams {
    float exposure = 1.0f;
    ToneMode mode = ToneMode::Linear;
    float saturation = 1.0f;
    float contrast = 1.0f;
};

// The tone mapping a frame's environment asks for (a bare EnvironmentData: linear at its exposure).
ToneParams tone_params_of(const EnvironmentData& env);

// The GLSL of `u_tonemap`, `agx_tone()` and `finish_color()`; needs `linear_to_srgb()` before it.
const char* tone_map_glsl();

// The GLSL of `panorama_uv()` (a world direction already turned into the panorama's frame ->
// equirectangular uv, top row up) and `sky_reflection()` (the sky along a reflected ray, blurrier
// with roughness through the panorama's mip levels; `u_sky_reflect_params` = sky energy, on, sky max
// lod, probe max lod) and `reflection_at()` (a reflection probe's capture inside its box, else the sky).
const char* panorama_glsl();

// CPU twin of finish_color(): linear HDR in, sRGB-encoded 0..1 out (RawHdr returns the input).
Vector3 finish_color(const Vector3& linear, const ToneParams& p);

}  // namespace engine
