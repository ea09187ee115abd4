// The underside of the surface seen from below: a bright, rippling sheet where the daylight comes
// through, darker where the waves tilt it away, fading into the murk with distance.
render_mode unshaded, cull_disabled, shadows_disabled;
uniform sampler2D wave_a;
uniform float light = 1.0;

varying vec3 v_world;

void vertex() {
    v_world = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    vec2 p = v_world.xz;
    float a = texture(wave_a, p * 0.06 + vec2(TIME * 0.013, TIME * 0.009)).r;
    float b = texture(wave_a, p * 0.11 - vec2(TIME * 0.011, -TIME * 0.017)).r;
    float caustic = smoothstep(0.45, 0.9, a * 0.55 + b * 0.45);
    float dist = length(v_world - CAMERA_POSITION_WORLD);
    float near = exp(-dist * 0.045);
    vec3 base = vec3(0.16, 0.27, 0.24) * light;
    vec3 bright = vec3(0.55, 0.68, 0.6) * light;
    ALBEDO = mix(base, bright, caustic * near) * (0.55 + 0.45 * near);
}
