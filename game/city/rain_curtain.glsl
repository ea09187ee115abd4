// A far curtain of rain hanging from the cloud base: falling streaks broken into patches by the
// noise, densest near the water, fading at its sides and top, as strong as `amount`.
render_mode unshaded, cull_disabled, depth_draw_never, shadows_disabled;
uniform sampler2D streaks;
uniform sampler2D noise;
uniform float amount = 0.0;

void fragment() {
    float fall = texture(streaks, vec2(UV.x * 6.0, UV.y * 2.0 + TIME * 1.4)).r;
    float patches = texture(noise, vec2(UV.x * 0.8 + TIME * 0.004, UV.y * 0.5)).r;
    float sides = smoothstep(0.0, 0.25, UV.x) * smoothstep(1.0, 0.75, UV.x);
    float top = smoothstep(0.0, 0.35, UV.y);  // the quad's top edge lies at v 0
    ALBEDO = mix(vec3(0.42, 0.45, 0.48), vec3(0.62, 0.64, 0.66), fall) * (0.4 + 0.6 * clamp(daylight, 0.0, 1.0));
    ALPHA = clamp(amount * sides * top * (0.45 + 0.55 * patches) * (0.55 + 0.45 * fall), 0.0, 0.85);
}
