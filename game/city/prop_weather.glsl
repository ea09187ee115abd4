// Weathered props: the prop's own maps with a colour variation per placement. Each placement picks
// one palette entry (a hue turn, saturation and value factors) from a hash of where it stands, and
// a value jitter down to `value_lo`; `level` scales how far the variation goes (1 subtle .. 3 and
// up full). The palette's fourth number darkens the piece a little more (sun-bleached, grimy).
// Far props fade themselves out by dither before the shared prop range ends.
uniform sampler2D albedo_tex : source_color;
uniform vec4 albedo_col : source_color = vec4(1.0);
uniform sampler2D normal_tex;
uniform float normal_strength = 0.0;
uniform sampler2D rough_tex;
uniform bool has_rough_tex = false;
uniform float rough_mul = 1.0;
uniform sampler2D metal_tex;
uniform bool has_metal_tex = false;
uniform float metal_mul = 0.0;
uniform float spec = 0.5;
uniform int level = 3;
uniform vec4 palette[5];
uniform int palette_n = 0;
uniform float value_lo = 0.88;
uniform bool far_fade = false;

// Where the placement stands; the fragment stage has no node position of its own.
varying vec3 node_at;

void vertex() {
    node_at = NODE_POSITION_WORLD;
}

float hash12(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec3 rgb_to_hsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 hsv_to_rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void fragment() {
    vec2 seed = floor(node_at.xz * 4.0) + floor(node_at.y * 4.0);
    float h0 = hash12(seed);
    float h1 = hash12(seed + 17.31);
    float amount = clamp(float(level) / 3.0, 0.0, 1.0);
    vec4 tex = texture(albedo_tex, UV);
    vec3 col = tex.rgb * albedo_col.rgb;
    if (palette_n > 0) {
        int pick = int(floor(h0 * float(palette_n)));
        vec4 e = palette[0];
        for (int i = 1; i < 5; ++i) {
            if (i == pick) e = palette[i];
        }
        vec3 hsv = rgb_to_hsv(col);
        hsv.x = fract(hsv.x + e.x * amount / 6.2831853);
        hsv.y *= mix(1.0, e.y, amount);
        hsv.z *= mix(1.0, e.z, amount) * (1.0 - 0.03 * e.w * amount);
        col = hsv_to_rgb(hsv);
    }
    col *= mix(1.0, mix(value_lo, 1.0, h1), amount);
    ALBEDO = col;
    ROUGHNESS = rough_mul * (has_rough_tex ? texture(rough_tex, UV).g : 1.0);
    METALLIC = metal_mul * (has_metal_tex ? texture(metal_tex, UV).b : 1.0);
    SPECULAR = spec;
    if (normal_strength > 0.0) {
        NORMAL_MAP = texture(normal_tex, UV).rgb;
        NORMAL_MAP_DEPTH = normal_strength;
        NORMAL_MAP_SET = true;
    }
    if (far_fade) {
        float d = length(VERTEX - CAMERA_POSITION_WORLD);
        float keep = 1.0 - smoothstep(prop_fade_end - 6.0, prop_fade_end, d);
        if (prop_fade_end > 0.0 && keep <= dither_threshold(FRAGCOORD.xy)) discard;
    }
}
