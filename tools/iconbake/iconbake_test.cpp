#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/gl_context.h"
#include "engine/resource/resource_loader.h"
#include "game/content/items.h"
#include "tools/iconbake/bake.h"
#include "tools/iconbake/framing.h"
#include "tools/iconbake/icon_models.h"
#include "tools/iconbake/portraits.h"

namespace iconbake {
namespace {

using engine::AABB;
using engine::Vector3;

// Where a point lands in the fixed view, in units of the half picture (-1..1 spans it).
Vector3 project(const IconView& v, const Vector3& p, float fov_deg) {
    const Vector3 back = glm::normalize(v.eye - v.target);
    const Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), back));
    const Vector3 up = glm::cross(back, right);
    const Vector3 q = p - v.eye;
    const float depth = -glm::dot(q, back);
    const float t = std::tan(glm::radians(fov_deg) * 0.5f);
    return {glm::dot(q, right) / (depth * t), glm::dot(q, up) / (depth * t), depth};
}

TEST(IconFraming, BoxCornersFillTheFrameUpToTheMargin) {
    const AABB boxes[] = {
        {{-0.5f, 0, -0.5f}, {1, 1, 1}},          // a cube on the ground
        {{-0.75f, 0, -0.02f}, {1.5f, 0.04f, 0.04f}},  // a long thin shaft along x
        {{2, 3, -4}, {0.1f, 0.9f, 0.3f}},         // tall, off the origin
        {{0, 0, 0}, {0.3f, 0.0f, 0.2f}},          // flat
    };
    for (const AABB& box : boxes) {
        const IconView v = frame_box(box);
        float widest = 0.0f;
        for (int i = 0; i < 8; ++i) {
            const Vector3 c = box.position + box.size * Vector3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
            const Vector3 s = project(v, c, ICON_FOV_DEG);
            EXPECT_GT(s.z, 0.0f);
            EXPECT_LE(std::abs(s.x), 1.0f - ICON_MARGIN + 1e-4f);
            EXPECT_LE(std::abs(s.y), 1.0f - ICON_MARGIN + 1e-4f);
            widest = std::max({widest, std::abs(s.x), std::abs(s.y)});
        }
        // Tight: some corner touches the margin, so the model is not drawn smaller than needed.
        EXPECT_NEAR(widest, 1.0f - ICON_MARGIN, 1e-3f) << box.size.x << " x " << box.size.y;
    }
}

TEST(IconFraming, DistanceScalesWithTheBoxAndShrinksWithTheMargin) {
    const AABB unit({-0.5f, -0.5f, -0.5f}, {1, 1, 1});
    const AABB big({-5, -5, -5}, {10, 10, 10});
    const Vector3 dir = view_direction();
    const float d1 = fit_distance(unit, dir, 30.0f, 0.1f);
    EXPECT_NEAR(fit_distance(big, dir, 30.0f, 0.1f), 10.0f * d1, 1e-3f * d1);
    EXPECT_GT(fit_distance(unit, dir, 30.0f, 0.3f), d1);   // a wider margin moves the eye back
    EXPECT_LT(fit_distance(unit, dir, 60.0f, 0.1f), d1);   // a wider lens comes closer
    // A single point still lies in front of the eye, by the near distance.
    EXPECT_NEAR(fit_distance(AABB({1, 2, 3}, {0, 0, 0}), dir, 30.0f, 0.1f, 0.05f), 0.05f, 1e-6f);
}

TEST(IconModels, EveryItemAndRecipeButTheTrapsHasOneIcon) {
    const auto ids = icon_ids();
    size_t recipes_only = 0, traps = 0;
    for (const game::RecipeDef& r : game::Items::RECIPES) {
        traps += r.id.starts_with("trap_");
        recipes_only += !r.id.starts_with("trap_") && !game::Items::find(r.id);
    }
    EXPECT_EQ(ids.size(), game::Items::ITEMS.size() + recipes_only);
    EXPECT_EQ(traps, 4u);
    for (const std::string& id : ids) {
        EXPECT_FALSE(id.starts_with("trap_"));
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
    }
}

TEST(IconModels, PropsResolveToTheirFilesAndTheRestAreComposed) {
    const struct {
        const char* id;
        const char* path;
    } rows[] = {
        {"fuel", "assets/props/metal_jerrycan.glb"},
        {"plank", ""},  // its world model is a crate of planks; the picture shows the boards
        {"axe", ""},
        {"cloth", ""},  // its world model is a black bin bag, a ball at icon size; the picture shows folded fabric
        {"boiler", "assets/props/barrel_03.glb"},
        {"spear", ""},
        {"campfire", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(model_path(r.id), r.path) << r.id;
    // Every composed model has something to draw, with a box of sensible size.
    for (const std::string& id : icon_ids()) {
        if (!model_path(id).empty()) continue;
        const auto m = compose_model(id);
        const AABB box = visual_aabb(m.get());
        EXPECT_GT(box.get_longest_axis_size(), 0.05f) << id;
        EXPECT_LT(box.get_longest_axis_size(), 2.5f) << id;
    }
}

// Needs a GL context (llvmpipe is enough); skipped without one.
TEST(IconBake, TwoIconsAreDrawnOnATransparentBackground) {
    engine::GlContext gl(64, 64);
    if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.error;
    engine::ResourceLoader::set_asset_dir(BF_ASSET_DIR);
    IconBaker baker(64);
    if (!baker.start()) GTEST_SKIP() << "the GL device did not start";
    for (const char* id : {"fuel", "battery"}) {  // a loaded prop and a composed model
        const engine::Image img = baker.bake_id(id);
        ASSERT_EQ(img.get_width(), 64) << id;
        ASSERT_EQ(img.get_height(), 64) << id;
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(img.get_pixel(x, y).a, 0.0f) << id;
        int solid = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) solid += img.get_pixel(x, y).a > 0.5f;
        EXPECT_GT(solid, 64 * 64 / 10) << id;  // the framed model covers a good share
        EXPECT_GT(img.get_pixel(32, 32).a, 0.5f) << id;
    }
    // Nothing to draw gives no picture rather than an empty frame written as an icon.
    EXPECT_TRUE(baker.bake(nullptr).is_empty());
    EXPECT_TRUE(baker.bake(std::make_unique<engine::Node3D>("Empty")).is_empty());
    EXPECT_TRUE(baker.bake_id("no_such_item").get_width() == 64);  // an unknown id: the grey lozenge
    engine::ResourceLoader::set_asset_dir({});
}

// Every id gets a picture of its own that still reads at the bag's 62 px: no two icons are
// near copies, and thin things (shafts, rods) cover a fair share of the square.
TEST(IconBake, EveryIconIsItsOwnReadablePictureAtBagSize) {
    constexpr int N = 62;
    engine::GlContext gl(64, 64);
    if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.error;
    engine::ResourceLoader::set_asset_dir(BF_ASSET_DIR);
    IconBaker baker(N);
    if (!baker.start()) GTEST_SKIP() << "the GL device did not start";
    const std::vector<std::string> ids = icon_ids();
    std::vector<engine::Image> icons;
    for (const std::string& id : ids) {
        icons.push_back(baker.bake_id(id));
        ASSERT_EQ(icons.back().get_width(), N) << id;
        int solid = 0;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) solid += icons.back().get_pixel(x, y).a > 0.5f;
        EXPECT_GT(solid, N * N / 30) << id << " covers only " << solid << " pixels";
    }
    // Mean difference of the premultiplied colours per channel, over the pixels either covers.
    auto difference = [](const engine::Image& a, const engine::Image& b) {
        double sum = 0.0;
        int covered = 0;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const engine::Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
                if (p.a < 0.1f && q.a < 0.1f) continue;
                ++covered;
                sum += std::abs(p.r * p.a - q.r * q.a) + std::abs(p.g * p.a - q.g * q.a) + std::abs(p.b * p.a - q.b * q.a) +
                       std::abs(p.a - q.a);
            }
        return covered ? sum / double(covered * 4) : 0.0;
    };
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j) {
            EXPECT_GT(difference(icons[i], icons[j]), 0.06) << ids[i] << " and " << ids[j] << " look alike";
        }
    engine::ResourceLoader::set_asset_dir({});
}

// Each survivor's portrait: head and shoulders, the whole head inside the picture (clear sky above
// it and in the top corners), the face in the middle, the shoulders running off the bottom.
TEST(Portraits, EachSurvivorIsHeadAndShouldersWithTheWholeHeadInFrame) {
    engine::GlContext gl(64, 64);
    if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.error;
    engine::ResourceLoader::set_asset_dir(BF_ASSET_DIR);
    {
        IconBaker baker(PORTRAIT_W, PORTRAIT_H);
        if (!baker.start()) GTEST_SKIP() << "the GL device did not start";
        for (const PortraitModel& p : PORTRAITS) {
            SCOPED_TRACE(std::string(p.id));
            const engine::Image img = bake_portrait(baker, p);
            ASSERT_FALSE(img.is_empty());
            ASSERT_EQ(img.get_width(), PORTRAIT_W);
            ASSERT_EQ(img.get_height(), PORTRAIT_H);
            auto covered = [&](int y0, int y1, int x0, int x1) {
                int n = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) n += img.get_pixel(x, y).a > 0.5f;
                return float(n) / float((y1 - y0) * (x1 - x0));
            };
            const int w = PORTRAIT_W, h = PORTRAIT_H;
            EXPECT_LT(covered(0, h / 10, 0, w), 0.02f) << "nothing touches the top edge";
            EXPECT_LT(covered(0, h / 3, 0, w / 6), 0.02f) << "the top corners are clear";
            EXPECT_LT(covered(0, h / 3, w - w / 6, w), 0.02f);
            EXPECT_GT(covered(h * 3 / 10, h / 2, w * 2 / 5, w * 3 / 5), 0.9f) << "the face fills the middle";
            EXPECT_GT(covered(h - 4, h, w / 4, w * 3 / 4), 0.9f) << "the shoulders run off the bottom";
        }
    }
    engine::ResourceLoader::set_asset_dir({});
}

}  // namespace
}  // namespace iconbake
