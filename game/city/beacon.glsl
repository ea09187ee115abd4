// Aircraft warning lights on the tallest far towers: camera-facing quads that blink red, each with
// its own phase and rate (custom data x, y). They show mostly at dusk and by night, and fewer stay
// lit as the days pass and the power fails.
render_mode unshaded, blend_add, cull_disabled, depth_draw_never, world_vertex_coords, fog_disabled, shadows_disabled;
uniform int day = 1;

varying float v_glow;

void vertex() {
    vec3 centre = MODEL_MATRIX[3].xyz;
    float dist = length(CAMERA_POSITION_WORLD - centre);
    float grow = max(1.0, dist / 160.0);
    VERTEX = centre + (INV_VIEW_MATRIX[0].xyz * VERTEX.x + INV_VIEW_MATRIX[1].xyz * VERTEX.y) * grow;
    float phase = fract(TIME * INSTANCE_CUSTOM.y + INSTANCE_CUSTOM.x);
    float on = smoothstep(0.0, 0.06, phase) * (1.0 - smoothstep(0.18, 0.3, phase));
    float powered = step(float(day - 1) / 9.0, INSTANCE_CUSTOM.x);
    float dark = 1.0 - 0.75 * clamp(daylight, 0.0, 1.0);
    v_glow = on * powered * dark * exp(-dist * 0.0022);
}

void fragment() {
    vec2 q = UV * 2.0 - 1.0;
    float core = exp(-dot(q, q) * 5.0);
    ALBEDO = vec3(1.0, 0.12, 0.06) * core * v_glow * 3.0;
    ALPHA = core * v_glow;
}
