// Rainwater pouring off a roof edge: a narrow sheet of falling streaks, brightest at the lip,
// spreading and breaking up as it falls, each spout with its own phase (custom x); as strong as
// `amount`.
render_mode unshaded, cull_disabled, depth_draw_never, shadows_disabled;
uniform sampler2D streaks;
uniform float amount = 0.0;

varying float v_phase;

void vertex() {
    v_phase = INSTANCE_CUSTOM.x;
}

void fragment() {
    float fall = UV.y;  // 0 at the lip
    float width = mix(0.35, 0.5, fall);
    float core = 1.0 - smoothstep(width * 0.6, width, abs(UV.x - 0.5));
    float s = texture(streaks, vec2(UV.x * 1.5 + v_phase, UV.y * 3.0 - TIME * 2.2 - v_phase)).r;
    ALBEDO = vec3(0.72, 0.76, 0.78) * (0.45 + 0.55 * clamp(daylight, 0.0, 1.0));
    ALPHA = clamp(amount * core * (0.35 + 0.65 * s) * (1.0 - 0.5 * fall), 0.0, 0.8);
}
