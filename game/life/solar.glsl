// Solar panels: dark blue cells in a silver frame with thin bus lines, glossy under the sky.
void fragment() {
    vec2 uv = UV;
    vec2 cell = fract(uv * vec2(6.0, 10.0));
    float line = step(cell.x, 0.04) + step(cell.y, 0.03);
    float frame = step(uv.x, 0.02) + step(0.98, uv.x) + step(uv.y, 0.015) + step(0.985, uv.y);
    vec3 col = mix(vec3(0.04, 0.07, 0.16), vec3(0.45, 0.48, 0.52), clamp(line * 0.5, 0.0, 1.0));
    col = mix(col, vec3(0.7, 0.72, 0.74), clamp(frame, 0.0, 1.0));
    ALBEDO = col;
    ROUGHNESS = 0.18;
    METALLIC = 0.3;
}
