#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/json.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/resource/gltf_importer.h"
#include "tools/common/gltf_reader.h"
#include "tools/common/gltf_writer.h"
#include "tools/common/png_writer.h"
#include "tools/towngen/district.h"
#include "tools/towngen/generate.h"
#include "tools/towngen/ladders.h"
#include "tools/towngen/surfaces.h"
#include "tools/towngen/town_read.h"
#include "tools/towngen/waterline.h"

namespace {

using towngen::Failure;
using towngen::TownFiles;

// One generation shared by the suite (it takes a moment in a debug build).
const TownFiles& _files() {
    static const TownFiles files = towngen::generate_town_files();
    return files;
}

const towngen::Town& _town() {
    static const towngen::Town town = [] {
        towngen::Town t;
        std::string error;
        EXPECT_TRUE(towngen::read_town(_files().near_roofs, _files().facades, t, &error)) << error;
        return t;
    }();
    return town;
}

std::map<std::string, std::vector<std::string>> _by_rule(const std::vector<Failure>& failures) {
    std::map<std::string, std::vector<std::string>> m;
    for (const Failure& f : failures) m[f.rule].push_back(f.detail);
    return m;
}

// Every rule holds on the generated files; a failing rule is reported by name with its details.
TEST(TownRules, EveryRuleHolds) {
    const auto failures = _by_rule(towngen::validate(_files()));
    for (const std::string& rule : towngen::rule_names()) {
        auto it = failures.find(rule);
        if (it == failures.end()) continue;
        std::string details;
        for (const std::string& d : it->second) details += "\n  " + d;
        ADD_FAILURE() << "rule '" << rule << "' does not hold:" << details;
    }
    for (const auto& [rule, details] : failures)
        EXPECT_NE(std::find(towngen::rule_names().begin(), towngen::rule_names().end(), rule), towngen::rule_names().end())
            << "unnamed rule " << rule;
}

// The game reads the files through the engine's JSON bridge: both parse, with the shapes it expects.
TEST(TownRules, EngineJsonBridgeReadsTheFiles) {
    const auto near = engine::parse_json_object(_files().near_roofs);
    ASSERT_TRUE(near);
    EXPECT_TRUE(near->get("all").is_array());
    EXPECT_TRUE(near->get("near").is_array());
    EXPECT_TRUE(near->get("dive").is_dictionary());
    EXPECT_EQ(near->get("version").type(), engine::VariantType::Int);
    const engine::JsonResult facades = engine::parse_json(_files().facades);
    ASSERT_TRUE(facades.ok) << facades.error;
    ASSERT_TRUE(facades.value.is_array());
    EXPECT_EQ(facades.value.as_array().size(),
              _town().facades.windows.size() + _town().facades.doors.size() + _town().facades.acs.size() +
                  _town().facades.roof_acs.size() + _town().facades.tanks.size());
}

// The rules hold by construction, not by the luck of one seed: other seeds move the far blocks,
// facade fittings and roof fixtures, and still every rule holds.
TEST(TownRules, OtherSeedsHoldEveryRule) {
    for (uint64_t seed : {1ull, 12345ull}) {
        const auto failures = towngen::validate(towngen::generate_town_files(seed));
        for (const Failure& f : failures) ADD_FAILURE() << "seed " << seed << ": [" << f.rule << "] " << f.detail;
    }
}

TEST(TownRules, SecondRunGivesSameBytes) {
    const TownFiles again = towngen::generate_town_files();
    EXPECT_EQ(again.near_roofs, _files().near_roofs);
    EXPECT_EQ(again.facades, _files().facades);
    EXPECT_EQ(again.district, _files().district);
    EXPECT_EQ(again.waterline, _files().waterline);
}

// The game's point test on the generated footprints: open sites are open, the camp is inside.
TEST(TownRules, InsideBuildingOnGeneratedFootprints) {
    struct Case {
        double x, z, pad;
        bool inside;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 0.6, true, "camp centre"},
        {10.9, 8.9, 0.0, true, "camp's inner corner"},
        {0, 28, 0.6, false, "henge centre"},
        {-1, 17, 0.6, false, "sunken car park"},
        {-40, 96, 0.6, false, "moai block"},
        {-4, 100, 0.6, false, "liberty plaza"},
        {42, 94, 0.6, false, "tower site"},
        {20, -20, 0.6, false, "main street"},
        {-12.5, 0, 0.6, false, "alley west of the camp"},
        {11.0, 0, 0.0, false, "exactly on the camp's east wall (strict)"},
        {11.5, 0, 0.6, true, "camp's east wall grown by the pad"},
        {12.3, -3.6, 0.6, false, "dive marker east of the camp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(towngen::inside_building(_town().all, c.x, c.z, c.pad), c.inside) << c.what;
}

TEST(TownRules, NearRoofKeysAreUniqueAndTruncate) {
    std::map<std::string, int> seen;
    for (const auto& n : _town().near) EXPECT_EQ(++seen[n.key()], 1) << n.key();
    EXPECT_EQ(towngen::roof_key(12.7, -3.2), "12_-3");
    EXPECT_EQ(towngen::roof_key(-25.9, 30.4), "-25_30");
    EXPECT_EQ(towngen::roof_key(-0.5, 0.5), "0_0");
}

// The checks catch real faults: each damaged copy of the files breaks the rule it should.
TEST(TownRules, DamagedFilesBreakTheirRule) {
    using Json = nlohmann::json;
    const Json near = Json::parse(_files().near_roofs);
    struct Case {
        const char* rule;
        std::function<void(Json&)> damage;
    };
    const Case cases[] = {
        {"camp roof", [](Json& j) { j["near"][0]["h"] = 12.0; }},
        {"streets, car park and landmark sites stay open", [](Json& j) { j["all"].push_back({14, -40, 6, 6, 9.0}); }},
        {"record format and keys", [](Json& j) { j["near"][2]["rect"][0] = 29.5; }},
        {"roof north of the camp (apartments)", [](Json& j) { j["dive"]["floor_h"] = 3.5; }},
        {"collapse candidates",
         [](Json& j) {
             for (auto& n : j["near"])
                 if (n["rect"][0] == -25 && n["rect"][1] == 30) n["rect"][1] = 31;
         }},
        // A candidate whose roof day 5's water has already reached when it gives way.
        {"collapse candidates",
         [](Json& j) {
             for (auto& n : j["near"])
                 if (n["rect"][0] == 29 && n["rect"][1] == 26) n["h"] = 11.2;
         }},
        {"enterable buildings", [](Json& j) { j["dives"][1]["floors"][0]["loot"] = Json::array(); j["dives"][1]["floors"][1]["loot"] = Json::array(); j["dives"][1]["floors"][2]["loot"] = Json::array(); }},
        {"towers",
         [](Json& j) {
             for (auto& n : j["near"])
                 if (n["h"].get<double>() >= 20 && !n["helipad"].get<bool>()) n["h"] = 18.0;
         }},
        {"landing-pad roof", [](Json& j) { j["near"][3]["helipad"] = false; }},
        {"landing-pad roof", [](Json& j) { j["near"][3]["h"] = 18.0; }},
        // A kiosk where the live-wire run swims by the first (west) cable's end.
        {"open water where the game swims and rows",
         [](Json& j) {
             for (auto& n : j["near"])
                 if (n["rect"][0] == 29 && n["rect"][1].get<double>() < 6) {
                     const double z = n["rect"][1].get<double>() + 0.78 * n["rect"][3].get<double>() + 0.5;
                     j["all"].push_back({25.0, z - 0.5, 1.0, 1.0, 3.0});
                     break;
                 }
         }},
        // Kerb blocks the length of the main street leave no tree sure; a kiosk on a spot walls it off.
        {"drowned-tree spots",
         [](Json& j) {
             j["all"].push_back({0, -70, 11, 140, 9.0});
             j["all"].push_back({29, -70, 10, 140, 9.0});
         }},
        {"drowned-tree spots", [](Json& j) { j["all"].push_back({13, 3, 2, 2, 3.0}); }},
        // A roof 3 m deep beside a 2 m gap: a bridge's ramp would come down off its far side.
        {"bridges and cables",
         [](Json& j) {
             Json a = j["near"][1], b = j["near"][1];
             a["rect"] = {300, 0, 3, 10};
             b["rect"] = {305, 0, 10, 10};
             a["h"] = b["h"] = 10.0;
             j["near"].push_back(a);
             j["near"].push_back(b);
         }},
        {"flood pacing",
         [](Json& j) {
             for (auto& n : j["near"])
                 if (n["h"].get<double>() > 8 && n["h"].get<double>() <= 10) n["h"] = 7.5;
         }},
    };
    for (const Case& c : cases) {
        Json damaged = near;
        c.damage(damaged);
        TownFiles files = _files();
        files.near_roofs = damaged.dump();
        const auto failures = _by_rule(towngen::validate(files, {c.rule}));
        EXPECT_TRUE(failures.count(c.rule)) << "damage not caught by '" << c.rule << "'";
    }
    // A wall unit hung on the camp's east ladder line pushes the ladder off its spot.
    TownFiles unit = _files();
    unit.facades = unit.facades.substr(0, unit.facades.rfind(']')) + ",{\"ac\":[11,7.6,-2.2],\"n\":[1,0],\"t\":[0,1]}]\n";
    EXPECT_TRUE(_by_rule(towngen::validate(unit, {"ladders"})).count("ladders"));
    TownFiles broken = _files();
    broken.district.resize(broken.district.size() / 3);
    EXPECT_TRUE(_by_rule(towngen::validate(broken)).count("files readable"));
    broken = _files();
    broken.near_roofs = "[1, 2]";
    EXPECT_TRUE(_by_rule(towngen::validate(broken)).count("files readable"));
    broken = _files();
    broken.facades = _files().facades.substr(0, _files().facades.size() - 3) + ",{\"tank\":[1,2,3,1.2],\"lod\":4}]";
    EXPECT_TRUE(_by_rule(towngen::validate(broken, {"facade entries"})).count("facade entries"));
}

// Malformed records never crash the reader or the checks: wrong types count as missing and the
// rule that needs them fails.
TEST(TownRules, MalformedRecordsFailCleanly) {
    const std::string near_cases[] = {
        R"({"all": [[1, 2]], "near": []})",
        R"({"all": [], "near": [5, "x", {"rect": "nope", "h": "tall"}]})",
        R"({"all": [[0, 0, 10, 10, 5]], "near": [{"rect": [0, 0, 10, 10], "h": 5}], "dives": [3, {"floors": [1, {"y": "a", "loot": [[1], "b"], "furniture": [[2, 3]]}]}], "dive": []})",
        R"({"all": [[0, 0, 10, 10, 5]], "near": [{"rect": [0, 0, 10, 10], "h": 5, "hero": "yes", "street_n": [1]}]})",
        "{\"all\": [",
    };
    // A bare district keeps each run short; the JSON readers are what is under test here.
    tools::GltfWriter bare;
    bare.add_node({.name = "District"});
    TownFiles base = _files();
    base.district = bare.to_glb();
    for (const std::string& near : near_cases) {
        TownFiles files = base;
        files.near_roofs = near;
        const auto failures = towngen::validate(files);
        EXPECT_FALSE(failures.empty()) << near;
    }
    const std::string facade_cases[] = {
        R"([1, "x", null, {"p": "x"}, {"door": [1]}, {"ac": {"x": 1}}, {"tank": [1, 2, 3]}, {"roof_ac": []}, {}])",
        R"({"windows": []})",
    };
    for (const std::string& facades : facade_cases) {
        TownFiles files = base;
        files.facades = facades;
        EXPECT_FALSE(towngen::validate(files).empty()) << facades;
    }
}

// Damaged district models break the contract or the coplanar rule.
TEST(DistrictModel, DamagedModelBreaksItsRule) {
    const towngen::Town town = towngen::build_town();
    struct Case {
        const char* rule;
        std::function<void(std::vector<towngen::DistrictPart>&)> damage;
    };
    auto find = [](std::vector<towngen::DistrictPart>& parts, const std::string& name) -> towngen::DistrictPart& {
        for (auto& p : parts)
            if (p.name == name) return p;
        return parts.front();
    };
    // A fixture box standing on a roof's deck, `margin` in from each side of its rectangle.
    auto cover = [&](const std::string& key, std::vector<towngen::DistrictPart>& parts, double margin) {
        const towngen::NearRoof& n = town.near[size_t(town.find_near(key))];
        find(parts, "Col_" + key)
            .extras["boxes"]
            .push_back({n.rect.cx(), n.h + 0.6, n.rect.cz(), n.rect.w - 2 * margin, 1.0, n.rect.d - 2 * margin});
    };
    const Case cases[] = {
        {"district node contract",
         [&](std::vector<towngen::DistrictPart>& parts) { std::swap(find(parts, "Col_-11_-9").extras["boxes"][1], find(parts, "Col_-11_-9").extras["boxes"][2]); }},
        {"district node contract",
         [&](std::vector<towngen::DistrictPart>& parts) {
             auto& col = find(parts, "Col_-11_-9");
             col.extras["boxes"][0][4] = col.extras["boxes"][0][4].get<double>() - 0.2;  // body below the deck
         }},
        {"district node contract", [&](std::vector<towngen::DistrictPart>& parts) { parts.push_back({"Bld_-25_-12", find(parts, "Bld_-11_-9").mesh, nullptr}); }},
        {"district node contract",
         [&](std::vector<towngen::DistrictPart>& parts) { std::erase_if(parts, [](const towngen::DistrictPart& p) { return p.name == "Bld_29_26"; }); }},
        {"no coplanar overlaps", [&](std::vector<towngen::DistrictPart>& parts) { parts.push_back({"Chunk1_99", find(parts, "Bld_-11_-9").mesh, nullptr}); }},
        {"camp roof",
         [&](std::vector<towngen::DistrictPart>& parts) {
             find(parts, "Col_-11_-9").extras["boxes"].push_back({0.0, 13.6, 0.0, 1.4, 1.0, 0.9});
         }},
        {"rooftop fixtures",
         [&](std::vector<towngen::DistrictPart>& parts) {
             // A unit beside the apartments' east ladder (foot at x 11, z -15.7).
             find(parts, "Col_-11_-31").extras["boxes"].push_back({8.5, 15.6, -15.7, 1.4, 1.0, 0.9});
         }},
        // A plant room over most of a crate roof leaves too few free-spot draws and too little
        // ground for the roof dresser's probe; on a small roof a box that leaves only a strip
        // round the edge starves the probe too.
        {"crate, dry, stranded and strobe roofs",
         [&](std::vector<towngen::DistrictPart>& parts) { cover("-25_-60", parts, 2.5); }},
        {"roof-life probe columns", [&](std::vector<towngen::DistrictPart>& parts) { cover("-25_-60", parts, 2.5); }},
        {"roof-life probe columns", [&](std::vector<towngen::DistrictPart>& parts) { cover("-9_48", parts, 1.6); }},
    };
    for (const Case& c : cases) {
        std::vector<towngen::DistrictPart> parts = towngen::district_parts(town);
        c.damage(parts);
        tools::GltfWriter w;
        const int root = w.add_node({.name = "District"});
        for (const auto& p : parts)
            w.add_node({.name = p.name, .mesh = p.mesh ? w.add_mesh(*p.mesh, p.name) : -1, .parent = root, .extras = p.extras});
        TownFiles files = _files();
        files.district = w.to_glb();
        EXPECT_TRUE(_by_rule(towngen::validate(files, {c.rule})).count(c.rule)) << "damage not caught by '" << c.rule << "'";
    }
}

// The district contract, read back from the GLB: the Col_ boxes in order for the camp roof.
TEST(DistrictModel, CampColliderOrder) {
    const tools::GltfDocument doc = tools::read_glb(_files().district);
    ASSERT_TRUE(doc.ok) << doc.error;
    const tools::GltfReadNode* col = nullptr;
    for (const auto& n : doc.nodes)
        if (n.name == "Col_-11_-9") col = &n;
    ASSERT_NE(col, nullptr);
    const auto& boxes = col->extras["boxes"];
    ASSERT_EQ(boxes.size(), 5u);
    // [cx, cy, cz, sx, sy, sz]: body to the deck at 13.1, then parapets N, S, W, E topping at 14.1.
    const double expected[5][6] = {
        {0, (13.1 - 2.0) / 2, 0, 22, 15.1, 18},
        {0, 13.6, -8.85, 22, 1.0, 0.3},
        {0, 13.6, 8.85, 22, 1.0, 0.3},
        {-10.85, 13.6, 0, 0.3, 1.0, 18},
        {10.85, 13.6, 0, 0.3, 1.0, 18},
    };
    for (size_t b = 0; b < 5; ++b)
        for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(boxes[b][k].get<double>(), expected[b][k], 1e-3) << "box " << b << " value " << k;
    EXPECT_EQ(col->extras["layer"].get<int>(), 1);
}

// The engine's own importer reads the district: the root, the nodes by name, and the collider boxes
// and group keys as tags.
TEST(DistrictModel, EngineImporterReadsTheContract) {
    const auto dir = std::filesystem::temp_directory_path() / ("towngen_import_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "district.glb";
    ASSERT_TRUE(tools::write_file_bytes(file.string(), _files().district));
    std::string error;
    const auto scene = engine::load_gltf_scene(file, "city/district.glb", &error);
    ASSERT_TRUE(scene) << error;
    int district = -1;
    for (int i = 0; i < int(scene->nodes.size()); ++i)
        if (scene->nodes[size_t(i)].name == "District") district = i;
    ASSERT_GE(district, 0);
    int cols = 0, groups = 0;
    for (const auto& rec : scene->nodes) {
        if (rec.parent != district) continue;
        auto tag = [&](const char* name) -> const engine::Variant* {
            for (const auto& [k, v] : rec.tags)
                if (k == name) return &v;
            return nullptr;
        };
        if (rec.name.rfind("Col_", 0) == 0) {
            const engine::Variant* boxes = tag("boxes");
            ASSERT_TRUE(boxes && boxes->is_array()) << rec.name;
            EXPECT_GE(boxes->as_array().size(), 5u) << rec.name;
            EXPECT_EQ(boxes->as_array()[0].as_array().size(), 6u) << rec.name;
            ++cols;
        }
        if (rec.name.rfind("BldGroup_", 0) == 0) {
            const engine::Variant* keys = tag("keys");
            ASSERT_TRUE(keys && keys->is_array()) << rec.name;
            EXPECT_TRUE(rec.mesh) << rec.name;
            ++groups;
        }
    }
    EXPECT_EQ(cols, int(_town().near.size()));
    EXPECT_GT(groups, 0);
    std::filesystem::remove_all(dir);
}

// The waterline picture: below 128 inside a footprint, 128 at a wall, rising with the distance
// to the nearest wall outside, full on the open sea.
TEST(Waterline, SignedDistanceToWalls) {
    const std::vector<uint8_t> px = towngen::waterline_pixels(towngen::build_town());
    ASSERT_EQ(px.size(), size_t(towngen::WATERLINE_SIZE) * towngen::WATERLINE_SIZE);
    auto at = [&](double x, double z) {
        const double cell = towngen::WATERLINE_SPAN / towngen::WATERLINE_SIZE;
        const int i = int((x - towngen::WATERLINE_X0) / cell), j = int((z - towngen::WATERLINE_Z0) / cell);
        return int(px[size_t(j * towngen::WATERLINE_SIZE + i)]);
    };
    struct Case {
        double x, z;
        int lo, hi;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 0, 20, "camp centre, 9 m inside"},
        {10.5, 0, 100, 128, "just inside the camp's east wall"},
        {20, 0, 150, 190, "main street centre, 9 m from the walls"},
        {0, 250, 255, 255, "open sea"},
        {-12.5, 0, 128, 145, "alley west of the camp"},
    };
    for (const Case& c : cases) {
        EXPECT_GE(at(c.x, c.z), c.lo) << c.what;
        EXPECT_LE(at(c.x, c.z), c.hi) << c.what;
    }
}

TEST(DistrictModel, HolesLeaveTheRestOfTheWall) {
    struct Case {
        towngen::Rect2 base;
        std::vector<towngen::Rect2> holes;
        double area;
    };
    const Case cases[] = {
        {{0, 0, 10, 3}, {}, 30},
        {{0, 0, 10, 3}, {{4, 1, 6, 2}}, 28},
        {{0, 0, 10, 3}, {{-1, -1, 11, 4}}, 0},               // a hole bigger than the wall
        {{0, 0, 10, 3}, {{9, 1, 12, 2}}, 29},                // clipped at the wall's end
        {{0, 0, 10, 3}, {{2, 1, 3, 2}, {2.5, 1.5, 4, 2.5}}, 30 - (1 + 1.5 - 0.25)},  // overlapping holes
    };
    for (const Case& c : cases) {
        const auto parts = towngen::subtract_holes(c.base, c.holes);
        double area = 0;
        for (const auto& p : parts) area += (p.u1 - p.u0) * (p.v1 - p.v0);
        EXPECT_NEAR(area, c.area, 1e-9);
        for (const auto& p : parts)
            for (const auto& h : c.holes)
                EXPECT_FALSE(p.u0 < h.u1 && h.u0 < p.u1 && p.v0 < h.v1 && h.v0 < p.v1) << "a wall part covers a hole";
    }
}

}  // namespace

namespace {

float _luma(const engine::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The mesh that draws near roof `key`: its Bld_ node or the BldGroup_ listing it.
std::shared_ptr<engine::Mesh> _mesh_of(const std::vector<towngen::DistrictPart>& parts, const std::string& key) {
    for (const towngen::DistrictPart& p : parts) {
        if (!p.mesh) continue;
        if (p.name == "Bld_" + key) return p.mesh;
        if (p.name.rfind("BldGroup_", 0) == 0)
            for (const auto& k : p.extras["keys"])
                if (k.get<std::string>() == key) return p.mesh;
    }
    return nullptr;
}

bool _is_wall_material(const std::string& m) {
    for (const char* w : {"brick_red", "plaster_ochre", "concrete_grey", "stone_sand", "plaster_teal", "tile_white",
                          "brick_dark", "render_blue"})
        if (m == w) return true;
    return false;
}

// The generated town itself (the files do not carry the roof fixtures) and its district.
const towngen::Town& _built() {
    static const towngen::Town town = towngen::build_town(towngen::TOWN_SEED);
    return town;
}

const std::vector<towngen::DistrictPart>& _parts() {
    static const std::vector<towngen::DistrictPart> parts = towngen::district_parts(_built());
    return parts;
}

}  // namespace

// Every near wall shows the flood's marks at the same world heights: a dark tide line with clean
// wall just above it, and grime under the cornice; the wall pictures are real textures.
TEST(DistrictLooks, WallsCarryTheTideLineAndGrimeAtTheirHeights) {
    int walls = 0;
    for (const towngen::NearRoof& roof : _built().near) {
        if (!roof.btype.empty()) continue;
        const auto mesh = _mesh_of(_parts(), roof.key());
        ASSERT_TRUE(mesh) << roof.key();
        for (int s = 0; s < mesh->get_surface_count(); ++s) {
            if (!_is_wall_material(mesh->surface(s).name)) continue;
            const auto mat = std::dynamic_pointer_cast<engine::StandardMaterial>(mesh->surface_get_material(s));
            ASSERT_TRUE(mat && mat->albedo_texture) << mesh->surface(s).name << " has a picture";
            EXPECT_TRUE(mat->vertex_color_use_as_albedo);
            const engine::SurfaceArrays& a = mesh->surface_get_arrays(s);
            ASSERT_EQ(a.colors.size(), a.positions.size());
            float at_line = 1.0f, above = 0.0f, mid = 0.0f, top = 1.0f;
            int on_walls = 0;
            for (size_t v = 0; v < a.positions.size(); ++v) {
                const engine::Vector3& p = a.positions[v];
                const towngen::Rect& r = roof.rect;
                const bool on_wall = p.x >= r.x - 1e-3 && p.x <= r.x1() + 1e-3 && p.z >= r.z - 1e-3 && p.z <= r.z1() + 1e-3 &&
                                     (std::abs(p.x - r.x) < 1e-3 || std::abs(p.x - r.x1()) < 1e-3 ||
                                      std::abs(p.z - r.z) < 1e-3 || std::abs(p.z - r.z1()) < 1e-3);
                if (!on_wall) continue;  // a group's surface also holds its other buildings
                ++on_walls;
                const double y = p.y;
                const float l = _luma(a.colors[v]);
                if (std::abs(y - towngen::TIDE_LINE) < 1e-3) at_line = std::min(at_line, l);
                if (std::abs(y - (towngen::TIDE_LINE + 0.08)) < 1e-3) above = std::max(above, l);
                if (std::abs(y - (roof.h - 1.5)) < 1e-3) mid = std::max(mid, l);
                if (std::abs(y - (roof.h + towngen::DECK)) < 1e-3) top = std::min(top, l);
            }
            if (on_walls == 0) continue;
            if (roof.h > towngen::TIDE_LINE + 2.0) {
                EXPECT_LT(at_line, above - 0.3f) << roof.key() << ": a sharp tide line";
            }
            if (roof.h - 1.5 > towngen::OLD_MARK + 0.5) {
                EXPECT_LT(top, mid - 0.1f) << roof.key() << ": grime under the cornice";
            }
            ++walls;
        }
    }
    EXPECT_GT(walls, 20);
}

// Roof units and vents stand on a concrete curb and leave a dark ring on the deck around them: dark
// where it leans on the curb 5 cm up, its outer edge on the deck (never a flat layer over the deck).
TEST(DistrictLooks, RoofFixturesSitOnCurbsWithShadeAroundThem) {
    int seated = 0;
    for (const towngen::NearRoof& roof : _built().near) {
        if (!roof.btype.empty()) continue;
        const auto mesh = _mesh_of(_parts(), roof.key());
        ASSERT_TRUE(mesh);
        const double deck = roof.h + towngen::DECK;
        for (const towngen::Fixture& f : roof.fixtures) {
            if (f.kind == "stair_hut" || f.kind == "hatch") continue;
            const double hx = f.box.s.x * 0.5 + 0.061, hz = f.box.s.z * 0.5 + 0.061;
            auto near_foot = [&](const engine::Vector3& p, double pad) {
                return std::abs(p.x - f.box.c.x) <= hx + pad && std::abs(p.z - f.box.c.z) <= hz + pad;
            };
            bool curb = false, shade = false;
            for (int s = 0; s < mesh->get_surface_count(); ++s) {
                const std::string name = mesh->surface(s).name;
                const engine::SurfaceArrays& a = mesh->surface_get_arrays(s);
                for (size_t v = 0; v < a.positions.size(); ++v) {
                    const engine::Vector3& p = a.positions[v];
                    if (name == "coping_stone" && std::abs(p.y - (deck + 0.06)) < 1e-3 && near_foot(p, 0.0)) curb = true;
                    if ((name == "roof_tar" || name == "roof_gravel") && std::abs(p.y - (deck + 0.05)) < 1e-3 &&
                        near_foot(p, 0.01) && !a.colors.empty() && _luma(a.colors[v]) < 0.5f)
                        shade = true;
                    // The ring's outer corners lie on the deck itself.
                    if ((name == "roof_tar" || name == "roof_gravel") && !near_foot(p, 0.01) && near_foot(p, 0.47) &&
                        !a.colors.empty() && _luma(a.colors[v]) > 0.5f) {
                        EXPECT_NEAR(p.y, deck, 1e-3) << roof.key() << " " << f.kind;
                    }
                }
            }
            EXPECT_TRUE(curb) << roof.key() << " " << f.kind;
            EXPECT_TRUE(shade) << roof.key() << " " << f.kind;
            ++seated;
        }
    }
    EXPECT_GT(seated, 10);
}

// Far walls show their windows through a picture, not thin strips of geometry, and the picture
// stays a window grid when the renderer shrinks it for distance (each window set apart from the
// wall between windows even at an eighth of its size: glass mirroring the sky against the wall).
TEST(DistrictLooks, DeckPicturesDoNotRepeatInsideTheirTile) {
    // A deck picture covers a 4 m tile. One made of smaller copies repeats its marks a metre
    // apart, a grid of dark dots across the roof: the picture shifted by a quarter of its width
    // along must differ from itself about as much as shifted by any other amount.
    for (const char* name : {"roof_gravel", "roof_tar", "coping_stone"}) {
        const auto tex = towngen::surface_texture(name);
        ASSERT_TRUE(tex && tex->image) << name;
        const engine::Image& img = *tex->image;
        const int w = img.get_width(), h = img.get_height();
        const auto apart = [&](int shift) {
            double sum = 0.0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    sum += std::abs(_luma(img.get_pixel(x, y)) - _luma(img.get_pixel((x + shift) % w, y)));
            return sum / double(w * h);
        };
        const double quarter = apart(w / 4), other = apart(w / 4 + 7);
        EXPECT_GT(quarter, 0.85 * other) << name << " repeats every quarter of its tile (" << quarter << " against " << other << ")";
    }
}

TEST(DistrictLooks, FarFacadesStayAWindowGridFromAfar) {
    for (const towngen::DistrictPart& p : _parts()) {
        if (!p.mesh || p.name.rfind("Chunk1_", 0) != 0) continue;
        for (int s = 0; s < p.mesh->get_surface_count(); ++s) {
            if (p.mesh->surface(s).name != "glass_dark") continue;
            const engine::SurfaceArrays& a = p.mesh->surface_get_arrays(s);
            for (size_t i = 0; i + 3 < a.positions.size(); i += 4) {
                const engine::Vector3 span = glm::abs(a.positions[i + 2] - a.positions[i]);
                EXPECT_LT(std::max(span.x, span.z), 1.6f) << p.name << ": a strip of glass";
            }
        }
    }
    const auto tex = towngen::far_facade_texture("brick_red");
    ASSERT_TRUE(tex && tex->image);
    const engine::Image& img = *tex->image;
    const int cell = img.get_width() / towngen::FAR_FACADE_BAYS;
    ASSERT_EQ(cell % 8, 0);
    // Box-filtered to an eighth: a window's middle column against the wall at the cell's edge.
    const int k = 8, cells_down = img.get_height() / k;
    auto shrunk = [&](int sx, int sy) {
        float sum = 0.0f;
        for (int y = sy * k; y < sy * k + k; ++y)
            for (int x = sx * k; x < sx * k + k; ++x) sum += _luma(img.get_pixel(x, y));
        return sum / float(k * k);
    };
    int apart = 0, cells = 0;  // about half the rows cross a window, the rest the wall between storeys
    for (int bay = 0; bay < towngen::FAR_FACADE_BAYS; ++bay)
        for (int row = 0; row < cells_down; ++row) {
            const int c0 = bay * cell / k, n = cell / k;
            const float window = shrunk(c0 + n / 2, row), wall = shrunk(c0, row);
            apart += std::abs(window - wall) > 0.04f;
            ++cells;
        }
    EXPECT_GT(apart, cells / 3) << "the windows' columns stay apart from the wall between them";
}
