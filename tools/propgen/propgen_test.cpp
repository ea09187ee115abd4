#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/image_decode.h"
#include "engine/render/mesh.h"
#include "tools/propgen/landmarks.h"
#include "tools/propgen/materials.h"
#include "tools/propgen/model.h"
#include "tools/propgen/prop_read.h"
#include "tools/propgen/props.h"
#include "tools/propgen/shapes.h"

namespace propgen {
namespace {

std::string _asset(const std::string& path) { return std::string(BF_ASSET_DIR) + "/" + path; }

engine::Vector3 _size_of(const ReadModel& m, const std::vector<int>& pick = {}) {
    engine::Vector3 lo, hi;
    m.bounds(lo, hi, pick);
    return hi - lo;
}

// What a texture's finest mip level adds over the next coarser one: the mean square of each
// level less the 2x2 box-filtered level below it, for a channel of the picture (0 luminance, 1 red,
// 2 green). Grain at the scale of the material (boards, chips, patches, threads) puts less in the
// finest step than in the next (about 0.3 to 0.9 of it here); per-pixel noise puts about four
// times as much, and it sparkles as the texture moves across the screen.
struct MipSteps {
    double finest = 0.0, next = 0.0;  // mean squares, in 0..1 units
    bool grain_ok() const {
        // A finest step under two 8-bit levels (r.m.s.) is the file's rounding, nothing that shows.
        return finest < next || std::sqrt(finest) < 2.0 / 255.0;
    }
};

MipSteps mip_steps(const engine::Image& img, int channel) {
    const int n = img.get_width();
    std::vector<float> l0(size_t(n) * size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const engine::Color c = img.get_pixel(x, y);
            l0[size_t(y * n + x)] = channel == 0 ? 0.3f * c.r + 0.59f * c.g + 0.11f * c.b : (channel == 1 ? c.r : c.g);
        }
    const auto half = [](const std::vector<float>& a, int w) {
        std::vector<float> b(size_t(w / 2) * size_t(w / 2));
        for (int y = 0; y < w / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                b[size_t(y * (w / 2) + x)] = 0.25f * (a[size_t(2 * y * w + 2 * x)] + a[size_t(2 * y * w + 2 * x + 1)] +
                                                      a[size_t((2 * y + 1) * w + 2 * x)] + a[size_t((2 * y + 1) * w + 2 * x + 1)]);
        return b;
    };
    const auto step = [](const std::vector<float>& fine, const std::vector<float>& coarse, int w) {
        double s = 0.0;
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = fine[size_t(y * w + x)] - coarse[size_t((y / 2) * (w / 2) + x / 2)];
                s += d * d;
            }
        return s / double(w * w);
    };
    const std::vector<float> l1 = half(l0, n), l2 = half(l1, n / 2);
    return {step(l0, l1, n), step(l1, l2, n / 2)};
}

TEST(PropTextures, GrainIsAtTheMaterialsScaleNotThePixels) {
    MaterialLibrary lib;
    for (const MaterialSpec& spec : material_specs()) {
        if (std::string(spec.name) == "sign_print") continue;  // lettering, mapped once across its board
        const BakedTextures& t = lib.textures(spec.name);
        const auto albedo = engine::decode_jpeg(t.albedo_jpg), normal = engine::decode_jpeg(t.normal_jpg);
        ASSERT_TRUE(albedo && normal) << spec.name;
        ASSERT_EQ(albedo->get_width(), PROP_TEXTURE_SIZE);
        for (const auto& [what, steps] : {std::pair{"albedo", mip_steps(*albedo, 0)}, std::pair{"normal across", mip_steps(*normal, 1)},
                                          std::pair{"normal along", mip_steps(*normal, 2)}})
            EXPECT_TRUE(steps.grain_ok()) << spec.name << " " << what << ": finest step " << steps.finest / std::max(steps.next, 1e-12)
                                          << " of the next, r.m.s. " << std::sqrt(steps.finest) * 255.0 << " levels";
    }
}

TEST(PropTable, OutputListMatchesTheTable) {
    std::ifstream in(BF_PROP_LIST);
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) listed.push_back(line);
    std::vector<std::string> paths;
    for (const PropSpec& s : prop_specs()) paths.push_back(s.path);
    for (const LandmarkSpec& s : landmark_specs()) paths.push_back(s.path);
    EXPECT_EQ(listed, paths);
}

TEST(PropFiles, EveryPropLoadsWithItsSizeNamesAndTexturedOpaqueMaterials) {
    for (const PropSpec& spec : prop_specs()) {
        SCOPED_TRACE(spec.path);
        const ReadModel m = read_prop_file(_asset(spec.path));
        ASSERT_TRUE(m.ok) << m.error;
        for (const std::string& n : spec.required_nodes) EXPECT_GE(m.find_node(n), 0) << "missing node " << n;
        // The air conditioner's nominal size is that of one variant.
        std::vector<int> pick;
        if (spec.name == "exterior_aircon_unit") pick = {m.find_node("aircon_rusted")};
        engine::Vector3 lo, hi;
        ASSERT_TRUE(m.bounds(lo, hi, pick));
        const engine::Vector3 size = hi - lo;
        for (int k = 0; k < 3; ++k) {
            const float tol = std::max(0.03f, 0.08f * spec.size[k]);
            EXPECT_NEAR(size[k], spec.size[k], tol) << "axis " << k;
        }
        // Origin at the base centre.
        EXPECT_NEAR(lo.y, 0.0f, 0.01f);
        EXPECT_NEAR((lo.x + hi.x) * 0.5f - (pick.empty() ? 0.0f : m.nodes[size_t(pick[0])].translation.x), 0.0f, 0.06f);
        EXPECT_NEAR((lo.z + hi.z) * 0.5f, 0.0f, 0.06f);
        ASSERT_FALSE(m.materials.empty());
        for (const ReadMaterial& mat : m.materials) {
            SCOPED_TRACE(mat.name);
            EXPECT_NE(find_material_spec(mat.name), nullptr);
            EXPECT_EQ(mat.alpha_mode, "OPAQUE");
            EXPECT_TRUE(mat.has_albedo_texture);
            EXPECT_TRUE(mat.has_normal_texture);
            EXPECT_TRUE(mat.albedo_is_jpeg);
            EXPECT_GT(mat.albedo_bytes, 1000u);
            // Roughness maps where the material asks for one; then the map carries the value.
            const MaterialSpec* ms = find_material_spec(mat.name);
            if (ms) {
                EXPECT_EQ(mat.has_roughness_texture, ms->rough_spread > 0.0f);
                EXPECT_NEAR(mat.roughness, ms->rough_spread > 0.0f ? 1.0f : ms->roughness, 1e-5f);
            }
        }
        for (const ReadMesh& mesh : m.meshes) EXPECT_GT(mesh.triangles, 0u) << mesh.name;
    }
}

// Sizes the game's placement numbers fix (crate stacking heights, colliders, table tops).
TEST(PropFiles, FixedSizesHoldWithinTwoCentimetres) {
    struct Row {
        const char* name;
        int axis;  // 0 width, 1 height, 2 depth
        float value;
    };
    const Row rows[] = {
        {"wooden_crate_01", 1, 0.35f},     {"wooden_crate_02", 1, 0.47f},   {"barrel_03", 0, 0.62f},
        {"barrel_03", 1, 0.93f},           {"barrel_03", 2, 0.62f},         {"metal_jerrycan", 0, 0.36f},
        {"metal_jerrycan", 1, 0.5f},       {"metal_jerrycan", 2, 0.42f},    {"cardboard_box_01", 1, 0.34f},
        {"wooden_picnic_table", 1, 0.76f}, {"wooden_picnic_table", 2, 2.0f}, {"plastic_crate_02", 1, 0.32f},
        {"WoodenTable_01", 1, 0.76f},      {"plastic_monobloc_chair_01", 1, 0.85f}, {"wooden_bucket_01", 0, 0.4f},
        {"portable_generator", 0, 0.74f},  {"metal_office_desk", 1, 0.76f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " axis " + std::to_string(r.axis));
        const PropSpec* spec = find_prop(r.name);
        ASSERT_NE(spec, nullptr);
        const ReadModel m = read_prop_file(_asset(spec->path));
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_NEAR(_size_of(m)[r.axis], r.value, 0.02f);
    }
}

// Props the town stands on roofs, shelves and floors: no level, upward face of one (0.2 m or more
// across: turned in the town, a face's bounds grow) lies within 3 cm over its feet (it would flicker against what the prop stands on: a
// crate's inner floor was 1.5 to 2 cm up), nor within 3 cm over another such face of the same prop
// facing the same way (a cardboard box's flaps lying on its top, a cushion 3 cm over its seat, a
// raised bottom's underside over the walls' feet).
TEST(PropModels, NoLevelFaceFlickersOverTheFeetOrAnotherFace) {
    struct Face {
        float y, x0, x1, z0, z1;
        bool up;
    };
    const float CLEAR = 0.0305f;  // 3 cm, and what rounding makes of exactly 3 cm at a roof's height
    // How the town sets a model down: as made, turned (a thin strip's bounds then span the ground
    // under it), and shrunk as loot is shrunk to half a metre (0.83 for the larger crates).
    struct Pose {
        float turn, scale;
    };
    const Pose poses[] = {{0.0f, 1.0f}, {0.3f, 1.0f}, {0.0f, 0.8f}};
    for (const char* name : {"wooden_crate_01", "wooden_crate_02", "plastic_crate_01", "plastic_crate_02", "seeding_tray_01",
                             "cardboard_box_01", "dining_chair_02", "outdoor_table_chair_set_01"}) {
        SCOPED_TRACE(name);
        const PropSpec* spec = find_prop(name);
        ASSERT_NE(spec, nullptr);
        MaterialLibrary lib;
        PropModel model(lib);
        spec->build(model);
        std::vector<Face> faces;
        for (const Pose& pose : poses) {
            const float cs = std::cos(pose.turn), sn = std::sin(pose.turn);
            auto set_down = [&](const engine::Vector3& v) {
                return engine::Vector3(cs * v.x + sn * v.z, v.y, -sn * v.x + cs * v.z) * pose.scale;
            };
            for (const PropNode& n : model.nodes()) {
                if (!n.mesh) continue;
                for (int si = 0; si < n.mesh->get_surface_count(); ++si) {
                    const engine::SurfaceArrays& a = n.mesh->surface(si).arrays;
                    for (size_t i = 0; i + 2 < a.corner_count(); i += 3) {
                        const engine::Vector3 p[3] = {set_down(a.positions[a.corner(i)] + n.translation),
                                                      set_down(a.positions[a.corner(i + 1)] + n.translation),
                                                      set_down(a.positions[a.corner(i + 2)] + n.translation)};
                        const engine::Vector3 c = glm::cross(p[1] - p[0], p[2] - p[0]);
                        if (glm::length(c) < 1e-6f || std::abs(c.y) / glm::length(c) < 0.995f) continue;  // level only
                        Face f{(p[0].y + p[1].y + p[2].y) / 3.0f, std::min({p[0].x, p[1].x, p[2].x}), std::max({p[0].x, p[1].x, p[2].x}),
                               std::min({p[0].z, p[1].z, p[2].z}), std::max({p[0].z, p[1].z, p[2].z}), c.y > 0.0f};
                        if (f.x1 - f.x0 < 0.2f || f.z1 - f.z0 < 0.2f) continue;
                        EXPECT_FALSE(f.up && f.y > 0.0005f && f.y < CLEAR)
                            << "a face " << f.y << " m over the feet, turned " << pose.turn << " at scale " << pose.scale;
                        // Pairs within the model are judged as made: a turned strip's bounds say
                        // nothing of what lies under the strip itself.
                        if (pose.turn == 0.0f && pose.scale == 1.0f) faces.push_back(f);
                    }
                }
            }
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            for (size_t j = 0; j < faces.size(); ++j) {
                const Face &a = faces[i], &b = faces[j];
                const float dy = b.y - a.y;
                if (a.up != b.up || dy <= 0.0005f || dy >= CLEAR) continue;
                const float ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), oz = std::min(a.z1, b.z1) - std::max(a.z0, b.z0);
                EXPECT_FALSE(ox > 0.1f && oz > 0.1f) << "faces at " << a.y << " and " << b.y;
            }
        }
    }
}

// The placement routines keep props apart by these half extents: the footprint must fit.
TEST(PropFiles, FootprintsFitThePlacementHalfExtents) {
    struct Row {
        const char* name;
        float half_x, half_z;
    };
    const Row rows[] = {{"watering_can_metal_01", 0.15f, 0.25f}, {"compost_bags", 0.4f, 0.5f}, {"garden_gnome", 0.15f, 0.15f},
                        {"folding_wooden_stool", 0.3f, 0.3f},    {"wicker_basket_01", 0.2f, 0.15f}, {"sofa_02", 0.95f, 0.45f},
                        {"wooden_stool_01", 0.25f, 0.25f},       {"plastic_crate_01", 0.2f, 0.25f}, {"plastic_crate_02", 0.3f, 0.25f},
                        {"old_tyre", 0.35f, 0.35f},              {"wooden_bucket_01", 0.2f, 0.2f}, {"plastic_monobloc_chair_01", 0.35f, 0.35f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ReadModel m = read_prop_file(_asset(find_prop(r.name)->path));
        ASSERT_TRUE(m.ok) << m.error;
        const engine::Vector3 s = _size_of(m);
        EXPECT_LE(s.x, 2.0f * r.half_x + 0.005f);
        EXPECT_LE(s.z, 2.0f * r.half_z + 0.005f);
    }
}

TEST(PropFiles, AirconVariantsAreTellableByRustedInTheirNames) {
    const ReadModel m = read_prop_file(_asset("props/exterior_aircon_unit.glb"));
    ASSERT_TRUE(m.ok) << m.error;
    int rusted_meshes = 0, clean_meshes = 0;
    for (const ReadNode& n : m.nodes) {
        if (n.mesh < 0) continue;
        const std::string parent = n.parent >= 0 ? m.nodes[size_t(n.parent)].name : "";
        const bool rusted = n.name.find("rusted") != std::string::npos || parent.find("rusted") != std::string::npos;
        (rusted ? rusted_meshes : clean_meshes) += 1;
    }
    EXPECT_GT(rusted_meshes, 0);
    EXPECT_GT(clean_meshes, 0);
    // Each variant alone has the unit's size; they do not overlap.
    const engine::Vector3 r = _size_of(m, {m.find_node("aircon_rusted")});
    const engine::Vector3 c = _size_of(m, {m.find_node("aircon_clean")});
    EXPECT_NEAR(r.x, c.x, 0.01f);
    EXPECT_NEAR(_size_of(m).x, r.x + 1.0f, 0.01f);  // the variants stand 1 m apart
}

TEST(PropFiles, FewSourceMaterialsAcrossAllProps) {
    std::set<std::string> used;
    for (const PropSpec& spec : prop_specs()) {
        const ReadModel m = read_prop_file(_asset(spec.path));
        for (const ReadMaterial& mat : m.materials) used.insert(mat.name);
    }
    EXPECT_LE(used.size(), 55u);
    EXPECT_EQ(used.count("default"), 0u);
}

TEST(PropFiles, BuildingTwiceGivesTheSameBytesAsTheBuiltFile) {
    for (const char* name : {"exterior_aircon_unit", "trashbag", "covered_car"}) {
        SCOPED_TRACE(name);
        const PropSpec* spec = find_prop(name);
        ASSERT_NE(spec, nullptr);
        const std::vector<uint8_t> a = build_prop_file(*spec), b = build_prop_file(*spec);
        EXPECT_EQ(a, b);
        std::ifstream in(_asset(spec->path), std::ios::binary);
        const std::vector<uint8_t> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(a, disk);
    }
}

TEST(PropRead, DamagedFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = build_prop_file(*find_prop("medical_box"));
    ASSERT_TRUE(read_prop_bytes(good, false).ok);
    const std::vector<std::vector<uint8_t>> bad = {
        {}, {'g', 'l', 'T', 'F'}, std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
        std::vector<uint8_t>(100, 0xAB)};
    for (const auto& b : bad) {
        const ReadModel m = read_prop_bytes(b, false);
        EXPECT_FALSE(m.ok);
        EXPECT_FALSE(m.error.empty());
    }
    EXPECT_TRUE(embed_textures(std::vector<uint8_t>(40, 0), *std::make_unique<MaterialLibrary>(), false).empty());
}

TEST(Shapes, ClosedShapesFaceOutwardsAndFillTheirSize) {
    struct Row {
        const char* what;
        SurfaceArrays arrays;
        Vector3 size;
    };
    const Row rows[] = {
        {"box", bevel_box({0.4f, 0.2f, 0.3f}, 0.0f), {0.4f, 0.2f, 0.3f}},
        {"bevelled box", bevel_box({0.4f, 0.2f, 0.3f}, 0.03f), {0.4f, 0.2f, 0.3f}},
        {"bevel wider than the box", bevel_box({0.1f, 0.1f, 0.1f}, 1.0f), {0.1f, 0.1f, 0.1f}},
        {"lathe", lathe({{0, 0}, {0.3f, 0}, {0.25f, 0.5f}, {0, 0.5f}}, 16), {0.6f, 0.5f, 0.6f}},
        {"loft", loft({{0.0f, 0.3f, 0.2f, 0.05f}, {0.4f, 0.2f, 0.1f, 0.02f}}), {0.6f, 0.4f, 0.4f}},
        {"sack", sack({0.5f, 0.55f, 0.45f}, 3u), {0.5f, 0.55f, 0.45f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(r.arrays.is_valid());
        EXPECT_GT(signed_volume(r.arrays), 0.0f);
        Vector3 lo, hi;
        bounds_of(r.arrays, lo, hi);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k] - lo[k], r.size[k], 0.002f);
    }
}

TEST(Shapes, EveryBandOfALatheFacesAwayFromTheAxis) {
    // A profile with a step in and out: normals of every vertex point away from the axis or
    // along the vertical for flat rings, never into the body.
    const SurfaceArrays a = lathe({{0, 0}, {0.3f, 0}, {0.3f, 0.2f}, {0.2f, 0.2f}, {0.2f, 0.4f}, {0, 0.4f}}, 12);
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const Vector3 p = a.positions[i], n = a.normals[i];
        const float radial = p.x * n.x + p.z * n.z;
        EXPECT_GE(radial, -1e-4f);
    }
    EXPECT_GT(signed_volume(a), 0.0f);
}

TEST(Landmarks, EveryMeshReadsBackWithItsSize) {
    for (const LandmarkSpec& spec : landmark_specs()) {
        SCOPED_TRACE(spec.path);
        std::ifstream in(_asset(spec.path));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool ok = false;
        const SurfaceArrays a = read_obj(text, &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(a.is_valid());
        Vector3 lo, hi;
        bounds_of(a, lo, hi);
        EXPECT_NEAR(lo.y, 0.0f, 0.01f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k] - lo[k], spec.size[k], std::max(0.03f, 0.08f * spec.size[k])) << "axis " << k;
        EXPECT_EQ(text, to_obj(build_landmark(spec.name), spec.name));
    }
}

// The sites place these meshes so that certain points stand out of the water on given days.
TEST(Landmarks, TowerTopAndTorchLandWhereTheSitesNeedThem) {
    Vector3 lo, hi;
    bounds_of(build_landmark("tower"), lo, hi);
    EXPECT_GT(hi.y, 13.4f);
    EXPECT_LT(hi.y, 18.3f);
    // Scaled 0.76, sunk 0.4 m and leaning 0.384 rad, the top must lie between 9 and 12.5 m.
    const float top = hi.y * 0.76f * std::cos(0.384f) - 0.4f;
    EXPECT_GT(top, 9.0f);
    EXPECT_LT(top, 12.5f);
    // The statue lies rolled 0.22 rad about x; the highest point (the torch) stays between 4 and 6 m.
    const SurfaceArrays lib = build_landmark("liberty");
    float torch = -1e9f, torch_x = 0.0f;
    for (const Vector3& p : lib.positions) {
        const float y = p.y * std::cos(0.22f) + p.z * std::sin(0.22f);
        if (y > torch) torch = y, torch_x = p.x;
    }
    EXPECT_GT(torch, 4.0f);
    EXPECT_LT(torch, 6.0f);
    EXPECT_NEAR(torch_x, 2.4f, 0.5f);
}

TEST(Landmarks, ObjReaderSkipsWhatItCannotUse) {
    bool ok = true;
    EXPECT_TRUE(read_obj("", &ok).positions.empty());
    EXPECT_FALSE(ok);
    // A face past the vertex list is dropped; a quad is fanned; negative indices count back.
    const SurfaceArrays a = read_obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 9\nf 1 2 3 4\nf -4 -3 -2\nbogus line\n", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(a.corner_count(), 9u);
    EXPECT_TRUE(build_landmark("no_such_mesh").positions.empty());
}

}  // namespace
}  // namespace propgen
