// The wet look of a character's textured cloth and skin. `wet` (0 dry .. 1 soaked) darkens the
// colour and makes the surface glossier; with a soak line (`style` 2 and up) the cloth below
// `soak_h` metres above the feet is soaked through and darker, with a soft band at the line, and
// above it only damp. Skin darkens little and turns slick; cloth darkens a lot and loses its sheen.
render_mode cull_back;
uniform sampler2D albedo_tex : source_color;
uniform vec4 albedo_col : source_color = vec4(1.0);
uniform sampler2D normal_tex;
uniform float normal_strength = 1.0;
uniform bool use_normal = false;
uniform sampler2D orm_tex;
uniform float metal_mul = 0.0;
uniform float rough_mul = 0.9;
uniform float spec = 0.3;
uniform float rim_amt = 0.0;
uniform float foot_y = 0.0;
uniform float h_scale = 1.0;
uniform bool skin = false;
uniform int style = 3;
uniform float wet = 0.0;
uniform float soak_h = 0.0;

void fragment() {
    vec4 tex = texture(albedo_tex, UV);
    vec3 base = tex.rgb * albedo_col.rgb;
    vec4 orm = texture(orm_tex, UV);
    float rough = clamp(rough_mul * orm.g, 0.04, 1.0);

    // How soaked this point is: below the soak line fully, above it by the overall wetness.
    float h = (MODEL_VERTEX.y - foot_y) / max(h_scale, 0.01);
    float soaked = style >= 2 ? 1.0 - smoothstep(soak_h - 0.06, soak_h + 0.06, h) : 0.0;
    float k = clamp(max(wet, soaked), 0.0, 1.0);
    // Damp cloth above the line darkens in patches rather than evenly.
    float patchy = style >= 2 ? 0.75 + 0.25 * sin(UV.x * 41.0 + UV.y * 37.0) : 1.0;
    float damp = max(soaked, wet * patchy);

    float darken = skin ? mix(1.0, 0.9, damp) : mix(1.0, 0.55, damp);
    ALBEDO = base * darken;
    ROUGHNESS = skin ? mix(rough, 0.32, k) : mix(rough, max(rough * 0.55, 0.18), k);
    SPECULAR = mix(spec, skin ? 0.55 : 0.45, k);
    METALLIC = metal_mul * orm.b;
    RIM = rim_amt;
    RIM_TINT = 0.3;
    if (use_normal) {
        NORMAL_MAP = texture(normal_tex, UV).rgb;
        NORMAL_MAP_DEPTH = normal_strength * mix(1.0, 0.7, k);  // water fills the weave
        NORMAL_MAP_SET = true;
    }
}
