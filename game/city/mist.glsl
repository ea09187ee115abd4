// Low mist lying on the water: soft patches of the noise drifting slowly, tinted by the fog's
// light and lifted onto the water surface; round at the edges of each plane.
render_mode unshaded, cull_disabled, depth_draw_never, shadows_disabled, fog_disabled, world_vertex_coords;
uniform sampler2D noise;
uniform float amount = 0.0;
uniform vec4 tint : source_color = vec4(0.7, 0.73, 0.74, 1.0);

varying vec3 v_world;

void vertex() {
    vec3 w = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    w.y = max(w.y, water_level + 0.4 + w.y * 0.25);
    v_world = w;
    VERTEX = w;
}

void fragment() {
    vec2 q = UV * 2.0 - 1.0;
    float round_edge = 1.0 - smoothstep(0.45, 1.0, length(q));
    float n = texture(noise, v_world.xz * 0.012 + vec2(TIME * 0.002, TIME * 0.0013)).r;
    float near = smoothstep(2.0, 12.0, length(v_world - CAMERA_POSITION_WORLD));
    ALBEDO = tint.rgb;
    ALPHA = clamp(amount * round_edge * smoothstep(0.25, 0.8, n) * near, 0.0, 1.0);
}
