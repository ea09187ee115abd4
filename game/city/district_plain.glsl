// The district's plain-coloured parts (trims, glass, doors, railings, curtains, fixtures) folded
// into one surface per map cell: each part's colour comes in the vertex colour and its roughness
// and metalness in the second texture coordinates.
void fragment() {
    ALBEDO = COLOR.rgb;
    ROUGHNESS = UV2.x;
    METALLIC = UV2.y;
}
