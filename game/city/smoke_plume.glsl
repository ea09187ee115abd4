// A far column of smoke from a fire across the flood: dense and dark at its foot, widening and
// thinning as it rises, its edge torn by the noise scrolling upward, bending with height.
render_mode unshaded, cull_disabled, depth_draw_never, shadows_disabled;
uniform sampler2D noise;

void fragment() {
    float h = 1.0 - UV.y;  // 0 at the foot, 1 at the top
    float bend = 0.18 * h * h;
    float x = (UV.x - 0.5 - bend) / mix(0.12, 0.5, h);
    float n = texture(noise, vec2(UV.x * 1.5 - bend, UV.y * 1.2 + TIME * 0.01)).r;
    float body = 1.0 - smoothstep(0.4, 1.0, abs(x) + (n - 0.5) * 0.6);
    vec3 col = mix(vec3(0.12, 0.115, 0.11), vec3(0.36, 0.35, 0.34), h) * (0.35 + 0.65 * clamp(daylight, 0.0, 1.0));
    ALBEDO = col;
    ALPHA = clamp(body * (1.0 - smoothstep(0.55, 1.0, h)) * smoothstep(0.0, 0.05, h) * 0.7, 0.0, 1.0);
}
