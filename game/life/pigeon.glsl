// Pigeons: flat-coloured birds from the vertex colour. Perched (fly 0) a bird bobs its head now and
// then; in flight (fly 1) the wings beat about the body, weighted towards their tips by the vertex
// alpha, on the side the texture coordinate tells (0 left, 1 right).
uniform float fly = 0.0;

void vertex() {
    float side = UV.x * 2.0 - 1.0;
    float w = COLOR.a;
    vec3 at = MODEL_MATRIX[3].xyz;
    float phase = fract(sin(dot(at.xz, vec2(12.9898, 78.233))) * 43758.5453) * 6.2832;
    float beat = sin(TIME * 18.0 + phase);
    VERTEX.y += fly * w * beat * 0.09;
    VERTEX.x += fly * w * side * (0.03 + 0.03 * beat);
    // Perched: a peck and a settle of the head.
    float head = smoothstep(0.15, 0.2, VERTEX.y) * (1.0 - fly);
    VERTEX.z += head * 0.015 * max(sin(TIME * 2.3 + phase), 0.0);
}

void fragment() {
    ALBEDO = COLOR.rgb;
    ROUGHNESS = 0.8;
}
