/*
 * Checks the stranded survivors, the cat and the rescue score on a real run scene, with a town
 * small enough that distances, heights and uids can be worked out by hand. The fixture starts a
 * new run, and place() then swaps in its own roofs and runs the score's setup again with a fixed
 * seed. After that a test moves the survivor, fills the bag or sets the clock, and calls
 * _update_stranded or _announce itself, so time passes in known steps. The forecast and final
 * score are checked on hand-filled ScoreInputs combined with the tallies held by the score object.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/rng.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/tags.h"
#include "game/survivor/face_rig.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/ui/feat_toast.h"

namespace game {
namespace {

using test::RunScene;

// x and z are the rectangle's least corner, not its centre: roof(70, 0, 10, 10, 14) spans x 70 to
// 80 and has its centre about 75 m from the origin.
NearRoof roof(float x, float z, float w, float d, float h) {
    NearRoof n;
    n.rect = {x, z, w, d};
    n.h = h;
    return n;
}

// Returns a reference into `rows`, so the vector must outlive its use. An unknown label records a
// failure but does not stop the test; the static empty row gives the caller something valid to
// read until then. Forecast and final rows use different labels for the same feat, so ask with the
// label of the list at hand.
const FeatEntry& feat(const std::vector<FeatEntry>& rows, const std::string& label) {
    for (const FeatEntry& f : rows)
        if (f.label == label) return f;
    static const FeatEntry none;
    ADD_FAILURE() << "no row " << label;
    return none;
}

// A run on a town of three roofs 12 m high between 25 and 68 m from the origin, with one survivor
// of each asked kind on them.
class StrandedTest : public ::testing::Test {
protected:
    // A failed ASSERT here also keeps the test body from running, so the bodies use m and score
    // without checking them again.
    void SetUp() override {
        s.new_run();
        m = s.m;
        score = m->score;
        ASSERT_NE(score, nullptr);
        ASSERT_NE(m->plan, nullptr);
    }
    // Replaces the town's roofs and survivors. It may be called more than once in a test: the
    // earlier holders are freed and their records cleared first. An empty `roofs` means the three
    // default roofs, whose centres lie about 35, 35 and 45 m out.
    void place(const char* kinds, std::vector<NearRoof> roofs = {}, uint64_t seed = 1) {
        // The wanted kinds reach setup() through this variable, so it has to be set before the
        // call below.
        s.env.set("STRKINDS", kinds);
        if (roofs.empty()) roofs = {roof(30.0f, 0.0f, 10.0f, 10.0f, 12.0f), roof(-40.0f, 0.0f, 10.0f, 10.0f, 12.0f),
                                    roof(0.0f, 40.0f, 10.0f, 10.0f, 12.0f)};
        m->near_roofs = std::move(roofs);
        for (StrandedRecord& r : score->stranded)
            if (r.node) r.node->queue_free();
        score->stranded.clear();
        // Read before setup() so that the difference afterwards is exactly the number of uids the
        // placement took.
        const int64_t before = m->_next_uid;
        // Which survivor takes which roof comes from the process-wide generator: pinned here, so the
        // distances the checks walk are the same at every run of the test.
        engine::global_rng().seed(seed);
        first_uid = before;
        score->setup(m);
        uid_block = m->_next_uid - before;
        // Comes after setup(), so that the new survivors and the tallies both start from the state
        // of a fresh run.
        score->reset();
    }
    // `i` is the index in placement order and must be below stranded.size(); it is not a uid.
    engine::Node3D& holder(int i) { return *score->stranded[size_t(i)].node.get(); }
    // The placement index of the survivor of `kind` (a roof without a free spot shifts the others).
    int of_kind(const char* kind) const {
        // Gives the first match, so a test that asks by kind should place that kind once. A
        // missing kind is a recorded failure, and index 0 lets the test run on.
        for (size_t i = 0; i < score->stranded.size(); ++i)
            if (score->stranded[i].kind == kind) return int(i);
        ADD_FAILURE() << "no " << kind << " placed";
        return 0;
    }
    // Empties the bag first, so the items listed are all the survivor carries, whatever earlier
    // steps left over.
    void bag(std::initializer_list<std::pair<const char*, int>> items) {
        m->survival->bag.clear();
        for (const auto& [id, n] : items) m->survival->add(id, n, true);
    }
    void stand_at(const engine::Vector3& p) { m->player->set_global_position(p); }
    // The way survivor i looks, flat.
    engine::Vector3 front(int i) {
        // The character looks along its own Z axis, the third column of the basis. Dropping y
        // before normalising keeps the length at 1 on the ground plane, so front(i) * d is d
        // metres away on the level.
        const auto* person = dynamic_cast<engine::Node3D*>(holder(i).find_child("Person", false));
        engine::Vector3 z = person->get_global_transform().basis[2];
        z.y = 0.0f;
        return glm::normalize(z);
    }
    // Holds the scene the test runs in. m and score are plain pointers taken from it in SetUp, and
    // the fixture does not own them.
    RunScene s;
    int64_t first_uid = 0;
    Main* m = nullptr;
    RescueScore* score = nullptr;
    int64_t uid_block = 0;
};

// Just the first roof qualifies: it is 12 m high with its centre about 35 m out, while the second
// misses the height by 0.1 m. One survivor still uses up three uids, so things numbered later keep
// the same uids however many camps find a place.
TEST_F(StrandedTest, SurvivorsTakeAFixedUidBlockAndOnlySuitableRoofs) {
    place("signal,shelter,hide", {roof(30.0f, 0.0f, 10.0f, 10.0f, 12.0f), roof(-40.0f, 0.0f, 10.0f, 10.0f, 11.9f),
                                  roof(70.0f, 0.0f, 10.0f, 10.0f, 14.0f)});
    ASSERT_EQ(score->stranded.size(), 1u) << "11.9 m high and a centre 75 m out are no places for a camp";
    EXPECT_EQ(uid_block, RescueScore::STRANDED_N);
    EXPECT_EQ(holder(0).get_name(), "Stranded0");
    EXPECT_EQ(tag_s(&holder(0), "kind"), "stranded");
    place("signal,shelter,hide");
    EXPECT_EQ(score->stranded.size(), 3u);
    EXPECT_EQ(uid_block, RescueScore::STRANDED_N);
    // Records follow the order the kinds were asked in, whichever roofs they landed on.
    EXPECT_EQ(score->stranded[1].kind, "shelter");
}

TEST_F(StrandedTest, AForcedSetIsPlacedWholeWhenARoofHasNoRoomForACamp) {
    // Two of the five roofs have no room for a camp: each is 2 m across with a ladder's top in its
    // middle, and no spot on it is clear of the ladder. However the roofs are shuffled, the three
    // survivors asked for are all placed, in the order asked, one block of uids between them.
    const std::vector<NearRoof> roofs = {roof(30.0f, 0.0f, 2.0f, 2.0f, 12.0f), roof(-40.0f, 0.0f, 10.0f, 10.0f, 12.0f),
                                         roof(0.0f, 40.0f, 2.0f, 2.0f, 12.0f), roof(0.0f, -40.0f, 10.0f, 10.0f, 12.0f),
                                         roof(30.0f, 30.0f, 10.0f, 10.0f, 12.0f)};
    // The points are the middles of the two narrow roofs, 0.1 m above their surface: the roof with
    // its corner at (30, 0) and 2 m across has its middle at (31, 1).
    for (const engine::Vector3 top : {engine::Vector3(31.0f, 12.1f, 1.0f), engine::Vector3(1.0f, 12.1f, 41.0f)}) {
        LadderRecord ladder;
        ladder.valid = true;
        ladder.inside = top;
        m->ladders.push_back(ladder);
    }
    // Several seeds give different shuffles, so that the result does not hang on the cramped roofs
    // coming late in one particular order.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        place("shelter,signal,injured", roofs, seed);
        ASSERT_EQ(score->stranded.size(), 3u);
        std::vector<int64_t> uids;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(score->stranded[i].kind, (std::array<const char*, 3>{"shelter", "signal", "injured"})[i]);
            // Taken relative to first_uid because place() runs once per seed and the uid counter
            // moves on each time. The expected 0, 1, 2 also shows that skipping a cramped roof
            // leaves no gap in the block.
            uids.push_back(holder(int(i)).get_meta("uid").as_int() - first_uid);
        }
        EXPECT_EQ(uids, (std::vector<int64_t>{0, 1, 2}));
    }
}

// The three steps run on one set of survivors: a refusal with an empty bag, then the injured one,
// then the signaller. The refusal has to leave `helped` false and the action on offer, or the
// player could not come back with supplies.
TEST_F(StrandedTest, GivingSuppliesTakesOneDrinkAndOneFoodAndTheBandageOnlyFromTheInjured) {
    place("signal,injured,hide");
    const int sig = of_kind("signal"), inj = of_kind("injured");
    const std::string need = "They need 1 water and 1 food to hold out until the helicopter";
    bag({});
    EXPECT_EQ(score->give(holder(sig)), need);
    EXPECT_FALSE(score->stranded[size_t(sig)].helped);
    EXPECT_EQ(score->action_for(holder(sig)), "GIVE SUPPLIES");

    bag({{"water", 2}, {"canned", 2}, {"bandage", 1}});
    EXPECT_EQ(score->give(holder(inj)).find("BANDAGE"), std::string::npos) << "water, food and a bandage help the injured";
    EXPECT_TRUE(score->stranded[size_t(inj)].helped);
    EXPECT_EQ(m->survival->count("bandage"), 0);

    // Both drinks and two foods are carried to show the order of choice. Water stands before
    // clean_water in DRINK, and canned first and raw_fish last in FOOD, so one water and one tin
    // go while the clean water and the fish stay.
    bag({{"clean_water", 1}, {"water", 1}, {"raw_fish", 1}, {"canned", 1}, {"bandage", 1}});
    EXPECT_EQ(score->give(holder(sig)), "-1 Bottled water  -1 Tinned food");
    EXPECT_EQ(m->survival->count("water"), 0);
    EXPECT_EQ(m->survival->count("clean_water"), 1);
    EXPECT_EQ(m->survival->count("canned"), 0);
    EXPECT_EQ(m->survival->count("raw_fish"), 1);
    EXPECT_EQ(m->survival->count("bandage"), 1) << "only the injured one takes a bandage";
    EXPECT_EQ(score->action_for(holder(sig)), "");
    EXPECT_EQ(score->helped_count(), 2);
    // The raw fish left over from the supplies is what makes this action available.
    EXPECT_EQ(score->cat_action(), "FEED CAT");
}

// Both refusals are met with water and food already in the bag, so it is the missing bandage and
// then the looter that stop the help, not a lack of supplies.
TEST_F(StrandedTest, TheInjuredRefusesWithoutABandageAndTheHidingOneWhileALooterIsNear) {
    place("injured,hide");
    const int inj = of_kind("injured"), hid = of_kind("hide");
    bag({{"water", 2}, {"canned", 2}});
    EXPECT_NE(score->give(holder(inj)).find("BANDAGE"), std::string::npos);
    EXPECT_FALSE(score->stranded[size_t(inj)].helped);

    engine::Node3D* looter = m->add_child(std::make_unique<engine::Node3D>("Looter"));
    looter->set_meta("state", std::string("walk"));
    // 31 m is just inside LOOTER_NEAR (32 m) and the 33 m used further down just outside. The
    // offset is purely sideways at the same height, so it is the full distance. The state "walk"
    // makes him count as up and about.
    looter->set_global_position(holder(hid).get_global_position() + engine::Vector3(31.0f, 0.0f, 0.0f));
    m->threats->looter = looter;
    EXPECT_EQ(score->give(holder(hid)), "\"Shh \u2014 not now. He'll see us.\"");
    looter->set_global_position(holder(hid).get_global_position() + engine::Vector3(33.0f, 0.0f, 0.0f));
    EXPECT_NE(score->give(holder(hid)).find("-1 Bottled water"), std::string::npos) << "beyond 32 m the looter is not near";
    EXPECT_TRUE(score->stranded[size_t(hid)].helped);
}

TEST_F(StrandedTest, EachCallsOutOnceAtItsOwnDistanceAndNeverOnceHelped) {
    // One roof each, far apart, so only the survivor asked about is within its calling distance.
    place("signal,shelter", {roof(30.0f, -45.0f, 10.0f, 10.0f, 12.0f), roof(-45.0f, 30.0f, 10.0f, 10.0f, 12.0f)});
    ASSERT_EQ(score->stranded.size(), 2u);
    const int sig = of_kind("signal"), shel = of_kind("shelter");
    auto said = [&] { return m->hud->last_toast; };
    const engine::Vector3 a = holder(sig).get_global_position(), b = holder(shel).get_global_position();
    // A level unit vector, so `away * 38.5f` puts the survivor exactly 38.5 m from the camp at the
    // camp's own height. The two distances used, 38.5 and 37.9 m, close in on the signaller's
    // calling distance from both sides.
    const engine::Vector3 away = glm::normalize(engine::Vector3(a.x, 0.0f, a.z));  // out from the town, off the other roof
    m->hud->last_toast.clear();
    stand_at(a + away * 38.5f);
    score->_update_stranded(0.1);
    EXPECT_EQ(said(), "");
    stand_at(a + away * 37.9f);
    score->_update_stranded(0.1);
    EXPECT_EQ(said(), "\"Over here! Please \u2014 over here!\"");
    m->hud->last_toast.clear();
    score->_update_stranded(0.1);
    EXPECT_EQ(said(), "") << "once per run";

    // The supplies are handed over before the survivor comes near, so the shelter's call-out has
    // not been used up yet; the silence checked below comes from `helped` and not from the
    // once-a-run rule.
    bag({{"water", 1}, {"canned", 1}});
    score->give(holder(shel));
    stand_at(b + engine::Vector3(2.0f, 0.0f, 0.0f));
    m->hud->last_toast.clear();
    score->_update_stranded(0.1);
    EXPECT_EQ(said(), "") << "a helped survivor does not ask";
}

TEST_F(StrandedTest, HelpedSurvivorsLeaveBeforeTheirRoofFloodsAndTheOthersOnlyWithItAndNeverInSight) {
    place("signal,shelter");
    const int sig = of_kind("signal"), shel = of_kind("shelter");
    bag({{"water", 1}, {"canned", 1}});
    score->give(holder(sig));
    stand_at({0.0f, 13.0f, -95.0f});  // over 90 m off (unseen) and within 140 m (told)
    struct Case {
        int day;
        double frac;
        bool helped_gone, other_gone;
    };
    // The cases share one run and `gone` carries over from one to the next, so they must stay in
    // order of time.
    for (const Case c : {Case{5, 0.70, false, false}, Case{5, 0.73, true, false}, Case{6, 0.10, true, true}}) {
        m->day->set_day(c.day, c.frac);
        score->_update_stranded(0.1);
        EXPECT_EQ(score->stranded[size_t(sig)].gone, c.helped_gone) << "day " << c.day << " at " << c.frac;
        EXPECT_EQ(score->stranded[size_t(shel)].gone, c.other_gone) << "day " << c.day << " at " << c.frac;
    }
    EXPECT_FALSE(holder(shel).is_visible());
    EXPECT_EQ(m->hud->last_toast, "The water has taken a roof where someone was waiting");

    // Brings both survivors back while the clock stays where the last case left it, so the roof
    // counts as flooded at the next update. What differs now is that the survivor stands 20 m away
    // and the camera faces the camp.
    score->reset();
    EXPECT_TRUE(holder(shel).is_visible());
    const engine::Vector3 at = holder(shel).get_global_position();
    stand_at(at + engine::Vector3(20.0f, 0.0f, 0.0f));
    engine::Camera3D* cam = engine::current_camera(&s.tree);
    ASSERT_NE(cam, nullptr);
    cam->set_global_position(at + engine::Vector3(20.0f, 2.0f, 0.0f));
    cam->look_at(at + engine::Vector3(0.0f, 1.0f, 0.0f));
    score->_update_stranded(0.1);
    EXPECT_FALSE(score->stranded[size_t(shel)].gone) << "a flooded roof in view within 90 m keeps its survivor";
}

TEST_F(StrandedTest, FeedingTheCatPrefersCookedFishAndTakesHerForTheRun) {
    place("signal");
    engine::Node3D* cat = m->add_child(std::make_unique<engine::Node3D>("Cat"));
    // Registered under the kind "cat" because restore() is given no node and still has to find her
    // to hide her.
    _register(*m, cat, "cat", {});
    bag({});
    EXPECT_EQ(score->cat_action(), "");
    EXPECT_EQ(score->feed_cat(cat), "You have no fish for her");
    bag({{"raw_fish", 1}, {"cooked_fish", 1}});
    EXPECT_EQ(score->feed_cat(cat), "-1 Cooked fish");
    EXPECT_EQ(m->survival->count("raw_fish"), 1);
    EXPECT_TRUE(score->biscuit);
    EXPECT_FALSE(cat->is_visible());
    EXPECT_EQ(score->cat_action(), "");

    const engine::Variant saved = score->save_state();
    score->reset();
    // She is shown again by hand, so that finding her hidden afterwards proves restore() did it
    // and not the earlier feeding.
    cat->set_visible(true);
    score->restore(saved);
    EXPECT_TRUE(score->biscuit);
    EXPECT_FALSE(cat->is_visible()) << "a continued run keeps the cat in the bag";
}

// Survivors are saved by their index, so different flags are set on the first and the last to show
// up any shift. The reset between save and restore makes sure the values read back come from the
// saved part.
TEST_F(StrandedTest, SaveAndRestoreKeepTalliesAndSurvivorsByIndex) {
    place("signal,shelter,hide");
    score->stranded[0].helped = true;
    score->stranded[2].gone = true;
    score->never_sick = false;
    score->deep = {"shop"};
    score->roofs = {"1_2", "3_4"};
    score->garden = true;
    const engine::Variant saved = score->save_state();
    score->reset();
    score->restore(saved);
    EXPECT_TRUE(score->stranded[0].helped);
    EXPECT_FALSE(score->stranded[1].helped);
    EXPECT_TRUE(score->stranded[2].gone);
    EXPECT_FALSE(holder(2).is_visible());
    EXPECT_TRUE(holder(0).is_visible());
    EXPECT_FALSE(score->never_sick);
    EXPECT_EQ(score->deep.size(), 1u);
    EXPECT_EQ(score->roofs.size(), 2u);
    EXPECT_TRUE(score->garden);
    EXPECT_FALSE(score->hive);

    // One entry for three survivors, a text where a list belongs, and all other keys missing.
    // Indices past the list's end read as false. No reset comes before this restore, so it also
    // has to clear the `gone` left on survivor 2 by the one above.
    engine::Dictionary short_lists;
    short_lists.set("helped", engine::Array{true});
    short_lists.set("deep", std::string("not a list"));
    score->restore(short_lists);
    EXPECT_TRUE(score->stranded[0].helped);
    EXPECT_FALSE(score->stranded[2].helped);
    EXPECT_FALSE(score->stranded[2].gone);
    EXPECT_TRUE(score->never_sick) << "missing keys take their defaults";
    EXPECT_TRUE(score->deep.empty());
    // A part that is no dictionary at all counts as empty: survivor 0, helped until now, returns
    // to the default.
    score->restore(engine::Variant(std::string("damaged")));
    EXPECT_FALSE(score->stranded[0].helped);
}

// ---- The score ----

class ScoreTest : public StrandedTest {};

TEST_F(ScoreTest, ADayOneForecastAndTheFinalScoreOfARescueWithEveryFeat) {
    place("signal,shelter,hide");
    ScoreInputs in;
    in.placed = 3;
    in.dive_buildings = 4;
    // The forecast if escaping is 150 + 400 + 1000 + 100 = 1650. That lies between the 1200 for C
    // and the 2000 for B, hence grade C and 2000 - 1650 = 350 more for B.
    const LiveScore l = score->live(in);
    EXPECT_EQ(l.banked, 150);
    EXPECT_EQ(l.if_escape, 150 + 400 + 1000 + 100);
    EXPECT_EQ(l.grade, "C");
    EXPECT_EQ(l.next, "350 more for B");
    EXPECT_EQ(feat(l.feats, "Days survived").pts, 100) << "a counted feat shows one unit before the first";
    EXPECT_EQ(feat(l.feats, "Save the stranded survivors").state, "todo");

    score->deep = {"shop", "hardware"};
    // Twenty different keys, which is exactly ROOFS_GOAL; the set would swallow duplicates and
    // leave the feat short.
    for (int i = 0; i < 20; ++i) score->roofs.insert(std::to_string(i));
    score->garden = score->hive = score->biscuit = true;
    in.day = 7;
    in.landmarks = 4;
    in.helped = 3;
    const RescueResult best = score->compute(true, 7, in);
    EXPECT_EQ(best.score, 4150 + 100);
    EXPECT_EQ(best.grade, "S");
    // 4250 is above the 3600 for S, and with no higher grade to aim for the hint is empty.
    EXPECT_EQ(score->live(in).next, "");
    const RescueResult died = score->compute(false, 6, in);
    EXPECT_LT(died.score, best.score);
    // Compared with an escape on the same day 6, so that the day count does not account for the
    // difference.
    EXPECT_LT(died.score, score->compute(true, 6, in).score) << "an escape always beats a death on the same state";
    EXPECT_EQ(feat(died.feats, "Stranded survivors saved").pts, 0);
    EXPECT_EQ(feat(died.feats, "Stranded survivors saved").prog, "0/3") << "helping counts only on an escape";
}

// A grade's bound belongs to the grade itself: 1999 is still C and 2000 is B. The pairs one point
// apart catch a comparison that leaves the bound out.
TEST_F(ScoreTest, GradesByTheirLeastScore) {
    for (const auto& [score_v, letter] : std::vector<std::pair<int, const char*>>{
             {0, "D"}, {1199, "D"}, {1200, "C"}, {1999, "C"}, {2000, "B"}, {2800, "A"}, {3599, "A"}, {3600, "S"}}) {
        EXPECT_EQ(RescueScore::grade_for(score_v), letter) << score_v;
    }
}

TEST_F(ScoreTest, TalliesCountEachBuildingTypeAndEachRoofOnce) {
    place("signal", {roof(30.0f, 0.0f, 10.0f, 10.0f, 12.0f), roof(60.0f, 0.0f, 10.0f, 10.0f, 20.0f)});
    auto node = [&](const engine::Vector3& at, std::initializer_list<std::pair<const char*, engine::Variant>> tags) {
        engine::Node3D* n = m->add_child(std::make_unique<engine::Node3D>("Thing"));
        n->set_global_position(at);
        for (const auto& [k, v] : tags) n->set_meta(k, v);
        return n;
    };
    // The second shop adds nothing because `deep` is a set of building types. The bank was looted
    // on floor 1, not floor 0, so it is left out as well.
    score->on_loot(*node({}, {{"floor", int64_t(0)}, {"bld", std::string("shop")}}));
    score->on_loot(*node({}, {{"floor", int64_t(0)}, {"bld", std::string("shop")}}));
    score->on_loot(*node({}, {{"floor", int64_t(1)}, {"bld", std::string("bank")}}));
    score->on_loot(*node({}, {{"floor", int64_t(0)}, {"bld", std::string("hardware")}}));
    EXPECT_EQ(score->deep, (std::set<std::string>{"hardware", "shop"}));

    // The first roof covers x 30 to 40 at height 12. The second find, at x 40.4 and 15 m up, is
    // 0.4 m past the edge and 3 m above, and still counts for it. Both give the same key, so one
    // roof is tallied.
    score->on_search(*node({35.0f, 12.5f, 5.0f}, {}));
    score->on_search(*node({40.4f, 15.0f, 5.0f}, {}));  // the rectangle grown by 0.5 m, 3 m up
    score->on_search(*node({65.0f, 16.9f, 5.0f}, {}));  // 3.1 m under the other roof
    EXPECT_EQ(score->roofs, (std::set<std::string>{roof_key(30.0f, 0.0f)}));
    // The hive is told by its "prop" tag; at the origin it lies on neither roof.
    score->on_search(*node({0.0f, 0.0f, 0.0f}, {{"prop", std::string("life_hive")}}));
    EXPECT_TRUE(score->hive);
    EXPECT_FALSE(score->garden);
}

TEST_F(ScoreTest, FeatsAreAnnouncedWhenTheyChangeButNotAgainAfterAContinue) {
    place("signal,shelter,hide");
    FeatToast* pill = m->hud->feat_pill;
    ASSERT_NE(pill, nullptr);
    // Takes everything announced since the last call and empties the pill, so that each check sees
    // just its own step. The toast on show goes in front of the queue because it was announced
    // earlier.
    auto announced = [&] {
        std::vector<FeatToast::Entry> all(pill->queue.begin(), pill->queue.end());
        if (pill->cur) all.insert(all.begin(), *pill->cur);
        pill->queue.clear();
        pill->cur.reset();
        return all;
    };
    score->deep = {"shop"};
    score->_announce();  // the first pass only records
    EXPECT_TRUE(announced().empty());
    score->deep.insert("hardware");
    score->_announce();
    std::vector<FeatToast::Entry> a = announced();
    ASSERT_EQ(a.size(), 1u);
    // The total is the number of dive buildings but at least 1, so a town without them never reads
    // "2/0".
    EXPECT_EQ(a[0].text, "Dive every building's deepest floor  2/" + std::to_string(std::max<size_t>(1, m->dives.size())));
    EXPECT_EQ(a[0].points, 50);
    EXPECT_FALSE(a[0].on_escape);

    bag({{"water", 1}, {"canned", 1}});
    score->give(holder(0));
    score->_announce();
    a = announced();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].text, "Save the stranded survivors  1/3");
    EXPECT_EQ(a[0].points, 250);
    EXPECT_TRUE(a[0].on_escape);
    // The text changes from "1/3" to "1/3 · 1 lost" though nobody new was helped. Announcing
    // compares the last announced key with the present one, so a change for the worse counts too.
    score->stranded[1].gone = true;
    score->_announce();
    a = announced();
    ASSERT_EQ(a.size(), 1u) << "a survivor lost changes the progress and so announces again";
    EXPECT_EQ(a[0].text, "Save the stranded survivors  1/3 \u00b7 1 lost");

    for (int i = 0; i < 19; ++i) score->roofs.insert(std::to_string(i));
    score->_announce();
    EXPECT_TRUE(announced().empty()) << "19 rooftops is not a feat yet";

    const engine::Variant saved = score->save_state();
    score->reset();
    score->restore(saved);
    score->_announce();
    // Run twice because a pass that merely records would hide an announcement still due; it would
    // then come out on the second pass.
    score->_announce();
    EXPECT_TRUE(announced().empty()) << "a continued run does not announce what was earned before";
}

// Faces: every survivor's model carries a face rig; it wakes within 22 m, turns to the survivor
// within 14 m (or to the looter the hiding one fears) and wears the mood of its kind.
TEST_F(StrandedTest, FacesWakeNearTheSurvivorAndWearTheirKindsMood) {
    // The three camps stand at far corners of the town, so walking up to one survivor leaves the
    // others well out of face range.
    place("signal,shelter,hide", {roof(30.0f, -45.0f, 10.0f, 10.0f, 12.0f), roof(-45.0f, 30.0f, 10.0f, 10.0f, 12.0f),
                                  roof(-45.0f, -45.0f, 10.0f, 10.0f, 12.0f)});
    ASSERT_EQ(score->stranded.size(), 3u);
    for (const StrandedRecord& r : score->stranded) {
        if (r.vis.get() == r.node.get()->find_child("Person", false)) GTEST_SKIP() << "the character models are not built";
        ASSERT_NE(r.face.get(), nullptr) << r.kind;
    }
    auto face = [&](const char* kind) { return score->stranded[size_t(of_kind(kind))].face.get(); };
    // Stands `d` m in front of a survivor, where it looks.
    auto near = [&](const char* kind, float d) {
        stand_at(holder(of_kind(kind)).get_global_position() + front(of_kind(kind)) * d);
        // A single step of 0.1 s is enough: the moods and head weight checked below take their
        // values at once rather than easing towards them.
        score->_update_stranded(0.1);
    };
    struct Case {
        const char* kind;
        float d;
        bool on;
        float head_w, shout, worry, cold, fear;
    } cases[] = {
        {"signal", 25.0f, false, 0, 0, 0, 0, 0},        // too far: the rig rests
        {"signal", 18.0f, true, 0.0f, 1.0f, 0.3f, 0, 0},  // calls out, not yet turned
        {"signal", 10.0f, true, 1.0f, 1.0f, 0.3f, 0, 0},
        {"signal", 4.0f, true, 1.0f, 0.0f, 0.7f, 0, 0},   // close by: worried, no shout
        {"shelter", 8.0f, true, 1.0f, 0, 0.35f, 0.75f, 0},
        {"hide", 8.0f, true, 1.0f, 0, 0, 0, 0.6f},
    };
    for (const Case& c : cases) {
        near(c.kind, c.d);
        const FaceRig* f = face(c.kind);
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.d) + " m");
        EXPECT_EQ(!f->skip, c.on);
        // Beyond the 22 m the rig is skipped, so its weights say nothing and are not compared.
        if (!c.on) continue;
        EXPECT_FLOAT_EQ(f->head_w, c.head_w);
        EXPECT_FLOAT_EQ(f->shout, c.shout);
        EXPECT_FLOAT_EQ(f->worry, c.worry);
        EXPECT_FLOAT_EQ(f->cold, c.cold);
        EXPECT_FLOAT_EQ(f->fear, c.fear);
    }
    // Helped, the shelter's survivor is only a little cold and the hiding one hardly afraid; a
    // looter close by frightens the hiding one again, and it watches him, not the survivor.
    bag({{"water", 2}, {"canned", 2}});
    score->give(holder(of_kind("shelter")));
    score->give(holder(of_kind("hide")));
    near("shelter", 8.0f);
    EXPECT_FLOAT_EQ(face("shelter")->cold, 0.25f);
    EXPECT_FLOAT_EQ(face("shelter")->worry, 0.0f);
    // CHEER_S is 5 s and just one step of 0.1 s has passed since the supplies were given, so the
    // cheer is still near its start.
    EXPECT_GT(face("shelter")->smile, 0.8f) << "the thank-you cheer smiles";
    near("hide", 18.0f);
    EXPECT_FLOAT_EQ(face("hide")->fear, 0.15f);
    EXPECT_FLOAT_EQ(face("hide")->head_w, 0.0f);
    engine::Node3D* looter = m->add_child(std::make_unique<engine::Node3D>("Looter"));
    looter->set_meta("state", std::string("walk"));
    // 20 m lies within the 32 m at which a looter counts as near. The survivor stays where near()
    // left them, 18 m off and outside the 14 m for turning, so a head weight of 1 can only come
    // from the looter.
    looter->set_global_position(holder(of_kind("hide")).get_global_position() + front(of_kind("hide")) * 20.0f);
    m->threats->looter = looter;
    score->_update_stranded(0.1);
    EXPECT_FLOAT_EQ(face("hide")->fear, 1.0f);
    EXPECT_FLOAT_EQ(face("hide")->head_w, 1.0f) << "18 m from the survivor, it still turns to the looter";
}

TEST_F(StrandedTest, TheInjuredWincesEveryFewSecondsUntilHelped) {
    place("injured", {roof(30.0f, -45.0f, 10.0f, 10.0f, 12.0f)});
    ASSERT_EQ(score->stranded.size(), 1u);
    FaceRig* f = score->stranded[0].face.get();
    if (!f) GTEST_SKIP() << "the character models are not built";
    stand_at(holder(0).get_global_position() + front(0) * 8.0f);
    int winces = 0;
    for (int i = 0; i < 300; ++i) {  // 30 s; the rig's own decay is left out, so count the raises
        const float before = f->hurt;
        score->_update_stranded(0.1);
        if (f->hurt > before) {
            ++winces;
            EXPECT_GE(f->hurt, 0.6f);
            EXPECT_LE(f->hurt, 0.9f);
            // Zeroed by hand after each wince, since otherwise a weaker one following a stronger
            // would not show as a rise and would go uncounted.
            f->hurt = 0.0f;
        }
    }
    // With gaps of 7 s the winces fall at 7, 14, 21 and 28 s, which makes 4 in the 30 s; with gaps
    // of 3 s there are about 10, so 11 leaves one to spare.
    EXPECT_GE(winces, 4);  // one every 3 to 7 s
    EXPECT_LE(winces, 11);
    EXPECT_FLOAT_EQ(f->worry, 0.4f);
    bag({{"water", 1}, {"canned", 1}, {"bandage", 1}});
    score->give(holder(0));
    // 10 s is longer than the longest gap of 7 s, so a wince timer still running would have shown
    // itself. It also outlasts the 5 s cheer.
    for (int i = 0; i < 100; ++i) score->_update_stranded(0.1);
    EXPECT_FLOAT_EQ(f->hurt, 0.0f) << "helped, the pain is seen to";
    EXPECT_FLOAT_EQ(f->worry, 0.0f);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Through the run save: a continued run keeps the score's tallies and who was helped.
TEST_F(StrandedTest, AContinuedRunKeepsTheScore) {
    place("signal,shelter");
    ASSERT_GE(score->stranded.size(), 2u);
    bag({{"water", 1}, {"canned", 1}});
    score->give(holder(of_kind("shelter")));
    score->garden = true;
    score->deep = {"shop"};
    m->save_run();
    // Restarting in between wipes the tallies, as the next two checks confirm, so what is found
    // after load_run() must have come from the save.
    m->restart_run();
    EXPECT_FALSE(score->garden);
    EXPECT_EQ(score->helped_count(), 0);
    ASSERT_TRUE(m->load_run());
    EXPECT_TRUE(score->garden);
    EXPECT_EQ(score->deep, (std::set<std::string>{"shop"}));
    EXPECT_TRUE(score->stranded[size_t(of_kind("shelter"))].helped);
    EXPECT_FALSE(score->stranded[size_t(of_kind("signal"))].helped);
}
}  // namespace
}  // namespace game
