// The searchlight's beam in the store pictures: an open cone, brightest where its side faces the
// viewer and fading toward its outline and along its length.
render_mode unshaded, blend_add, cull_disabled, depth_draw_never, shadows_disabled;
uniform vec3 tint = vec3(1.0, 0.95, 0.85);

void fragment() {
    float e = abs(dot(normalize(NORMAL), normalize(VIEW)));
    e *= e;
    float v = UV.y;
    float a = 0.32 * e * (1.0 - v / 2.0) * (1.0 - smoothstep(0.85, 1.0, v)) * smoothstep(0.0, 0.04, v);
    ALBEDO = tint * a;
    ALPHA = a;
}
