// The map in a headless HUD: its layout on any screen, the roof classes by day, the tags it
// gathers, label placement, what a tap does, and the pause it holds.
#include "game/ui/map_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "engine/render/image.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_raster.h"
#include "game/city/town_data.h"
#include "game/threats/live_wires.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/traps.h"
#include "game/ui/hud_test_scene.h"
#include "game/ui/map_test_town.h"

namespace game {
namespace {

using engine::Rect2;
using engine::Vector2;
using test::HudScene;
using test::touch;

TEST(MapRules, LayoutKeepsAPositiveScaleOnAnyScreen) {
    const Rect2 world({-50, -30}, {200, 100});
    struct Case {
        Vector2 vp;
    } cases[] = {{{2400, 1080}}, {{1280, 720}}, {{960, 720}}, {{419, 720}}, {{300, 720}}, {{1280, 100}}};
    for (const Case& c : cases) {
        const MapView::Layout l = MapView::layout_for(c.vp, world);
        EXPECT_GT(l.scale, 0.0f) << c.vp.x << "x" << c.vp.y;
        EXPECT_GT(l.rect.size.x, 0.0f) << c.vp.x;  // never mirrored
        EXPECT_GT(l.rect.size.y, 0.0f) << c.vp.x;
    }
    // A phone: the height limits, the map sits 90 px left of centre and 10 px down.
    const MapView::Layout l = MapView::layout_for({1600, 720}, world);
    EXPECT_FLOAT_EQ(l.scale, std::min((1600.0f - 420.0f) / 200.0f, 600.0f / 100.0f));
    EXPECT_FLOAT_EQ(l.rect.position.x, (1600.0f - 200.0f * l.scale) / 2.0f - 90.0f);
    EXPECT_FLOAT_EQ(l.rect.position.y, (720.0f - 100.0f * l.scale) / 2.0f + 10.0f);
}

TEST(MapRules, RoofClassesByTheWaterNowAndAtTheNextSurge) {
    using K = MapView::RoofClass;
    struct Case {
        double h, level, next;
        K want;
    } cases[] = {
        {9.9, 10.0, 11.0, K::Floods},   // 0.1 m under: not yet sunk (the 0.2 m margin)
        {9.7, 10.0, 11.0, K::Sunk},
        {10.5, 10.0, 11.0, K::Floods},  // floods at the next surge
        {11.0, 10.0, 11.0, K::Safe},
        {21.0, 17.0, 19.0, K::Safe},    // the last day: a tower above the final surge stays safe
        {18.5, 17.0, 19.0, K::Floods},
    };
    for (const Case& c : cases) EXPECT_EQ(MapView::roof_class(c.h, c.level, c.next), c.want) << c.h;
}

TEST(MapRules, CrowdedLabelsStepDownAndUpBeforeTheyOverlap) {
    std::vector<Rect2> placed;
    const Rect2 box({100, 100}, {80, 22});
    const float want[] = {0, 30, -26, 56, -52, 0};
    for (float w : want) EXPECT_FLOAT_EQ(MapView::place_label(placed, box), w);
    EXPECT_EQ(placed.size(), 6u);
}

struct MapFixture : ::testing::Test {
    HudScene s{{1280, 720}};
    RescuePlan plan;
    MapView* map = nullptr;
    void SetUp() override {
        Main& m = *s.main;
        m.hud = s.hud;
        using test::roof;
        m.near_roofs = {roof(0, 0, 12, 12, 13, true), roof(30, 0, 10, 10, 24), roof(60, 0, 10, 10, 26),
                        roof(90, 0, 10, 10, 30), roof(0, 40, 14, 10, 9, false, "pharmacy"), roof(30, 40, 10, 10, 5)};
        test::make_towers(plan, m, {1, 2, 3});
        plan.lz_i = 1;
        m.plan = &plan;
        map = s.hud->map_view;
        ASSERT_NE(map, nullptr);
        map->world = MapView::world_of(m);
    }
    void TearDown() override { s.main->plan = nullptr; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MapTag& t : map->tags) out.push_back(t.name);
        return out;
    }
    void tap_at(Vector2 p) {
        s.send(touch(true, p, 2));
        s.send(touch(false, p, 2));
        s.frame();
    }
};

TEST_F(MapFixture, TowersCarryLzUntilTheRadioNamesOne) {
    map->_collect_tags();
    EXPECT_EQ(names(), (std::vector<std::string>{"CAMP", "LZ?", "LZ?", "LZ?", "PHARMACY"}));
    plan.radio_on = true;
    map->_collect_tags();
    EXPECT_EQ(names(), (std::vector<std::string>{"CAMP", "LANDING ZONE (day 7)", "PHARMACY"}));
    EXPECT_EQ(map->tags[1].pos, Vector2(65, 5));  // the landing zone's centre
}

// A tag never hides a roof's height or another tag: each steps clear of the heights drawn in the
// roofs' corners and of the tags placed before it, with a little air between boxes.
TEST_F(MapFixture, TagsStepClearOfTheRoofHeightsAndOneAnother) {
    plan.radio_on = true;
    toggle_map(*s.main);
    s.frame();
    const std::shared_ptr<engine::Font> f = map->get_theme_font();
    ASSERT_TRUE(f);
    const std::vector<Rect2> heights = map->height_boxes(*f);
    const std::vector<Rect2> boxes = map->tag_boxes(*f);
    ASSERT_EQ(boxes.size(), map->tags.size());
    ASSERT_FALSE(heights.empty());
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (const Rect2& h : heights) EXPECT_FALSE(boxes[i].intersects(h)) << map->tags[i].name << " covers a roof height";
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(boxes[i].grow(1.0f).intersects(boxes[j])) << map->tags[i].name << " meets " << map->tags[j].name;
        }
    }
    toggle_map(*s.main);
}

TEST_F(MapFixture, OpeningPausesAndTapsSetAndClearTheWaypoint) {
    engine::SceneTree& tree = s.tree;
    toggle_map(*s.main);
    s.frame();
    EXPECT_TRUE(s.main->map_on);
    EXPECT_TRUE(map->is_visible());
    EXPECT_TRUE(tree.is_paused());
    EXPECT_GT(map->scale_, 0.0f);
    // A tag: the waypoint takes its name and position.
    const float k = s.gui->get_content_scale();
    tap_at(map->to_screen({6, 6}) * k);
    EXPECT_TRUE(s.main->waypoint_set);
    EXPECT_EQ(s.main->waypoint_name, "CAMP");
    EXPECT_FLOAT_EQ(s.main->waypoint.x, 6.0f);
    // The pin itself clears it.
    tap_at(map->to_screen({6, 6}) * k);
    EXPECT_FALSE(s.main->waypoint_set);
    // Empty map: "WAYPOINT" at the point under the finger.
    tap_at(map->to_screen({50, 25}) * k);
    ASSERT_TRUE(s.main->waypoint_set);
    EXPECT_EQ(s.main->waypoint_name, "WAYPOINT");
    EXPECT_NEAR(s.main->waypoint.x, 50.0f, 0.5f);
    EXPECT_NEAR(s.main->waypoint.z, 25.0f, 0.5f);
    // The clear button.
    tap_at(map->clear_rect().center() * k);
    EXPECT_FALSE(s.main->waypoint_set);
    // The close button: the game runs again.
    tap_at(map->close_rect().center() * k);
    EXPECT_FALSE(s.main->map_on);
    EXPECT_FALSE(map->is_visible());
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(MapFixture, ClosingLeavesTheGamePausedUnderAnotherScreen) {
    toggle_map(*s.main);
    s.tree.set_paused(true);  // the boon pick opened meanwhile
    s.tree.pause("map");
    toggle_map(*s.main);
    EXPECT_FALSE(s.main->map_on);
    EXPECT_TRUE(s.tree.is_paused());
    // A narrow screen still lays the map out the right way round.
    s.gui->set_window_size({380, 720});
    s.tree.set_paused(false);
    toggle_map(*s.main);
    s.frame();
    EXPECT_GT(map->scale_, 0.0f);
    EXPECT_GE(map->rect.size.x, 1.0f);
}

TEST_F(MapFixture, TheMapButtonOpensItAndTheFlagAloneFlipsWithoutAHud) {
    const Vector2 at = s.hud->map_btn->get_global_rect().center() * s.gui->get_content_scale();
    tap_at(at);
    EXPECT_TRUE(s.main->map_on);
    EXPECT_TRUE(map->is_visible());
    Main bare;
    toggle_map(bare);
    EXPECT_TRUE(bare.map_on);
    toggle_map(bare);
    EXPECT_FALSE(bare.map_on);
}

// The generator and its live water only while the wires run; the traps whatever the wires do.
struct HazardMap : MapFixture {
    LiveWires* wires = nullptr;
    Traps* traps = nullptr;
    CableRecord cable;
    void SetUp() override {
        MapFixture::SetUp();
        Main& m = *s.main;
        wires = s.world->add_child(std::make_unique<LiveWires>());
        wires->set_process(false);
        wires->main = &m;
        auto* gen = s.world->add_child(std::make_unique<engine::Node3D>());
        gen->set_position({33, 24, 4});
        wires->gen = gen;
        cable.edge = {40, 24, 5};
        cable.out = {1, 0, 0};
        cable.radius = 4.0;
        CableRecord other = cable;
        other.edge = {35, 24, 10};
        other.out = {0, 0, 1};
        wires->cables = {cable, other};
        m.wires = wires;
        traps = s.world->add_child(std::make_unique<Traps>());
        traps->set_process(false);
        traps->main = &m;
        for (const auto& [id, armed, x] : {std::tuple{"trap_nails", true, 10.0f}, std::tuple{"trap_snare", false, 20.0f}}) {
            auto* t = s.world->add_child(std::make_unique<engine::Node3D>());
            t->set_position({x, 13, 20});
            t->set_meta("trap", std::string(id));
            t->set_meta("armed", armed);
            traps->list.push_back(t);
        }
        m.traps = traps;
    }
    void TearDown() override {
        s.main->wires = nullptr;
        s.main->traps = nullptr;
        MapFixture::TearDown();
    }
    // The map's colour a little inside the first zone, in the frame as drawn.
    engine::Color inside_zone() {
        map->queue_redraw();
        s.frame();
        const engine::Vector3 end = wires->end_point(cable);
        const float k = s.gui->get_content_scale();
        const Vector2 at = (map->to_screen({end.x, end.z}) + Vector2(0.0f, float(cable.radius) * map->scale_ * 0.6f)) * k;
        engine::CanvasDrawList list;
        s.gui->build_draw_list(list);
        engine::Image img(1280, 720, engine::ImageFormat::RGBA8);
        img.fill(engine::Color(0, 0, 0, 1));
        EXPECT_TRUE(engine::rasterize_canvas(list, img));
        return img.get_pixel(int(at.x), int(at.y));
    }
};

TEST_F(HazardMap, TheGeneratorAndItsLiveWaterShowOnlyWhileItRuns) {
    map->_collect_tags();
    EXPECT_EQ(names(), (std::vector<std::string>{"CAMP", "LZ?", "LZ?", "LZ?", "PHARMACY", "NAILS", "SNARE"}));
    EXPECT_EQ(map->tags[5].col, engine::Color(0.86f, 0.7f, 0.5f, 1.0f));  // set: amber
    EXPECT_EQ(map->tags[6].col, engine::Color(0.6f, 0.6f, 0.6f, 1.0f));   // sprung: grey
    toggle_map(*s.main);
    s.frame();
    const engine::Color calm = inside_zone();
    wires->running = true;
    map->_collect_tags();
    EXPECT_EQ(names(), (std::vector<std::string>{"CAMP", "LZ?", "LZ?", "LZ?", "PHARMACY", "GENERATOR", "NAILS", "SNARE"}));
    EXPECT_EQ(map->tags[5].pos, Vector2(33, 4));
    const engine::Color live = inside_zone();
    // The zone tints the map blue where the cable's end hangs in the flood.
    EXPECT_GT(live.b - live.r, calm.b - calm.r + 0.05f) << "calm " << calm.r << "," << calm.g << "," << calm.b << "  live "
                                                        << live.r << "," << live.g << "," << live.b;
    // A generator switched off takes its tag and zones away again.
    wires->running = false;
    map->_collect_tags();
    const std::vector<std::string> after = names();
    EXPECT_EQ(std::count(after.begin(), after.end(), "GENERATOR"), 0);
    const engine::Color off = inside_zone();
    EXPECT_NEAR(off.b - off.r, calm.b - calm.r, 0.01f);
}

}  // namespace
}  // namespace game
