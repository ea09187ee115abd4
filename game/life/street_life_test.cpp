/*
 * Checks the street dressing, pigeons and cat by calling their routines one at a time on a small
 * scene, never through build(). A test first fills in what a routine reads (roofs, ladders, water
 * level, the survivor's position), then calls it and looks at the nodes, states or random draws it
 * leaves behind. Random choices are pinned down by bounds, by repetition or by comparing generator
 * states, seldom by exact placement. Batching keeps state outside the scene, so the test that
 * merges pieces clears it before and after.
 */
#include "game/life/street_life.h"

#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/life/life_batch.h"
#include "game/life/life_assets.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/city/props.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/world_reset.h"
#include "game/services/quality.h"
#include "game/threats/rescue_score.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;

// Sets by hand what the piece routines rely on: the owner, the seeded generator and the "Dress"
// node that takes their pieces. The seed fixes the draws from `rng` only; the two shuffles from
// the process-wide generator still vary, so no test may depend on which balcony or washing-line
// candidate comes first.
struct Street {
    test::ScavengeScene s;
    StreetLife* life = nullptr;
    Street() {
        s.m.built = true;
        s.m.player = &s.player;
        life = s.world->add_child(std::make_unique<StreetLife>());
        life->main = &s.m;
        life->rng.seed(2929);
        life->dress = life->add_child(std::make_unique<engine::Node3D>("Dress"));
    }
    // The body of a destructor runs before the members are destroyed, so `m` no longer points at
    // the player while the scene comes down.
    ~Street() { s.m.player = nullptr; }
    // Looks under "Dress" only. Nodes hung directly on StreetLife, such as the wall units, do not
    // show up here and have to be sought among its children.
    std::vector<engine::MeshInstance3D*> pieces() {
        std::vector<engine::MeshInstance3D*> out;
        life->dress->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) { out.push_back(mi); });
        return out;
    }
};

// The tangent is the normal turned a quarter: a normal of (0, 1) gives (1, 0), and (0, -1) gives
// (-1, 0). Both are ground-plane vectors whose second number is world z. Floor 2 is the default;
// the blade sign test sets floor 1 itself.
FacadeEntry window(const Vector3& p, const Vector2& n, const std::string& building, bool street = true, bool bal = false) {
    FacadeEntry e;
    e.kind = FacadeEntry::Kind::Window;
    e.p = p;
    e.n = n;
    e.t = {n.y, -n.x};
    e.b = building;
    e.street = street;
    e.bal = bal;
    e.f = 2;
    return e;
}

// The 2 m line hangs 3.5% of its length at the middle. At that rate 12 m would hang 0.42 m, so the
// expected 0.35 m shows that the sag stops growing on long lines.
TEST(StreetLaundry, SagAndGarmentsStayOnTheLine) {
    EXPECT_NEAR(StreetLife::sag(2.0f, 0.5f), 0.07f, 1e-5f);
    EXPECT_NEAR(StreetLife::sag(12.0f, 0.5f), 0.35f, 1e-5f);
    Street st;
    const Vector3 a(0, 8, 0), b(10, 8, 0);
    // The garments are drawn at random, so twenty fillings of one line collect in "Dress" and the
    // limits below are tried on many widths and gaps.
    for (int k = 0; k < 20; ++k) st.life->hang_clothes(a, b, 1.0f);
    auto garments = st.pieces();
    ASSERT_FALSE(garments.empty());
    float first = 99.0f;
    for (engine::MeshInstance3D* g : garments) {
        // The line runs along x, so position plus or minus half the mesh width gives a garment's
        // two ends.
        const float half = g->mesh->get_aabb().size.x * 0.5f;
        const float x = g->get_position().x;
        EXPECT_LE(x + half, 0.97f * 10.0f + 1e-3f);
        first = std::min(first, x - half);
    }
    // `first` is the leftmost edge over all twenty fillings. On this 10 m line it must lie between
    // 0.2 m and 1.2 m, while no right edge may pass 9.7 m.
    EXPECT_GE(first, 0.02f * 10.0f - 1e-3f);
    EXPECT_LE(first, 0.12f * 10.0f + 1e-3f);
    // A line too short for even the smallest garment carries none.
    Street short_line;
    // Between 2% and 97% of 0.3 m there is 0.285 m of usable line at most.
    short_line.life->hang_clothes(a, a + Vector3(0.3f, 0, 0), 1.0f);
    EXPECT_TRUE(short_line.pieces().empty());
}

TEST(StreetLaundry, PartnersAcrossTheStreet) {
    struct Case {
        const char* what;
        Vector3 partner;        // relative to a window at (x, 8, 0) facing +z
        Vector2 partner_n;
        const char* building;
        float height;           // of the first window
        bool bal;
        bool lines;
    };
    // The first row qualifies, and the others each break one condition of it. The 5 m row sits
    // right on its limit and must fail, so that limit is exclusive; the 0.5 m sideways shift of
    // the first row is still allowed.
    const Case cases[] = {
        {"facing, 12 m across", {0.5f, 0, 12}, {0, -1}, "B", 8.0f, false, true},
        {"at exactly 5 m up", {0, 0, 12}, {0, -1}, "B", 5.0f, false, false},
        {"with a balcony", {0, 0, 12}, {0, -1}, "B", 8.0f, true, false},
        {"the same building", {0, 0, 12}, {0, -1}, "A", 8.0f, false, false},
        {"4.9 m across", {0, 0, 4.9f}, {0, -1}, "B", 8.0f, false, false},
        {"22.1 m across", {0, 0, 22.1f}, {0, -1}, "B", 8.0f, false, false},
        {"0.31 m higher", {0, 0.31f, 12}, {0, -1}, "B", 8.0f, false, false},
        {"1.5 m aside", {1.5f, 0, 12}, {0, -1}, "B", 8.0f, false, false},
        {"not facing back", {0, 0, 12}, {1, 0}, "B", 8.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Street st;
        std::vector<FacadeEntry> w;
        // The pairs stand 40 m apart, beyond the 22.1 m that is already too wide, so a window can
        // only match the partner of its own pair.
        for (int i = 0; i < 12; ++i) {
            const float x = float(i) * 40.0f;
            w.push_back(window({x, c.height, 0}, {0, 1}, std::string("A") + std::to_string(i), true, c.bal));
            if (c.bal) w.back().bal = true;
            // For "A" the index is added, so at i = 3 both windows belong to "A3" and count as one
            // building. "B" stays the same for all twelve partners, which still differs from every
            // first window.
            const std::string other = std::string(c.building) + (c.building[0] == 'A' ? std::to_string(i) : "");
            w.push_back(window(Vector3(x, c.height, 0) + c.partner, c.partner_n, other, true, c.bal));
        }
        // Only whether any line was strung is compared, since the number depends on random
        // choices.
        EXPECT_EQ(st.life->_laundry_across(w) > 0, c.lines);
    }
    // Never more than 22 lines, however many pairs qualify.
    Street st;
    std::vector<FacadeEntry> w;
    for (int i = 0; i < 80; ++i) {
        w.push_back(window({float(i) * 40.0f, 8, 0}, {0, 1}, "A" + std::to_string(i)));
        w.push_back(window({float(i) * 40.0f, 8, 12}, {0, -1}, "B" + std::to_string(i)));
    }
    // Equality checks both sides: eighty good pairs must be enough to reach the limit, and must
    // not pass it.
    EXPECT_EQ(st.life->_laundry_across(w), StreetLife::MAX_LINES);
    EXPECT_TRUE(st.life->focus.count("laundry"));
}

TEST(StreetWindows, WhatAWindowMayCarry) {
    Street st;
    // A ladder on the wall of the windows at x 0.
    LadderRecord ladder;
    ladder.valid = true;
    ladder.wall = Vector3(0, 0, 0);
    ladder.n = Vector3(0, 0, 1);
    st.s.m.ladders.push_back(ladder);
    std::vector<FacadeEntry> ws;
    // The order of this list matters, because the calls below pick windows by place: the first 200
    // have balconies, then comes the one by the ladder, then the low one. The balconies start at x
    // 100, well clear of the ladder at x 0.
    for (int i = 0; i < 200; ++i) ws.push_back(window({float(i) * 30.0f + 100.0f, 9.0f, 0}, {0, 1}, "bal", false, true));
    ws.push_back(window({0.5f, 9.0f, 0}, {0, 1}, "by ladder"));
    ws.push_back(window({100.0f, 3.39f, 50.0f}, {0, 1}, "low"));
    // Draws come in a fixed order, so one draw more or less for a rejected window would change
    // every piece dressed after it. Comparing generator states catches that even when nothing is
    // built.
    const uint64_t before = st.life->rng.get_state();
    st.life->_windows({ws.end() - 1, ws.end()});  // the low window draws nothing
    EXPECT_EQ(st.life->rng.get_state(), before);
    EXPECT_TRUE(st.pieces().empty());
    st.life->_windows({ws.end() - 2, ws.end() - 1});  // beside the ladder: one draw, nothing made
    // A second generator starts from the same state and draws once. Equal states afterwards mean
    // the window by the ladder used up exactly one draw. `before` still serves as the start
    // because the low window left the state alone.
    engine::Rng once;
    once.set_state(before);
    once.randf();
    EXPECT_EQ(st.life->rng.get_state(), once.get_state());
    EXPECT_TRUE(st.pieces().empty());
    // Balcony windows get balcony life only, below their window.
    st.life->_windows({ws.begin(), ws.begin() + 200});
    ASSERT_FALSE(st.pieces().empty());
    for (engine::MeshInstance3D* mi : st.pieces()) EXPECT_LT(mi->get_global_transform().origin.y, 9.0f + 0.11f);
    EXPECT_TRUE(st.life->focus.count("balcony"));
    // One blade sign per building at most, from street windows on floor 1.
    Street signs;
    std::vector<FacadeEntry> fl1;
    // Forty windows of one building give the sign chance many tries, so the test can ask for
    // exactly one board rather than at most one.
    for (int i = 0; i < 40; ++i) {
        fl1.push_back(window({float(i) * 2.5f + 200.0f, 5.0f, 0}, {0, 1}, "shop"));
        fl1.back().f = 1;
    }
    signs.life->_windows(fl1);
    int boards = 0;
    for (engine::MeshInstance3D* mi : signs.pieces()) {
        const engine::AABB b = mi->mesh->get_aabb();
        // A board is known by its mesh size, 0.96 m along z and 0.48 m high. The box is the mesh's
        // own, so the way the sign is turned on the wall does not matter.
        boards += std::abs(b.size.z - 0.96f) < 1e-3f && std::abs(b.size.y - 0.48f) < 1e-3f;
    }
    EXPECT_EQ(boards, 1);
}

// The roofs and the water level must be set before _pigeons() chooses perches. Ten overlapping
// roofs give the random choice many tries, and if no flock comes of it the failed assertion keeps
// the test bodies from reading flock 0.
struct Flocks : ::testing::Test {
    Street st;
    void SetUp() override {
        st.s.m.near_roofs.push_back({{-30, -30, 20, 20}, 13.0f, true});  // the camp: never a flock
        for (int i = 0; i < 10; ++i) st.s.m.near_roofs.push_back({{float(i) * 3.0f - 15.0f, 20, 12, 12}, 10.0f});
        st.s.m.near_roofs.push_back({{200, 0, 12, 12}, 10.0f});  // too far
        st.s.day.level = 3.0;
        st.life->_pigeons();
        ASSERT_FALSE(st.life->flocks.empty());
    }
    StreetLife::PigeonFlock& first() { return st.life->flocks[0]; }
    // The survivor at `d` m from the first flock, along x.
    void survivor_at(float d) { st.s.at(first().home + Vector3(d, 0, 0)); }
};

TEST_F(Flocks, PerchedOnlyNearTheCampAndOnTheirParapets) {
    EXPECT_LE(st.life->flocks.size(), 10u);
    for (const auto& f : st.life->flocks) {
        // A perch is 1.12 m above its roof, here 10 + 1.12. A flock on the camp roof would stand
        // at 14.12 m, and one on the far roof near x 200, so these two checks tell both apart.
        EXPECT_FLOAT_EQ(f.home.y, 11.12f);
        EXPECT_LT(std::abs(f.home.x), 40.0f);
        const int birds = f.mmi->multimesh->get_instance_count();
        EXPECT_GE(birds, 3);
        EXPECT_LE(birds, 8);
    }
}

TEST_F(Flocks, TakeOffAtNineMetresFlyAndReturnNextDay) {
    survivor_at(9.0f);
    st.life->_update_pigeons(0.016);
    // Exactly 9 m does not disturb the birds; the distance has to be smaller, as the 8.99 m step
    // shows.
    EXPECT_EQ(first().state, "");
    survivor_at(8.99f);
    st.life->_update_pigeons(0.016);
    EXPECT_EQ(first().state, "fly");
    EXPECT_LE(first().dir.x, -std::cos(0.6f) + 1e-4f);  // away from the survivor, turned 0.6 rad at most
    survivor_at(200.0f);
    // 400 steps of 1/60 s are about 6.7 s, enough for the whole flight to end in "gone".
    for (int i = 0; i < 400; ++i) st.life->_update_pigeons(1.0 / 60.0);
    EXPECT_EQ(first().state, "gone");
    EXPECT_FALSE(first().mmi->is_visible());
    // A startle or a storm does nothing to a flock that has flown; the next day brings it home.
    st.life->startle(first().home, 100.0f);
    EXPECT_EQ(first().state, "gone");
    st.s.day.day = 2;
    // The survivor is still 200 m off; nearer than 9 m, the same update could bring the flock home
    // and send it up again.
    st.life->_update(0.016);
    EXPECT_EQ(first().state, "");
    EXPECT_TRUE(first().mmi->is_visible());
    EXPECT_EQ(first().mmi->get_position(), first().home);
}

TEST_F(Flocks, StartleByRadiusAndHiddenFlocksStayPut) {
    survivor_at(200.0f);
    const Vector3 at = first().home + Vector3(0.05f, 0, 0);  // on the flock: flies along +x, turned
    // Straight away from this point would be -x. The flock must leave along +x instead, so a
    // distance this short is not used for the direction.
    st.life->startle(at, 1.0f);
    EXPECT_EQ(first().state, "fly");
    EXPECT_GE(first().dir.x, std::cos(0.6f) - 1e-4f);
    for (size_t i = 1; i < st.life->flocks.size(); ++i) {
        // The roofs overlap, so another flock may perch within the same metre and rightly fly too;
        // only those outside the radius must stay.
        if (glm::length(st.life->flocks[i].home - at) >= 1.0f) { EXPECT_EQ(st.life->flocks[i].state, "") << i; }
    }
    // The water over the roof hides the flock; hidden, it neither coos, nor flies, nor is startled.
    st.life->flocks.resize(1);
    // Puts the flock startled above back at rest. As it is now the only one, any coo or flight
    // below could come from no other.
    st.life->_reset_flocks();
    // The water is 0.61 m over the roof but still 0.51 m under the perch at 11.12 m, so the flock
    // is hidden before the water reaches it.
    st.s.day.level = 10.61;
    st.life->_update_pigeons(0.016);
    EXPECT_FALSE(first().mmi->is_visible());
    st.s.day.level = 3.0;  // the water falls back: still hidden until the reset
    survivor_at(2.0f);
    // The timer is already due, so a flock able to coo would do so at once. It is checked again
    // with the survivor at 20 m, outside the take-off distance.
    st.life->coo_t = -1.0;
    st.life->_update_pigeons(0.016);
    EXPECT_EQ(first().state, "");
    st.life->startle(first().home, 50.0f);
    st.life->shelter();
    EXPECT_EQ(first().state, "");
    survivor_at(20.0f);
    st.life->_update_pigeons(0.016);
    EXPECT_LT(st.life->coo_t, 0.0);  // no coo came from it
}

TEST_F(Flocks, ANewRunBringsTheFlocksHomeOnTheSameDay) {
    survivor_at(1.0f);
    st.life->_update(0.016);  // the first update resets for day 1, then the survivor sets it off
    EXPECT_EQ(first().state, "fly");
    // The day number stays at 1, so the change of day cannot bring the flock back; reset() has to
    // do it alone.
    st.life->reset();  // a new run, still day 1
    EXPECT_EQ(first().state, "");
    EXPECT_TRUE(first().mmi->is_visible());
}

TEST(StrayCat, SpotsAboveTheWaterRunningOffAndTheHeadsLimits) {
    Street st;
    st.s.m.near_roofs.push_back({{-5, -5, 10, 10}, 13.0f, true});
    st.s.m.near_roofs.push_back({{20, 0, 10, 10}, 8.0f});
    // The spot lies at 9.12 m and the water at 7.62 m. A clearance of exactly 1.5 m is not enough:
    // the cat node is made but stays hidden.
    st.s.day.level = 8.0 + 1.12 - 1.5;  // the only spot exactly 1.5 m above the water
    st.life->_cat();
    ASSERT_NE(st.life->cat, nullptr);
    EXPECT_FALSE(st.life->cat->is_visible());
    EXPECT_EQ(st.life->cat->get_meta("kind").as_string(), "cat");
    st.s.day.level = 3.0;
    st.life->_place_cat();
    ASSERT_TRUE(st.life->cat->is_visible());
    const Vector3 spot = st.life->cat->get_position();
    // The roof ends at z 10, so the cat sits 0.15 m in from that edge.
    EXPECT_FLOAT_EQ(spot.z, 9.85f);
    // Beside her and far behind: the head turns no further than its limits.
    st.s.at(spot + Vector3(30.0f, -30.0f, -5.0f));
    // Ten seconds in small steps let a gradually turning head settle. The survivor is about 43 m
    // away, too far to make the cat run.
    for (int i = 0; i < 200; ++i) st.life->_update_cat(0.05);
    const Vector3 r = st.life->cat_head->get_rotation();
    EXPECT_LE(std::abs(r.y), 1.3f + 1e-4f);
    // The survivor is 30 m lower and about 30.4 m away on the ground, a downward angle of about
    // 0.78 rad, so the 0.6 limit is really put to use.
    EXPECT_LE(std::abs(r.x), 0.6f + 1e-4f);
    EXPECT_EQ(st.life->cat_state, "");
    // Within 12 m of her without a fish she runs off and is gone after 1.6 s.
    st.s.at(spot + Vector3(0, -1.4f, 11.0f));
    // The offset of 1.4 m down and 11 m along makes about 11.1 m, inside the 12 m.
    st.life->_update_cat(0.016);
    EXPECT_EQ(st.life->cat_state, "off");
    // 120 steps of 1/60 s make 2 s, past the 1.6 s of the run.
    for (int i = 0; i < 120; ++i) st.life->_update_cat(1.0 / 60.0);
    EXPECT_FALSE(st.life->cat->is_visible());
}

TEST(StreetTables, ChoppedTableTakesItsTablewareAlong) {
    Street st;
    // The table has to stand before _tables() runs, as that call lays only what it finds.
    engine::Node3D* table = prop(st.s.m, "wooden_picnic_table", Vector3(4, 10, 4), 0.6f, 1.0f, st.s.world);
    st.life->_tables();
    // Counts merged "Tableware" meshes centred near the table top, 0.76 m above its origin.
    // is_visible_in_tree() also heeds hidden parents, so the count drops whichever node above the
    // pieces is switched off.
    auto visible_above_top = [&] {
        int n = 0;
        st.s.world->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
            const Vector3 at = mi->get_world_aabb().get_center();
            const Vector3 top = table->get_global_transform().origin + Vector3(0, 0.76f, 0);
            if (mi->is_visible_in_tree() && glm::length(at - top) < 1.5f && at.y > top.y - 0.02f && at.y < top.y + 1.0f &&
                mi->get_parent() && mi->get_parent()->get_name() == "Tableware") {
                ++n;
            }
        });
        return n;
    };
    EXPECT_GE(visible_above_top(), 2);  // plates, glasses and the bottle, merged by material
    set_prop_present(st.s.m, table, false);
    EXPECT_EQ(visible_above_top(), 0);
    // The tableware must come back with the table, so it may be hidden with it but not deleted.
    set_prop_present(st.s.m, table, true);
    EXPECT_GE(visible_above_top(), 2);
}

TEST(StreetUnits, AWallUnitStandsOnItsPointWithItsRange) {
    Street st;
    FacadeEntry unit;
    unit.kind = FacadeEntry::Kind::WallUnit;
    unit.p = Vector3(10.0f, 8.0f, 0.0f);
    unit.n = {0.0f, 1.0f};
    unit.t = {1.0f, 0.0f};
    st.life->_ac_units({unit});
    int sets = 0;
    for (engine::Node* c : st.life->get_children()) {
        auto* set = dynamic_cast<engine::MultiMeshInstance3D*>(c);
        if (!set || !c->get_name().starts_with("AC_")) continue;
        ++sets;
        // One unit may need several sets, but each may hold it only once.
        ASSERT_EQ(set->multimesh->get_instance_count(), 1);
        // Out from the wall along its normal, on the unit's own axis (not the model's side-by-side
        // variants' places).
        const Vector3 at = set->multimesh->get_instance_transform(0).origin;
        EXPECT_NEAR(at.x, 10.0f, 1e-3f);
        EXPECT_NEAR(at.z, 0.3f, 1e-3f);
        EXPECT_EQ(set->visibility_range.end, 110.0f);
        EXPECT_EQ(set->cast_shadow, engine::ShadowCasting::Off);
    }
    EXPECT_GE(sets, 1);
    // LOW would give the batched dressing 45 m. The wall units must still read 110 m, so
    // apply_quality() has to pass them over.
    st.life->apply_quality(Quality::LOW);  // the units keep their own range
    for (engine::Node* c : st.life->get_children()) {
        if (auto* set = dynamic_cast<engine::MultiMeshInstance3D*>(c)) { EXPECT_EQ(set->visibility_range.end, 110.0f); }
    }
}

TEST(StreetSheets, NoticesAndSignsDrawFromOnePictureEachTileShowingItsOwnPixels) {
    for (const char* f : {"notices.png", "signs.png"})
        if (!engine::ResourceLoader::exists(std::string(StreetLife::FX) + f)) GTEST_SKIP() << "no " << f;
    Street st;
    struct Sheet {
        const char* file;
        int cols, rows;
    };
    const StreetLife::SheetPlace notices = StreetLife::_sheet("notices.png");
    ASSERT_TRUE(notices.tex && notices.tex->image);
    EXPECT_EQ(StreetLife::_sheet("signs.png").tex, notices.tex);
    const engine::Image& stacked = *notices.tex->image;
    for (const Sheet& sh : {Sheet{"notices.png", 4, 2}, Sheet{"signs.png", 2, 4}}) {
        SCOPED_TRACE(sh.file);
        const std::shared_ptr<engine::Texture> own = life_texture(StreetLife::FX, sh.file);
        ASSERT_TRUE(own->image);
        const engine::Image& src = *own->image;
        ASSERT_EQ(src.get_width(), stacked.get_width());
        const StreetLife::SheetPlace place = StreetLife::_sheet(sh.file);
        // A sheet's share of the stacked height must give back its own height in pixels; two
        // equally tall sheets would get 0.5 each.
        EXPECT_NEAR(place.v_size * float(stacked.get_height()), float(src.get_height()), 1e-3f);
        for (int tile = 0; tile < sh.cols * sh.rows; ++tile) {
            auto mat = std::dynamic_pointer_cast<engine::StandardMaterial>(st.life->_atlas_mat(sh.file, sh.cols, sh.rows, tile));
            ASSERT_TRUE(mat);
            EXPECT_EQ(mat->albedo_texture, notices.tex);
            // A few texels of the tile in its own sheet, and where the tile's coordinates now land.
            const int tw = src.get_width() / sh.cols, th = src.get_height() / sh.rows;
            const std::pair<float, float> spots[] = {{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.3f}, {0.3f, 0.95f}};
            for (const auto& [fx, fy] : spots) {
                // Tiles are numbered row by row: in a sheet of 4 by 2, tile 5 is column 1, row 1.
                const int px = (tile % sh.cols) * tw + int(fx * float(tw)), py = (tile / sh.cols) * th + int(fy * float(th));
                // Turns the pixel into a 0 to 1 coordinate within its tile. In a sheet 400 pixels
                // wide with 4 columns, pixel 150 of column 1 gives 150.5 / 400 * 4 - 1 = 0.505.
                // The added half aims at the pixel's centre, so cutting to a whole number later
                // does not slip to its neighbour.
                const float u = ((float(px) + 0.5f) / float(src.get_width()) * float(sh.cols)) - float(tile % sh.cols);
                const float v = ((float(py) + 0.5f) / float(src.get_height()) * float(sh.rows)) - float(tile / sh.cols);
                // Applies the material's scale and offset as drawing would. With 0.25 for both,
                // 0.505 becomes 0.37625, which is 150.5 of 400 pixels: the same column again.
                const float su = u * mat->uv1_scale.x + mat->uv1_offset.x, sv = v * mat->uv1_scale.y + mat->uv1_offset.y;
                const engine::Color want = src.get_pixel(px, py), got = stacked.get_pixel(int(su * float(stacked.get_width())),
                                                                                      int(sv * float(stacked.get_height())));
                EXPECT_NEAR(got.r, want.r, 1e-3f) << tile << " " << px << "," << py;
                EXPECT_NEAR(got.g, want.g, 1e-3f);
                EXPECT_NEAR(got.b, want.b, 1e-3f);
            }
        }
    }
    // Another picture keeps its own texture.
    const StreetLife::SheetPlace awning = StreetLife::_sheet("awning.png");
    EXPECT_NE(awning.tex, notices.tex);
    EXPECT_EQ(awning.v0, 0.0f);
    EXPECT_EQ(awning.v_size, 1.0f);

    // A notice and a blade sign's face in one cell: one batch between them.
    LifeBatch::_reset_for_tests();
    st.life->quad({0.32f, 0.32f}, {2, 3, 2}, {0, 0, 1}, st.life->_atlas_mat("notices.png", 4, 2, 5));
    // The two quads differ in size, facing and tile, so they can share a batch only if the tile
    // offsets do not keep their materials apart.
    st.life->quad({0.94f, 0.47f}, {4, 4, 2}, {1, 0, 0}, st.life->_atlas_mat("signs.png", 2, 4, 6));
    auto* cells = st.life->add_child(std::make_unique<engine::Node3D>("Cells"));
    LifeBatch::merge(st.life->dress, cells, 60.0f, false);
    LifeBatch::flush(cells);
    int batches = 0;
    cells->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D*) { ++batches; });
    EXPECT_EQ(batches, 1);
    // Leaves no batches behind for tests that run later in the same process.
    LifeBatch::_reset_for_tests();
}

TEST(StreetQuality, RangesFollowTheLastPreset) {
    Street st;
    st.life->box({0.5f, 0.5f, 0.5f}, Vector3(1, 1, 1), st.life->flat({0.5f, 0.5f, 0.5f}));
    // MEDIUM comes last and is neither the nearest nor the farthest range, so 75 m cannot be left
    // over from an earlier call.
    for (int p : {Quality::HIGH, Quality::LOW, Quality::MEDIUM}) st.life->apply_quality(p);
    for (engine::MeshInstance3D* mi : st.pieces()) {
        EXPECT_EQ(mi->visibility_range.end, 75.0f);
        EXPECT_EQ(mi->visibility_range.end_margin, 5.0f);
    }
}

}  // namespace
}  // namespace game
