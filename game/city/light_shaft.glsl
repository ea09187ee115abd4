// A shaft of sunlight hanging down from the surface: a soft vertical band, brightest just under
// the surface and fading with depth, its edges shimmering slowly with its own phase (custom x).
render_mode unshaded, blend_add, cull_disabled, depth_draw_never, shadows_disabled, fog_disabled;
uniform float amount = 0.0;

varying float v_phase;

void vertex() {
    v_phase = INSTANCE_CUSTOM.x;
}

void fragment() {
    float across = 1.0 - abs(UV.x * 2.0 - 1.0);
    float shimmer = 0.75 + 0.25 * sin(TIME * 0.7 + v_phase * 6.2831 + UV.x * 5.0);
    float depth = 1.0 - UV.y;  // 1 at the surface, 0 at the foot
    float band = smoothstep(0.0, 0.7, across) * depth * depth;
    ALBEDO = vec3(0.55, 0.7, 0.55) * band * shimmer * amount * 0.35;
    ALPHA = 1.0;
}
