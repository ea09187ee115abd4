// The moon on a clear night: a pale disc with soft maria from the noise and a faint halo, as
// bright as `amount`.
render_mode unshaded, blend_add, cull_disabled, depth_draw_never, shadows_disabled, fog_disabled;
uniform sampler2D noise;
uniform float amount = 0.0;

void fragment() {
    vec2 q = UV * 2.0 - 1.0;
    float r = length(q);
    float disc = 1.0 - smoothstep(0.42, 0.45, r);
    float maria = texture(noise, UV * 0.6 + vec2(0.21, 0.37)).r;
    float halo = exp(-r * 3.5) * 0.18;
    vec3 col = vec3(0.86, 0.88, 0.92) * disc * (0.75 + 0.25 * maria) + vec3(0.5, 0.55, 0.65) * halo;
    ALBEDO = col * amount;
    ALPHA = 1.0;
}
