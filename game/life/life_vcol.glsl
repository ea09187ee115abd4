// The flat-coloured dressing merged into one batch: each piece's colour in the vertex colour's red,
// green and blue and its roughness in alpha, with the town's grime laid over in world space.
uniform sampler2D grime : source_color;

varying vec3 world_at;

void vertex() {
    world_at = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    vec3 n = abs(normalize(NORMAL));
    float g = n.y > 0.6 ? texture(grime, world_at.xz * 0.77).r
                        : (n.x > n.z ? texture(grime, world_at.zy * 0.77).r : texture(grime, world_at.xy * 0.77).r);
    ALBEDO = COLOR.rgb * mix(0.72, 1.08, g);
    ROUGHNESS = COLOR.a;
}
