// The shark's body: lit vertex colours, drawn on both sides. A wave runs down the body, still at
// the snout and strongest at the tail, faster the faster it swims.
render_mode cull_disabled;
uniform float swim_speed = 6.0;

void vertex() {
    float u = clamp((VERTEX.z + 1.25) / 2.6, 0.0, 1.0);
    VERTEX.x += sin(2.6 * VERTEX.z - TIME * swim_speed) * 0.16 * u * u;
}

void fragment() {
    ALBEDO = COLOR.rgb;
    ROUGHNESS = 0.6;
    SPECULAR = 0.25;
}
