// A sedum carpet: low succulents in patches of green, ochre and rust, mottled in world space.
varying vec3 world_at;

void vertex() {
    world_at = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

float cell_noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    float a = fract(sin(dot(i, vec2(12.9898, 78.233))) * 43758.5453);
    float b = fract(sin(dot(i + vec2(1.0, 0.0), vec2(12.9898, 78.233))) * 43758.5453);
    float c = fract(sin(dot(i + vec2(0.0, 1.0), vec2(12.9898, 78.233))) * 43758.5453);
    float d = fract(sin(dot(i + vec2(1.0, 1.0), vec2(12.9898, 78.233))) * 43758.5453);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

void fragment() {
    float big = cell_noise(world_at.xz * 0.6);
    float fine = cell_noise(world_at.xz * 7.0);
    vec3 green = vec3(0.22, 0.34, 0.14);
    vec3 ochre = vec3(0.52, 0.46, 0.2);
    vec3 rust = vec3(0.45, 0.2, 0.14);
    vec3 col = mix(green, ochre, smoothstep(0.45, 0.8, big));
    col = mix(col, rust, smoothstep(0.75, 0.95, fine) * 0.6);
    ALBEDO = col * mix(0.75, 1.1, fine);
    ROUGHNESS = 0.9;
}
