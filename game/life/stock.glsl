// Shop stock: one unit mesh per shape, scaled per instance. The instance data holds the label's
// cell of the 4 x 4 stock atlas (x), a hue turn (y, for paint), a floating flag (z) and the
// ceiling height of the item's floor (w). The label zone prints the cell; the body takes the
// cell's own colour, metal and caps their plain finishes. A floating item rises from the floor to
// the water surface and bobs there, never above its ceiling.
uniform sampler2D atlas : source_color;

varying float zone;
varying vec2 cell;
varying float hue;

vec3 hue_turn(vec3 c, float a) {
    const vec3 k = vec3(0.57735);
    float ca = cos(a);
    return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}

void vertex() {
    zone = UV2.x;
    float idx = floor(INSTANCE_CUSTOM.x + 0.5);
    cell = vec2(mod(idx, 4.0), floor(idx / 4.0));
    hue = INSTANCE_CUSTOM.y;
    if (INSTANCE_CUSTOM.z > 0.5) {
        vec3 o = MODEL_MATRIX[3].xyz;
        float phase = fract(sin(dot(o.xz, vec2(12.9898, 78.233))) * 43758.5453) * 6.2832;
        float surface = water_level - 0.04 + 0.03 * sin(1.4 * TIME + phase);
        float lift = clamp(surface - o.y, 0.0, max(INSTANCE_CUSTOM.w - o.y - 0.35, 0.0));
        VERTEX += inverse(mat3(MODEL_MATRIX)) * vec3(0.0, lift, 0.0);
    }
}

void fragment() {
    vec2 base = cell / 4.0;
    vec3 c;
    float r = 0.6;
    float m = 0.0;
    if (zone > 0.5 && zone < 1.5) {
        vec2 uv = clamp(UV, vec2(0.01), vec2(0.99));
        c = texture(atlas, base + uv / 4.0).rgb;
        r = 0.45;
    } else if (zone > 1.5 && zone < 2.5) {
        c = vec3(0.62, 0.63, 0.65);
        r = 0.3;
        m = 0.85;
    } else if (zone > 3.5) {
        c = texture(atlas, base + vec2(0.5, 0.12) / 4.0).rgb * 0.7;
        r = 0.4;
    } else {
        c = texture(atlas, base + vec2(0.5, 0.5) / 4.0).rgb * 0.85;
    }
    if (abs(hue) > 0.01) c = clamp(hue_turn(c, hue), 0.0, 1.0);
    ALBEDO = c;
    ROUGHNESS = r;
    METALLIC = m;
}
