// The stray cat: flat ginger and pale fur from the vertex colour; the tail, weighted by the vertex
// alpha from its root (0) to its tip (1), flicks slowly from side to side.
void vertex() {
    float w = COLOR.a;
    float flick = sin(TIME * 1.7) * 0.5 + sin(TIME * 4.1) * 0.15;
    VERTEX.x += w * w * flick * 0.05;
    VERTEX.y += w * w * max(flick, 0.0) * 0.03;
}

void fragment() {
    ALBEDO = COLOR.rgb;
    ROUGHNESS = 0.9;
}
