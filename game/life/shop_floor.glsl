// Shop floor finishes, in world space: square tiles of two colours with grout (the sales floors and
// back rooms of the pharmacy and the corner shop), or bare concrete; grime over both.
uniform bool tiles = false;
uniform sampler2D concrete_tex : source_color;
uniform sampler2D grime_tex : source_color;
uniform vec3 tile_a = vec3(0.8, 0.8, 0.78);
uniform vec3 tile_b = vec3(0.36, 0.4, 0.46);
uniform float tile_size = 0.3;

varying vec3 world_at;

void vertex() {
    world_at = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    vec2 p = world_at.xz;
    vec3 c;
    float r;
    if (tiles) {
        vec2 t = p / tile_size;
        vec2 f = fract(t);
        float checker = mod(floor(t.x) + floor(t.y), 2.0);
        c = mix(tile_a, tile_b, checker);
        float grout = 1.0 - step(0.035, f.x) * step(0.035, f.y);
        c = mix(c, vec3(0.3, 0.3, 0.28), grout);
        r = mix(0.25, 0.8, grout);
    } else {
        c = texture(concrete_tex, p * 0.25).rgb * 0.9;
        r = 0.85;
    }
    float g = texture(grime_tex, p * 0.35).r;
    c *= mix(0.6, 1.05, g);
    ALBEDO = c;
    ROUGHNESS = r;
}
