// The sea over the drowned streets. The day cycle's swell (wave_t, wave_swell) lifts the surface by
// the same waves its wave_at gives, so what floats rides what is drawn; two scrolling wave normal
// maps and a slow macro noise make the ripples on it, and they run steeper, faster and whitecapped
// with the wind as the swell rises toward a storm's. The waterline picture (signed distance to the
// nearest wall) lays foam along the walls; inside the enterable buildings the water lies still and
// dark. Near the eye the surface lets through what lies just under it: the engine sinks everything
// under the water's level into its colour by depth, so a swimmer's body shows and the street
// floor does not.
render_mode depth_draw_always, water_tint_disabled;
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

const float SKY_SHARE = 0.45;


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
    VERTEX.y += wave_swell * (sin(0.35 * w.x + 0.9 * wave_t) + cos(0.27 * w.z + 0.7 * wave_t));
}

void fragment() {
    vec2 p = VERTEX.xz;
    float t = wave_t;
    float still = inside_dive(p);
    // 0 on a calm day's swell (0.06 m), 1 at a full storm's (0.22 m).
    float rough = clamp((wave_swell - 0.06) / 0.16, 0.0, 1.0);
    vec2 wind = wind_drift * 0.06;
    vec2 na = texture(wave_a, p * 0.045 + vec2(0.012, 0.019) * t - wind * 0.5).xy * 2.0 - 1.0;
    vec2 nb = lite ? vec2(0.0) : texture(wave_b, p * 0.13 - vec2(0.021, 0.008) * t - wind).xy * 2.0 - 1.0;
    // The storm's chop: a third, shorter layer driven along the wind.
    vec2 nc = lite ? vec2(0.0) : texture(wave_b, p * 0.31 - wind * 2.2 + vec2(0.013, -0.02) * t).xy * 2.0 - 1.0;
    float detail = mix(0.55, 1.0, clamp(gfx_detail, 0.0, 1.0)) * (1.0 - 0.85 * still);
    // The swell's own slope (wave_at's derivative), then the ripples on it.
    vec2 swell = wave_swell * vec2(0.35 * cos(0.35 * p.x + 0.9 * t), -0.27 * sin(0.27 * p.y + 0.7 * t));
    vec2 slope = (na * 0.55 * (1.0 + 0.8 * rough) + nb * 0.35 * (1.0 + 1.2 * rough) + nc * 0.7 * rough) * detail + swell * 3.0;
    vec3 n = normalize(vec3(-slope.x, 1.0, slope.y));
    NORMAL = n;

    float m = texture(macro, p * 0.006 + vec2(0.002, 0.001) * t).r;
    vec3 col = mix(deep.rgb, murk.rgb, clamp(m * 0.9 + 0.05, 0.0, 1.0) * 0.55);
    col = mix(col, deep.rgb * 0.55, still);

    // Foam hugs the walls: the waterline texel is 0.5 on a wall and rises by 0.5 over 24 m outside.
    vec2 wuv = vec2((p.x + 450.0) / 900.0, (p.y + 600.0) / 900.0);
    float wl = texture(waterline, wuv).r;
    float dist = (wl - 0.502) * 48.0;
    float band = smoothstep(1.8 + 1.5 * rough, 0.1, dist) * step(-0.2, dist);
    // Two drifting layers of lace, so the foam breaks up and moves instead of lying as one net.
    float lace = texture(foam_noise, p * 0.13 + vec2(0.006, 0.021) * t).r *
                 texture(foam_noise, p * 0.29 - vec2(0.017, 0.008) * t).r * 1.6;
    float foam = band * band * smoothstep(0.3, 0.85, lace + 0.3 * band) * foam_amount * (1.0 - still);
    // Whitecaps where the storm's chop breaks, streaked along the wind.
    float cap = texture(foam_noise, p * 0.07 - wind * 1.1).r * texture(foam_noise, p * 0.19 - wind * 2.0 + 0.37).r * 1.6;
    foam = max(foam, rough * smoothstep(0.4, 0.62, cap + 0.3 * length(nc)) * foam_amount * (1.0 - still));
    col = mix(col, vec3(0.62, 0.63, 0.6), clamp(foam, 0.0, 1.0) * 0.8);

    // An oily sheen on later days.
    col = mix(col, col * vec3(0.9, 0.85, 0.75), clamp(oil_k, 0.0, 1.0) * 0.5);

    // The water's body is its colour lit as a level surface is, with no gloss of the engine's: the
    // gloss is the sky mirrored here, by a water Fresnel, from a ray kept above the horizon. A
    // ripple that tips the ray below it would meet the water again; looked up below the horizon it
    // read the panorama's ground, a dark band with a hard wavy edge against the mirrored sky.
    ALBEDO = col;
    ROUGHNESS = 1.0;
    METALLIC = 0.0;
    SPECULAR = 0.0;
    vec3 to_eye = CAMERA_POSITION_WORLD - VERTEX;
    float eye_dist = length(to_eye);
    vec3 v = to_eye / max(eye_dist, 1e-3);
    float nv = max(dot(n, v), 0.0);
    float fres = (0.02 + 0.98 * pow(1.0 - nv, 5.0)) * (1.0 - clamp(foam, 0.0, 1.0));
    vec3 r = reflect(-v, n);
    r = normalize(vec3(r.x, max(abs(r.y), 0.02), r.z));
    vec3 sky = u_sky_reflect_params.y > 0.5 ? sky_reflection(r, 0.05) : vec3(0.0);
    // Far water seen at a low angle would mirror the sky just over the horizon, the brightest part
    // of the overcast, which the town's walls hide from the street: that reflection is shaded away,
    // so the flood keeps its murky colour instead of reading white under the fog.
    // The panorama is the open sky's full light, which the street's walls and the haze over the
    // flood take half of: the rest comes off the water.
    float graze = 1.0 - smoothstep(0.04, 0.4, v.y);
    float far = smoothstep(2.0, 20.0, eye_dist);
    vec3 gloss = sky * fres * SKY_SHARE * mix(1.0, 0.3, graze * far);

    // Near the eye the surface is clear enough to show what lies just under it; further off, at a
    // glancing look, in the foam and in the still dark water indoors it closes over.
    float clear = (1.0 - smoothstep(5.0, 26.0, eye_dist)) * (1.0 - still) * (1.0 - clamp(foam, 0.0, 1.0));
    ALPHA = clamp(1.0 - 0.72 * clear * (1.0 - fres), 0.0, 1.0);
    // Blended by ALPHA, the gloss is given back in full.
    EMISSION = gloss / max(ALPHA, 0.05);
}
