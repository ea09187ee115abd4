#include "game/life/roof_life.h"

#include <gtest/gtest.h>

#include <tuple>

#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/life/life_batch.h"
#include "game/services/quality.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;

// A main node that builds nothing when it enters the tree, so the dresser's probe sees a physics
// space with only what a test puts in it.
class QuietMain : public Main {
public:
    void _ready() override {}
    void _process(double) override {}
};

struct RoofScene {
    engine::SceneTree tree;
    QuietMain* m = nullptr;
    RoofScene() {
        tree.add_service(std::make_unique<engine::PhysicsSpace>());
        auto main = std::make_unique<QuietMain>();
        m = main.get();
        tree.set_current_scene(std::move(main));
        RoofLife::roofs.clear();
    }
    ~RoofScene() {
        RoofLife::roofs.clear();
        RoofLife::_main = nullptr;
    }
    RoofLife dresser(float w, float d, float h = 10.0f) {
        RoofLife r;
        r.main = m;
        r.rect = {0.0f, 0.0f, w, d};
        r.h = h;
        r.y = h + 0.1f;
        return r;
    }
    void post(const Vector3& at, const Vector3& size) {
        auto body = std::make_unique<engine::StaticBody3D>("Post");
        body->set_position(at);
        body->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f)));
        m->add_child(std::move(body));
    }
};

// Cards under a node by their texture file and pin.
int cards(engine::Node* root, const std::string& file, int pin = -1) {
    int n = 0;
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        auto* sm = dynamic_cast<engine::ShaderMaterial*>(mi->material_override.get());
        if (!sm) return;
        const auto* t = std::get_if<std::shared_ptr<engine::Texture>>(&sm->get_shader_parameter("tex"));
        if (!t || !*t || !(*t)->path.ends_with(file)) return;
        const auto* p = std::get_if<float>(&sm->get_shader_parameter("pin"));
        if (pin >= 0 && (!p || int(*p + 0.5f) != pin)) return;
        ++n;
    });
    return n;
}

TEST(RoofThemes, CycleSeedsAndThePartyRule) {
    using Pick = RoofLife::NearPick;
    auto roof = [](float w, float d, bool enterable = false) { return Pick{{0, 0, w, d}, 10.0f, 0.0f, enterable}; };
    const std::vector<Pick> sorted = {
        roof(10, 10),        // garden 2901
        roof(10, 10, true),  // an enterable building: lite, the seed of the roof before
        roof(10, 10),        // life 2902
        roof(16, 12),        // cycle party on a small roof: life, party pending
        roof(14, 13),        // terrace by the cycle, big: takes the party
        roof(20, 20),        // green
        roof(10, 10),        // life
        roof(10, 10),        // garden
        roof(20, 20),        // lite by the cycle
        roof(10, 10), roof(10, 10), roof(10, 10), roof(10, 10), roof(10, 10),
        roof(20, 20),        // the cycle's own party on a big roof
    };
    const std::vector<std::pair<std::string, int>> want = {
        {"garden", 2901}, {"lite", 2901},   {"life", 2902},  {"life", 2903},   {"party", 2904},
        {"green", 2905},  {"life", 2906},   {"garden", 2907}, {"lite", 2908},  {"terrace", 2909},
        {"life", 2910},   {"green", 2911},  {"garden", 2912}, {"lite", 2913},  {"party", 2914},
    };
    const std::vector<RoofLife::Themed> got = RoofLife::theme_roofs(sorted);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].theme, want[i].first) << i;
        EXPECT_EQ(got[i].seed, want[i].second) << i;
    }
    // A pending party never lands on a light entry of the cycle.
    const std::vector<Pick> light_after = {roof(10, 10), roof(10, 10), roof(16, 12), roof(10, 10), roof(10, 10),
                                           roof(10, 10), roof(10, 10), roof(30, 30)};
    const auto l = RoofLife::theme_roofs(light_after);
    EXPECT_EQ(l[2].theme, "life");
    EXPECT_EQ(l[7].theme, "lite");
    EXPECT_EQ(RoofLife::theme_roofs({roof(10, 10, true)})[0].seed, 2900);
}

TEST(RoofCity, NearAndFarListsLeaveTheRightRoofsOut) {
    Main m;
    auto near_at = [](float cx, float cz, float w = 10.0f) { return GroundRect{cx - w * 0.5f, cz - w * 0.5f, w, w}; };
    m.near_roofs.push_back({near_at(0, 0), 13.0f, true});                 // the camp
    m.near_roofs.push_back({near_at(20, 0), 12.0f, false, true});         // a helipad
    m.near_roofs.push_back({{-25.0f, 30.0f, 10.0f, 10.0f}, 12.0f});       // a collapse candidate
    m.near_roofs.push_back({near_at(0, 40), 12.0f});
    m.near_roofs.push_back({near_at(0, 30), 12.0f, false, false, "pharmacy"});
    m.near_roofs.push_back({near_at(0, 84.0f), 12.0f});                   // centre 84 m: near
    m.near_roofs.push_back({near_at(0, 86.0f), 12.0f});                   // 86 m: not near
    std::optional<GroundRect> hero;
    const auto near = RoofLife::near_list(m, &hero);
    ASSERT_TRUE(hero.has_value());
    ASSERT_EQ(near.size(), 3u);
    EXPECT_FLOAT_EQ(near[0].d, 30.0f);  // nearest first
    EXPECT_TRUE(near[0].enterable);
    EXPECT_FLOAT_EQ(near[2].d, 84.0f);

    // The far band: every roof within 85..230 m draws; what is left out after the draw keeps the
    // following draws where they were.
    for (float d = 80.0f; d < 240.0f; d += 2.5f) m.rects.push_back({near_at(d, 0.0f, 2.0f), 9.0f});
    m.rects.push_back({near_at(84.9f, 0.0f, 2.0f), 9.0f});
    m.rects.push_back({near_at(230.1f, 0.0f, 2.0f), 9.0f});
    const auto far = RoofLife::far_list(m, near, hero, false);
    ASSERT_FALSE(far.empty());
    for (const auto& f : far) {
        const float cx = f.rect.x + f.rect.w * 0.5f;
        EXPECT_GE(cx, 85.0f);
        EXPECT_LE(cx, 230.0f);
        EXPECT_EQ(f.seed, 4000 + int(cx));
    }
    EXPECT_TRUE(RoofLife::far_list(m, near, hero, true).empty());
    // A roof overlapping a near one is left out without moving the others.
    Main m2;
    m2.rects = m.rects;
    const auto far2 = RoofLife::far_list(m2, {RoofLife::NearPick{far[0].rect, 9.0f, 0.0f, false}}, hero, false);
    ASSERT_EQ(far2.size() + 1, far.size());
    EXPECT_EQ(far2[0].seed, far[1].seed);
}

TEST(RoofDresser, SpiralSearchOnASmallRoof) {
    RoofScene s;
    {
        RoofLife r = s.dresser(6.0f, 6.0f);
        // Wanted where it fits: returned exactly, the unpadded rectangle taken.
        const Vector3 c = r.place(0.5f, 0.5f, {1.3f, 0.9f}, 0.4f);
        EXPECT_EQ(c, Vector3(3.0f, 10.1f, 3.0f));
        ASSERT_EQ(r.taken.size(), 1u);
        EXPECT_FLOAT_EQ(r.taken[0].x0, 1.7f);
        EXPECT_FLOAT_EQ(r.taken[0].z1, 3.9f);
    }
    {
        RoofLife r = s.dresser(6.0f, 6.0f);
        // Wanted near the west edge: moved inward to within 0.4 m of the middle in x.
        const Vector3 c = r.place(0.1f, 0.5f, {1.3f, 0.9f}, 0.4f);
        ASSERT_TRUE(RoofLife::found(c));
        EXPECT_LE(std::abs(c.x - 3.0f), 0.4f + 1e-4f);
        // Too wide with the same clearance: nowhere, nothing taken.
        const size_t before = r.taken.size();
        EXPECT_FALSE(RoofLife::found(r.place(0.5f, 0.5f, {2.2f, 0.9f}, 0.4f)));
        EXPECT_EQ(r.taken.size(), before);
    }
    {
        // An avoid point's 0.9 m square turns the search aside.
        RoofLife r = s.dresser(10.0f, 10.0f);
        r.taken.push_back({4.55f, 4.55f, 5.45f, 5.45f});
        const Vector3 c = r.place(0.5f, 0.5f, {0.3f, 0.3f}, 0.1f);
        ASSERT_TRUE(RoofLife::found(c));
        EXPECT_GE(std::max(std::abs(c.x - 5.0f), std::abs(c.z - 5.0f)), 0.85f - 1e-4f);
    }
}

TEST(RoofDresser, TheProbeSeesBodiesFromAQuarterMetreUp) {
    struct Case {
        const char* what;
        Vector3 at, size;
        bool blocks;
    };
    const Case cases[] = {
        {"a low kerb", {5.0f, 10.1f, 5.0f}, {2.0f, 0.3f, 2.0f}, false},  // reaches 0.15 m above the base
        {"a post at 3 m", {5.0f, 13.1f, 5.0f}, {0.1f, 0.5f, 0.1f}, true},
        {"a post beside", {7.0f, 12.0f, 5.0f}, {0.1f, 3.0f, 0.1f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoofScene s;
        s.post(c.at, c.size);
        RoofLife r = s.dresser(10.0f, 10.0f);
        EXPECT_EQ(r.is_free(Vector3(5.0f, 10.1f, 5.0f), {0.5f, 0.5f}), !c.blocks);
    }
}

TEST(RoofDresser, PieceCountsFollowTheirSizes) {
    RoofScene s;
    RoofLife r = s.dresser(20.0f, 20.0f, 6.0f);
    r.holder = s.m->add_child(std::make_unique<engine::Node3D>("H"));
    r.big_root = r.holder->add_child(std::make_unique<engine::Node3D>("Big"));
    r.detail_root = r.holder->add_child(std::make_unique<engine::Node3D>("Detail"));
    r.root = r.detail_root;
    r.raised_bed(Vector3(5, r.y, 5), 3.0f, 1.1f, 0.0f, "tomato");
    EXPECT_EQ(cards(r.detail_root, "tomato_card.png"), 10);  // 5 crossed plants
    r.raised_bed(Vector3(10, r.y, 10), 3.4f, 1.0f, 0.0f, "veg");
    EXPECT_EQ(cards(r.detail_root, "veg_card.png"), 7);  // 5 across, 2 rows
    EXPECT_EQ(r.hooks, 2);
    EXPECT_TRUE(r.detail_root->has_meta("focus"));  // the tomato bed's

    r.ivy("N", 0.5f, 3.0f);
    EXPECT_EQ(cards(r.big_root, "ivy_card.png", 0), 8);  // 4 strands, each with its coping card
    EXPECT_EQ(cards(r.big_root, "ivy_card.png", 1), 4);  // on the planter
    // The same edge again: the planter's ground is taken, so nothing at all is added.
    const int before = r.big_root->get_child_count();
    r.ivy("N", 0.5f, 3.0f);
    EXPECT_EQ(r.big_root->get_child_count(), before);
}

TEST(RoofDresser, APartyRoofWithoutRoomIsDressedLiteAndKeepsItsTag) {
    RoofScene s;
    engine::Node3D* party = RoofLife::build(*s.m, {0, 0, 6.0f, 6.0f}, 10.0f, "party", 2903);
    engine::Node3D* lite = RoofLife::build(*s.m, {20, 0, 6.0f, 6.0f}, 10.0f, "lite", 2903);
    EXPECT_EQ(party->get_name(), "RoofLife_party");
    EXPECT_EQ(party->get_meta("theme").as_string(), "party");
    auto count = [](engine::Node* n) {
        int k = 0;
        n->for_each_descendant<engine::Node3D>([&](engine::Node3D*) { ++k; });
        return k;
    };
    EXPECT_EQ(count(party), count(lite));
    EXPECT_GT(count(party), 2);
    // Any other theme: an empty holder whose focus is the centre at roof height.
    engine::Node3D* odd = RoofLife::build(*s.m, {0, 0, 8.0f, 4.0f}, 12.0f, "attic", 5);
    EXPECT_EQ(odd->get_meta("focus").as_vector3({}), Vector3(4.0f, 12.0f, 2.0f));
    EXPECT_EQ(count(odd), 2);
}

TEST(RoofDresser, LifeRoofHooksFollowItsWashingLines) {
    RoofScene s;
    engine::Node3D* holder = RoofLife::build(*s.m, {0, 0, 16.0f, 14.0f}, 10.0f, "life", 2902);
    int hooks = 0, posts = 0;
    for (engine::Node* n : s.m->get_children()) hooks += n->get_meta("prop").as_string() == "life_laundry";
    holder->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        const engine::AABB b = mi->mesh->get_aabb();
        posts += std::abs(b.size.y - 1.9f) < 1e-3f && std::abs(b.size.x - 0.06f) < 1e-3f;  // a line's post
    });
    EXPECT_GE(hooks, 1);
    EXPECT_EQ(posts, 2 * hooks);
    EXPECT_EQ(holder->get_meta("theme").as_string(), "life");
}

TEST(RoofCity, QualityMovesTheLimitsAtOnce) {
    RoofScene s;
    s.m->near_roofs.push_back({{10.0f, 10.0f, 16.0f, 14.0f}, 11.0f});
    s.m->near_roofs.push_back({{-30.0f, 10.0f, 12.0f, 12.0f}, 14.0f});
    Quality::current = Quality::HIGH;
    RoofLife::dress_city(*s.m);
    auto* detail = s.m->find_child("LifeDetail", false);
    auto* big = s.m->find_child("LifeBig", false);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(big, nullptr);
    auto ends = [](engine::Node* n) {
        std::vector<float> out;
        n->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) { out.push_back(mi->visibility_range.end); });
        return out;
    };
    ASSERT_FALSE(ends(detail).empty());
    for (float e : ends(detail)) EXPECT_EQ(e, 90.0f);
    for (float e : ends(big)) EXPECT_EQ(e, 170.0f);
    RoofLife::apply_quality(Quality::LOW);
    for (float e : ends(detail)) EXPECT_EQ(e, 45.0f);
    for (float e : ends(big)) EXPECT_EQ(e, 70.0f);
    // What stays under the roof holders is only what was not merged.
    for (engine::Node* h : s.m->find_children_by_prefix("RoofLife_", false)) {
        h->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
            EXPECT_FALSE(mi->mesh && mi->mesh->is_primitive() && mi->material_override) << mi->get_path();
        });
    }
    Quality::current = Quality::HIGH;
}

TEST(RoofCity, BatchShadersFadeOutAtTheirPresetsRange) {
    RoofScene s;
    s.m->near_roofs.push_back({{10.0f, 10.0f, 16.0f, 14.0f}, 11.0f});
    s.m->near_roofs.push_back({{-30.0f, 10.0f, 12.0f, 12.0f}, 14.0f});
    Quality::current = Quality::HIGH;
    RoofLife::dress_city(*s.m);
    // The fade end of every batch drawn by one of the batch shaders under a holder.
    auto gone = [&](const char* holder) {
        std::vector<float> out;
        s.m->find_child(holder, false)->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
            auto* sm = dynamic_cast<engine::ShaderMaterial*>(mi->material_override.get());
            if (!sm || !sm->shader) return;
            const std::string& file = sm->shader->path.empty() ? sm->shader->name : sm->shader->path;
            if (!file.ends_with("life_vcol.glsl") && !file.ends_with("foliage_card.glsl") && !file.ends_with("cloth_sway.glsl"))
                return;
            const auto* f = std::get_if<float>(&sm->get_shader_parameter("fade_gone"));
            out.push_back(f ? *f : -1.0f);
        });
        return out;
    };
    for (const auto& [preset, big, detail] : {std::tuple{Quality::HIGH, 169.0f, 89.0f}, {Quality::LOW, 69.0f, 44.0f},
                                              {Quality::MEDIUM, 119.0f, 64.0f}}) {
        RoofLife::apply_quality(preset);
        SCOPED_TRACE(preset);
        const auto b = gone("LifeBig"), d = gone("LifeDetail");
        ASSERT_FALSE(b.empty());
        ASSERT_FALSE(d.empty());
        for (float e : b) EXPECT_EQ(e, big);
        for (float e : d) EXPECT_EQ(e, detail);
    }
    Quality::current = Quality::HIGH;
}

TEST(RoofCity, TwoBuildsGiveTheSameBatches) {
    auto build = [] {
        RoofScene s;
        s.m->near_roofs.push_back({{10.0f, 10.0f, 16.0f, 14.0f}, 11.0f});
        s.m->near_roofs.push_back({{-30.0f, 10.0f, 12.0f, 12.0f}, 14.0f});
        s.m->near_roofs.push_back({{-10.0f, -40.0f, 18.0f, 15.0f}, 9.0f});
        RoofLife::dress_city(*s.m);
        std::vector<std::pair<std::string, size_t>> out;
        for (const char* name : {"LifeBig", "LifeDetail"}) {
            s.m->find_child(name, false)->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
                out.emplace_back(mi->get_parent()->get_name(), mi->mesh->get_vertex_count());
            });
        }
        return out;
    };
    const auto first = build();
    EXPECT_GT(first.size(), 3u);
    EXPECT_EQ(first, build());
}

TEST(RoofCity, SwitchedOffThereIsNothingToLimit) {
    RoofLife::roofs.clear();
    RoofLife::apply_quality(Quality::LOW);  // nothing dressed: nothing happens
    EXPECT_TRUE(RoofLife::roofs.empty());
}

}  // namespace
}  // namespace game
