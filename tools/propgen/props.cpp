/*
 * Holds the table of props and turns one entry into the bytes of a model file. The table is built
 * on the first call to prop_specs(), and each entry pairs a name, path and nominal size with a
 * closure that draws the prop from boxes, lathes, lofts and sacks. Nothing is drawn until
 * build_prop_file runs that closure against a fresh material library and model. Dimensions are in
 * metres with y up and the floor at y = 0. An entry's size is written separately from its shapes,
 * so the two have to be changed together.
 */
#include "tools/propgen/props.h"

#include <cmath>

#include "engine/core/hash.h"
#include "engine/render/primitives.h"

namespace propgen {

namespace {

constexpr float PI = 3.14159265f;

using V = Vector3;

// Where on its materials' tiling textures a prop sits, from its name.
engine::Vector2 _uv_offset_of(const std::string& name) {
    // The offset depends on the name alone, so building a prop again gives the same bytes, while
    // props sharing a material start at different places on it. Renaming a prop shifts its
    // textures.
    const uint32_t h = engine::hash32(name);
    // The low and high 16 bits each give one coordinate in [0, 1). A hash of 0x0001FFFF gives
    // 65535/65536 = 0.99998 across and 1/65536 along; 16-bit values convert to float exactly.
    return {float(h & 0xFFFFu) / 65536.0f, float(h >> 16) / 65536.0f};
}

// A printed quad `w` x `h` facing +z of the transform, its picture mapped once across it.
SurfaceArrays _print_quad(float w, float h) {
    // Corners run counter-clockwise seen from +z, so the winding of both triangles agrees with the
    // normals. The v coordinate is 1 at the bottom edge and 0 at the top, which puts the picture's
    // first row uppermost.
    SurfaceArrays a;
    const float x = w * 0.5f, y = h * 0.5f;
    a.positions = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
    a.normals.assign(4, Vector3(0, 0, 1));
    a.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

// A model of one mesh node named after the prop.
void _single(PropModel& m, const std::string& name, const std::function<void(MeshBuilder&)>& fn) {
    // The node gets the same name that the top and sub helpers list as the entry's required node,
    // which the tests look up in the written file. The offset is set before the drawing closure
    // runs.
    MeshBuilder b(m.library());
    b.uv_offset = _uv_offset_of(name);
    fn(b);
    m.add_node(name, &b);
}

// Four legs at (±x, ±z) from the floor up to `h`.
void _legs(MeshBuilder& b, const std::string& mat, float x, float z, float h, float t) {
    // The lowest bit of i picks the side in x and the next one the side in z: 0 is (-x, -z), 1 is
    // (x, -z), 2 is (-x, z), 3 is (x, z). Boxes are placed by their centre, hence h * 0.5. The
    // positions are leg centres, so the outer faces lie t / 2 further out.
    for (int i = 0; i < 4; ++i) b.box(mat, {t, h, t}, place({i % 2 ? x : -x, h * 0.5f, i / 2 ? z : -z}));
}

// The height of a crate's inner floor over its feet: 3 cm or more, or it flickers against what the
// crate stands on; 4.5 cm keeps it so for a crate shrunk to two thirds (loot is brought to half a
// metre).
constexpr float CRATE_FLOOR = 0.045f;

// A slatted crate of outer size s: corner posts, side slats, a slatted bottom and top rim.
void _crate(MeshBuilder& b, V s, const std::string& mat) {
    // The posts set the outer size and the full height; slats are t thick and posts are square. A
    // slat is thinner than a post, so its ends finish within the post's thickness.
    const float t = 0.02f, post = 0.045f;
    for (int i = 0; i < 4; ++i)
        b.box(mat, {post, s.y, post}, place({(i % 2 ? 1 : -1) * (s.x * 0.5f - post * 0.5f), s.y * 0.5f, (i / 2 ? 1 : -1) * (s.z * 0.5f - post * 0.5f)}));
    // Each slat fills 78 % of its third of the height. For the 0.35 m crate a third is 0.117 and a
    // slat 0.091, so the lowest runs from 0.013 to 0.104 and the highest ends at 0.337, under the
    // post tops at 0.35.
    const int slats = 3;
    const float gap = s.y / float(slats);
    for (int k = 0; k < slats; ++k) {
        const float y = gap * (float(k) + 0.5f);
        const float sh = gap * 0.78f;
        // The long slats stop 5 mm short of the outer size at each end, so their ends do not share
        // a plane with the outer faces of the corner posts.
        b.box(mat, {s.x - 0.01f, sh, t}, place({0, y, s.z * 0.5f - t * 0.5f}));
        b.box(mat, {s.x - 0.01f, sh, t}, place({0, y, -s.z * 0.5f + t * 0.5f}));
        b.box(mat, {t, sh, s.z - 0.01f}, place({s.x * 0.5f - t * 0.5f, y, 0}));
        b.box(mat, {t, sh, s.z - 0.01f}, place({-s.x * 0.5f + t * 0.5f, y, 0}));
    }
    // The bottom is solid up to 3.5 cm: its top lower, it flickers against the floor the crate
    // stands on; its underside raised, against the slats' and posts' feet.
    b.box(mat, {s.x - 0.04f, CRATE_FLOOR, s.z - 0.04f}, place({0, CRATE_FLOOR * 0.5f, 0}));
}

// Builds one air conditioner as an empty root with a body and a fan node beneath it, so moving or
// hiding the root takes the whole unit along. Both child names start with the root's name, and the
// rusted unit is recognised by "rusted" in the node's or its parent's name.
void _aircon_variant(PropModel& m, const std::string& root_name, const std::string& body_mat, float x) {
    // The root has to be added first, because its returned index is the parent given to the two
    // mesh nodes. The shift x sits on the root alone; the parts are modelled around x = 0.
    const int root = m.add_node(root_name, nullptr, -1, {x, 0, 0});
    MeshBuilder body(m.library());
    body.uv_offset = _uv_offset_of(root_name);
    const V s{0.85f, 0.64f, 0.4f};
    // The casing is 0.60 high and centred at 0.34, so it spans 0.04 to 0.64 and leaves the lowest
    // 4 cm to the feet rails.
    body.box(body_mat, {s.x, s.y - 0.04f, s.z}, place({0, 0.04f + (s.y - 0.04f) * 0.5f, 0}), 0.02f);
    // Feet rails under the casing.
    body.box("metal_dark", {0.06f, 0.04f, s.z}, place({-0.3f, 0.02f, 0}));
    body.box("metal_dark", {0.06f, 0.04f, s.z}, place({0.3f, 0.02f, 0}));
    m.add_node(root_name + "_body", &body, root);
    MeshBuilder fan(m.library());
    // The fan takes an offset from its own name, so its metal does not repeat the body's patch of
    // texture.
    fan.uv_offset = _uv_offset_of(root_name + "_fan");
    // The fan grille on the front (+z), left of centre, and a side panel of fins.
    fan.cylinder("metal_dark", 0.24f, 0.24f, 0.012f, place({-0.12f, 0.36f, s.z * 0.5f - 0.005f}, 0, PI * 0.5f), 24);
    // A quarter turn of pitch swings the shape's y axis onto +z, so the ring lies against the
    // front of the casing instead of flat.
    fan.torus(body_mat, 0.22f, 0.012f, place({-0.12f, 0.36f, s.z * 0.5f + 0.004f}, 0, PI * 0.5f));
    for (int k = 0; k < 5; ++k)
        fan.box("metal_dark", {0.16f, 0.008f, 0.012f}, place({0.3f, 0.16f + 0.08f * float(k), s.z * 0.5f - 0.004f}));
    m.add_node(root_name + "_fan", &fan, root);
}

// Fills the table in the order in which the entries are pushed. That order counts: a test compares
// the paths, one by one, with the build's list of outputs, so a prop added or moved here needs the
// same change there.
std::vector<PropSpec> _make_specs() {
    std::vector<PropSpec> v;
    // For props with a file directly under props/, as binary .glb. The stored closure copies name
    // and fn, because it runs long after this call has returned; v is captured by reference since
    // it is used just while the table is being filled.
    auto top = [&](const std::string& name, V size, std::function<void(MeshBuilder&)> fn) {
        v.push_back({name, "props/" + name + ".glb", size, [name, fn](PropModel& m) { _single(m, name, fn); }, {name}});
    };
    // For props with a path of their own. Those listed below end in .gltf, which makes
    // build_prop_file ask for the text form.
    auto sub = [&](const std::string& name, const std::string& path, V size, std::function<void(MeshBuilder&)> fn) {
        v.push_back({name, path, size, [name, fn](PropModel& m) { _single(m, name, fn); }, {name}});
    };

    // ---- The camp and the first day ----
    v.push_back({"exterior_aircon_unit", "props/exterior_aircon_unit.glb", {0.85f, 0.64f, 0.4f},
                 [](PropModel& m) {
                     // Two variants side by side: the camp hides the clean one and moves the rusted one to x = 0.
                     _aircon_variant(m, "aircon_rusted", "aircon_rusted", -0.5f);
                     // The roots stand at -0.5 and 0.5. Each unit is 0.85 wide, so 0.15 m stays
                     // free between them and the whole file is 1.85 wide; the size given for the
                     // entry is that of a single unit.
                     _aircon_variant(m, "aircon_clean", "metal_painted_white", 0.5f);
                 },
                 {"aircon_rusted", "aircon_rusted_body", "aircon_rusted_fan", "aircon_clean", "aircon_clean_body"}});
    // Two names share one shape and differ in paint. The material string lives for one pass of the
    // loop, so the closure must capture it by value.
    for (const char* cab : {"power_box_01", "utility_box_01"}) {
        const std::string mat = std::string(cab) == "power_box_01" ? "metal_painted_grey" : "metal_painted_green";
        top(cab, {0.5f, 0.9f, 0.3f}, [mat](MeshBuilder& b) {
            // The casing runs from z = -0.15 to 0.13 and the door from 0.13 to 0.15, which
            // together make the nominal depth of 0.3. Moving one without the other changes the
            // depth or opens a gap.
            b.box(mat, {0.5f, 0.86f, 0.28f}, place({0, 0.04f + 0.43f, -0.01f}), 0.015f);
            b.box(mat, {0.46f, 0.8f, 0.02f}, place({0, 0.47f, 0.14f}), 0.005f);  // the door
            b.box("metal_dark", {0.03f, 0.1f, 0.02f}, place({0.18f, 0.5f, 0.14f}));
            b.box("metal_dark", {0.44f, 0.04f, 0.24f}, place({0, 0.02f, -0.01f}));  // plinth
        });
    }
    // The size is given twice, once as the nominal size for the checks and once to draw the crate.
    // The heights of 0.35 and 0.47 are also fixed to within 2 cm by a test.
    top("wooden_crate_01", {0.55f, 0.35f, 0.45f}, [](MeshBuilder& b) { _crate(b, {0.55f, 0.35f, 0.45f}, "wood_crate"); });
    top("wooden_crate_02", {0.6f, 0.47f, 0.5f}, [](MeshBuilder& b) { _crate(b, {0.6f, 0.47f, 0.5f}, "wood_weathered"); });
    top("Lantern_01", {0.18f, 0.3f, 0.18f}, [](MeshBuilder& b) {
        // Cylinders are placed by the centre of their base, so the parts stack by adding heights:
        // foot 0 to 0.04, glass to 0.18, cap to 0.23, then an upright ring reaching about 0.3.
        b.cylinder("metal_dark", 0.09f, 0.085f, 0.04f, place({0, 0, 0}), 16);
        b.cylinder("glass_lamp", 0.065f, 0.065f, 0.14f, place({0, 0.04f, 0}), 16);
        b.cylinder("metal_dark", 0.085f, 0.03f, 0.05f, place({0, 0.18f, 0}), 16);
        b.torus("metal_dark", 0.05f, 0.006f, place({0, 0.245f, 0}, 0, PI * 0.5f), 16, 6);
    });
    top("wooden_lantern_01", {0.2f, 0.4f, 0.2f}, [](MeshBuilder& b) {
        b.box("wood_dark", {0.2f, 0.03f, 0.2f}, place({0, 0.015f, 0}));
        b.box("wood_dark", {0.2f, 0.03f, 0.2f}, place({0, 0.3f, 0}));
        _legs(b, "wood_dark", 0.085f, 0.085f, 0.3f, 0.025f);
        b.box("glass_lamp", {0.15f, 0.25f, 0.15f}, place({0, 0.155f, 0}));
        // Four segments turn the tapering cylinder into a blunt pyramid, the roof. It ends at
        // 0.315 + 0.08 = 0.395, and the small box above fills 0.395 to 0.4 to complete the height.
        b.cylinder("wood_dark", 0.1f, 0.02f, 0.08f, place({0, 0.315f, 0}), 4);
        b.box("metal_dark", {0.01f, 0.005f, 0.01f}, place({0, 0.3975f, 0}));
    });
    top("plastic_monobloc_chair_01", {0.6f, 0.85f, 0.6f}, [](MeshBuilder& b) {
        const std::string p = "plastic_white";
        b.box(p, {0.5f, 0.04f, 0.48f}, place({0, 0.43f, 0.02f}), 0.015f);
        for (int i = 0; i < 4; ++i) {
            const float sx = i % 2 ? 1.f : -1.f, sz = i / 2 ? 1.f : -1.f;
            b.cylinder(p, 0.028f, 0.02f, 0.43f, place({sx * 0.24f, 0, sz * 0.24f}, 0, sz * 0.05f, -sx * 0.05f), 10);
        }
        // Pitched back by 0.12 rad, the rest tops out at about 0.66 + 0.19 * cos 0.12 + 0.015 *
        // sin 0.12 = 0.85, the chair's full height. A change of tilt or length moves that height,
        // which a test holds to 2 cm.
        b.box(p, {0.5f, 0.38f, 0.03f}, place({0, 0.66f, -0.26f}, 0, -0.12f), 0.012f);
        b.box(p, {0.05f, 0.03f, 0.4f}, place({-0.25f, 0.62f, 0.0f}));
        b.box(p, {0.05f, 0.03f, 0.4f}, place({0.25f, 0.62f, 0.0f}));
    });
    top("barrel_03", {0.62f, 0.93f, 0.62f}, [](MeshBuilder& b) {
        // Each pair is radius and height, from the bottom centre outwards, up and back to the
        // axis, which closes the body at both ends. The two ribs at radius 0.31 make the width of
        // 0.62; the plain wall at 0.30 would give 0.60.
        b.lathe("metal_painted_blue", {{0, 0}, {0.29f, 0}, {0.30f, 0.02f}, {0.30f, 0.3f}, {0.31f, 0.31f}, {0.30f, 0.32f}, {0.30f, 0.61f},
                                       {0.31f, 0.62f}, {0.30f, 0.63f}, {0.30f, 0.91f}, {0.29f, 0.93f}, {0, 0.93f}}, place({}), 28);
        b.cylinder("metal_dark", 0.03f, 0.03f, 0.004f, place({0.18f, 0.93f, 0}), 10);
    });
    top("metal_jerrycan", {0.36f, 0.5f, 0.42f}, [](MeshBuilder& b) {
        b.box("metal_painted_red", {0.36f, 0.42f, 0.42f}, place({0, 0.21f, 0}), 0.025f);
        b.box("metal_painted_red", {0.34f, 0.03f, 0.06f}, place({0, 0.465f, -0.08f}), 0.01f);  // handles
        b.box("metal_painted_red", {0.03f, 0.06f, 0.06f}, place({-0.12f, 0.44f, -0.08f}));
        b.box("metal_painted_red", {0.03f, 0.06f, 0.06f}, place({0.12f, 0.44f, -0.08f}));
        // The spout leans 0.4 rad towards +z. Its upper rim reaches about 0.42 + 0.08 * cos 0.4 +
        // 0.03 * sin 0.4 = 0.505, so it, not the handle at 0.48, sets the can's height.
        b.cylinder("metal_dark", 0.03f, 0.03f, 0.08f, place({0, 0.42f, 0.12f}, 0, 0.4f), 10);
    });
    top("plastic_jerrycan", {0.3f, 0.45f, 0.2f}, [](MeshBuilder& b) {
        b.box("plastic_red", {0.3f, 0.38f, 0.2f}, place({0, 0.19f, 0}), 0.03f);
        b.box("plastic_red", {0.2f, 0.03f, 0.04f}, place({-0.02f, 0.435f, 0}), 0.01f);
        b.box("plastic_red", {0.03f, 0.06f, 0.04f}, place({-0.1f, 0.4f, 0}));
        b.box("plastic_red", {0.03f, 0.06f, 0.04f}, place({0.06f, 0.4f, 0}));
        b.cylinder("plastic_black", 0.025f, 0.025f, 0.06f, place({0.11f, 0.38f, 0}), 10);
    });
    top("plastic_bottle_gallon", {0.16f, 0.3f, 0.16f}, [](MeshBuilder& b) {
        b.lathe("plastic_milky", {{0, 0}, {0.075f, 0}, {0.08f, 0.01f}, {0.08f, 0.2f}, {0.06f, 0.25f}, {0.025f, 0.27f}, {0, 0.27f}}, place({}), 18);
        b.cylinder("plastic_blue", 0.022f, 0.022f, 0.03f, place({0, 0.27f, 0}), 12);
    });
    top("medical_box", {0.35f, 0.2f, 0.25f}, [](MeshBuilder& b) {
        b.box("plastic_white", {0.35f, 0.19f, 0.24f}, place({0, 0.095f, 0}), 0.015f);
        // The bars of the cross are sunk half their 1 cm thickness into the front at z = 0.12,
        // standing 5 mm proud so that they do not share its plane.
        b.box("plastic_red", {0.1f, 0.03f, 0.01f}, place({0, 0.1f, 0.12f}));
        b.box("plastic_red", {0.03f, 0.1f, 0.01f}, place({0, 0.1f, 0.12f}));
        b.box("plastic_red", {0.12f, 0.01f, 0.03f}, place({0, 0.195f, 0}));
    });
    // Returns a drawing closure for a gas tank of diameter d and height h, both copied, since it
    // runs after this function has ended. Most heights scale with h: the lower shoulder is at 0.12
    // for h = 0.6 and at 0.09 for h = 0.45.
    auto tank = [](float d, float h) {
        return [d, h](MeshBuilder& b) {
            const float r = d * 0.5f;
            b.lathe("metal_painted_white", {{0, 0.02f}, {r * 0.8f, 0.02f}, {r, 0.12f * h / 0.6f}, {r, h * 0.72f}, {r * 0.75f, h * 0.83f}, {0.04f, h * 0.86f}, {0, h * 0.86f}}, place({}), 22);
            b.cylinder("metal_painted_white", r * 0.82f, r * 0.82f, 0.05f, place({}), 22);  // foot ring
            // The collar's profile never touches the axis, so it turns into an open ring: up the
            // outside, across the rim and down the inside. Its lower ends, at 0.80 h and 0.82 h,
            // lie inside the dome, which is near 0.85 h there and hides the open edge.
            b.lathe("metal_painted_white", {{r * 0.45f, h * 0.8f}, {r * 0.5f, h}, {r * 0.42f, h}, {r * 0.38f, h * 0.82f}}, place({}), 16);
            // The valve has a fixed length of 6 cm. On the smaller tank it runs from 0.378 to
            // 0.438, just under the collar's rim at 0.45; a much shorter tank would let it stick
            // out.
            b.cylinder("metal_brass", 0.02f, 0.02f, 0.06f, place({0, h * 0.84f, 0}), 8);
        };
    };
    top("propane_tank", {0.32f, 0.6f, 0.32f}, tank(0.32f, 0.6f));
    top("small_lpg_tank", {0.3f, 0.45f, 0.3f}, tank(0.3f, 0.45f));
    top("cardboard_box_01", {0.5f, 0.34f, 0.4f}, [](MeshBuilder& b) {
        // The flaps hang from the outer top edges, standing 0.17 rad open: lying (nearly) flat
        // on the top they flickered against it, and a box rolling on the water tips them by up
        // to 0.06 rad.
        const float open = 0.17f, lift = 0.125f * std::sin(open);
        b.box("cardboard", {0.5f, 0.3f, 0.4f}, place({0, 0.15f, 0}), 0.006f);
        // The lift of 0.125 * sin 0.17 = 0.021 keeps the outer edge at the box's top while the
        // inner edge rises to about 0.35. The cosine of 0.17 is 0.986, below the 0.995 from which
        // the tests count a face as level; even tipped back by 0.06 rad it stays below.
        b.box("cardboard", {0.25f, 0.01f, 0.4f}, place({-0.125f, 0.305f + lift, 0}, 0, 0, open));
        b.box("cardboard", {0.25f, 0.01f, 0.4f}, place({0.125f, 0.305f + lift, 0}, 0, 0, -open));
    });
    top("portable_generator", {0.74f, 0.59f, 0.52f}, [](MeshBuilder& b) {
        // A tube frame around the engine block and the fuel tank on top. The skids are 3.5 cm
        // high: at 3 cm their tops shimmered through the ground they stand on.
        for (int s = -1; s <= 1; s += 2) {
            // s * 0.245 with half the 3 cm thickness gives z = 0.26, and the uprights reach x =
            // 0.37, so the frame alone sets the footprint of 0.74 by 0.52.
            b.box("metal_dark", {0.74f, 0.035f, 0.03f}, place({0, 0.0175f, s * 0.245f}));
            b.box("metal_dark", {0.74f, 0.03f, 0.03f}, place({0, 0.56f, s * 0.245f}));
            b.box("metal_dark", {0.03f, 0.59f, 0.03f}, place({-0.355f, 0.295f, s * 0.245f}));
            b.box("metal_dark", {0.03f, 0.59f, 0.03f}, place({0.355f, 0.295f, s * 0.245f}));
        }
        b.box("metal_painted_yellow", {0.6f, 0.3f, 0.4f}, place({0, 0.18f, 0}), 0.02f);
        b.box("metal_painted_yellow", {0.5f, 0.15f, 0.36f}, place({0, 0.42f, 0}), 0.04f);
        b.cylinder("metal_dark", 0.035f, 0.035f, 0.03f, place({0.12f, 0.495f, 0}), 12);
        b.box("metal_dark", {0.2f, 0.12f, 0.02f}, place({-0.15f, 0.2f, 0.21f}));
    });
    for (const char* name : {"planter_box_01", "planter_box_02"}) {
        const bool two = std::string(name) == "planter_box_02";
        top(name, {1.0f, 0.4f, 0.4f}, [two](MeshBuilder& b) {
            const std::string w = two ? "wood_painted_green" : "wood_weathered";
            b.box(w, {1.0f, 0.3f, 0.02f}, place({0, 0.15f, 0.19f}));
            b.box(w, {1.0f, 0.3f, 0.02f}, place({0, 0.15f, -0.19f}));
            // The end boards are 0.36 long to fit between the inner faces of the side boards at z
            // = 0.18 and -0.18.
            b.box(w, {0.02f, 0.3f, 0.36f}, place({0.49f, 0.15f, 0}));
            b.box(w, {0.02f, 0.3f, 0.36f}, place({-0.49f, 0.15f, 0}));
            b.box("soil", {0.96f, 0.02f, 0.36f}, place({0, 0.26f, 0}));
            // The seeds are 40 to 43 for the first box and 50 to 53 for the second, so no two
            // clumps get the same seed. They stand on y = 0.26, within the soil, and reach the
            // nominal 0.4.
            for (int k = 0; k < 4; ++k)
                b.sack("plant_leaves", {0.2f, 0.14f, 0.2f}, place({-0.36f + 0.24f * float(k), 0.26f, 0}), 40u + uint32_t(k) + (two ? 10u : 0u), 0.25f);
        });
    }
    const std::pair<const char*, float> plants[3] = {{"potted_plant_01", 0.6f}, {"potted_plant_02", 0.75f}, {"potted_plant_04", 0.9f}};
    for (const auto& [name, h] : plants) {
        // Copied into a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const float hh = h;
        const uint32_t seed = engine::hash32(name);
        top(name, {0.4f, hh, 0.4f}, [hh, seed](MeshBuilder& b) {
            b.lathe("ceramic_terracotta", {{0, 0}, {0.12f, 0}, {0.16f, 0.26f}, {0.17f, 0.27f}, {0.17f, 0.3f}, {0.14f, 0.3f}, {0.14f, 0.28f}, {0, 0.28f}}, place({}), 20);
            // The foliage starts at 0.24, below the pot's filling at 0.28, so its underside is
            // hidden; its height of hh - 0.24 brings the top to the plant's nominal height.
            b.sack("plant_leaves", {0.4f, hh - 0.24f, 0.4f}, place({0, 0.24f, 0}), seed, 0.22f);
        });
    }
    top("trashbag", {0.5f, 0.55f, 0.45f}, [](MeshBuilder& b) {
        // A lumpy body, a shoulder gathering into the neck, and the tied ends.
        b.sack("plastic_black", {0.5f, 0.4f, 0.45f}, place({}), 77u, 0.22f);
        // A section gives its height, half width, half depth and corner radius. The lowest one, at
        // 0.3, lies within the body's 0.4 m height, so the shoulder grows out of the sack without
        // a gap.
        b.loft("plastic_black", {{0.3f, 0.2f, 0.18f, 0.15f}, {0.4f, 0.12f, 0.11f, 0.1f}, {0.47f, 0.035f, 0.035f, 0.03f}}, place({0.01f, 0, -0.01f}), 4);
        b.sack("plastic_black", {0.1f, 0.05f, 0.05f}, place({-0.04f, 0.47f, 0}, 0, 0, 0.5f), 78u, 0.2f);
        b.sack("plastic_black", {0.1f, 0.05f, 0.05f}, place({0.04f, 0.47f, 0}, 0, 0, -0.5f), 79u, 0.2f);
        b.cylinder("plastic_black", 0.03f, 0.02f, 0.04f, place({0, 0.46f, 0}), 8);
    });
    top("old_tyre", {0.65f, 0.22f, 0.65f}, [](MeshBuilder& b) {
        engine::TorusParams p;
        p.inner_radius = 0.18f;
        p.outer_radius = 0.325f;
        p.rings = 32;
        p.ring_segments = 10;
        SurfaceArrays a = engine::build_primitive(p);
        // The tube is round; squash it to the tyre's 0.22 m width and stand it on the ground.
        Vector3 lo, hi;
        // The height is measured, not taken from the radii, because a tube of ten segments need
        // not reach the full 0.325 - 0.18 = 0.145.
        bounds_of(a, lo, hi);
        const float k = 0.22f / (hi.y - lo.y);
        // The scale applies before the shift, so the lift has to be -lo.y * k and not -lo.y. The
        // bottom lands at 0 and the top at (hi.y - lo.y) * k = 0.22, whatever the ring's original
        // position.
        b.add("rubber_black", a, {engine::Basis(glm::mat3(1, 0, 0, 0, k, 0, 0, 0, 1)), {0, -lo.y * k, 0}});
    });
    top("metal_trash_can", {0.5f, 0.8f, 0.5f}, [](MeshBuilder& b) {
        b.lathe("metal_galvanised", {{0, 0}, {0.21f, 0}, {0.23f, 0.02f}, {0.23f, 0.2f}, {0.235f, 0.21f}, {0.23f, 0.22f}, {0.23f, 0.5f},
                                      {0.235f, 0.51f}, {0.23f, 0.52f}, {0.235f, 0.72f}, {0, 0.72f}}, place({}), 24);
        b.lathe("metal_galvanised", {{0, 0.72f}, {0.25f, 0.72f}, {0.25f, 0.735f}, {0.1f, 0.75f}, {0, 0.755f}}, place({}), 24);
        b.torus("metal_galvanised", 0.045f, 0.008f, place({0, 0.745f, 0}, 0, PI * 0.5f), 12, 6);
    });
    // Makes the closure for an open box of outer size s; the seeding tray reuses it. The mat
    // pointer is kept as it is, so it must outlive the table, as the string literals passed here
    // do.
    auto plastic_crate = [](V s, const char* mat) {
        return [s, mat](MeshBuilder& b) {
            const float t = 0.015f;
            b.box(mat, {s.x, CRATE_FLOOR, s.z}, place({0, CRATE_FLOOR * 0.5f, 0}));
            b.box(mat, {s.x, s.y, t}, place({0, s.y * 0.5f, s.z * 0.5f - t * 0.5f}), 0.004f);
            b.box(mat, {s.x, s.y, t}, place({0, s.y * 0.5f, -s.z * 0.5f + t * 0.5f}), 0.004f);
            // These walls are shortened by 2 * t so that they end at the inner faces of the other
            // two instead of running through them.
            b.box(mat, {t, s.y, s.z - 2 * t}, place({s.x * 0.5f - t * 0.5f, s.y * 0.5f, 0}), 0.004f);
            b.box(mat, {t, s.y, s.z - 2 * t}, place({-s.x * 0.5f + t * 0.5f, s.y * 0.5f, 0}), 0.004f);
        };
    };
    top("plastic_crate_01", {0.4f, 0.3f, 0.5f}, plastic_crate({0.4f, 0.3f, 0.5f}, "plastic_blue"));
    top("plastic_crate_02", {0.6f, 0.32f, 0.4f}, plastic_crate({0.6f, 0.32f, 0.4f}, "plastic_green"));
    top("wooden_picnic_table", {1.5f, 0.76f, 2.0f}, [](MeshBuilder& b) {
        // The long axis is +z: the top, two benches, and A-frame legs.
        for (int k = 0; k < 5; ++k) b.box("wood_weathered", {0.15f, 0.04f, 2.0f}, place({-0.34f + 0.17f * float(k), 0.74f, 0}));
        for (int s = -1; s <= 1; s += 2) {
            // The benches span 0.49 to 0.75 on either side and so give the table its width of 1.5;
            // the top reaches just 0.415.
            b.box("wood_weathered", {0.26f, 0.04f, 2.0f}, place({float(s) * 0.62f, 0.44f, 0}));
            for (int e = -1; e <= 1; e += 2) {
                // The roll takes the side's sign, so the upper ends lean inwards and the feet
                // spread. Half the vertical extent is about 0.37, which brings the legs from the
                // floor up into the table top, whose boards fill 0.72 to 0.76.
                b.box("wood_weathered", {0.06f, 0.8f, 0.08f}, place({float(s) * 0.25f, 0.37f, float(e) * 0.7f}, 0, 0, float(s) * 0.45f));
                b.box("wood_weathered", {1.5f, 0.06f, 0.08f}, place({0, 0.39f, float(e) * 0.7f}));
            }
        }
    });
    top("ceramic_pot", {0.32f, 0.35f, 0.32f}, [](MeshBuilder& b) {
        b.lathe("ceramic_glazed", {{0, 0}, {0.1f, 0}, {0.15f, 0.12f}, {0.16f, 0.22f}, {0.12f, 0.31f}, {0.13f, 0.35f}, {0.11f, 0.35f}, {0.1f, 0.32f}, {0, 0.32f}}, place({}), 22);
    });
    top("wooden_bucket_01", {0.4f, 0.4f, 0.4f}, [](MeshBuilder& b) {
        // The profile climbs the outside to the rim at 0.4, then goes down the inside to a floor
        // at 3 cm. That order keeps the wall a closed body with an inner and an outer face.
        b.lathe("wood_crate", {{0, 0}, {0.16f, 0}, {0.19f, 0.4f}, {0.17f, 0.4f}, {0.14f, 0.03f}, {0, 0.03f}}, place({}), 20);
        // The hoops follow the slope of the wall, whose radius is 0.166 at y = 0.08 and about
        // 0.183 at y = 0.3. Moving a hoop up or down needs a new radius, or it sinks in or floats.
        b.torus("metal_dark", 0.165f, 0.008f, place({0, 0.08f, 0}), 24, 6);
        b.torus("metal_dark", 0.185f, 0.008f, place({0, 0.3f, 0}), 24, 6);
    });

    // ---- Furniture ----
    top("dining_chair_02", {0.45f, 0.9f, 0.5f}, [](MeshBuilder& b) {
        b.box("wood_dark", {0.45f, 0.04f, 0.46f}, place({0, 0.45f, 0.02f}), 0.008f);
        // The legs are 0.43 high because the seat, 0.04 thick and centred at 0.45, has its
        // underside there. The tables below follow the same rule with 0.74 - 0.02 = 0.72 and 0.43
        // - 0.02 = 0.41.
        _legs(b, "wood_dark", 0.195f, 0.2f, 0.43f, 0.04f);
        b.box("wood_dark", {0.04f, 0.45f, 0.04f}, place({-0.205f, 0.675f, -0.23f}));
        b.box("wood_dark", {0.04f, 0.45f, 0.04f}, place({0.205f, 0.675f, -0.23f}));
        b.box("wood_dark", {0.45f, 0.12f, 0.03f}, place({0, 0.84f, -0.235f}));
        b.box("fabric_red", {0.4f, 0.04f, 0.4f}, place({0, 0.49f, 0.02f}), 0.01f);  // its top 4 cm over the seat
    });
    top("WoodenTable_01", {0.9f, 0.76f, 1.4f}, [](MeshBuilder& b) {
        b.box("wood_dark", {0.9f, 0.04f, 1.4f}, place({0, 0.74f, 0}), 0.008f);
        _legs(b, "wood_dark", 0.39f, 0.64f, 0.72f, 0.06f);
    });
    top("CoffeeTable_01", {1.0f, 0.45f, 0.6f}, [](MeshBuilder& b) {
        b.box("wood_crate", {1.0f, 0.04f, 0.6f}, place({0, 0.43f, 0}), 0.01f);
        b.box("wood_crate", {0.9f, 0.02f, 0.5f}, place({0, 0.15f, 0}));
        _legs(b, "wood_crate", 0.46f, 0.26f, 0.41f, 0.05f);
    });
    top("ArmChair_01", {0.9f, 0.9f, 0.85f}, [](MeshBuilder& b) {
        b.box("fabric_green", {0.64f, 0.2f, 0.7f}, place({0, 0.3f, 0.05f}), 0.04f);
        // The centre is half the height plus the 5 cm of the legs, so the base spans 0.05 to 0.35.
        // The seat cushion's top at 0.40 lies 5 cm above it, clear of the 3 cm limit used for the
        // other props.
        b.box("fabric_green", {0.9f, 0.3f, 0.85f}, place({0, 0.15f + 0.05f, 0}), 0.03f);
        b.box("fabric_green", {0.13f, 0.32f, 0.8f}, place({-0.385f, 0.51f, 0}), 0.04f);
        b.box("fabric_green", {0.13f, 0.32f, 0.8f}, place({0.385f, 0.51f, 0}), 0.04f);
        b.box("fabric_green", {0.64f, 0.55f, 0.18f}, place({0, 0.625f, -0.33f}, 0, -0.08f), 0.05f);
        _legs(b, "wood_dark", 0.4f, 0.37f, 0.05f, 0.05f);
    });
    top("sofa_02", {1.9f, 0.85f, 0.9f}, [](MeshBuilder& b) {
        b.box("fabric_grey", {1.9f, 0.3f, 0.9f}, place({0, 0.2f, 0}), 0.03f);
        // k takes -1 and 1. Each cushion spans 0.01 to 0.79 from the middle, which leaves a 2 cm
        // gap between the two and meets the inner face of the arm at 0.79.
        for (int k = -1; k <= 1; k += 2) b.box("fabric_grey", {0.78f, 0.16f, 0.66f}, place({float(k) * 0.4f, 0.43f, 0.07f}), 0.04f);
        b.box("fabric_grey", {0.16f, 0.3f, 0.86f}, place({-0.87f, 0.5f, 0}), 0.04f);
        b.box("fabric_grey", {0.16f, 0.3f, 0.86f}, place({0.87f, 0.5f, 0}), 0.04f);
        b.box("fabric_grey", {1.6f, 0.5f, 0.2f}, place({0, 0.6f, -0.33f}, 0, -0.1f), 0.05f);
        _legs(b, "wood_dark", 0.9f, 0.4f, 0.05f, 0.05f);
    });

    // ---- Roof dressing ----
    top("seeding_tray_01", {0.6f, 0.08f, 0.35f}, [plastic_crate](MeshBuilder& b) {
        // The closure is made and called at once, for a tray 0.06 high. plastic_crate is captured
        // by value because this lambda runs after _make_specs has returned and its locals are
        // gone.
        plastic_crate({0.6f, 0.06f, 0.35f}, "plastic_black")(b);
        // The soil rests on the tray's floor at 0.045 and is 0.035 thick, so its top at 0.08 lies
        // 3.5 cm over that floor. A layer of 3 cm or less would fail the test for level faces
        // close above each other.
        b.box("soil", {0.57f, 0.035f, 0.32f}, place({0, CRATE_FLOOR + 0.0175f, 0}));
        for (int k = 0; k < 6; ++k) b.sack("plant_leaves", {0.06f, 0.03f, 0.06f}, place({-0.22f + 0.088f * float(k), CRATE_FLOOR + 0.015f, 0}), 90u + uint32_t(k), 0.3f);
    });
    top("rubber_duck_toy", {0.1f, 0.1f, 0.12f}, [](MeshBuilder& b) {
        b.sack("plastic_yellow", {0.1f, 0.06f, 0.12f}, place({0, 0, -0.0f}), 5u, 0.02f);
        b.sack("plastic_yellow", {0.05f, 0.045f, 0.05f}, place({0, 0.055f, 0.02f}), 6u, 0.02f);
        b.box("plastic_red", {0.02f, 0.01f, 0.02f}, place({0, 0.075f, 0.05f}));
    });
    top("watering_can_metal_01", {0.24f, 0.35f, 0.48f}, [](MeshBuilder& b) {
        // The body is set back to z = -0.12 and starts at -0.24, so that with the spout reaching
        // forward to about 0.24 the whole can is centred on the origin.
        b.cylinder("metal_galvanised", 0.12f, 0.11f, 0.26f, place({0, 0, -0.12f}), 20);
        b.cylinder("metal_galvanised", 0.018f, 0.012f, 0.3f, place({0, 0.06f, -0.01f}, 0, 0.95f), 8);
        b.cylinder("metal_galvanised", 0.035f, 0.035f, 0.02f, place({0, 0.26f, 0.175f}, 0, 0.95f), 10);
        b.torus("metal_galvanised", 0.08f, 0.01f, place({0, 0.25f, -0.14f}, PI * 0.5f, 0, PI * 0.5f), 16, 6);
    });
    top("compost_bags", {0.8f, 0.3f, 1.0f}, [](MeshBuilder& b) {
        // Plastic sacks of compost: flat pillows with heat-sealed ends and a printed label,
        // slumped a little askew on each other.
        const struct {
            V at;
            float yaw, roll;
            const char* mat;
        } bags[3] = {{{0.0f, 0.0f, -0.25f}, 0.02f, 0.0f, "plastic_green"},
                     {{0.0f, 0.0f, 0.25f}, -0.02f, 0.0f, "plastic_green"},
                     {{0.0f, 0.15f, 0.0f}, 0.04f, 0.03f, "plastic_black"}};
        for (int i = 0; i < 3; ++i) {
            const auto& g = bags[i];
            // The bag's transform is kept so that the seals and the label, given in the bag's own
            // frame, turn and tilt with it. The third bag sits at 0.15, the height of the sacks
            // under it, which brings the pile to 0.3.
            const Transform3D at = place(g.at, g.yaw, 0, g.roll);
            b.sack(g.mat, {0.72f, 0.15f, 0.46f}, at, 41u + uint32_t(i), 0.03f);
            // Crimped seals across both ends, and the label on top.
            for (float x : {-0.36f, 0.36f}) b.box(g.mat, {0.04f, 0.02f, 0.4f}, at * place({x, 0.06f, 0}), 0.004f);
            b.box("paper_label", {0.28f, 0.006f, 0.24f}, at * place({-0.04f, 0.148f, 0}, 0, 0, 0.0f));
            // The stripe starts at x = 0.11, past the label's edge at 0.10, so the two do not
            // overlap.
            b.box("plastic_red", {0.06f, 0.007f, 0.24f}, at * place({0.14f, 0.148f, 0}));
        }
    });
    top("garden_gnome", {0.3f, 0.5f, 0.3f}, [](MeshBuilder& b) {
        b.cylinder("ceramic_glazed", 0.13f, 0.13f, 0.04f, place({}), 16);
        b.lathe("ceramic_glazed", {{0, 0.04f}, {0.15f, 0.04f}, {0.12f, 0.24f}, {0, 0.26f}}, place({}), 16);
        b.lathe("plastic_white", {{0, 0.22f}, {0.09f, 0.24f}, {0.08f, 0.3f}, {0, 0.32f}}, place({0, 0, 0.02f}), 12);
        b.cylinder("plastic_red", 0.09f, 0.0f, 0.18f, place({0, 0.32f, 0}), 14);
    });
    top("folding_wooden_stool", {0.38f, 0.45f, 0.36f}, [](MeshBuilder& b) {
        b.box("wood_crate", {0.38f, 0.03f, 0.3f}, place({0, 0.435f, 0}));
        for (int s = -1; s <= 1; s += 2) {
            // The pairs of crossing legs lie side by side: this one fills 0.145 to 0.175 from the
            // middle and the next 0.115 to 0.145, so they pass without cutting into each other.
            b.box("wood_crate", {0.03f, 0.56f, 0.03f}, place({float(s) * 0.16f, 0.2225f, 0}, 0, 0.65f));
            b.box("wood_crate", {0.03f, 0.56f, 0.03f}, place({float(s) * 0.13f, 0.2225f, 0}, 0, -0.65f));
        }
    });
    top("wicker_basket_01", {0.4f, 0.36f, 0.3f}, [](MeshBuilder& b) {
        // The sections run up the outside to 0.18, step inwards at the same height for the rim and
        // go down to 0.02, so the heights do not simply increase. Sorting them would lose the
        // hollow inside.
        b.loft("wicker", {{0.0f, 0.17f, 0.12f, 0.05f}, {0.18f, 0.2f, 0.15f, 0.06f}, {0.18f, 0.19f, 0.14f, 0.055f}, {0.02f, 0.16f, 0.11f, 0.045f}}, place({}), 3);
        b.torus("wicker", 0.17f, 0.01f, place({0, 0.18f, 0}, 0, PI * 0.5f), 16, 6);
    });
    // The chair backs end at x = 0.8 on both sides, giving the width of 1.6. In z the table top is
    // just 0.8 across, so the nominal depth of 1.6 comes from the ground rail alone.
    top("outdoor_table_chair_set_01", {1.6f, 0.9f, 1.6f}, [](MeshBuilder& b) {
        b.cylinder("metal_dark", 0.4f, 0.4f, 0.02f, place({0, 0.73f, 0}), 24);
        b.cylinder("metal_dark", 0.02f, 0.02f, 0.73f, place({}), 8);
        b.cylinder("metal_dark", 0.22f, 0.22f, 0.04f, place({}), 16);
        for (int s = -1; s <= 1; s += 2) {
            const float x = float(s) * 0.6f;
            b.box("metal_painted_green", {0.4f, 0.03f, 0.4f}, place({x, 0.45f, 0}));
            for (int i = 0; i < 4; ++i) b.box("metal_dark", {0.025f, 0.45f, 0.025f}, place({x + (i % 2 ? 0.18f : -0.18f), 0.225f, i / 2 ? 0.18f : -0.18f}));
            b.box("metal_painted_green", {0.03f, 0.45f, 0.4f}, place({x + float(s) * 0.185f, 0.675f, 0}));
        }
        // A shared ground rail and the table's foot, 4 cm high: their tops keep clear of the ground.
        b.box("metal_dark", {0.02f, 0.04f, 1.6f}, place({0, 0.02f, 0}));
    });
    top("vintage_oil_lamp", {0.12f, 0.3f, 0.12f}, [](MeshBuilder& b) {
        b.lathe("metal_brass", {{0, 0}, {0.06f, 0}, {0.06f, 0.02f}, {0.05f, 0.06f}, {0.015f, 0.09f}, {0, 0.09f}}, place({}), 16);
        b.lathe("glass_lamp", {{0, 0.09f}, {0.04f, 0.11f}, {0.045f, 0.17f}, {0.025f, 0.25f}, {0.02f, 0.3f}, {0, 0.3f}}, place({}), 16);
    });
    top("wooden_stool_01", {0.35f, 0.45f, 0.35f}, [](MeshBuilder& b) {
        b.cylinder("wood_crate", 0.175f, 0.175f, 0.04f, place({0, 0.41f, 0}), 20);
        for (int i = 0; i < 3; ++i) {
            const float a = float(i) * 2.0f * PI / 3.0f;
            // The three legs stand 120 degrees apart on a circle of 0.12. They are 0.42 long and
            // the seat starts at 0.41, so their ends are hidden inside it.
            b.cylinder("wood_crate", 0.02f, 0.02f, 0.42f, place({0.12f * std::cos(a), 0, 0.12f * std::sin(a)}), 8);
        }
    });

    // ---- The street ----
    sub("covered_car", "props/street/covered_car/covered_car.gltf", {1.8f, 1.5f, 4.4f}, [](MeshBuilder& b) {
        // The cover over the body, lofted along +z (the car's forward), and the tyres peeking out.
        std::vector<LoftSection> body = {{-2.2f, 0.85f, 0.3f, 0.25f, 0.0f, 0.5f}, {-1.9f, 0.9f, 0.38f, 0.3f, 0.0f, 0.56f},
                                         {1.9f, 0.9f, 0.36f, 0.3f, 0.0f, 0.54f}, {2.2f, 0.85f, 0.26f, 0.22f, 0.0f, 0.48f}};
        // A section's last value is its centre, which the transform turns into height: 1.18 with a
        // half height of 0.3 spans 0.88 to 1.48. The cabin thus starts below the top of the body,
        // at about 0.9, and the two join without a gap.
        std::vector<LoftSection> cabin = {{-1.3f, 0.78f, 0.12f, 0.1f, 0.0f, 0.9f}, {-0.9f, 0.8f, 0.3f, 0.25f, 0.0f, 1.18f},
                                          {0.7f, 0.8f, 0.3f, 0.25f, 0.0f, 1.18f}, {1.3f, 0.78f, 0.12f, 0.1f, 0.0f, 0.9f}};
        // Loft sections run along y; turn them so the loft's y becomes the car's z.
        const Transform3D along_z{engine::Basis(glm::mat3(1, 0, 0, 0, 0, 1, 0, 1, 0)), {0, 0, 0}};
        b.loft("fabric_cover", body, along_z, 4);
        b.loft("fabric_cover", cabin, along_z, 4);
        // The tyres carry the origin rule: centred at their radius of 0.31 they touch y = 0, while
        // the cover ends some 0.18 above the ground. The roll lays each along -x, from 0.9 to 0.7
        // or from -0.7 to -0.9.
        for (int i = 0; i < 4; ++i)
            b.cylinder("car_tyre", 0.31f, 0.31f, 0.2f, place({i % 2 ? 0.9f : -0.7f, 0.31f, i / 2 ? 1.35f : -1.35f}, 0, 0, PI * 0.5f), 18);
    });

    // ---- Loot models (the game scales them so the largest side is 0.5 m) ----
    sub("can_rusted", "props/items/can_rusted/can_rusted.gltf", {0.08f, 0.11f, 0.08f}, [](MeshBuilder& b) {
        b.lathe("metal_rusted", {{0, 0}, {0.038f, 0}, {0.04f, 0.005f}, {0.04f, 0.105f}, {0.038f, 0.11f}, {0, 0.11f}}, place({}), 16);
    });
    sub("ammo_box", "props/items/ammo_box/ammo_box.gltf", {0.3f, 0.19f, 0.12f}, [](MeshBuilder& b) {
        b.box("metal_painted_green", {0.3f, 0.17f, 0.12f}, place({0, 0.085f, 0}), 0.006f);
        b.box("metal_dark", {0.1f, 0.02f, 0.02f}, place({0, 0.18f, 0}));
    });
    sub("russian_food_cans_01", "props/items/russian_food_cans_01/russian_food_cans_01.gltf", {0.2f, 0.12f, 0.1f}, [](MeshBuilder& b) {
        for (int k = -1; k <= 1; k += 2) {
            // The cans are centred at -0.05 and 0.05 with a radius of 0.05, so they just touch at
            // x = 0.
            b.lathe("metal_galvanised", {{0, 0}, {0.048f, 0}, {0.05f, 0.005f}, {0.05f, 0.115f}, {0.048f, 0.12f}, {0, 0.12f}}, place({float(k) * 0.05f, 0, 0}), 16);
            // The label's radius is half a millimetre more than the tin's; at the same radius the
            // two surfaces would coincide and flicker.
            b.cylinder("paper_label", 0.0505f, 0.0505f, 0.07f, place({float(k) * 0.05f, 0.025f, 0}), 16);
        }
    });
    sub("pot_enamel_01", "props/items/pot_enamel_01/pot_enamel_01.gltf", {0.3f, 0.18f, 0.22f}, [](MeshBuilder& b) {
        b.lathe("enamel_white", {{0, 0}, {0.1f, 0}, {0.11f, 0.02f}, {0.11f, 0.16f}, {0.1f, 0.16f}, {0.1f, 0.02f}, {0, 0.02f}}, place({}), 20);
        // The lid begins at the pot's rim height of 0.16 and overhangs the wall by 2 mm.
        b.lathe("enamel_white", {{0, 0.16f}, {0.112f, 0.16f}, {0.05f, 0.17f}, {0.015f, 0.18f}, {0, 0.18f}}, place({}), 20);
        b.box("metal_dark", {0.04f, 0.02f, 0.05f}, place({0.13f, 0.13f, 0}));
        b.box("metal_dark", {0.04f, 0.02f, 0.05f}, place({-0.13f, 0.13f, 0}));
    });
    sub("hatchet", "props/items/hatchet/hatchet.gltf", {0.16f, 0.38f, 0.04f}, [](MeshBuilder& b) {
        b.cylinder("wood_dark", 0.016f, 0.014f, 0.36f, place({}), 10);
        // The head reaches from x = -0.05 to 0.11 around a handle at x = 0, so the hatchet is 3 cm
        // off centre, within the 6 cm the tests accept.
        b.box("metal_dark", {0.16f, 0.07f, 0.02f}, place({0.03f, 0.345f, 0}), 0.004f);
    });

    // ---- Shop fittings ----
    sub("CashRegister_01", "props/shop/CashRegister_01/CashRegister_01.gltf", {0.4f, 0.25f, 0.4f}, [](MeshBuilder& b) {
        b.box("plastic_black", {0.4f, 0.1f, 0.4f}, place({0, 0.05f, 0}), 0.01f);
        b.box("plastic_black", {0.36f, 0.08f, 0.2f}, place({0, 0.13f, 0.05f}, 0, 0.35f), 0.01f);
        b.box("plastic_white", {0.2f, 0.08f, 0.03f}, place({0, 0.21f, -0.15f}));
    });
    sub("WetFloorSign_01", "props/shop/WetFloorSign_01/WetFloorSign_01.gltf", {0.3f, 0.65f, 0.3f}, [](MeshBuilder& b) {
        // Two yellow boards leaning together, each printed on its outer face, with a handle on top.
        for (int side = -1; side <= 1; side += 2) {
            // The lean takes the opposite sign of the side, so the tops tilt towards each other:
            // the board centres are 0.075 from the middle, the upper ends about 0.01 and the feet
            // about 0.14.
            const Transform3D board = place({0, 0.325f, 0.075f * float(side)}, 0, -0.2f * float(side));
            b.box("plastic_yellow", {0.3f, 0.66f, 0.02f}, board, 0.006f);
            // Placed in the board's frame, so the print leans with it. The offset is half the
            // board's 2 cm thickness plus 0.5 mm, enough to lie in front of the face. The quad
            // looks along +z, so on the rear board it is turned by PI to face outwards.
            b.add("sign_print", _print_quad(0.27f, 0.6f), board * place({0, 0, 0.0105f * float(side)}, side > 0 ? 0.0f : PI));
        }
        b.box("plastic_yellow", {0.12f, 0.03f, 0.04f}, place({0, 0.645f, 0}), 0.01f);
    });
    sub("hand_truck", "props/shop/hand_truck/hand_truck.gltf", {0.5f, 1.2f, 0.45f}, [](MeshBuilder& b) {
        // The rails reach x = 0.215; the nominal width of 0.5 comes from the wheels, which end at
        // 0.25 on both sides.
        b.box("metal_painted_red", {0.03f, 1.1f, 0.03f}, place({-0.2f, 0.6f, -0.15f}));
        b.box("metal_painted_red", {0.03f, 1.1f, 0.03f}, place({0.2f, 0.6f, -0.15f}));
        for (int k = 0; k < 4; ++k) b.box("metal_painted_red", {0.4f, 0.02f, 0.02f}, place({0, 0.2f + 0.28f * float(k), -0.15f}));
        b.box("metal_painted_red", {0.4f, 0.01f, 0.3f}, place({0, 0.005f, 0.07f}));
        b.box("metal_painted_red", {0.44f, 0.03f, 0.03f}, place({0, 1.175f, -0.15f}));
        // Wheels: cylinders turned onto -x, so each starts at its outer face.
        for (int s = -1; s <= 1; s += 2) b.cylinder("rubber_black", 0.1f, 0.1f, 0.05f, place({float(s) * 0.225f + 0.025f, 0.1f, -0.13f}, 0, 0, PI * 0.5f), 16);
    });
    sub("metal_office_desk", "props/shop/metal_office_desk/metal_office_desk.gltf", {1.9f, 0.76f, 0.9f}, [](MeshBuilder& b) {
        b.box("metal_painted_grey", {1.9f, 0.04f, 0.9f}, place({0, 0.74f, 0}), 0.008f);
        b.box("metal_painted_grey", {0.45f, 0.72f, 0.85f}, place({-0.7f, 0.36f, 0}), 0.01f);
        for (int k = 0; k < 3; ++k) b.box("metal_dark", {0.15f, 0.02f, 0.02f}, place({-0.7f, 0.16f + 0.22f * float(k), 0.43f}));
        b.box("metal_painted_grey", {0.04f, 0.72f, 0.85f}, place({0.91f, 0.36f, 0}));
        // Spans x = -0.5 to 0.9, so its ends run into the drawer block, whose side is at -0.475,
        // and into the right panel, whose inner face is at 0.89.
        b.box("metal_painted_grey", {1.4f, 0.5f, 0.02f}, place({0.2f, 0.45f, -0.4f}));
    });
    return v;
}

}  // namespace

// The table is a function-local static: it is built once, on the first call, and C++ guards that
// against calls from several threads. It is const afterwards, so references and pointers into it
// stay valid for the rest of the run.
const std::vector<PropSpec>& prop_specs() {
    static const std::vector<PropSpec> specs = _make_specs();
    return specs;
}

// Searches from the front and compares names exactly, including case: "Lantern_01" is found,
// "lantern_01" is not. If two entries shared a name, the first would be returned.
const PropSpec* find_prop(const std::string& name) {
    for (const PropSpec& s : prop_specs())
        if (s.name == name) return &s;
    // An unknown name gives null, so callers have to check before using the result.
    return nullptr;
}

// Returns the file's bytes and writes nothing to disk. The library and model are new for each
// call, so one prop cannot affect the next; the library is declared first because the model refers
// to it and must be destroyed before it.
std::vector<uint8_t> build_prop_file(const PropSpec& spec) {
    MaterialLibrary lib;
    PropModel model(lib);
    spec.build(model);
    // The length check comes first because size() is unsigned: for a path shorter than five
    // characters, size() - 5 would wrap to a huge position and compare would throw. "a.gltf" gives
    // text, "a.glb" binary.
    const bool text = spec.path.size() > 5 && spec.path.compare(spec.path.size() - 5, 5, ".gltf") == 0;
    return model.to_file(text);
}

}  // namespace propgen
