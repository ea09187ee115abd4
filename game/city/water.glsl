// The sea over the drowned streets. Two scrolling wave normal maps and a slow macro noise make the
// surface; the waterline picture (signed distance to the nearest wall) lays foam along the walls;
// inside the enterable buildings the water lies still and dark. The day cycle's shared values drive
// the swell (wave_t, wave_swell) and the chop of a surge (gfx_detail scales the small waves).
uniform sampler2D wave_a;
uniform sampler2D wave_b;
uniform sampler2D macro;
uniform sampler2D foam_noise;
uniform sampler2D waterline;
uniform vec4 deep : source_color = vec4(0.075, 0.08, 0.058, 1.0);
uniform vec4 murk : source_color = vec4(0.22, 0.2, 0.14, 1.0);
uniform vec4 dive_rects[4];
uniform int dive_count = 0;
uniform float foam_amount = 1.0;
uniform bool lite = false;
uniform float oil_k = 0.0;


float inside_dive(vec2 p) {
    float k = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i >= dive_count) break;
        vec4 r = dive_rects[i];
        vec2 d = min(p - r.xy, r.zw - p);
        k = max(k, smoothstep(0.0, 0.6, min(d.x, d.y)));
    }
    return k;
}

void vertex() {
    vec3 w = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    float swell = max(wave_swell, 0.03);
    VERTEX.y += swell * (sin(0.21 * w.x + 0.8 * wave_t) + 0.7 * sin(0.17 * w.z - 0.65 * wave_t + 0.05 * w.x));
}

void fragment() {
    vec2 p = VERTEX.xz;
    float t = wave_t;
    float still = inside_dive(p);
    vec2 na = texture(wave_a, p * 0.045 + vec2(0.012, 0.019) * t).xy * 2.0 - 1.0;
    vec2 nb = lite ? vec2(0.0) : texture(wave_b, p * 0.13 - vec2(0.021, 0.008) * t).xy * 2.0 - 1.0;
    float detail = mix(0.55, 1.0, clamp(gfx_detail, 0.0, 1.0)) * (1.0 - 0.85 * still);
    vec2 slope = (na * 0.55 + nb * 0.35) * detail;
    NORMAL = normalize(vec3(-slope.x, 1.0, slope.y));

    float m = texture(macro, p * 0.006 + vec2(0.002, 0.001) * t).r;
    vec3 col = mix(deep.rgb, murk.rgb, clamp(m * 0.9 + 0.05, 0.0, 1.0) * 0.55);
    col = mix(col, deep.rgb * 0.55, still);

    // Foam hugs the walls: the waterline texel is 0.5 on a wall and rises by 0.5 over 24 m outside.
    vec2 wuv = vec2((p.x + 450.0) / 900.0, (p.y + 600.0) / 900.0);
    float wl = texture(waterline, wuv).r;
    float dist = (wl - 0.502) * 48.0;
    float band = smoothstep(1.8, 0.1, dist) * step(-0.2, dist);
    // Two drifting layers of lace, so the foam breaks up and moves instead of lying as one net.
    float lace = texture(foam_noise, p * 0.13 + vec2(0.006, 0.021) * t).r *
                 texture(foam_noise, p * 0.29 - vec2(0.017, 0.008) * t).r * 1.6;
    float foam = band * band * smoothstep(0.3, 0.85, lace + 0.3 * band) * foam_amount * (1.0 - still);
    col = mix(col, vec3(0.62, 0.63, 0.6), clamp(foam, 0.0, 1.0) * 0.8);

    // An oily sheen on later days.
    col = mix(col, col * vec3(0.9, 0.85, 0.75), clamp(oil_k, 0.0, 1.0) * 0.5);

    ALBEDO = col;
    ROUGHNESS = mix(0.07, 0.6, clamp(foam, 0.0, 1.0));
    // Far water seen at a low angle would mirror the sky just over the horizon, the brightest part
    // of the overcast, which the town's walls hide from the street: the sky's reflection is shaded
    // away there, so the flood keeps its murky colour instead of reading white under the fog.
    vec3 to_eye = normalize(CAMERA_POSITION_WORLD - VERTEX);
    float graze = 1.0 - smoothstep(0.04, 0.4, to_eye.y);
    float far = smoothstep(2.0, 30.0, length(CAMERA_POSITION_WORLD - VERTEX));
    AO = mix(1.0, 0.12, graze * far);
    METALLIC = 0.0;
    SPECULAR = 0.6;
}
