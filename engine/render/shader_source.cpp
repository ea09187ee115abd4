/*
 * Builds the complete GLSL ES 3.00 text of a vertex or fragment stage by joining strings: a header
 * with the defines and shared values, a prelude that declares the built-ins, the body, and a main
 * that fills the built-ins, calls vertex() or fragment() and does the rest. The body is a game
 * shader's or the standard material's, and the two define builders turn render modes or material
 * settings into the switches that the strings test with #ifdef. The order of the pieces is fixed,
 * because GLSL needs a name declared before its use.
 */
#include "engine/render/shader_source.h"

#include "engine/render/material.h"
#include "engine/render/post_shaders.h"
#include "engine/render/shader.h"
#include "engine/render/shader_globals.h"

namespace engine {
namespace {

// Shared by both stages: precision, engine uniforms and the shared shading values.
std::string common_header(const std::string& defines, const ShaderGlobals& globals, const ShaderVariant& v) {
    // #version has to be the very first thing in GLSL ES text, so this literal opens without the
    // line break that begins the raw strings. sampler2DShadow has no default precision in GLSL ES
    // 3.00 and has to be given one; in the fragment stage the same holds for float.
    std::string s = "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
    s += "precision highp sampler2DShadow;\n";
    // SKINNED declares the Bones block and blends four bones per vertex. The weights are used as
    // they are, so they have to add up to 1, or the vertex is scaled toward or away from the
    // model's origin.
    if (v.skinned) s += "#define SKINNED\n";
    // DEPTH_PASS ends the fragment stage after its discards with a constant colour, which leaves
    // out lighting, water and fog but keeps the holes.
    if (v.depth_pass) s += "#define DEPTH_PASS\n";
    // USE_SHADOWS brings in the shadow uniforms and sun_shadow, which reads cascade 0 below the
    // split distance, cascade 1 beyond it, and gives full light past the maximum distance. Without
    // it the shadow factor of each directional light stays 1.0.
    if (v.shadows) s += "#define USE_SHADOWS\n";
    // Goes in ahead of the text that tests these names with #ifdef; put later, the defines would
    // have no effect there.
    s += defines;
    s += R"(
#define PI 3.14159265359
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_inv_view;
uniform mat4 u_projection;
uniform vec3 u_camera_pos;
uniform float u_time;
uniform float u_fade;
)";
    // Added after the precision lines, which its vec4 members need in the fragment stage. Each
    // value becomes a macro, so its name must not match an identifier in the preludes, the mains
    // or the body.
    s += globals.glsl_declaration();
    return s;
}

// Locations 0 to 7 carry the vertex and 8 to 12 the instance, and the code that binds the buffers
// has to use the same numbers. Bones holds three vec4 rows per bone, so 768 rows serve bone
// indices 0 to 255; bone 255 reads rows 765 to 767. The v_ outputs must match the inputs of
// FRAGMENT_PRELUDE in name and type. The capital names are ordinary globals that main fills before
// it calls vertex(), and they stand ahead of the body so that its helper functions can use them
// too.
const char* VERTEX_PRELUDE = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_tangent;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv;
layout(location = 5) in vec2 a_uv2;
layout(location = 6) in uvec4 a_bones;
layout(location = 7) in vec4 a_weights;
layout(location = 8) in vec4 a_inst_row0;
layout(location = 9) in vec4 a_inst_row1;
layout(location = 10) in vec4 a_inst_row2;
layout(location = 11) in vec4 a_inst_color;
layout(location = 12) in vec4 a_inst_custom;
#ifdef SKINNED
layout(std140) uniform Bones { vec4 u_bone_rows[768]; };
#endif
out vec3 v_world_pos;
out vec3 v_world_normal;
out vec4 v_world_tangent;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_uv2;
out vec4 v_inst_custom;
out vec3 v_model_pos;
out vec3 v_model_normal;

vec3 VERTEX;
vec3 NORMAL;
vec3 TANGENT;
vec3 BINORMAL;
vec2 UV;
vec2 UV2;
vec4 COLOR;
vec4 INSTANCE_COLOR;
vec4 INSTANCE_CUSTOM;
int INSTANCE_ID;
mat4 MODEL_MATRIX;
mat4 VIEW_MATRIX;
mat4 INV_VIEW_MATRIX;
mat4 PROJECTION_MATRIX;
vec3 NODE_POSITION_WORLD;
vec3 CAMERA_POSITION_WORLD;
float TIME;
)";

// Skinning comes before vertex(), and v_model_pos is saved between the two, so model-space
// triplanar mapping ignores what vertex() moves. mat4 takes columns, so the instance rows need the
// transpose; they are applied without a test, so a single draw has to supply identity rows. Frame
// 5 of a 4 by 2 sheet is corner (1, 1) and covers u 0.25 to 0.5 and v 0.5 to 1. The fixed-Y
// billboard takes a substitute direction when the camera lies on its up axis. The plain branch
// uses the inverse transpose to keep normals square to unevenly scaled surfaces.
const char* VERTEX_MAIN = R"(
void main() {
    mat4 inst = transpose(mat4(a_inst_row0, a_inst_row1, a_inst_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    MODEL_MATRIX = u_model * inst;
    VIEW_MATRIX = u_view;
    INV_VIEW_MATRIX = u_inv_view;
    PROJECTION_MATRIX = u_projection;
    NODE_POSITION_WORLD = MODEL_MATRIX[3].xyz;
    CAMERA_POSITION_WORLD = u_camera_pos;
    TIME = u_time;
    INSTANCE_ID = gl_InstanceID;
    INSTANCE_COLOR = a_inst_color;
    INSTANCE_CUSTOM = a_inst_custom;
    VERTEX = a_position;
    NORMAL = a_normal;
    TANGENT = a_tangent.xyz;
    BINORMAL = cross(a_normal, a_tangent.xyz) * a_tangent.w;
    UV = a_uv;
    UV2 = a_uv2;
    COLOR = a_color * a_inst_color;
#ifdef SKINNED
    {
        mat4 skin = mat4(0.0);
        for (int k = 0; k < 4; ++k) {
            int b = int(a_bones[k]) * 3;
            mat4 m = transpose(mat4(u_bone_rows[b], u_bone_rows[b + 1], u_bone_rows[b + 2], vec4(0.0, 0.0, 0.0, 1.0)));
            skin += m * a_weights[k];
        }
        VERTEX = (skin * vec4(VERTEX, 1.0)).xyz;
        NORMAL = mat3(skin) * NORMAL;
        TANGENT = mat3(skin) * TANGENT;
    }
#endif
    v_model_pos = VERTEX;
    v_model_normal = NORMAL;
#ifdef BILLBOARD_PARTICLES
    {
        // A particle's flip-book frame and spin ride in its custom data: (frame, columns, rows,
        // spin in radians). The quad shows the one cell of the sheet for its frame, turned in
        // the screen's plane.
        vec2 grid = max(floor(INSTANCE_CUSTOM.yz + 0.5), vec2(1.0));
        float cell = mod(floor(INSTANCE_CUSTOM.x + 0.5), grid.x * grid.y);
        vec2 corner = vec2(mod(cell, grid.x), floor(cell / grid.x));
        UV = (clamp(UV, 0.0, 1.0) + corner) / grid;
        float c = cos(INSTANCE_CUSTOM.w), s = sin(INSTANCE_CUSTOM.w);
        VERTEX.xy = mat2(c, s, -s, c) * VERTEX.xy;
    }
#endif
#ifdef USER_VERTEX
    vertex();
#endif
    vec4 world;
    mat3 nmat = mat3(MODEL_MATRIX);
#ifdef BILLBOARD_ENABLED
    {
        // Face the camera, keeping the node's scale.
        vec3 scale = vec3(length(MODEL_MATRIX[0].xyz), length(MODEL_MATRIX[1].xyz), length(MODEL_MATRIX[2].xyz));
        mat3 cam = mat3(u_inv_view);
        world = vec4(cam * (VERTEX * scale) + MODEL_MATRIX[3].xyz, 1.0);
        nmat = cam;
    }
#elif defined(BILLBOARD_FIXED_Y)
    {
        vec3 scale = vec3(length(MODEL_MATRIX[0].xyz), length(MODEL_MATRIX[1].xyz), length(MODEL_MATRIX[2].xyz));
        // Turned about the model's own Y axis (upright for an upright model, along the motion
        // for a particle aligned to its velocity) to face the camera as far as that allows.
        vec3 up = MODEL_MATRIX[1].xyz / max(scale.y, 1e-6);
        vec3 to_cam = u_camera_pos - MODEL_MATRIX[3].xyz;
        vec3 z = to_cam - up * dot(to_cam, up);
        z = dot(z, z) > 1e-12 ? normalize(z) : normalize(cross(up, vec3(0.0, 0.0, 1.0)) + vec3(1e-6, 0.0, 0.0));
        mat3 yb = mat3(normalize(cross(up, z)), up, z);
#ifndef BILLBOARD_KEEP_SCALE
        scale = vec3(1.0);
#endif
        world = vec4(yb * (VERTEX * scale) + MODEL_MATRIX[3].xyz, 1.0);
        nmat = yb;
    }
#elif defined(WORLD_VERTEX_COORDS)
    world = vec4(VERTEX, 1.0);
    nmat = mat3(1.0);
#else
    world = MODEL_MATRIX * vec4(VERTEX, 1.0);
    nmat = transpose(inverse(mat3(MODEL_MATRIX)));
#endif
    v_world_pos = world.xyz;
    v_world_normal = normalize(nmat * NORMAL);
    v_world_tangent = vec4(normalize(mat3(MODEL_MATRIX) * TANGENT), a_tangent.w);
    v_color = COLOR;
    v_uv = UV;
    v_uv2 = UV2;
    v_inst_custom = INSTANCE_CUSTOM;
    gl_Position = u_projection * u_view * world;
}
)";

// The sizes 8, 3 and 2 bound the point and spot lights, the directional lights and the shadow
// cascades; the loops in FRAGMENT_MAIN repeat the first two, so they have to change together.
// dither_threshold gives sixteen steps from 0.5/16 to 15.5/16, never 0 or 1: a fade of 0.5 drops
// the pixels with table values 8 to 15, exactly half, and a fade of 0 drops the whole surface.
// linear_to_srgb clamps negatives first because pow is undefined for them. The outputs of
// fragment() get defaults in main, so a body sets just those it needs.
const char* FRAGMENT_PRELUDE = R"(
in vec3 v_world_pos;
in vec3 v_world_normal;
in vec4 v_world_tangent;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_uv2;
in vec4 v_inst_custom;
in vec3 v_model_pos;
in vec3 v_model_normal;
layout(location = 0) out vec4 frag_color;

uniform int u_light_count;
uniform vec4 u_light_pos_range[8];    // xyz position, w range
uniform vec4 u_light_color[8];        // rgb colour * energy, w = 1 spot / 0 omni
uniform vec4 u_light_dir_cos[8];      // xyz direction, w cos of the spot angle
uniform vec4 u_light_atten[8];        // x attenuation, y spot attenuation
uniform int u_dir_count;
uniform vec4 u_dir_direction[3];      // xyz direction the light travels, w = shadowed
uniform vec4 u_dir_color[3];
uniform vec3 u_ambient;
uniform vec4 u_fog_color;             // rgb, a = enabled
uniform vec4 u_fog_params;            // density, height, height density, sun scatter
uniform vec4 u_water_color;           // rgb, a = enabled
uniform vec4 u_water_params;          // level, density per metre of path
#ifdef USE_SHADOWS
uniform sampler2DShadow u_shadow_map;
uniform mat4 u_shadow_matrix[2];
uniform vec4 u_shadow_params;         // split distance, max distance, blur texels, opacity
uniform vec2 u_shadow_texel;
uniform vec4 u_shadow_bias;           // texel size in metres (cascades 0, 1), map depth per metre (0, 1)
#endif

// World-space built-ins.
vec3 VERTEX;
vec3 NORMAL;
vec3 VIEW;
vec2 UV;
vec2 UV2;
vec4 COLOR;
vec4 INSTANCE_CUSTOM;
vec4 FRAGCOORD;
vec2 SCREEN_UV;
bool FRONT_FACING;
float TIME;
mat4 MODEL_MATRIX;
mat4 VIEW_MATRIX;
mat4 INV_VIEW_MATRIX;
vec3 CAMERA_POSITION_WORLD;
vec3 MODEL_VERTEX;
vec3 MODEL_NORMAL;
// Outputs of fragment().
vec3 ALBEDO;
float ALPHA;
float ALPHA_SCISSOR_THRESHOLD;
vec3 EMISSION;
float ROUGHNESS;
float METALLIC;
float SPECULAR;
float AO;
float RIM;
float RIM_TINT;
vec3 NORMAL_MAP;
float NORMAL_MAP_DEPTH;
bool NORMAL_MAP_SET;

vec3 srgb_to_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
vec3 linear_to_srgb(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
// A 4x4 ordered dither threshold in (0, 1) for screen-door fades.
float dither_threshold(vec2 frag) {
    int x = int(mod(frag.x, 4.0)), y = int(mod(frag.y, 4.0));
    int i = x + y * 4;
    int m[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    return (float(m[i]) + 0.5) / 16.0;
}
)";

// Both discards come after fragment() and before the DEPTH_PASS return, so depth shows the same
// holes as colour. A scissor threshold of -1 means off. Emission is added after the lights, and
// water and fog then cover both, also for UNSHADED. With attenuations of 1, a light of range 10
// has falloff 0.5 at distance 5, and a spot with edge 0.8 and cosine 0.9 halves that again. shade
// multiplies its specular part by PI because its diffuse part is not divided by PI. MODEL_MATRIX
// is u_model without the instance part, unlike in the vertex stage.
const char* FRAGMENT_MAIN = R"(
#ifdef USE_SHADOWS
float sun_shadow(vec3 world, vec3 n, vec3 l) {
    float depth = dot(world - u_camera_pos, -vec3(u_view[0][2], u_view[1][2], u_view[2][2]));
    if (depth > u_shadow_params.y) return 1.0;
    int c = depth < u_shadow_params.x ? 0 : 1;
    float texel = c == 0 ? u_shadow_bias.x : u_shadow_bias.y;
    float per_m = c == 0 ? u_shadow_bias.z : u_shadow_bias.w;
    float r = u_shadow_params.z;
    // Normal offset: the lookup moves off the surface by about a texel and a half of this
    // cascade, more as the surface turns from the sun, so a curved receiver does not compare
    // against its own stair-stepped depth.
    float ndl = clamp(dot(n, l), 0.0, 1.0);
    float sin_t = sqrt(1.0 - ndl * ndl);
    vec3 offset_world = world + n * texel * (0.5 + 1.5 * sin_t);
    vec4 p = u_shadow_matrix[c] * vec4(offset_world, 1.0);
    vec3 q = p.xyz / p.w;
    if (q.z >= 1.0) return 1.0;
    // Slope-scaled depth bias: the depth under the filter's taps (r texels away) of a surface
    // tilted from the sun differs by the slope times that distance.
    float tan_t = min(sin_t / max(ndl, 0.05), 6.0);
    q.z -= texel * (0.35 + (r + 1.0) * 0.5 * tan_t) * per_m;
    float s = 0.0;
    s += texture(u_shadow_map, q + vec3(-r * u_shadow_texel.x, -r * u_shadow_texel.y, 0.0));
    s += texture(u_shadow_map, q + vec3(r * u_shadow_texel.x, -r * u_shadow_texel.y, 0.0));
    s += texture(u_shadow_map, q + vec3(-r * u_shadow_texel.x, r * u_shadow_texel.y, 0.0));
    s += texture(u_shadow_map, q + vec3(r * u_shadow_texel.x, r * u_shadow_texel.y, 0.0));
    s *= 0.25;
    return mix(1.0, s, u_shadow_params.w);
}
#endif

// Diffuse plus a GGX specular lobe for one light.
vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 albedo, float rough, float metal, float spec) {
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 h = normalize(l + v);
    float ndh = max(dot(n, h), 0.0);
    float a = max(rough * rough, 0.002);
    float a2 = a * a;
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * d * d);
    vec3 f0 = mix(vec3(0.16 * spec * spec), albedo, metal);
    vec3 F = f0 + (1.0 - f0) * pow(1.0 - max(dot(h, v), 0.0), 5.0);
    float k = (rough + 1.0) * (rough + 1.0) / 8.0;
    float ndv = max(dot(n, v), 1e-3);
    float G = ndv / (ndv * (1.0 - k) + k) * ndl / (ndl * (1.0 - k) + k);
    vec3 specular = D * F * G / max(4.0 * ndv * ndl, 1e-3);
    vec3 diffuse = albedo * (1.0 - metal) * (1.0 - F);
    return (diffuse + specular * PI) * radiance * ndl;
}

void main() {
    VERTEX = v_world_pos;
    FRONT_FACING = gl_FrontFacing;
    NORMAL = normalize(v_world_normal) * (gl_FrontFacing ? 1.0 : -1.0);
    VIEW = normalize(u_camera_pos - v_world_pos);
    UV = v_uv;
    UV2 = v_uv2;
    COLOR = v_color;
    INSTANCE_CUSTOM = v_inst_custom;
    FRAGCOORD = gl_FragCoord;
    SCREEN_UV = vec2(0.0);
    TIME = u_time;
    MODEL_MATRIX = u_model;
    VIEW_MATRIX = u_view;
    INV_VIEW_MATRIX = u_inv_view;
    CAMERA_POSITION_WORLD = u_camera_pos;
    MODEL_VERTEX = v_model_pos;
    MODEL_NORMAL = v_model_normal;
    ALBEDO = vec3(1.0);
    ALPHA = 1.0;
    ALPHA_SCISSOR_THRESHOLD = -1.0;
    EMISSION = vec3(0.0);
    ROUGHNESS = 1.0;
    METALLIC = 0.0;
    SPECULAR = 0.5;
    AO = 1.0;
    RIM = 0.0;
    RIM_TINT = 0.5;
    NORMAL_MAP = vec3(0.5, 0.5, 1.0);
    NORMAL_MAP_DEPTH = 1.0;
    NORMAL_MAP_SET = false;
#ifdef USER_FRAGMENT
    fragment();
#endif
    // Visibility-range self fade: a screen-door dither.
    if (u_fade < 1.0 && u_fade <= dither_threshold(gl_FragCoord.xy)) discard;
    if (ALPHA_SCISSOR_THRESHOLD >= 0.0 && ALPHA < ALPHA_SCISSOR_THRESHOLD) discard;
#ifdef DEPTH_PASS
    frag_color = vec4(1.0);
    return;
#else
    vec3 n = NORMAL;
    if (NORMAL_MAP_SET) {
        vec3 t = normalize(v_world_tangent.xyz - n * dot(n, v_world_tangent.xyz));
        vec3 b = cross(n, t) * v_world_tangent.w;
        vec3 nm = NORMAL_MAP * 2.0 - 1.0;
        nm.xy *= NORMAL_MAP_DEPTH;
        n = normalize(mat3(t, b, n) * nm);
    }
    vec3 color;
#ifdef UNSHADED
    color = ALBEDO;
#else
    vec3 v = VIEW;
    vec3 lit = u_ambient * ALBEDO * AO;
    for (int i = 0; i < 3; ++i) {
        if (i >= u_dir_count) break;
        vec3 l = -u_dir_direction[i].xyz;
        float shadow = 1.0;
#if defined(USE_SHADOWS) && !defined(NO_RECEIVE_SHADOWS)
        if (u_dir_direction[i].w > 0.5) shadow = sun_shadow(VERTEX, NORMAL, l);
#endif
        lit += shade(n, v, l, u_dir_color[i].rgb * shadow, ALBEDO, ROUGHNESS, METALLIC, SPECULAR);
    }
    for (int i = 0; i < 8; ++i) {
        if (i >= u_light_count) break;
        vec3 to_light = u_light_pos_range[i].xyz - VERTEX;
        float dist = length(to_light);
        float range = u_light_pos_range[i].w;
        if (dist >= range) continue;
        vec3 l = to_light / max(dist, 1e-4);
        float falloff = pow(max(1.0 - dist / range, 0.0), max(u_light_atten[i].x, 0.01));
        if (u_light_color[i].w > 0.5) {
            float c = dot(-l, u_light_dir_cos[i].xyz);
            float edge = u_light_dir_cos[i].w;
            if (c <= edge) continue;
            falloff *= pow(clamp((c - edge) / max(1.0 - edge, 1e-4), 0.0, 1.0), max(u_light_atten[i].y, 0.01));
        }
        lit += shade(n, v, l, u_light_color[i].rgb * falloff, ALBEDO, ROUGHNESS, METALLIC, SPECULAR);
    }
    if (RIM > 0.0) {
        float rim = pow(1.0 - max(dot(n, v), 0.0), 4.0) * RIM;
        lit += rim * mix(vec3(1.0), ALBEDO, RIM_TINT) * (u_ambient + u_dir_color[0].rgb);
    }
    if (u_sky_reflect_params.y > 0.5) {
        // The sky reflected, weighted by a Schlick Fresnel that rough surfaces keep low.
        float nv = max(dot(n, v), 0.0);
        vec3 f0 = mix(vec3(0.08 * SPECULAR), ALBEDO, METALLIC);
        vec3 fres = f0 + (max(vec3(1.0 - ROUGHNESS), f0) - f0) * pow(1.0 - nv, 5.0);
        lit += reflection_at(VERTEX, reflect(-v, n), ROUGHNESS) * fres * AO;
    }
    color = lit;
#endif
    color += EMISSION;
#ifndef WATER_TINT_DISABLED
    if (u_water_color.a > 0.5 && VERTEX.y < u_water_params.x && u_camera_pos.y > u_water_params.x) {
        // Under the water seen from above it: the light goes down to the point and back up the
        // view ray, and the water takes it by the length of that path.
        float below = u_water_params.x - VERTEX.y;
        float ray = length(VERTEX - u_camera_pos) * below / max(u_camera_pos.y - VERTEX.y, 1e-3);
        float k = 1.0 - exp(-u_water_params.y * (below + ray));
        vec3 light = u_ambient;
        if (u_dir_count > 0) light += u_dir_color[0].rgb * max(-u_dir_direction[0].y, 0.0);
        color = mix(color, u_water_color.rgb * light, k);
    }
#endif
#ifndef FOG_DISABLED
    if (u_fog_color.a > 0.5) {
        float dist = length(VERTEX - u_camera_pos);
        float f = 1.0 - exp(-u_fog_params.x * dist);
        if (u_fog_params.z > 0.0) f = f + (1.0 - f) * clamp((u_fog_params.y - VERTEX.y) * u_fog_params.z, 0.0, 1.0) * (1.0 - exp(-0.05 * dist));
        vec3 fog = u_fog_color.rgb;
        if (u_fog_params.w > 0.0 && u_dir_count > 0) {
            // Looking toward the sun the fog glows in its light.
            float toward = max(dot(normalize(VERTEX - u_camera_pos), -u_dir_direction[0].xyz), 0.0);
            fog += sun_glow(u_dir_color[0].rgb) * (pow(toward, 8.0) * u_fog_params.w);
        }
        color = mix(color, fog, clamp(f, 0.0, 1.0));
    }
#endif
    frag_color = vec4(finish_color(color), clamp(ALPHA, 0.0, 1.0));
#endif
}
)";

// Empty but needed: the standard material defines USER_VERTEX, so main calls vertex() and would
// not compile without it.
const char* STANDARD_VERTEX = R"(
void vertex() {}
)";

const char* STANDARD_FRAGMENT = R"(
uniform vec4 u_albedo;
uniform float u_roughness;
uniform float u_metallic;
uniform float u_specular;
uniform vec3 u_emission;
uniform float u_normal_scale;
uniform vec2 u_rim;
uniform vec3 u_uv1_scale;
uniform vec3 u_uv1_offset;
uniform float u_triplanar_sharpness;
uniform float u_alpha_scissor;
uniform vec2 u_fade_distance;
uniform vec4 u_roughness_channel;
uniform vec4 u_metallic_channel;
uniform sampler2D u_albedo_tex;
uniform sampler2D u_normal_tex;
uniform sampler2D u_roughness_tex;
uniform sampler2D u_metallic_tex;
uniform sampler2D u_orm_tex;
uniform sampler2D u_emission_tex;

#ifdef TRIPLANAR
vec3 tri_pos() {
#ifdef TRIPLANAR_WORLD
    return VERTEX * u_uv1_scale + u_uv1_offset;
#else
    return MODEL_VERTEX * u_uv1_scale + u_uv1_offset;
#endif
}
vec3 tri_weights() {
#ifdef TRIPLANAR_WORLD
    vec3 w = pow(abs(NORMAL), vec3(u_triplanar_sharpness));
#else
    vec3 w = pow(abs(normalize(MODEL_NORMAL)), vec3(u_triplanar_sharpness));
#endif
    return w / max(w.x + w.y + w.z, 1e-4);
}
vec4 sample_tex(sampler2D t) {
    vec3 p = tri_pos();
    vec3 w = tri_weights();
    return texture(t, p.zy) * w.x + texture(t, p.xz) * w.y + texture(t, p.xy) * w.z;
}
#else
vec4 sample_tex(sampler2D t) { return texture(t, UV * u_uv1_scale.xy + u_uv1_offset.xy); }
#endif

void fragment() {
    vec4 albedo = u_albedo;
#ifdef ALBEDO_TEX
    albedo *= sample_tex(u_albedo_tex);
#endif
#ifdef VERTEX_COLOR
#ifdef VERTEX_COLOR_SRGB
    albedo *= vec4(srgb_to_linear(COLOR.rgb), COLOR.a);
#else
    albedo *= COLOR;
#endif
#endif
    ALBEDO = albedo.rgb;
    ALPHA = albedo.a;
    ROUGHNESS = u_roughness;
    METALLIC = u_metallic;
#ifdef ORM_TEX
    vec4 orm = sample_tex(u_orm_tex);
    AO = orm.r;
    ROUGHNESS *= orm.g;
    METALLIC *= orm.b;
#else
#ifdef ROUGHNESS_TEX
    ROUGHNESS *= dot(sample_tex(u_roughness_tex), u_roughness_channel);
#endif
#ifdef METALLIC_TEX
    METALLIC *= dot(sample_tex(u_metallic_tex), u_metallic_channel);
#endif
#endif
    SPECULAR = u_specular;
#ifdef NORMAL_TEX
    NORMAL_MAP = sample_tex(u_normal_tex).rgb;
    NORMAL_MAP_DEPTH = u_normal_scale;
    NORMAL_MAP_SET = true;
#endif
#ifdef EMISSION_ON
    EMISSION = u_emission;
#ifdef EMISSION_TEX
    EMISSION *= sample_tex(u_emission_tex).rgb;
#endif
#endif
#ifdef RIM_ON
    RIM = u_rim.x;
    RIM_TINT = u_rim.y;
#endif
#ifdef ALPHA_SCISSOR
    ALPHA_SCISSOR_THRESHOLD = u_alpha_scissor;
#endif
#if defined(FADE_ALPHA) || defined(FADE_DITHER)
    {
        float d = length(VERTEX - CAMERA_POSITION_WORLD);
        float span = u_fade_distance.y - u_fade_distance.x;
        float k = abs(span) < 1e-4 ? 1.0 : clamp((d - u_fade_distance.x) / span, 0.0, 1.0);
#ifdef FADE_ALPHA
        ALPHA *= k;
#else
        if (k < 1.0 && k <= dither_threshold(FRAGCOORD.xy)) discard;
#endif
    }
#endif
}
)";

}  // namespace

std::string compose_vertex_source(const std::string& user_body, const std::string& defines,
                                  const ShaderGlobals& globals, const ShaderVariant& v) {
    // Both stages start from the same header, so the uniforms in it agree in type and precision,
    // as linking requires.
    std::string s = common_header(defines, globals, v);
    s += VERTEX_PRELUDE;
    // Restarts the line count, so compiler messages about the body give lines of the body itself,
    // without the prelude above it.
    s += "#line 1\n";
    s += user_body;
    // Comes after the body because main calls vertex(), and GLSL wants a function declared before
    // its call.
    s += VERTEX_MAIN;
    return s;
}

std::string compose_fragment_source(const std::string& user_body, const std::string& defines,
                                    const ShaderGlobals& globals, const ShaderVariant& v) {
    std::string s = common_header(defines, globals, v);
    s += FRAGMENT_PRELUDE;
    // This piece and the next go in ahead of the body, so fragment() and FRAGMENT_MAIN can both
    // use what they declare.
    s += tone_map_glsl();
    s += panorama_glsl();
    s += "#line 1\n";
    s += user_body;
    // Its helpers shade and sun_shadow are defined after the body, so fragment() cannot call them.
    s += FRAGMENT_MAIN;
    return s;
}

std::string standard_material_defines(const StandardMaterial& m) {
    // The standard bodies define both functions, so both calls in the mains are switched on for
    // every material.
    std::string d = "#define USER_VERTEX\n#define USER_FRAGMENT\n";
    auto def = [&d](bool on, const char* name) {
        if (on) d += std::string("#define ") + name + "\n";
    };
    def(m.albedo_texture != nullptr, "ALBEDO_TEX");
    // A texture left in place while normal mapping is switched off must not turn the sampling on.
    def(m.normal_enabled && m.normal_texture != nullptr, "NORMAL_TEX");
    def(m.roughness_texture != nullptr, "ROUGHNESS_TEX");
    def(m.metallic_texture != nullptr, "METALLIC_TEX");
    // With ORM_TEX the body reads occlusion, roughness and metallic from that one texture and
    // skips the separate roughness and metallic textures, even when their defines are set above.
    def(m.orm_texture != nullptr, "ORM_TEX");
    def(m.emission_enabled, "EMISSION_ON");
    def(m.emission_enabled && m.emission_texture != nullptr, "EMISSION_TEX");
    def(m.rim_enabled, "RIM_ON");
    def(m.vertex_color_use_as_albedo, "VERTEX_COLOR");
    // Takes effect together with VERTEX_COLOR, where it converts rgb to linear and leaves alpha
    // alone.
    def(m.vertex_color_is_srgb, "VERTEX_COLOR_SRGB");
    def(m.uv1_triplanar, "TRIPLANAR");
    // Read inside the TRIPLANAR blocks, so alone it changes nothing. It maps by world position and
    // normal, which makes the pattern stay put in the world while the node moves through it.
    def(m.uv1_world_triplanar, "TRIPLANAR_WORLD");
    def(m.transparency == Transparency::AlphaScissor, "ALPHA_SCISSOR");
    def(m.shading_mode == ShadingMode::Unshaded, "UNSHADED");
    def(m.disable_fog, "FOG_DISABLED");
    def(m.disable_receive_shadows, "NO_RECEIVE_SHADOWS");
    // Particles need both defines: BILLBOARD_ENABLED turns the quad to the camera, and
    // BILLBOARD_PARTICLES picks the sheet cell and spins it.
    def(m.billboard_mode == BillboardMode::Enabled || m.billboard_mode == BillboardMode::Particles, "BILLBOARD_ENABLED");
    def(m.billboard_mode == BillboardMode::Particles, "BILLBOARD_PARTICLES");
    def(m.billboard_mode == BillboardMode::FixedY, "BILLBOARD_FIXED_Y");
    // Matters for the fixed-Y form, which resets the scale to 1 without it; the full billboard
    // keeps the scale regardless.
    def(m.billboard_keep_scale, "BILLBOARD_KEEP_SCALE");
    def(m.distance_fade_mode == DistanceFadeMode::PixelAlpha, "FADE_ALPHA");
    // ObjectDither shares the code of PixelDither. A material has one fade mode, so FADE_ALPHA and
    // FADE_DITHER are not defined together.
    def(m.distance_fade_mode == DistanceFadeMode::PixelDither || m.distance_fade_mode == DistanceFadeMode::ObjectDither,
        "FADE_DITHER");
    return d;
}

std::string shader_render_mode_defines(const Shader& s) {
    std::string d;
    // A game shader may leave out either function, and a call in main to one that is not defined
    // would not compile.
    if (s.has_vertex()) d += "#define USER_VERTEX\n";
    if (s.has_fragment()) d += "#define USER_FRAGMENT\n";
    if (s.has_render_mode("unshaded")) d += "#define UNSHADED\n";
    if (s.has_render_mode("fog_disabled")) d += "#define FOG_DISABLED\n";
    // standard_material_defines has no counterpart to this switch, so standard surfaces take the
    // water tint whenever it is enabled.
    if (s.has_render_mode("water_tint_disabled")) d += "#define WATER_TINT_DISABLED\n";
    if (s.has_render_mode("shadows_disabled")) d += "#define NO_RECEIVE_SHADOWS\n";
    // The vertex main tests the billboard defines first, so this one has no effect on the position
    // when a billboard mode is set too. Alone, it makes main take VERTEX as a world position after
    // vertex(), without applying the model matrix.
    if (s.has_render_mode("world_vertex_coords")) d += "#define WORLD_VERTEX_COORDS\n";
    if (s.has_render_mode("billboard_enabled")) d += "#define BILLBOARD_ENABLED\n";
    if (s.has_render_mode("billboard_fixed_y")) d += "#define BILLBOARD_FIXED_Y\n";
    if (s.has_render_mode("billboard_keep_scale")) d += "#define BILLBOARD_KEEP_SCALE\n";
    return d;
}

const std::string& standard_material_vertex_body() {
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // program.
    static const std::string s = STANDARD_VERTEX;
    return s;
}

const std::string& standard_material_fragment_body() {
    // Meant to be composed with the text of standard_material_defines, whose switches pick the
    // texture reads; the uniforms are declared whichever switches are set.
    static const std::string s = STANDARD_FRAGMENT;
    return s;
}

}  // namespace engine
