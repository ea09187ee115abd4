// Spray-painted marks on the walls: one cell of the 4 x 2 atlas (custom data x: 0..3 tags, 4..7
// messages), white on clear, tinted by the instance colour and faded by its opacity. A slight
// speckle breaks the paint up where it thins out.
render_mode cull_disabled, shadows_disabled;
uniform sampler2D atlas : source_color;

void fragment() {
    float cell = floor(INSTANCE_CUSTOM.x + 0.5);
    vec2 at = vec2(mod(cell, 4.0), floor(cell / 4.0));
    vec2 uv = (vec2(UV.x, UV.y) + at) / vec2(4.0, 2.0);
    vec4 tex = texture(atlas, uv);
    ALBEDO = COLOR.rgb * tex.rgb;
    ROUGHNESS = 0.85;
    ALPHA = tex.a * COLOR.a;
}
