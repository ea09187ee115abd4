// Floating litter: every instance lies at height 0 and is lifted here onto the water surface and
// its swell. The kind's value (custom y, about 0.5) sets how high a piece rides, its random number
// (custom x) the phase of a small bob and rock; grime breaks up the flat colours.
render_mode cull_disabled;
uniform sampler2D grime : source_color;

varying vec3 world_at;

void vertex() {
    vec3 o = MODEL_MATRIX[3].xyz;
    float r = INSTANCE_CUSTOM.x;
    float swell = max(wave_swell, 0.03);
    float wave = sin(0.35 * o.x + 0.9 * wave_t) * swell + cos(0.27 * o.z + 0.7 * wave_t) * swell;
    float bob = 0.015 * sin(1.3 * wave_t + 6.2832 * r);
    float ride = (INSTANCE_CUSTOM.y - 0.5) * 0.6;
    float rock = 0.04 * sin(0.9 * wave_t + 4.0 * r);
    float lift = water_level + wave + bob + ride + rock * VERTEX.x;
    VERTEX.y += lift / max(length(MODEL_MATRIX[1].xyz), 0.001);
    world_at = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    float g = texture(grime, world_at.xz * 0.7).r;
    ALBEDO = COLOR.rgb * mix(0.7, 1.1, g);
    ROUGHNESS = 0.85;
}
