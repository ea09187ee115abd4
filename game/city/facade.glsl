// Distant towers: concrete panels with window bays laid in world space on each face of a unit box
// instance, tinted by the instance colour. A colour with opacity under 1 reads as a glass tower:
// bluer, smoother and a little metallic, still opaque so the skyline stays one opaque draw.
uniform sampler2D albedo_tex : source_color;
uniform sampler2D normal_tex;
uniform float tex_scale = 0.15;
uniform float bay = 3.4;

void fragment() {
    vec3 n = normalize(NORMAL);
    vec3 an = abs(n);
    // Horizontal coordinate along the face, vertical up the wall.
    float along = an.x > an.z ? VERTEX.z * sign(n.x) : -VERTEX.x * sign(n.z);
    vec2 uv = vec2(along, VERTEX.y) * tex_scale * (3.4 / max(bay, 0.1)) * 0.5;
    vec3 tex = texture(albedo_tex, uv).rgb;
    vec3 tint = COLOR.rgb;
    float glass = 1.0 - step(0.99, COLOR.a);
    if (an.y > 0.9) {
        ALBEDO = tint * 0.55;
        ROUGHNESS = 0.95;
    } else {
        ALBEDO = mix(tex * tint * 1.25, tint * vec3(0.55, 0.62, 0.7) * (0.7 + 0.3 * tex), glass);
        ROUGHNESS = mix(0.9, 0.25, glass);
        METALLIC = 0.3 * glass;
        NORMAL_MAP = texture(normal_tex, uv).rgb;
        NORMAL_MAP_SET = glass < 0.5;
    }
}
