// The flat-coloured dressing merged into one batch: each piece's colour in the vertex colour's red,
// green and blue and its roughness in alpha, with the town's grime laid over in world space.
uniform sampler2D grime : source_color;

// Screen-door fade toward the batch's draw distance (set per range by the dressing's quality step):
// fully drawn nearer than fade_full, gone beyond fade_gone; no fade while fade_gone <= fade_full.
uniform float fade_full = 0.0;
uniform float fade_gone = 0.0;

varying vec3 world_at;

void vertex() {
    world_at = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    if (fade_gone > fade_full) {
        float k = clamp((fade_gone - length(VERTEX - CAMERA_POSITION_WORLD)) / (fade_gone - fade_full), 0.0, 1.0);
        if (k < 1.0 && k <= dither_threshold(FRAGCOORD.xy)) discard;
    }
    vec3 n = abs(normalize(NORMAL));
    float g = n.y > 0.6 ? texture(grime, world_at.xz * 0.77).r
                        : (n.x > n.z ? texture(grime, world_at.zy * 0.77).r : texture(grime, world_at.xy * 0.77).r);
    ALBEDO = COLOR.rgb * mix(0.72, 1.08, g);
    ROUGHNESS = COLOR.a;
}
