// The cloud layer over the town: two drifting octaves of the cloud noise thresholded by the
// coverage, darker and heavier in a storm, lit from inside by a lightning flash; it thins toward
// the horizon so the far sky shows through.
render_mode unshaded, cull_disabled, depth_draw_never, shadows_disabled, fog_disabled;
uniform sampler2D noise;
uniform float storm = 0.0;
uniform float flash = 0.0;
uniform vec2 drift = vec2(0.0);
uniform float coverage = 0.45;

varying vec3 v_world;

void vertex() {
    v_world = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    vec2 p = v_world.xz * 0.0011 + drift;
    float n = texture(noise, p).r * 0.62 + texture(noise, p * 2.7 + vec2(0.31, 0.17) + drift * 1.6).r * 0.38;
    float cover = clamp(coverage + 0.35 * storm, 0.0, 0.95);
    float cloud = smoothstep(1.0 - cover - 0.18, 1.0 - cover + 0.22, n);
    float edge = 1.0 - smoothstep(240.0, 390.0, length(v_world - CAMERA_POSITION_WORLD));  // gone before the far plane
    vec3 lit = mix(vec3(0.62, 0.64, 0.66), vec3(0.2, 0.22, 0.24), storm);
    vec3 col = mix(lit, lit * 0.6, smoothstep(0.5, 1.0, n)) * (0.35 + 0.65 * clamp(daylight, 0.0, 1.0));
    col += vec3(0.75, 0.78, 0.9) * flash * cloud;
    ALBEDO = col;
    ALPHA = cloud * edge * (0.55 + 0.4 * storm);
}
