/*
 * Models water tanks in wood and steel, each at two levels of detail, and places them in batches.
 * The build step sorts the records into four lists by kind and detail, then fetches one shared
 * mesh for each list that is not empty. A mesh is put together from rings, discs, boxes and beams
 * in three parts, barrel, roof and stand, each with its own material. The side count is shared
 * state that the round shapes read, so it has to be set before they are drawn. Random choices come
 * from fixed seeds, so the same records give the same tanks on every run.
 */
#include "game/city/water_tanks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/surface_tool.h"
#include "game/city/mesh_kit.h"
#include "game/frame/main_node.h"
#include "game/life/mm_cells.h"

namespace game {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// Both forms leave alpha alone and do not clamp, so a factor above 1 brightens.
engine::Color mul(const engine::Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
engine::Color mul(const engine::Color& c, const engine::Color& k) { return {c.r * k.r, c.g * k.g, c.b * k.b, c.a}; }

const engine::Color IRON{0.2f, 0.19f, 0.18f};
const engine::Color RUST{0.36f, 0.24f, 0.17f};
const engine::Color JOIST{0.36f, 0.3f, 0.25f};

// The barrel fades from wet at its foot to dry above, and tar colours the roof.
struct Tones {
    engine::Color wet, dry, tar;
};
const Tones WOOD{{0.62f, 0.58f, 0.52f}, {0.95f, 0.9f, 0.84f}, {0.3f, 0.29f, 0.28f}};
const Tones STEEL{{0.42f, 0.3f, 0.22f}, {0.68f, 0.68f, 0.66f}, {0.5f, 0.42f, 0.36f}};

// The normal, colour and UV are set first because add_vertex closes the vertex with whatever is
// current.
void vertex(engine::SurfaceTool& st, const engine::Vector3& p, const engine::Vector3& n, const engine::Color& c,
            const engine::Vector2& uv) {
    st.set_normal(n);
    st.set_color(c);
    st.set_uv(uv);
    st.add_vertex(p);
}

}  // namespace

// Draws the open side wall of a cylinder or cone, from radius r0 at y0 to r1 at y1, with no caps.
// Neighbouring sides share no vertices, so each stave can have its own flat tint, while the
// normals follow the angle and keep the shading round. Staves need an rng; without one the flag
// does nothing.
void WaterTanks::_ring(engine::SurfaceTool& st, float y0, float y1, float r0, float r1, const engine::Color& c0,
                       const engine::Color& c1, float repeats, float v0, float v1, bool staves, engine::Rng* rng) {
    // The upward part of the outward normal: 0 for a straight wall, and for the roof cone (1.41 -
    // 0.06) / 0.62, about 2.2. The lower bound avoids dividing by zero when the ring has no
    // height.
    const float slope = (r0 - r1) / std::max(0.001f, y1 - y0);
    for (int i = 0; i < SIDES; ++i) {
        const float a0 = TWO_PI * float(i) / float(SIDES), a1 = TWO_PI * float(i + 1) / float(SIDES);
        engine::Color k0 = c0, k1 = c1;
        if (staves && rng) {
            const float k = float(rng->randf_range(0.78, 1.08));
            const float g = float(rng->randf_range(0.96, 1.0));
            const float b = float(rng->randf_range(0.9, 1.0));
            // Green and blue never exceed red's factor, so a stave turns lighter, darker or warmer
            // but never bluer.
            const engine::Color t{k, k * g, k * b};
            k0 = mul(k0, t);
            k1 = mul(k1, t);
        }
        const auto pt = [](float r, float a, float y) { return engine::Vector3(r * std::cos(a), y, r * std::sin(a)); };
        const auto nr = [slope](float a) { return glm::normalize(engine::Vector3(std::cos(a), slope, std::sin(a))); };
        // The last side ends at repeats and does not wrap to 0, so repeats must be a whole number
        // for the texture to meet itself at the seam.
        const float u0 = float(i) / float(SIDES) * repeats, u1 = float(i + 1) / float(SIDES) * repeats;
        const engine::Vector3 q[4] = {pt(r0, a0, y0), pt(r0, a1, y0), pt(r1, a1, y1), pt(r1, a0, y1)};
        const engine::Vector3 n[4] = {nr(a0), nr(a1), nr(a1), nr(a0)};
        const engine::Color c[4] = {k0, k0, k1, k1};
        const engine::Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        for (int idx : {0, 2, 1, 0, 3, 2}) vertex(st, q[idx], n[idx], c[idx], uv[idx]);
    }
}

// A fan round the y axis. The flag flips the normal and the triangle order together, so the two
// agree. UVs come from the position, one texture repeat every 2 units.
void WaterTanks::_disc(engine::SurfaceTool& st, float y, float r, const engine::Color& c, bool up) {
    const engine::Vector3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    for (int i = 0; i < SIDES; ++i) {
        const float a0 = TWO_PI * float(i) / float(SIDES), a1 = TWO_PI * float(i + 1) / float(SIDES);
        const engine::Vector3 p[3] = {{0.0f, y, 0.0f},
                                      {r * std::cos(a0), y, r * std::sin(a0)},
                                      {r * std::cos(a1), y, r * std::sin(a1)}};
        const int order[3] = {0, up ? 2 : 1, up ? 1 : 2};
        for (int k : order) vertex(st, p[k], n, c, {p[k].x * 0.5f, p[k].z * 0.5f});
    }
}

void WaterTanks::_box(engine::SurfaceTool& st, const engine::Vector3& centre, const engine::Vector3& size,
                      const engine::Color& c, const engine::Basis& turn) {
    // Each face's axes are multiplied by the half size component by component, so a box 2.2 high
    // has its top face 1.1 above the centre. The turn acts on these offsets before the centre is
    // added, so the box rotates about its own middle.
    const engine::Vector3 h = size * 0.5f;
    const engine::Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    struct Face {
        engine::Vector3 n, a, b;
    };
    const Face faces[6] = {{X, Y, Z}, {-X, Y, -Z}, {Y, Z, X}, {-Y, -Z, X}, {Z, Y, -X}, {-Z, Y, X}};
    const engine::Basis nt = engine::normal_matrix(turn);
    for (const Face& f : faces) {
        const engine::Vector3 cc = f.n * h, a = f.a * h, b = f.b * h;
        const engine::Vector3 q[4] = {cc - a - b, cc - a + b, cc + a + b, cc + a - b};
        const engine::Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const engine::Vector3 n = glm::normalize(nt * f.n);
        for (int idx : {0, 1, 2, 0, 2, 3}) vertex(st, centre + turn * q[idx], n, c, uv[idx]);
    }
}

// A box whose y axis is laid along the line between two points.
void WaterTanks::_beam(engine::SurfaceTool& st, const engine::Vector3& from, const engine::Vector3& to, float width,
                       const engine::Color& c) {
    const engine::Vector3 d = to - from;
    const float len = glm::length(d);
    // Coinciding ends have no direction; drawing nothing avoids dividing by zero.
    if (len < 1e-5f) return;
    const engine::Vector3 y = d / len;
    // The cross product with up shrinks to nothing as the beam nears vertical, so within about 18
    // degrees of it the x axis stands in. That axis need not be square to the beam, so x is worked
    // out again from y and z below.
    engine::Vector3 x = std::abs(y.y) > 0.95f ? engine::Vector3(1, 0, 0) : glm::normalize(glm::cross(y, engine::Vector3(0, 1, 0)));
    const engine::Vector3 z = glm::normalize(glm::cross(x, y));
    x = glm::normalize(glm::cross(y, z));
    _box(st, (from + to) * 0.5f, {width, len, width}, c, engine::Basis(x, y, z));
}

// Makes a new material on each call. Any key other than wood, tin or roof, such as the stand's
// "steel", gets no texture and takes its colour from the vertices alone.
std::shared_ptr<engine::Material> WaterTanks::_mat(Main& /*m*/, const std::string& key) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->vertex_color_use_as_albedo = true;
    mat->vertex_color_is_srgb = true;
    mat->cull_mode = engine::CullMode::Disabled;
    if (key == "wood") {
        mat->albedo_texture = town_texture("brown_planks_03_diff.jpg");
        mat->normal_texture = town_texture("brown_planks_03_nor.jpg");
        // Normal mapping is switched on only if the texture was found.
        mat->normal_enabled = mat->normal_texture != nullptr;
        mat->roughness = 0.88f;
    } else if (key == "tin") {
        mat->albedo_texture = town_texture("concrete_diff.jpg");
        mat->roughness = 0.6f;
        mat->metallic = 0.35f;
    } else if (key == "roof") {
        mat->albedo_texture = town_texture("bitumen_diff.jpg");
        mat->roughness = 0.8f;
    } else {
        mat->roughness = 0.78f;
        mat->metallic = 0.25f;
    }
    return mat;
}

// Makes each kind and detail once and hands out the cached mesh afterwards. The barrel and legs
// follow R, but the hoops, roof, joists and ladder use fixed sizes, so a change to R means
// changing those too.
std::shared_ptr<engine::Mesh> WaterTanks::build_mesh(Main& m, bool steel, int lod) {
    const std::string key = std::string(steel ? "steel" : "wood") + (lod == 0 ? "0" : "1");
    if (auto it = _meshes.find(key); it != _meshes.end()) return it->second;
    // Must come before the first ring or disc, which read it for their side count.
    SIDES = lod == 0 ? SIDES_NEAR : SIDES_MID;
    engine::Rng rng(steel ? 7731 : 4417);
    const Tones& tone = steel ? STEEL : WOOD;
    const float reps = steel ? 2.0f : 6.0f;
    auto mesh = std::make_shared<engine::Mesh>();
    auto finish = [&](engine::SurfaceTool& st, const std::string& mat_key) {
        st.generate_tangents();
        st.commit(mesh, _mat(m, mat_key));
    };

    engine::SurfaceTool barrel;
    // The bottom band ends in the colour and the v value the next ring starts from, so the two
    // join before stave tints are applied. Both kinds get uneven tints here; above it only wood
    // does.
    _ring(barrel, 2.2f, 2.65f, R, R, mul(tone.wet, engine::Color{0.92f, 1.0f, 0.9f}), mul(tone.dry, 0.92f), reps, 0.0f, 0.2f,
          true, &rng);
    _ring(barrel, 2.65f, 4.6f, R, R, mul(tone.dry, 0.92f), tone.dry, reps, 0.2f, 1.0f, !steel, &rng);
    _disc(barrel, 2.2f, R, mul(tone.wet, 0.6f), false);
    finish(barrel, steel ? "tin" : "wood");

    engine::SurfaceTool roof;
    // A short rim, then the cone, with a disc closing the underside.
    _ring(roof, 4.48f, 4.6f, 1.39f, 1.39f, mul(tone.tar, 0.8f), mul(tone.tar, 0.85f), 4.0f, 0.0f, 0.1f);
    _ring(roof, 4.6f, 5.22f, 1.41f, 0.06f, tone.tar, mul(tone.tar, 1.12f), 4.0f, 0.0f, 1.0f);
    _disc(roof, 4.48f, 1.39f, mul(tone.tar, 0.5f), false);
    finish(roof, "roof");

    engine::SurfaceTool stand;
    if (!steel) {
        // The gap grows by 1.28 each time, so the hoops sit closer together low down: about 2.3,
        // 2.52, 2.80, 3.16, 3.62 and 4.21, with the next, near 4.97, past the limit.
        float y = 2.3f, gap = 0.22f;
        while (y < 4.5f) {
            _ring(stand, y, y + 0.045f, 1.268f, 1.268f, RUST, mul(RUST, 1.1f), 8.0f, 0.0f, 1.0f);
            y += gap;
            gap *= 1.28f;
        }
    } else {
        for (float y : {2.8f, 3.4f, 4.0f}) _ring(stand, y - 0.02f, y + 0.02f, 1.26f, 1.26f, mul(RUST, 0.9f), RUST, 1.0f, 0.0f, 1.0f);
    }
    // Puts the legs 0.72 * 1.414, about 1.02 times R, from the axis, right under the barrel's
    // edge.
    const float c = 0.72f * R;
    const std::array<engine::Vector2, 4> corners = {{{-c, -c}, {c, -c}, {c, c}, {-c, c}}};
    for (size_t i = 0; i < 4; ++i) {
        // The remainder joins the last corner back to the first, so each side of the stand gets a
        // top rail and two crossing braces.
        const engine::Vector2 a = corners[i], b = corners[(i + 1) % 4];
        _box(stand, {a.x, 1.1f, a.y}, {0.16f, 2.2f, 0.16f}, IRON);
        _box(stand, {a.x, 0.04f, a.y}, {0.34f, 0.08f, 0.34f}, mul(IRON, 0.8f));
        _beam(stand, {a.x, 2.12f, a.y}, {b.x, 2.12f, b.y}, 0.14f, IRON);
        _beam(stand, {a.x, 0.25f, a.y}, {b.x, 1.95f, b.y}, 0.05f, RUST);
        _beam(stand, {b.x, 0.25f, b.y}, {a.x, 1.95f, a.y}, 0.05f, RUST);
    }
    // The joists span 2.14 to 2.22 in height, slightly overlapping the barrel's floor at 2.2 so no
    // gap shows.
    for (float z : {-0.9f, -0.45f, 0.0f, 0.45f, 0.9f}) _box(stand, {0.0f, 2.18f, z}, {1.89f, 0.08f, 0.12f}, JOIST);
    // Small parts that only the near mesh carries.
    if (lod == 0) {
        const float x = 1.47f;
        for (float z : {-0.2f, 0.2f}) _box(stand, {x, 2.4f, z}, {0.04f, 4.8f, 0.05f}, IRON);
        for (float y = 0.3f; y < 4.6f; y += 0.3f) _box(stand, {x, y, 0.0f}, {0.03f, 0.03f, 0.4f}, IRON);
        for (float hy : {3.2f, 3.9f}) {
            for (int k = 0; k < 7; ++k) {
                const float a0 = std::numbers::pi_v<float> * 0.5f + float(k) * std::numbers::pi_v<float> / 6.0f;
                const float a1 = a0 + std::numbers::pi_v<float> / 6.0f;
                _beam(stand, {1.75f + 0.3f * std::cos(a0), hy, 0.3f * std::sin(a0)},
                      {1.75f + 0.3f * std::cos(a1), hy, 0.3f * std::sin(a1)}, 0.025f, IRON);
            }
        }
        // The tilt of about 27 degrees drops towards +x, close to the cone's own slope of about
        // 25.
        _box(stand, {0.55f * R, 4.96f, 0.0f}, {0.5f, 0.06f, 0.45f}, mul(IRON, 1.3f),
             engine::basis_from_axis_angle({0.0f, 0.0f, 1.0f}, -0.47f));
        _box(stand, {0.0f, 5.3f, 0.0f}, {0.06f, 0.22f, 0.06f}, IRON);
        _box(stand, {0.0f, 5.44f, 0.0f}, {0.11f, 0.08f, 0.11f}, IRON);
    }
    finish(stand, "steel");
    _meshes[key] = mesh;
    return mesh;
}

// Width follows the record's radius, but height is held within a tenth of the model's: a tank of
// twice the radius R is twice as wide and only 1.1 times as tall.
engine::Transform3D WaterTanks::placement(const TankRecord& r, float yaw) {
    const float s = r.radius / R;
    const engine::Basis turn = engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, yaw);
    const engine::Basis scale(engine::Vector3(s, 0, 0), engine::Vector3(0, std::clamp(s, 0.9f, 1.1f), 0), engine::Vector3(0, 0, s));
    return {turn * scale, r.pos};
}

void WaterTanks::build(Main& m, const std::vector<TankRecord>& records, engine::Node* parent) {
    if (!parent || records.empty()) return;
    // Two numbers are drawn per record, in order, so inserting or moving a record changes the kind
    // and turn of those after it.
    engine::Rng rng(9091);
    const char* keys[4] = {"wood0", "steel0", "wood1", "steel1"};
    std::vector<engine::Transform3D> lists[4];
    for (const TankRecord& r : records) {
        const bool steel = rng.randf() < 0.25;
        const float yaw = float(rng.randf_range(0.0, double(TWO_PI)));
        const int lod = r.lod == 0 ? 0 : 1;
        // The index matches the order of keys: steel at the lower detail is 1 + 2 = 3, "steel1".
        // The loop below undoes it, with i < 2 for near and odd i for steel.
        lists[(steel ? 1 : 0) + 2 * lod].push_back(placement(r, yaw));
    }
    for (int i = 0; i < 4; ++i) {
        if (lists[i].empty()) continue;
        const bool near = i < 2;
        MMCells::make(parent, std::string("WaterTanks_") + keys[i], build_mesh(m, i % 2 == 1, near ? 0 : 1), lists[i], 60.0f,
                      near ? 160.0f : 0.0f, near ? engine::ShadowCasting::On : engine::ShadowCasting::Off);
    }
}

}  // namespace game
