// A far curtain of rain hanging from the cloud base: falling streaks broken into patches by the
// noise, densest near the water, fading at its sides and top, as strong as `amount`. The streaks
// lean and sweep with the wind. The curtains stand 160 to 300 m out, where the town's fog (thickest
// in the storms that bring them) would hide them whole: they take a thinner haze of their own, so a
// storm shows dark sheets of rain walking across the far town.
render_mode unshaded, cull_disabled, depth_draw_never, shadows_disabled, fog_disabled;
uniform sampler2D streaks;
uniform sampler2D noise;
uniform float amount = 0.0;

varying vec3 v_world;

void vertex() {
    v_world = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    float along = UV.y * 2.0 + TIME * 1.4;
    // The rain falls 0.34 m sideways a metre down in the wind; a streak tile is about 10 m across
    // and 70 m tall, so in tile units it leans seven times that.
    float lean = wind_vec.x * wind_vec.z * 0.34 * 7.0;
    float fall = texture(streaks, vec2(UV.x * 6.0 - along * lean, along)).r;
    float patches = texture(noise, vec2(UV.x * 0.8 + TIME * 0.004, UV.y * 0.5)).r;
    float sides = smoothstep(0.0, 0.25, UV.x) * smoothstep(1.0, 0.75, UV.x);
    float top = smoothstep(0.0, 0.35, UV.y);  // the quad's top edge lies at v 0
    float haze = exp(-0.004 * length(v_world - CAMERA_POSITION_WORLD));
    ALBEDO = mix(vec3(0.3, 0.32, 0.35), vec3(0.5, 0.52, 0.55), fall) * (0.4 + 0.6 * clamp(daylight, 0.0, 1.0));
    ALPHA = clamp(amount * sides * top * (0.45 + 0.55 * patches) * (0.55 + 0.45 * fall) * haze, 0.0, 0.85);
}
