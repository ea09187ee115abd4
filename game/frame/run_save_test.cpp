/*
 * Checks saving and continuing a run against fakes that stand in for the world and the progress
 * services. Most tests fill one rig, save it or write a handmade dictionary as run.save, then load
 * into a second, fresh rig and compare. The two rigs share no memory, so whatever arrives in the
 * second has passed through the file. The fakes log selected calls into one list, which also lets
 * the order of a continue be checked. Further tests cover failed writes, damaged text, overlong
 * lists and the seed files of the fuzz targets.
 */
#include "game/frame/run_save.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/core/json.h"
#include "engine/core/value_text.h"
#include "game/frame/test_user_dir.h"

namespace game {
namespace {

using engine::Array;
using engine::Dictionary;
using engine::UserFiles;
using engine::Variant;

// Hands out a fixed state when saved and remembers what it was given when restored. An unset
// restored means restore was never called, which differs from being called with an empty part.
struct FakeComponent : SaveComponent {
    std::string name;
    Variant state;
    std::vector<std::string>* calls = nullptr;
    std::optional<Variant> restored;
    Variant save_state() const override { return state; }
    void restore(const Variant& part) override {
        restored = part;
        if (calls) calls->push_back("restore " + name);
    }
};

// The main node's side, recording what a continued run asks of it.
struct FakeWorld : RunWorld {
    // The fields down to interactables are what a save reads from the world, and a load writes
    // many of them back; those after it only record what a load asked for.
    bool live = true;
    std::string survivor = "rider";
    std::vector<std::string> boons;
    int64_t boon_day_v = 0;
    bool revive = false;
    double clock = 0.0;
    std::vector<BagSlot> stash_v;
    bool pit = true;
    bool lit = false;
    double fuel = FIRE_FUEL;
    std::vector<StructRecord> structs;
    std::vector<LootFind> loot;
    std::vector<UsedEntry> used;
    std::map<int64_t, double> storms;
    int64_t looters = 0;
    Dictionary raft;
    engine::Vector3 pos{0.0f};
    double facing = 0.0;
    // Indexed by the number of the SavePart, in the order of the names in the constructor:
    // parts[0] is events, parts[3] landmarks and parts[4] plan.
    FakeComponent parts[6];
    // Clearing a flag makes component() return null for that part, which plays a world that lacks
    // it.
    bool has_part[6] = {true, true, true, true, true, true};
    int64_t interactables = 0;

    std::vector<std::string> calls;
    std::vector<StructRecord> placed;
    // Kept apart to show which way a searched object was restored: by uid through mark_used, or by
    // list position through mark_used_at.
    std::vector<std::pair<int64_t, bool>> used_uid, used_index;
    std::optional<std::pair<engine::Vector3, double>> player_placed;
    int banner_day = 0;
    double water_y = -1.0;

    FakeWorld() {
        const char* names[] = {"events", "wires", "traps", "landmarks", "plan", "score"};
        for (int i = 0; i < 6; ++i) {
            parts[i].name = names[i];
            // The parts log into this object's own list, so restores and world calls land in one
            // sequence. A copied FakeWorld would have parts that still log into the first one, so
            // the tests use it by reference.
            parts[i].calls = &calls;
        }
    }

    bool run_live() const override { return live; }
    std::string run_survivor() const override { return survivor; }
    std::vector<std::string> run_boons() const override { return boons; }
    int64_t boon_day() const override { return boon_day_v; }
    bool revive_used() const override { return revive; }
    double run_clock() const override { return clock; }
    std::vector<BagSlot> stash() const override { return stash_v; }
    bool camp_pit_exists() const override { return pit; }
    bool camp_lit() const override { return lit; }
    double camp_fuel() const override { return fuel; }
    std::vector<StructRecord> built_structures() const override { return structs; }
    std::vector<LootFind> loose_loot() const override { return loot; }
    std::vector<UsedEntry> used_entries() const override { return used; }
    std::map<int64_t, double> storm_at() const override { return storms; }
    int64_t looters_driven() const override { return looters; }
    Dictionary raft_state() const override { return raft; }
    engine::Vector3 player_pos() const override { return pos; }
    double player_facing() const override { return facing; }
    SaveComponent* component(SavePart p) override {
        const int i = int(p);
        return has_part[i] ? &parts[i] : nullptr;
    }

    void mark_interaction_grid_stale() override { calls.push_back("grid stale"); }
    // Empties the stash and the loot as a fresh run would. A load that filled them before
    // restarting would lose them, and the comparisons after the load would fail.
    void restart_run() override {
        calls.push_back("restart");
        stash_v.clear();
        loot.clear();
    }
    void set_player_water_y(double y) override { water_y = y; }
    void set_run_boons(const std::vector<std::string>& b, int64_t d) override {
        boons = b;
        boon_day_v = d;
        calls.push_back("boons");
    }
    void apply_run_mods() override { calls.push_back("mods"); }
    void set_stash(const std::vector<BagSlot>& s) override { stash_v = s; }
    void set_storm_at(const std::map<int64_t, double>& s) override { storms = s; }
    void set_looters_driven(int64_t n) override { looters = n; }
    void spawn_raft(const Dictionary& r) override {
        raft = r;
        calls.push_back("raft");
    }
    void set_camp_fire(bool l, double f) override {
        lit = l;
        fuel = f;
    }
    void replace_loot(const std::vector<LootFind>& l) override { loot = l; }
    int64_t interactable_count() const override { return interactables; }
    // Claims to have found whatever uid it is given, so these tests see which entries were passed
    // on, not whether the town has such an object.
    bool mark_used(const UsedEntry& u) override {
        used_uid.emplace_back(u.uid, u.searched);
        return true;
    }
    void mark_used_at(int64_t index, bool searched, bool) override { used_index.emplace_back(index, searched); }
    void set_revive_used(bool u) override { revive = u; }
    void set_run_clock(double s) override { clock = s; }
    void place_structure(const StructRecord& r) override { placed.push_back(r); }
    void place_player(const engine::Vector3& p, double f) override { player_placed = {p, f}; }
    void show_resumed_banner(int day) override { banner_day = day; }
    void refloat_and_wash_up(int day) override { calls.push_back("wash up " + std::to_string(day)); }
};

// Keeps the day numbers given to check_days and counts the upload requests, so a test can tell
// both that they happened and how often.
struct FakeServices : ProgressServices {
    std::vector<int> days;
    int save_requests = 0;
    void event(std::string_view, const Dictionary&) override {}
    void check_meta(const Meta&) override {}
    void check_days(int d) override { days.push_back(d); }
    void request_save() override { ++save_requests; }
};

// A fresh set of run objects wired to one RunSave.
struct RunRig {
    // The save holds plain pointers to the other members, so a rig has to stay where it was built
    // and must not be copied.
    DayCycle cycle;
    Survival survival;
    Meta meta;
    FakeWorld world;
    FakeServices services;
    RunSave save;
    RunRig() {
        save.day_cycle = &cycle;
        save.survival = &survival;
        save.meta = &meta;
        save.world = &world;
        save.services = &services;
        // Both start from a fresh run, so a test sets just the values it cares about and can rely
        // on the rest, such as full hunger.
        cycle.start_run();
        survival.reset();
    }
};

class RunSaveTest : public ::testing::Test {
protected:
    // Writes a dictionary as run.save in the text notation.
    static void write_save(const Dictionary& d) {
        // Written on the spot and not through the background writer, so the file is there when the
        // call returns. A failed assertion here leaves this helper only; the calling test runs on.
        ASSERT_TRUE(UserFiles::write_atomic(RunSave::RUN_SAVE, engine::write_value_text(d)));
    }
    // The least a test needs for a save that loads: a version, a survivor and a day. Each test
    // adds the keys it is about, and the absent ones take their defaults.
    static Dictionary minimal(int64_t v = 2) {
        Dictionary d;
        d.set("v", v);
        d.set("survivor", "rider");
        d.set("day", 3);
        return d;
    }
    TestUserDir user_dir;
};

// `count` bag slots of one item, as a save writes them.
Array slot_list(const char* id, int n, int count) {
    Array list;
    for (int i = 0; i < count; ++i) list.push_back(bag_slot_to_variant({id, n, 0}));
    return list;
}

// A bridge is described by its spot, with two vectors in it, and not by pos and yaw as the other
// structures here are. The round trip compares the whole spot dictionary.
StructRecord bridge(double x) {
    StructRecord r;
    r.kind = "bridge";
    r.spot.set("a", engine::Vector3(float(x), 4.0f, 2.0f));
    r.spot.set("n", engine::Vector3(0.0f, 0.0f, 1.0f));
    return r;
}

TEST_F(RunSaveTest, DayFourRoundTrip) {
    RunRig a;
    // Saved at the very start of day 4, while a continued run resumes at 0.09 of the day. The
    // check on the fraction below therefore shows that the time of day comes from the load and not
    // from the file.
    a.cycle.set_day(4, 0.0);
    a.survival.hunger = 61.5;
    a.survival.thirst = 44.25;
    a.survival.health = 87.0;
    a.survival.warmth = 18.5;  // a freezing survivor stays freezing
    a.survival.sick_t = 12.5;
    a.survival.bag = {{"plank", 7, 0}, {"axe", 1, 33}, {"canned", 2, 0}};
    a.survival.crafted_ever = {"axe", "campfire"};
    FakeWorld& w = a.world;
    w.survivor = "lifeguard";
    w.boons = {"packrat", "iron_gut"};
    w.boon_day_v = 3;
    w.revive = true;
    w.clock = 1234.5;
    w.stash_v = {{"rope", 4, 0}, {"fuel", 1, 0}};
    w.lit = true;
    w.fuel = 120.0;
    StructRecord pit;
    pit.kind = "firepit";
    pit.pos = {1.0f, 9.5f, -3.0f};
    pit.lit = true;
    pit.fuel = 120.0;
    StructRecord lean;
    lean.kind = "lean_to";
    lean.pos = {2.0f, 9.5f, -4.0f};
    lean.yaw = 1.2;
    StructRecord boiler;
    boiler.kind = "boiler";
    boiler.pos = {0.5f, 9.5f, 1.0f};
    boiler.stock = 3;
    w.structs = {bridge(3.0), pit, lean, boiler};
    // One find names its building and the other does not, so both forms of a loot entry are
    // written and read back.
    w.loot = {{"bandage", 2, {4.0f, 1.0f, 5.0f}, 1, std::string("pharmacy")}, {"scrap", 1, {1.0f, 2.0f, 3.0f}, 0, {}}};
    w.used = {{17, true, false}, {4, false, false}};
    w.storms = {{3, 0.31}, {4, 0.22}, {6, 0.45}};
    w.looters = 2;
    w.raft.set("pos", engine::Vector3(10.0f, 10.0f, 10.0f));
    w.raft.set("yaw", 0.5);
    w.pos = {5.0f, 10.2f, -7.0f};
    w.facing = -2.25;
    Dictionary collapse;
    collapse.set("key", "-25_30");
    collapse.set("at", 0.3);
    collapse.set("down", Array{});
    w.parts[0].state = collapse;
    w.parts[3].state = Array{"old_mill"};
    Dictionary plan;
    plan.set("lz", 2);
    w.parts[4].state = plan;
    a.save.save_run();
    // There is no wait for the writer between the save and this check, so a save that was only
    // just handed over already has to count as present.
    ASSERT_TRUE(RunSave::has_run_save());
    // The check gets the days behind the survivor, not the current one: saving on day 4 reports 3.
    EXPECT_EQ(a.services.days, std::vector<int>{3});
    EXPECT_EQ(a.services.save_requests, 1);

    // The storm days stay whole numbers in the text.
    const Dictionary info = RunSave::run_save_info();
    ASSERT_FALSE(info.empty());
    // A key that came back as text or as a real number would be skipped on loading and its storm
    // lost.
    for (const auto& [k, v] : engine::rec_dict(info, "storm_at")) EXPECT_TRUE(k.is_int());
    EXPECT_EQ(engine::rec_int(info, "v", 0), 2);

    RunRig b;
    // The saved survivor is taken only when this player has unlocked it. Without this line the
    // load would keep the rider and the next check but one would fail.
    b.meta.unlocked = {"rider", "lifeguard"};
    ASSERT_TRUE(b.save.load_run());
    EXPECT_EQ(b.meta.survivor, "lifeguard");
    EXPECT_EQ(b.cycle.day, 4);
    EXPECT_DOUBLE_EQ(b.cycle.fraction(), 0.09);
    EXPECT_DOUBLE_EQ(b.cycle.level, 10.0);
    EXPECT_FALSE(b.cycle.paused);
    EXPECT_DOUBLE_EQ(b.world.water_y, 10.0);
    EXPECT_EQ(b.world.banner_day, 4);
    EXPECT_DOUBLE_EQ(b.survival.hunger, 61.5);
    EXPECT_DOUBLE_EQ(b.survival.thirst, 44.25);
    EXPECT_DOUBLE_EQ(b.survival.warmth, 18.5);
    EXPECT_DOUBLE_EQ(b.survival.sick_t, 12.5);
    EXPECT_EQ(b.survival.bag, a.survival.bag);
    EXPECT_EQ(b.survival.crafted_ever, a.survival.crafted_ever);
    EXPECT_EQ(b.world.stash_v, w.stash_v);
    EXPECT_EQ(b.world.boons, w.boons);
    EXPECT_EQ(b.world.boon_day_v, 3);
    EXPECT_TRUE(b.world.revive);
    EXPECT_DOUBLE_EQ(b.world.clock, 1234.5);
    EXPECT_TRUE(b.world.lit);
    EXPECT_DOUBLE_EQ(b.world.fuel, 120.0);
    EXPECT_EQ(b.world.storms, w.storms);
    EXPECT_EQ(b.world.looters, 2);
    EXPECT_EQ(b.world.raft, w.raft);
    ASSERT_TRUE(b.world.player_placed);
    EXPECT_EQ(b.world.player_placed->first, w.pos);
    EXPECT_DOUBLE_EQ(b.world.player_placed->second, -2.25);
    ASSERT_EQ(b.world.loot.size(), 2u);
    EXPECT_EQ(b.world.loot[0].bld, std::optional<std::string>("pharmacy"));
    EXPECT_EQ(b.world.loot[0].count, 2);
    EXPECT_FALSE(b.world.loot[1].bld.has_value());
    EXPECT_EQ(b.world.used_uid, (std::vector<std::pair<int64_t, bool>>{{17, true}, {4, false}}));
    ASSERT_EQ(b.world.placed.size(), 4u);
    EXPECT_TRUE(b.world.placed[0].is_bridge());
    EXPECT_EQ(b.world.placed[0].spot, w.structs[0].spot);
    EXPECT_EQ(b.world.placed[1].kind, "firepit");
    EXPECT_TRUE(b.world.placed[1].lit);
    EXPECT_DOUBLE_EQ(b.world.placed[1].fuel, 120.0);
    EXPECT_EQ(b.world.placed[2].yaw, std::optional<double>(1.2));
    EXPECT_EQ(b.world.placed[3].stock, 3);
    // Going through the optional is sound only because restore was called for these parts; the
    // list of calls at the end confirms it for all six.
    EXPECT_EQ(*b.world.parts[0].restored, Variant(collapse));
    EXPECT_EQ(*b.world.parts[3].restored, Variant(Array{"old_mill"}));
    EXPECT_EQ(*b.world.parts[4].restored, Variant(plan));

    // The order of the continue: a fresh run first, then the components in their order.
    const std::vector<std::string> expected = {"grid stale",       "restart",         "boons",
                                               "mods",             "restore events",  "restore wires",
                                               "restore traps",    "restore landmarks", "restore plan",
                                               "restore score",    "raft",            "wash up 4"};
    // Just the calls that log themselves are compared. Setting the stash, the loot, the storms or
    // the structures leaves no entry, so their place in the order is not fixed here. All six parts
    // are restored, including the three that were given no state.
    EXPECT_EQ(b.world.calls, expected);
}

TEST_F(RunSaveTest, WrittenAtTheEndOfEachDawnSurgeAndNotFromTheMenu) {
    RunRig a;
    a.cycle.surge_finished.connect([&](int) { a.save.save_run(); });
    // Starts just short of midnight's end of the day so that the loop crosses into day 4 within a
    // moment. The 720 steps of a sixtieth make 12 seconds, enough for the surge to finish and fire
    // the signal.
    a.cycle.set_day(3, 0.999);
    for (int i = 0; i < 60 * 12; ++i) a.cycle.update(1.0 / 60.0);  // dawn of day 4 and its surge
    ASSERT_TRUE(RunSave::has_run_save());
    EXPECT_EQ(engine::rec_int(RunSave::run_save_info(), "day", 0), 4);
    // One entry means one save in those 12 seconds: the signal fired once, on day 4, with three
    // days behind the survivor.
    EXPECT_EQ(a.services.days, std::vector<int>{3});

    // Back to the menu mid-day: nothing new is written, CONTINUE brings back the last dawn.
    a.survival.hunger = 10.0;
    a.world.live = false;
    // With the run no longer live this writes nothing. Had it written, the load below would bring
    // back a hunger of 10 in place of the 100 saved at dawn.
    a.save.save_run();
    RunRig b;
    ASSERT_TRUE(b.save.load_run());
    EXPECT_EQ(b.cycle.day, 4);
    EXPECT_DOUBLE_EQ(b.survival.hunger, 100.0);
}

TEST_F(RunSaveTest, NothingIsSavedOnceTheRunIsOver) {
    RunRig a;
    a.world.live = false;
    a.save.save_run();
    EXPECT_FALSE(RunSave::has_run_save());
    // Neither the file nor the day check happens for a run that is not live.
    EXPECT_TRUE(a.services.days.empty());
}

TEST_F(RunSaveTest, AFailedWriteKeepsTheOldSaveAndSaysSo) {
    RunRig a;
    a.cycle.set_day(3);
    a.save.save_run();
    // Read while the day 3 save is the latest, to be compared byte for byte after the day 5 save
    // has failed.
    const std::string before = *UserFiles::read_text(RunSave::RUN_SAVE);
    EXPECT_EQ(RunSave::take_failure_notice(), "");  // it landed
    a.cycle.set_day(5);
    // Makes the write fail once the temporary file exists but before it takes the place of
    // run.save, the moment at which a careless write could harm the old save. The hook is global,
    // so it has to be cleared again or later writes would fail too.
    UserFiles::fault_after_temp_write = [] { return true; };
    engine::LogCapture log;
    a.save.save_run();
    // The hook may be cleared only after the writer thread has met it. Without this wait the write
    // could start late, find no fault and land.
    UserFiles::wait_for_writes();  // the writer thread's write, failed
    UserFiles::fault_after_temp_write = nullptr;
    EXPECT_EQ(RunSave::take_failure_notice(), RunSave::SAVE_FAILED);
    // Asking hands the notice over, so a game that asks every frame shows it once.
    EXPECT_EQ(RunSave::take_failure_notice(), "");  // taken
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "run save failed"), 1u);
    EXPECT_EQ(*UserFiles::read_text(RunSave::RUN_SAVE), before);
    // Days 3 and 5 were saved, so the checks got 2 and 4; the second went out although its write
    // failed.
    EXPECT_EQ(a.services.days, (std::vector<int>{2, 4}));  // the checks and the upload still happen
    EXPECT_EQ(a.services.save_requests, 2);
}

TEST_F(RunSaveTest, NotARunSave) {
    RunRig good;
    good.cycle.set_day(4);
    good.save.save_run();
    const std::string text = *UserFiles::read_text(RunSave::RUN_SAVE);

    Dictionary v3 = minimal();
    v3.set("v", 3);
    Dictionary v_text = minimal();
    v_text.set("v", "2");
    // Each text fails for its own reason: a version from the future, a version stored as text, a
    // list in place of a dictionary, a torn file, an empty one, and a good dictionary followed by
    // stray words.
    const std::string cases[] = {
        engine::write_value_text(v3),
        engine::write_value_text(v_text),
        "[1, 2, 3]",
        text.substr(0, text.size() / 2),  // torn in the middle
        "",
        "{ \"v\": 2, \"day\": 4 } trailing",
    };
    for (const std::string& c : cases) {
        ASSERT_TRUE(UserFiles::write_atomic(RunSave::RUN_SAVE, c));
        EXPECT_TRUE(RunSave::run_save_info().empty()) << c.substr(0, 60);
        RunRig r;
        // Day 6 appears in none of the texts, so a load that touched the cycle before refusing the
        // save would show.
        r.cycle.set_day(6, 0.5);
        EXPECT_FALSE(r.save.load_run()) << c.substr(0, 60);
        // The grid is marked stale before the save is looked at, so that one call is expected even
        // from a refused load. A restart in this list would mean the current run was thrown away
        // for nothing.
        EXPECT_EQ(r.world.calls, std::vector<std::string>{"grid stale"});
        EXPECT_EQ(r.cycle.day, 6);  // nothing changed
    }
    RunSave::delete_run_save();
    EXPECT_FALSE(RunSave::has_run_save());
    RunSave::delete_run_save();  // no file: nothing to do
}

TEST_F(RunSaveTest, VersionOneUsedEntriesAreListIndexesWithinTheList) {
    // With three interactables the valid positions are 0 to 2, so -1, 3 and 99 fall away. The
    // second value of each entry is the searched flag, which gives {0, true} and {2, false}.
    Dictionary d = minimal(1);
    d.set("used", Array{Array{-1, true, false}, Array{0, true, false}, Array{2, false, true}, Array{3, true, false},
                        Array{99, true, false}});
    write_save(d);
    for (const int64_t game_town : {int64_t(-1), int64_t(3)}) {  // a v1 save names no town data: kept either way
        RunRig r;
        r.save.town_version = game_town;
        r.world.interactables = 3;
        ASSERT_TRUE(r.save.load_run());
        EXPECT_EQ(r.world.used_index, (std::vector<std::pair<int64_t, bool>>{{0, true}, {2, false}})) << game_town;
        EXPECT_TRUE(r.world.used_uid.empty());
    }
}

// Searched objects are kept by uid, and uids follow the town's build order: a save made for other
// town data (or naming it unreadably) restores none of them; one that names no town keeps them.
TEST_F(RunSaveTest, SearchedObjectsNeedTheSameTownData) {
    RunRig a;
    a.save.town_version = 3;
    a.world.used = {{7, true, false}, {9, false, true}};
    a.save.save_run();
    EXPECT_EQ(engine::rec_int(RunSave::run_save_info(), "town", -1), 3);
    const Dictionary written = RunSave::run_save_info();
    struct Case {
        Variant saved_town;  // Nil: the key is removed
        int64_t game_town;
        bool restored;
    };
    // A save is refused its searched objects only when the game knows its own town version and the
    // save names a different or unreadable one. With -1 on the game's side there is nothing to
    // compare, so even a saved 2 is kept.
    const Case cases[] = {
        {Variant(3), 3, true},     {Variant(2), 3, false},   {Variant(), 3, true},
        {Variant("3"), 3, false},  {Variant(-4), 3, false},  {Variant(2), -1, true},
        {Variant(), -1, true},
    };
    for (const Case& c : cases) {
        Dictionary d = written;
        // The key has to be erased and not set to Nil, because a town key with an unusable value
        // counts as named and the objects would be dropped.
        if (c.saved_town.is_nil()) d.erase("town");
        else d.set("town", c.saved_town);
        write_save(d);
        RunRig r;
        r.save.town_version = c.game_town;
        ASSERT_TRUE(r.save.load_run());
        const std::vector<int64_t> want = c.restored ? std::vector<int64_t>{7, 9} : std::vector<int64_t>{};
        std::vector<int64_t> got;
        for (const auto& [uid, searched] : r.world.used_uid) got.push_back(uid);
        EXPECT_EQ(got, want) << "saved town " << engine::write_value_text(c.saved_town) << ", game " << c.game_town;
        // A town mismatch costs the searched objects alone; the load still succeeds.
        EXPECT_EQ(r.survival.hunger, a.survival.hunger);  // the rest of the save still restores
    }
}

TEST(TownVersion, ReadFromNearRoofs) {
    // Zero is a valid version, while a negative number, a number in quotes, a list, a torn text
    // and an empty one all give -1.
    const struct {
        const char* json;
        int64_t want;
    } cases[] = {
        {R"({"all": [], "version": 4})", 4}, {R"({"version": 0})", 0},     {R"({"all": []})", -1},
        {R"({"version": "4"})", -1},         {R"({"version": -2})", -1},   {R"([1, 2])", -1},
        {"{\"version\": ", -1},             {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(RunSave::town_version_of(c.json), c.want) << c.json;
}

TEST_F(RunSaveTest, MissingOptionalKeysTakeFreshRunState) {
    Dictionary d = minimal();
    d.set("pos", engine::Vector3(1.0f, 2.0f, 3.0f));
    write_save(d);
    RunRig r;
    // Set to values a fresh run would not have, so the checks below show that the load resets them
    // and does not merely leave them alone.
    r.world.lit = true;
    r.survival.warmth = 30.0;
    ASSERT_TRUE(r.save.load_run());
    EXPECT_DOUBLE_EQ(r.survival.warmth, 100.0);  // a save from before warmth was kept: fully warm
    // A part missing from the save must not be restored at all, not even with an empty value.
    for (const FakeComponent& c : r.world.parts) EXPECT_FALSE(c.restored) << c.name;
    EXPECT_FALSE(r.world.revive);
    EXPECT_DOUBLE_EQ(r.world.clock, 0.0);
    EXPECT_DOUBLE_EQ(r.world.fuel, FIRE_FUEL);
    EXPECT_FALSE(r.world.lit);
    EXPECT_EQ(r.world.calls.back(), "wash up 3");
    // An empty raft dictionary means there is no raft, so spawn_raft must not be called.
    EXPECT_EQ(std::count(r.world.calls.begin(), r.world.calls.end(), "raft"), 0);
    EXPECT_EQ(r.meta.survivor, "rider");
}

TEST_F(RunSaveTest, InvalidEntriesAreDroppedAndTheRestKept) {
    Dictionary d = minimal();
    d.set("survivor", "nurse");  // not unlocked: the current choice stays
    d.set("hunger", 250.0);      // out of range: default
    d.set("thirst", "wet");      // wrong type: default
    d.set("health", 42);         // a whole number reads as a real
    d.set("sick", -3.0);
    d.set("day", 12);
    Dictionary slot_ok;
    slot_ok.set("id", "canned");
    slot_ok.set("n", 99);  // clamped to the stack
    Dictionary slot_unknown;
    slot_unknown.set("id", "laser");
    slot_unknown.set("n", 1);
    Dictionary slot_tool;
    slot_tool.set("id", "axe");
    slot_tool.set("n", -4);
    slot_tool.set("dur", 9999);
    // Two of the four entries survive. The canned food is cut from 99 to its stack of 5, and the
    // axe goes from -4 to 1 with its wear value brought down from 9999 to 40; the unknown item and
    // the bare text are skipped.
    d.set("bag", Array{slot_ok, slot_unknown, Variant("plank"), slot_tool});
    d.set("stash", slot_list("rope", 1, 12));
    Dictionary odd_struct;
    odd_struct.set("kind", "castle");
    odd_struct.set("pos", engine::Vector3(0.0f));
    Dictionary no_pos;
    no_pos.set("kind", "firepit");
    Dictionary old_lean;
    old_lean.set("kind", "lean_to");
    old_lean.set("pos", Array{1.0, 2.0, 3.0});
    old_lean.set("fuel", -50.0);
    // Only the lean_to is placed: castle is no known kind, the firepit has no position and 7 is no
    // record. Its position as a plain list of three numbers is accepted, and its negative fuel
    // becomes the default.
    d.set("structs", Array{odd_struct, no_pos, old_lean, Variant(7)});
    // A count of 0 is raised to 1, so that water is kept. The others go: an unknown item, an entry
    // cut short and a position that is text.
    d.set("loot", Array{Array{"laser", 1, engine::Vector3(0.0f), 0}, Array{"water", 0, engine::Vector3(1.0f), 0},
                        Array{"water", 1}, Array{"fuel", 1, "here", 0}});
    d.set("used", Array{Array{"7", true, false}, Array{8, true, false}, Array{9}});
    Dictionary storms;
    // Only day 3 remains. The keys 4.0 and "5" are not whole numbers by type, 7.5 is no fraction
    // of a day and day 9 is past the last.
    storms.set(3, 0.3);
    storms.set(4.0, 0.2);
    storms.set("5", 0.4);
    storms.set(6, 7.5);
    storms.set(9, 0.3);
    d.set("storm_at", storms);
    d.set("boons", Array{"packrat", "packrat", "flying", 3, "tinkerer"});
    d.set("crafted", Array{"axe"});  // wrong type: nothing crafted
    write_save(d);

    RunRig r;
    ASSERT_TRUE(r.save.load_run());
    EXPECT_EQ(r.meta.survivor, "rider");
    EXPECT_EQ(r.cycle.day, 2);  // day 12 is out of range: the first day a save can hold
    EXPECT_DOUBLE_EQ(r.survival.hunger, 100.0);
    EXPECT_DOUBLE_EQ(r.survival.thirst, 100.0);
    EXPECT_DOUBLE_EQ(r.survival.health, 42.0);
    EXPECT_DOUBLE_EQ(r.survival.sick_t, 0.0);
    EXPECT_EQ(r.survival.bag, (std::vector<BagSlot>{{"canned", 5, 0}, {"axe", 1, 40}}));
    EXPECT_EQ(r.world.stash_v.size(), 10u);
    ASSERT_EQ(r.world.placed.size(), 1u);
    EXPECT_EQ(r.world.placed[0].kind, "lean_to");
    EXPECT_FALSE(r.world.placed[0].yaw.has_value());  // faces the survivor's way
    EXPECT_DOUBLE_EQ(r.world.placed[0].fuel, FIRE_FUEL);
    ASSERT_EQ(r.world.loot.size(), 1u);
    EXPECT_EQ(r.world.loot[0].item, "water");
    EXPECT_EQ(r.world.loot[0].count, 1);
    EXPECT_EQ(r.world.used_uid, (std::vector<std::pair<int64_t, bool>>{{8, true}}));
    EXPECT_EQ(r.world.storms, (std::map<int64_t, double>{{3, 0.3}}));
    EXPECT_EQ(r.world.boons, (std::vector<std::string>{"packrat", "tinkerer"}));
    EXPECT_TRUE(r.survival.crafted_ever.empty());
    EXPECT_FALSE(r.world.player_placed);  // no position saved: the survivor stays at the spawn
}

// Lists far longer than any run can fill (as in a save made by hand or damaged) are read only to
// the cap; the rest is dropped with one line.
TEST_F(RunSaveTest, OverlongListsAreCutWithOneLine) {
    // Written compactly by hand: 100,000 finds still fit the reader's size limit.
    const auto list = [](const char* entry, size_t n) {
        std::string out = "[";
        for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string(entry);
        return out + "]";
    };
    // Loot is 90,000 over the cap and used is 5 over, which makes the 90,005 in the warning. The
    // boons sit exactly at the cap, so none count as dropped, though all but the first packrat are
    // skipped as repeats.
    const std::string text = R"({"v":2,"survivor":"rider","day":3,"loot":)" +
                             list(R"(["water",1,Vector3(1.0,1.0,1.0),0])", 100000) +
                             R"(,"used":)" + list("[8,true,false]", RunSaveData::LIST_MAX + 5) +
                             R"(,"boons":)" + list(R"("packrat")", RunSaveData::LIST_MAX) + "}";  // at the cap: all read
    ASSERT_TRUE(UserFiles::write_atomic(RunSave::RUN_SAVE, text));

    RunRig r;
    engine::LogCapture log;
    ASSERT_TRUE(r.save.load_run());
    EXPECT_EQ(r.world.loot.size(), RunSaveData::LIST_MAX);
    // Every entry has the same uid, yet all 10,000 arrive: used entries are not checked for
    // repeats as boons are.
    EXPECT_EQ(r.world.used_uid.size(), RunSaveData::LIST_MAX);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "90005 list entries past the limit of 10000 dropped"), 1u);
    // Matches any warning about the run save, so the thousands of skipped boons must not add lines
    // of their own.
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "run save"), 1u);
}

TEST_F(RunSaveTest, TheBagNeverOutgrowsTheRunsSlots) {
    Dictionary d = minimal();
    // Thirty slots pass the reader's own limit of 64, so the cut to 18 has to come from the load,
    // which knows how many slots this run has.
    d.set("bag", slot_list("plank", 10, 30));
    write_save(d);
    RunRig r;
    r.survival.slots = 18;
    ASSERT_TRUE(r.save.load_run());
    EXPECT_EQ(r.survival.bag.size(), 18u);
}

// The run save and meta fuzz targets start from these saves (a day-four run, a veteran's meta
// record): each must still read whole, or the fuzzer spends its time on the text notation again.
TEST(GameFuzzSeeds, SavesAndRecordsStillRead) {
    const std::filesystem::path root(BF_GAME_FUZZ_SEEDS);
    // A missing file reads as empty text and fails the assertion below, so a moved seed is
    // noticed.
    const std::string save = engine::read_file(root / "frame/fuzz_seeds/run_save/run.save").value_or("");
    const std::optional<Variant> parsed = engine::parse_value_text(save);
    ASSERT_TRUE(parsed && parsed->is_dictionary());
    const std::optional<RunSaveData> data = RunSaveData::from_dictionary(parsed->as_dictionary());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->day, 4);
    // A seed with an entry that no longer parses would still load, only with less in it; this
    // catches an item or a kind that was renamed.
    EXPECT_EQ(data->skipped, 0);
    EXPECT_FALSE(data->structs.empty());
    Meta meta;
    std::string why;
    ASSERT_TRUE(meta.load_from_text(engine::read_file(root / "frame/fuzz_seeds/meta/meta.json").value_or(""), &why)) << why;
    EXPECT_EQ(meta.runs, 14);
    int records = 0;
    for (const auto& e : std::filesystem::directory_iterator(root / "services/fuzz_seeds/user_records")) {
        const std::string text = engine::read_file(e.path()).value_or("");
        // Guards the two characters read next, since a shorter file would have no second one.
        ASSERT_GE(text.size(), 2u) << e.path();
        EXPECT_TRUE(std::string("0123").find(text[0]) != std::string::npos) << e.path() << ": the first byte picks the record";
        if (text[1] == '{') { EXPECT_TRUE(engine::parse_json_object(text.substr(1))) << e.path(); }
        ++records;
    }
    // Without a count, an empty folder would pass, as the loop would check nothing.
    EXPECT_GE(records, 4);
}

TEST_F(RunSaveTest, WrittenKeysInOrder) {
    RunRig a;
    // Leaving out the plan shows the difference between the parts: its key is still expected,
    // while a missing events or wires would have no key.
    a.world.has_part[4] = false;  // no plan: written as {}
    a.save.save_run();
    const Dictionary info = RunSave::run_save_info();
    std::vector<std::string> keys;
    for (const auto& [k, v] : info) keys.push_back(k.as_string());
    const std::vector<std::string> expected = {
        "v",         "revive_used", "survivor", "day",    "boons",     "boon_day", "hunger",    "thirst",
        "health",    "warmth",      "sick",        "bag",      "stash",  "crafted",   "camp_lit", "camp_fuel", "structs",
        "loot",      "town",        "used",     "storm_at", "events",  "wires",    "traps",     "landmarks",
        "looters_off", "raft",      "pos",      "facing", "plan",      "score",    "saved",     "clock"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(engine::rec_field(info, "plan").is_dictionary());
    EXPECT_TRUE(engine::rec_dict(info, "plan").empty());
    EXPECT_EQ(engine::rec_string(info, "saved").size(), 19u);  // YYYY-MM-DDTHH:MM:SS
}


// Damaged copies of a real save (bytes flipped, cut, values swapped for other kinds) never crash the
// reader and never yield values out of their ranges.
TEST_F(RunSaveTest, DamagedSavesReadSafely) {
    RunRig a;
    a.cycle.set_day(5);
    a.survival.bag = {{"plank", 7, 0}, {"torch", 1, 90}};
    a.world.stash_v = {{"rope", 2, 0}};
    a.world.loot = {{"bandage", 2, {4.0f, 1.0f, 5.0f}, 1, std::string("pharmacy")}};
    a.world.used = {{3, true, false}};
    a.world.storms = {{3, 0.3}, {4, 0.25}};
    StructRecord pit;
    pit.kind = "firepit";
    pit.pos = {1.0f, 2.0f, 3.0f};
    a.world.structs = {pit};
    // Goes from the live state straight to text without the disk, so 3,000 rounds stay quick and
    // no file is involved.
    const std::string text = engine::write_value_text(a.save.collect().to_dictionary());

    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    engine::Rng rng(99);
    const char swaps[] = "0123456789-.e[]{}\",:xV";
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = text;
        const int edits = 1 + int(rng.randi_range(0, 3));
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng.pick(damaged.size());
            // The last element of the array is the terminating zero, which the subtraction leaves
            // out. The characters are mostly digits and the notation's own signs, so that many
            // damaged texts still parse and reach the record reader.
            damaged[at] = swaps[rng.pick(sizeof(swaps) - 1)];
        }
        // Every seventh round is also cut short, like a file that was only partly written.
        if (round % 7 == 0) damaged.resize(rng.pick(damaged.size()));
        const std::optional<Variant> v = engine::parse_value_text(damaged);
        // Text that no longer parses is a fine outcome and just ends the round; the ranges matter
        // only for a record that was accepted.
        if (!v || !v->is_dictionary()) continue;
        const std::optional<RunSaveData> s = RunSaveData::from_dictionary(v->as_dictionary());
        if (!s) continue;
        ++read;
        EXPECT_GE(s->day, 1);
        EXPECT_LE(s->day, 7);
        EXPECT_TRUE(s->hunger >= 0.0 && s->hunger <= 100.0);
        EXPECT_TRUE(s->health >= 0.0 && s->health <= 100.0);
        EXPECT_TRUE(s->warmth >= 0.0 && s->warmth <= 100.0);
        EXPECT_LE(s->stash.size(), RunSaveData::STASH_SLOTS);
        for (const BagSlot& slot : s->bag) {
            const ItemDef* def = Items::find(slot.id);
            // A null here would be dereferenced two lines on, so this one stops the test, while
            // the others record a failure and go on.
            ASSERT_NE(def, nullptr);
            EXPECT_GE(slot.n, 1);
            EXPECT_LE(slot.n, def->stack);
            EXPECT_GE(slot.dur, 0);
        }
        for (const StructRecord& r : s->structs) EXPECT_TRUE(std::isfinite(r.fuel) && r.fuel >= 0.0);
        for (const auto& [day, at] : s->storm_at) EXPECT_TRUE(day >= 1 && day <= 7 && at >= 0.0 && at <= 1.0);
    }
    EXPECT_GT(read, 100);  // most single edits still parse: the checks above really ran
}

}  // namespace
}  // namespace game
