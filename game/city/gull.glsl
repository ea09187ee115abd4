// A gull circling high over the flood: each bird (custom x: phase, y: circle size, z: speed, w:
// flap rate) glides round its own circle, flapping now and then, its wings bending at the tips.
// `hide` fades the flock out in storms and at night.
render_mode unshaded, cull_disabled, shadows_disabled;
uniform float hide = 0.0;

void vertex() {
    vec4 c = INSTANCE_CUSTOM;
    float t = TIME * (0.12 + 0.1 * c.z) + c.x * 6.2831;
    float r = 8.0 + 14.0 * c.y;
    vec3 centre = vec3(cos(t) * r, sin(t * 0.7 + c.w * 3.0) * 1.5, sin(t) * r);
    float flap = sin(TIME * (5.0 + 3.0 * c.w) + c.x * 20.0) * step(0.6, sin(TIME * 0.3 + c.y * 9.0));
    vec3 v = VERTEX;
    v.y += abs(v.x) * (0.25 + 0.45 * flap) * abs(v.x);
    float heading = -t;
    mat2 rot = mat2(cos(heading), -sin(heading), sin(heading), cos(heading));
    v.xz = rot * v.xz;
    VERTEX = v * (1.0 - hide) + centre;
}

void fragment() {
    ALBEDO = vec3(0.86, 0.87, 0.86) * (0.5 + 0.5 * clamp(daylight, 0.0, 1.0));
    ALPHA = 1.0 - hide;
}
