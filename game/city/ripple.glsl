// A ring spreading on the water: a thin bright crest with a softer trough inside it, growing from
// the centre of its quad to the rim and fading as its per-node age runs from 0 to 1. Lit as the water
// is, so a ring at night is as dark as the water round it.
render_mode cull_disabled, depth_draw_never, shadows_disabled, water_tint_disabled;
instance uniform float age = 1.0;

void fragment() {
    vec2 q = UV * 2.0 - 1.0;
    float r = length(q);
    float front = mix(0.35, 0.95, sqrt(clamp(age, 0.0, 1.0)));
    float crest = exp(-pow((r - front) * 16.0, 2.0));
    float trough = exp(-pow((r - front + 0.12) * 10.0, 2.0)) * 0.35;
    float fade = (1.0 - age) * smoothstep(0.0, 0.06, age) * (1.0 - smoothstep(0.96, 1.0, r));
    ALBEDO = vec3(0.82, 0.86, 0.86);
    ALPHA = clamp((crest + trough) * fade * 0.55, 0.0, 1.0);
}
