// Foliage cards of the roof gardens and the window boxes: a cut-out picture on a quad that sways
// in the wind about its pinned edge (pin 1: standing on its lower edge, 0: hanging from its upper
// edge, 0.5: lying flat and still). Alone a card reads its own `tex`, `pin`, `sway` and `tint`;
// batched, the atlas picture is at UV, the card's own 0..1 coordinates at UV2, pin in red, sway
// times 10 in green and a colour variation in blue of the vertex colour.
render_mode cull_disabled;
uniform sampler2D tex : source_color;
uniform float pin = 1.0;
uniform float sway = 0.05;
uniform vec4 tint : source_color = vec4(1.0);
uniform bool batched = false;

// Screen-door fade toward the batch's draw distance (set per range by the dressing's quality step):
// fully drawn nearer than fade_full, gone beyond fade_gone; no fade while fade_gone <= fade_full.
uniform float fade_full = 0.0;
uniform float fade_gone = 0.0;

varying float turn;

void vertex() {
    vec2 own = batched ? UV2 : UV;
    float p = batched ? COLOR.r : pin;
    float s = batched ? COLOR.g / 10.0 : sway;
    turn = batched ? COLOR.b : 0.0;
    // 0 at the pinned edge, 1 at the free one; a flat card does not move.
    float free_k = p > 0.75 ? 1.0 - own.y : (p < 0.25 ? own.y : 0.0);
    vec3 w = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    float gust = 0.6 + 0.4 * clamp(wind_vec.z, 0.0, 2.0);
    float ph = TIME * 1.6 + w.x * 0.31 + w.z * 0.23;
    float bend = (sin(ph) + 0.35 * sin(ph * 2.3 + 1.7)) * s * gust * free_k * free_k;
    VERTEX.x += bend;
    VERTEX.z += 0.5 * bend * cos(ph * 0.7);
}

void fragment() {
    if (fade_gone > fade_full) {
        float k = clamp((fade_gone - length(VERTEX - CAMERA_POSITION_WORLD)) / (fade_gone - fade_full), 0.0, 1.0);
        if (k < 1.0 && k <= dither_threshold(FRAGCOORD.xy)) discard;
    }
    vec4 c = texture(tex, UV);
    if (c.a < 0.45) discard;
    vec3 col = c.rgb * (batched ? vec3(1.0) : tint.rgb);
    // Some cards turn yellower and drier.
    col = mix(col, col * vec3(1.12, 0.96, 0.55), turn);
    ALBEDO = col;
    ROUGHNESS = 0.85;
}
