// The underside of the surface seen from below. Looking up within the window the water's surface
// lets the sky through (about 49 degrees round the vertical), it is a bright rippling sheet with
// the daylight's caustics; further out the surface mirrors the dark water under it and closes over.
// The window's edge wanders with the waves. Everything is scaled by the light of the day above.
render_mode unshaded, cull_disabled, shadows_disabled;
uniform sampler2D wave_a;
uniform float light = 1.0;

varying vec3 v_world;

void vertex() {
    v_world = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
}

void fragment() {
    vec2 p = v_world.xz;
    vec3 na = texture(wave_a, p * 0.06 + vec2(TIME * 0.013, TIME * 0.009)).rgb;
    vec3 nb = texture(wave_a, p * 0.11 - vec2(TIME * 0.011, -TIME * 0.017)).rgb;
    float caustic = smoothstep(0.45, 0.9, na.r * 0.55 + nb.r * 0.45);
    vec2 tilt = (na.xy + nb.xy - 1.0) * 0.12;

    vec3 to_surface = v_world - CAMERA_POSITION_WORLD;
    float dist = length(to_surface);
    float up = to_surface.y / max(dist, 1e-3) + tilt.x;
    // cos(48.6 degrees) = 0.66: inside it the sky, outside it the water's mirror.
    float window = smoothstep(0.6, 0.72, up);
    float near = exp(-dist * 0.045);
    vec3 sky = vec3(0.42, 0.55, 0.5) * (1.0 + 0.7 * caustic) * (1.0 + 0.6 * window);
    vec3 mirror = vec3(0.04, 0.075, 0.065) * (1.0 + 0.5 * caustic * near);
    ALBEDO = mix(mirror, sky, window * (0.55 + 0.45 * near)) * light;
}
