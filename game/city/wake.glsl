// The wake behind a swimmer, a wader or the raft: two foamy arms opening backward from a bow collar
// at the front of the quad, broken up by the foam noise that scrolls back with the wet time. The
// arms grow with the speed, the collar with how much the body pushes the water. The foam is lit as
// the water is: unshaded, a still swimmer's collar read as a white disc round him, glowing at night.
render_mode cull_disabled, depth_draw_never, shadows_disabled, water_tint_disabled;
uniform sampler2D noise;
uniform float speed = 0.0;
uniform float collar = 0.0;
uniform float wet_t = 0.0;

void fragment() {
    // x across (-1..1), y from the front (0) to the back (1) of the quad.
    vec2 q = vec2(UV.x * 2.0 - 1.0, UV.y);
    float back = clamp(q.y, 0.0, 1.0);
    float spread = 0.08 + 0.85 * back;
    float arm = exp(-pow((abs(q.x) - spread * 0.9) * 9.0, 2.0)) * (1.0 - back) * smoothstep(0.2, 0.35, back);
    float trail = exp(-pow(q.x * 3.5 / (0.3 + back), 2.0)) * (1.0 - back) * 0.5;
    // The collar: a ring of broken water where the body meets the surface (0.8 m from the front of
    // the 2.4 x 3.5 m quad), heavier ahead of it; a body at rest pushes only a thin one.
    vec2 m = vec2(q.x * 1.2, (q.y - 0.23) * 3.5);
    float ring = exp(-pow((length(vec2(m.x, m.y * 1.25)) - 0.34) / 0.09, 2.0));
    float bow = ring * (0.6 + 0.4 * smoothstep(0.1, -0.3, m.y)) * (0.4 + 0.6 * speed);
    float n = texture(noise, vec2(UV.x * 1.7, UV.y * 2.4 - wet_t * 0.35)).r;
    float n2 = texture(noise, vec2(UV.x * 3.1 + 0.37, UV.y * 4.0 - wet_t * 0.6)).r;
    float foam = smoothstep(0.35, 0.75, n * 0.6 + n2 * 0.4);
    float a = (arm + trail) * speed + bow * collar * 0.8;
    ALBEDO = vec3(0.86, 0.89, 0.9);
    ALPHA = clamp(a * (0.35 + 0.65 * foam), 0.0, 0.9);
}
