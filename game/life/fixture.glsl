// Shop fixtures: one merged mesh per floor, a surface per material key. The texture coordinates
// are room metres (along the fixture, and down from its top edge), so patterns keep their size on
// every box: the perforated back panels (kind 1) get their hole grid, uprights (2) their slots,
// ticket strips (3) a paler band of price labels, kick plates (4) scuffs, counter tops (5) a
// smoother sheen and brand panels, signs and diffusers (6) a soft glow. Below the water everything
// darkens and stains; the tide seed shifts the grime so the three shops do not look alike.
uniform vec3 base_color = vec3(0.7);
uniform float kind = 0.0;
uniform float rough = 0.5;
uniform float metal = 0.0;
uniform float tide_seed = 0.0;
uniform sampler2D grime : source_color;

varying vec3 world_at;

void vertex() {
    world_at = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    vec3 c = base_color;
    float r = rough;
    int k = int(kind + 0.5);
    vec2 uv = UV;
    if (k == 1) {
        vec2 cell = fract(uv / 0.025) - 0.5;
        float hole = 1.0 - smoothstep(0.16, 0.24, length(cell));
        c *= 1.0 - 0.55 * hole;
    } else if (k == 2) {
        float slot = step(0.7, fract(uv.y / 0.05)) * step(abs(fract(uv.x / 0.05) - 0.5), 0.12);
        c *= 1.0 - 0.6 * slot;
    } else if (k == 3) {
        float label = step(0.08, fract(uv.x / 0.16)) * step(fract(uv.x / 0.16), 0.62);
        c = mix(c, vec3(0.93, 0.93, 0.88), 0.8 * label);
    } else if (k == 4) {
        c *= 0.85 + 0.15 * fract(sin(floor(uv.x * 7.0) * 12.9898) * 43758.5453);
    } else if (k == 5) {
        r *= 0.8;
    }
    vec3 n = abs(normalize(NORMAL));
    vec2 gp = n.y > 0.6 ? world_at.xz : (n.x > n.z ? world_at.zy : world_at.xy);
    float g = texture(grime, gp * 0.6 + vec2(tide_seed * 7.0, tide_seed * 3.0)).r;
    c *= mix(0.78, 1.06, g);
    // Under water: darker, rougher, a brown film that grows toward the floor.
    float under = clamp((water_level - world_at.y) * 4.0, 0.0, 1.0);
    c = mix(c, c * vec3(0.62, 0.6, 0.52), under);
    ALBEDO = c;
    ROUGHNESS = mix(r, min(r + 0.2, 1.0), under);
    METALLIC = metal;
    if (k == 6) EMISSION = c * 0.06;
}
