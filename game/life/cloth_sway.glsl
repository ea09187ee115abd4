// Cloth: washing, bunting, banners and hammocks that ripple in the wind, the more the further from
// their top edge. Alone a cloth reads its own `color`, `amp` and `tex`; batched, the colour comes in
// red, green and blue of the vertex colour, the amplitude as alpha / 4, and the cloth's own 0..1
// coordinates in UV2.
render_mode cull_disabled;
uniform vec4 color : source_color = vec4(1.0);
uniform float amp = 0.12;
uniform sampler2D tex : source_color;
uniform bool has_tex = false;
uniform bool batched = false;

// Screen-door fade toward the batch's draw distance (set per range by the dressing's quality step):
// fully drawn nearer than fade_full, gone beyond fade_gone; no fade while fade_gone <= fade_full.
uniform float fade_full = 0.0;
uniform float fade_gone = 0.0;

varying vec3 tone;
varying vec2 own_uv;

void vertex() {
    vec2 own = batched ? UV2 : UV;
    float a = batched ? COLOR.a / 4.0 : amp;
    tone = batched ? COLOR.rgb : color.rgb;
    own_uv = own;
    vec3 w = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    float gust = 0.6 + 0.4 * clamp(wind_vec.z, 0.0, 2.0);
    float ph = TIME * 2.4 + w.x * 0.9 + w.z * 0.7 + own.x * 3.0;
    float k = clamp(own.y, 0.0, 1.0);
    VERTEX += NORMAL * sin(ph) * a * gust * k;
}

void fragment() {
    if (fade_gone > fade_full) {
        float k = clamp((fade_gone - length(VERTEX - CAMERA_POSITION_WORLD)) / (fade_gone - fade_full), 0.0, 1.0);
        if (k < 1.0 && k <= dither_threshold(FRAGCOORD.xy)) discard;
    }
    vec3 col = tone;
    if (has_tex) col *= texture(tex, own_uv).rgb;
    ALBEDO = col;
    ROUGHNESS = 0.9;
}
