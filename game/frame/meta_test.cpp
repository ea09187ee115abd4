/*
 * Checks the meta record through real files: the tables, the Supplies arithmetic, unlocking,
 * loading, saving and the boon draw. Most file tests change or load one Meta and then read
 * meta.json into a second one, so that what is compared came from the disk and not from memory.
 * Damaged files are written directly, and the log is captured to count the warnings. The boon
 * tests need no files and rely on seeded generators instead.
 */
#include "game/frame/meta.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "game/frame/test_user_dir.h"

namespace game {
namespace {

using engine::UserFiles;

// Stands in for the progress services and notes the calls, so a test can tell that an unlock
// reported itself exactly once.
struct FakeServices : ProgressServices {
    std::vector<std::string> events;
    int meta_checks = 0, save_requests = 0;
    std::vector<int> days;
    void event(std::string_view name, const engine::Dictionary& params) override {
        // Joins the event's name and its survivor parameter, so one string comparison covers both:
        // "survivor_unlocked:lifeguard".
        events.push_back(std::string(name) + ":" + engine::rec_string(params, "survivor"));
    }
    void check_meta(const Meta&) override { ++meta_checks; }
    void check_days(int d) override { days.push_back(d); }
    void request_save() override { ++save_requests; }
};

// The members are built in the order they are declared, so the user folder is set up before the
// Meta and outlives it.
class MetaTest : public ::testing::Test {
protected:
    Meta loaded_from(std::string_view text) {
        // This is an EXPECT because a gtest ASSERT returns without a value, which a function
        // returning Meta does not allow.
        EXPECT_TRUE(UserFiles::write_atomic(Meta::SAVE_PATH, text));
        Meta m;
        m.load_save();
        return m;
    }
    TestUserDir user_dir;
    Meta meta;
};

TEST(MetaTables, SurvivorsAndBoons) {
    ASSERT_EQ(Meta::SURVIVORS().size(), 3u);
    ASSERT_EQ(Meta::BOONS.size(), 14u);
    EXPECT_EQ(Meta::BOONS.front().id, "deep_lungs");
    EXPECT_EQ(Meta::BOONS.back().id, "warm_blood");
    EXPECT_EQ(Meta::find_boon("scavenger")->name, "Scavenger's Eye");
    const SurvivorDef* nurse = Meta::find_survivor("nurse");
    // Stops the test here on a null pointer, before the lines below read through it.
    ASSERT_NE(nurse, nullptr);
    EXPECT_EQ(nurse->cost, 300);
    EXPECT_DOUBLE_EQ(nurse->heal, 1.5);
    EXPECT_EQ(nurse->kit, (std::vector<KitEntry>{{"bandage", 2}, {"tablets", 3}, {"water", 1}}));
    const SurvivorDef* guard = Meta::find_survivor("lifeguard");
    EXPECT_DOUBLE_EQ(guard->swim_drain, 0.7);
    // The lifeguard's row sets no land speed, so this checks that the field's default of 1.0 comes
    // through.
    EXPECT_DOUBLE_EQ(guard->land, 1.0);
    EXPECT_EQ(Meta::find_survivor("rider")->slots, 2);
    int cost_total = 0;
    for (const SurvivorDef& s : Meta::SURVIVORS()) cost_total += s.cost;
    // 0 + 150 + 300: a changed price shows up here even for a survivor whose cost is not checked
    // singly.
    EXPECT_EQ(cost_total, 450);
}

TEST_F(MetaTest, Banking) {
    struct Row {
        int64_t days;
        bool escaped;
        int64_t items;
        int64_t base, carried, total;
    };
    const Row rows[] = {
        {3, false, 0, 30, 0, 30},     // a death on day 4
        {7, true, 12, 70, 12, 164},   // a rescue on day 7 with 12 items
        {0, false, 0, 0, 0, 0},       // a death on day 1
        {2, false, 9, 20, 0, 20},     // items only count when escaped
    };
    int64_t supplies = 0;
    // One Meta banks all four rows, so the totals add up to 30 + 164 + 0 + 20 = 214, and best_day
    // has to stay 7 although a shorter run comes last.
    for (const Row& r : rows) {
        const RunSummary s = meta.bank_run(r.days, r.escaped, r.items);
        EXPECT_EQ(s.days, r.days);
        EXPECT_EQ(s.base, r.base);
        EXPECT_EQ(s.carried, r.carried);
        EXPECT_EQ(s.total, r.total);
        supplies += r.total;
    }
    EXPECT_EQ(meta.supplies, supplies);
    EXPECT_EQ(meta.lifetime_supplies, supplies);
    EXPECT_EQ(meta.runs, 4);
    EXPECT_EQ(meta.escapes, 1);
    EXPECT_EQ(meta.best_day, 7);

    // Nothing here calls save(): the second Meta finds the sums because bank_run() saved them
    // itself.
    Meta back;
    back.load_save();
    EXPECT_EQ(back.supplies, supplies);
    EXPECT_EQ(back.runs, 4);
}

TEST_F(MetaTest, BankingSaturatesInsteadOfOverflowing) {
    meta.supplies = Meta::COUNT_MAX - 5;
    // Unclamped, 2^62 days times 10 would overflow int64_t. Clamped to COUNT_MAX, the run is worth
    // 2.2e13, which takes supplies from 5 below the cap to the cap.
    meta.bank_run(int64_t(1) << 62, true, int64_t(1) << 62);
    EXPECT_EQ(meta.supplies, Meta::COUNT_MAX);
    EXPECT_GE(meta.lifetime_supplies, 0);
}

TEST_F(MetaTest, UnlockThresholds) {
    FakeServices services;
    meta.services = &services;
    meta.supplies = 149;
    EXPECT_FALSE(meta.can_unlock("lifeguard"));
    EXPECT_FALSE(meta.unlock("lifeguard"));
    // A refused unlock returns before save(), so no file has appeared yet.
    EXPECT_FALSE(UserFiles::exists(Meta::SAVE_PATH));

    meta.supplies = 150;
    EXPECT_TRUE(meta.unlock("lifeguard"));
    EXPECT_EQ(meta.supplies, 0);
    EXPECT_EQ(meta.survivor, "lifeguard");
    EXPECT_EQ(meta.unlocked, (std::vector<std::string>{"rider", "lifeguard"}));
    EXPECT_EQ(services.events, std::vector<std::string>{"survivor_unlocked:lifeguard"});
    EXPECT_EQ(services.meta_checks, 1);
    EXPECT_EQ(services.save_requests, 1);
    Meta back;
    back.load_save();
    EXPECT_EQ(back.survivor, "lifeguard");

    // With Supplies to spare, the refusals below can come only from the id: one is already
    // unlocked, the other is in no table. The balance has to stay untouched.
    meta.supplies = 1000;
    EXPECT_FALSE(meta.unlock("lifeguard"));  // already unlocked
    EXPECT_FALSE(meta.unlock("pirate"));
    EXPECT_EQ(meta.supplies, 1000);
    EXPECT_FALSE(meta.select("nurse"));
    EXPECT_TRUE(meta.select("rider"));
    EXPECT_EQ(meta.survivor_def().id, "rider");
}

TEST_F(MetaTest, LoadRules) {
    Meta m = loaded_from(R"({"survivor": "nurse", "unlocked": ["lifeguard"], "supplies": 40})");
    // The rider is added after the ids from the file, hence the order. The chosen nurse is known
    // but not unlocked, so the choice falls back to the rider.
    EXPECT_EQ(m.unlocked, (std::vector<std::string>{"lifeguard", "rider"}));
    EXPECT_EQ(m.survivor, "rider");
    EXPECT_EQ(m.supplies, 40);

    struct Row {
        const char* text;
        bool tips;
    };
    // The first two rows lack tips_done and follow runs; the third shows that a stored value wins
    // over runs; in the last, "yes" is no boolean, so runs decides again.
    const Row rows[] = {{R"({"runs": 2})", true}, {R"({"runs": 0})", false}, {R"({"runs": 0, "tips_done": true})", true},
                        {R"({"runs": 3, "tips_done": "yes"})", true}};
    for (const Row& r : rows) EXPECT_EQ(loaded_from(r.text).tips_done, r.tips) << r.text;
}

TEST_F(MetaTest, WrongTypesAndRangesCountAsMissing) {
    // One bad field does not spoil the record: each falls back alone. Too large, negative and
    // non-numeric counters become 0, while 5.0 is whole and loads as 5.
    Meta m = loaded_from(R"({
        "supplies": 1e300, "runs": -4, "escapes": "many", "best_day": 5.0, "lifetime_supplies": 99999999999999999999,
        "unlocked": ["nurse", 7, "ghost", "nurse", null], "survivor": 12,
        "journal": {"axe": true, "raft": false, "spear": 1}, "landmarks": ["old_mill"]})");
    EXPECT_EQ(m.supplies, 0);
    EXPECT_EQ(m.runs, 0);
    EXPECT_EQ(m.escapes, 0);
    EXPECT_EQ(m.best_day, 5);
    EXPECT_EQ(m.lifetime_supplies, 0);
    EXPECT_EQ(m.unlocked, (std::vector<std::string>{"nurse", "rider"}));
    EXPECT_EQ(m.survivor, "rider");
    EXPECT_EQ(m.journal, std::vector<std::string>{"axe"});
    // The landmarks are given as a list where a map is expected, so none are taken.
    EXPECT_TRUE(m.landmarks.empty());
}

TEST_F(MetaTest, MissingOrNonObjectFileLeavesFieldsAsTheyAre) {
    // A value other than the default of 0 tells fields left alone from fields reset.
    meta.supplies = 77;
    meta.load_save();  // no file
    EXPECT_EQ(meta.supplies, 77);
    // This is valid JSON but not an object, so it takes the damaged path and not that of a missing
    // file.
    ASSERT_TRUE(UserFiles::write_atomic(Meta::SAVE_PATH, "[1, 2]"));
    meta.load_save();
    EXPECT_EQ(meta.supplies, 77);
}

TEST_F(MetaTest, DamagedFileIsKeptAsBadCopy) {
    // Cut off inside a string, as a half-written file would be. The 420 stands before the cut, so
    // taking any of it would show in supplies.
    const std::string torn = R"({"supplies": 420, "unlocked": ["rider", "nur)";
    ASSERT_TRUE(UserFiles::write_atomic(Meta::SAVE_PATH, torn));
    {
        engine::LogCapture log;
        meta.load_save();
        EXPECT_EQ(log.count(engine::LogLevel::Warning, "meta.json"), 1u);
    }
    EXPECT_EQ(meta.supplies, 0);
    ASSERT_TRUE(UserFiles::exists(Meta::BAD_COPY_PATH));  // kept at once, before anything is saved
    EXPECT_EQ(*UserFiles::read_text(Meta::BAD_COPY_PATH), torn);
    // Loading copies the damaged text but leaves meta.json itself alone; the first save replaces
    // it.
    EXPECT_EQ(*UserFiles::read_text(Meta::SAVE_PATH), torn);
    meta.bank_run(1, false, 0);
    // Later saves leave the copy alone.
    ASSERT_TRUE(UserFiles::write_atomic(Meta::BAD_COPY_PATH, "kept"));
    meta.bank_run(1, false, 0);
    // The copy landed at loading and is no longer pending, so a second write would replace "kept"
    // with the torn text.
    EXPECT_EQ(*UserFiles::read_text(Meta::BAD_COPY_PATH), "kept");
    Meta back;
    back.load_save();
    // Two one-day runs at 10 Supplies each, counted from the defaults and not from the lost 420.
    EXPECT_EQ(back.supplies, 20);
}

// An id map of `n` entries under `key`, beside other progress that must not be taken.
std::string record_with_ids(const char* key, size_t n) {
    std::string text = R"({"supplies": 420, ")" + std::string(key) + R"(": {)";
    // The ids run from r0 to r(n-1), which makes the last one of a full list r4095.
    for (size_t i = 0; i < n; ++i) text += (i ? ",\"r" : "\"r") + std::to_string(i) + "\": true";
    return text + "}}";
}

// Files no play can write: each is refused with its reason in the log, the game starts from the
// defaults and the text goes to meta.json.bad at the first save.
TEST_F(MetaTest, ImpossibleFilesAreTreatedAsDamaged) {
    std::string deep = R"({"journal": )";
    for (int i = 0; i < 100000; ++i) deep += "[";
    // The brackets are balanced, so depth is the one thing wrong with this text.
    deep += std::string(100000, ']') + R"(, "supplies": 420})";
    std::string unlocked = R"({"supplies": 420, "unlocked": [)";
    // The loop adds 4097 entries and the nurse makes 4098. Repeats count towards the limit, since
    // the reader refuses the text before load_from_text() can drop duplicates.
    for (size_t i = 0; i <= Meta::LIST_MAX; ++i) unlocked += "\"rider\",";
    unlocked += "\"nurse\"]}";
    struct Row {
        std::string text;
        const char* reason;
    };
    const Row rows[] = {
        {deep, "nested too deeply"},
        {record_with_ids("journal", 100000), "more than 4096 entries"},
        {record_with_ids("landmarks", Meta::LIST_MAX + 1), "more than 4096 entries"},
        {unlocked, "more than 4096 entries"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(UserFiles::write_atomic(Meta::SAVE_PATH, r.text));
        // Clears the copy left by the row before, so the check at the end of the loop sees this
        // row's copy.
        ASSERT_TRUE(UserFiles::remove(Meta::BAD_COPY_PATH));
        Meta m;
        {
            engine::LogCapture log;
            m.load_save();
            EXPECT_EQ(log.count(engine::LogLevel::Warning, r.reason), 1u) << r.reason;
        }
        EXPECT_EQ(m.supplies, 0);
        EXPECT_TRUE(m.journal.empty());
        EXPECT_EQ(m.unlocked, std::vector<std::string>{"rider"});
        // A missing copy would read as an empty optional, which equals no string, so this also
        // checks that the file exists.
        EXPECT_EQ(UserFiles::read_text(Meta::BAD_COPY_PATH), r.text);
    }
    // A full list is still a record.
    Meta full = loaded_from(record_with_ids("journal", Meta::LIST_MAX));
    EXPECT_EQ(full.supplies, 420);
    EXPECT_EQ(full.journal.size(), Meta::LIST_MAX);
    EXPECT_EQ(full.journal.back(), "r4095");
    EXPECT_FALSE(full.log_recipe("axe"));  // no room: the journal stays loadable
}

// When the copy of a damaged file cannot be written, the damaged file is the only trace of the
// old record: nothing is saved over it until the copy lands, and that is said once.
TEST_F(MetaTest, DamagedFileIsNotReplacedWhileItsCopyFails) {
    const std::string torn = R"({"supplies": 420, "unlocked": ["rider", "nur)";
    ASSERT_TRUE(UserFiles::write_atomic(Meta::SAVE_PATH, torn));
    // A directory under the copy's name blocks the file from being put there, which makes the
    // write fail until the directory is removed.
    std::filesystem::create_directories(user_dir.dir / Meta::BAD_COPY_PATH);  // the copy cannot land
    {
        engine::LogCapture log;
        meta.load_save();
        EXPECT_FALSE(meta.save());
        meta.bank_run(2, false, 0);
        // log_recipe() returns true even now, as the journal has changed in memory; it is the
        // save() after it that has to fail.
        EXPECT_FALSE(meta.log_recipe("axe") && meta.save());
        // Loading and the saves after it all try the copy and fail, yet just the first failure is
        // logged.
        EXPECT_EQ(log.count(engine::LogLevel::Warning, "meta.json.bad could not be written"), 1u);
        EXPECT_EQ(log.count(engine::LogLevel::Warning, "meta save failed"), 0u);
    }
    EXPECT_EQ(UserFiles::read_text(Meta::SAVE_PATH), torn);
    std::filesystem::remove(user_dir.dir / Meta::BAD_COPY_PATH);
    // The same Meta still holds the torn text, so this one call writes the copy first and then the
    // record.
    EXPECT_TRUE(meta.save());
    EXPECT_EQ(UserFiles::read_text(Meta::BAD_COPY_PATH), torn);
    Meta back;
    back.load_save();
    // The two days banked while saving was blocked were kept in memory and reach the disk with
    // this save: 2 * 10.
    EXPECT_EQ(back.supplies, 20);
}

TEST_F(MetaTest, FailedSaveKeepsTheOldFileWhole) {
    meta.supplies = 5;
    ASSERT_TRUE(meta.save());
    meta.supplies = 999;
    // Makes the write fail after the temporary file is written but before it replaces meta.json,
    // the moment at which the old file could be lost.
    UserFiles::fault_after_temp_write = [] { return true; };
    engine::LogCapture log;
    EXPECT_FALSE(meta.save());
    // The hook is shared by all of UserFiles and would make later writes fail too. The check above
    // is an EXPECT, so the test gets here even when it fails.
    UserFiles::fault_after_temp_write = nullptr;
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "meta save failed"), 1u);
    Meta back;
    back.load_save();
    EXPECT_EQ(back.supplies, 5);
}

TEST_F(MetaTest, FileFormat) {
    meta.journal = {"axe"};
    meta.save();
    const std::string text = *UserFiles::read_text(Meta::SAVE_PATH);
    // Checks the two-space indent along with the version, as the line break and the spaces are
    // part of the text searched for.
    EXPECT_NE(text.find("\n  \"version\": 1,"), std::string::npos) << text;
    const auto d = engine::parse_json_object(text);
    ASSERT_TRUE(d);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *d) keys.push_back(k.as_string());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "supplies", "unlocked", "survivor", "journal", "runs",
                                              "escapes", "best_day", "lifetime_supplies", "tips_done", "landmarks"}));
    EXPECT_TRUE(engine::rec_bool(engine::rec_dict(*d, "journal"), "axe", false));
}

TEST_F(MetaTest, JournalLogsOnce) {
    EXPECT_TRUE(meta.log_recipe("axe"));
    // With the file gone, a second save would show by bringing it back.
    ASSERT_TRUE(UserFiles::remove(Meta::SAVE_PATH));
    EXPECT_FALSE(meta.log_recipe("axe"));
    EXPECT_FALSE(UserFiles::exists(Meta::SAVE_PATH));  // not written the second time
}

TEST_F(MetaTest, ResetAll) {
    meta.supplies = 300;
    meta.unlock("nurse");
    meta.reset_all();
    Meta back;
    // A value that is neither the default nor the saved one proves that the 0 below was read from
    // the file.
    back.supplies = 9;
    back.load_save();
    EXPECT_EQ(back.supplies, 0);
    EXPECT_EQ(back.unlocked, std::vector<std::string>{"rider"});
}

TEST(MetaBoons, PoolsAndDeterminism) {
    engine::Rng rng(42);
    const auto all = Meta::roll_boons({}, rng, 14, 4);
    // Asking for 14 on day 4 returns the whole table; the set would be smaller if the shuffle had
    // lost or repeated an id.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 14u);
    const auto late = Meta::roll_boons({}, rng, 14, 5);
    // From day 5 the four LATE_SKIP boons drop out, so 14 were asked for and 10 come back.
    ASSERT_EQ(late.size(), 10u);
    for (const std::string& id : late)
        EXPECT_EQ(std::find(Meta::LATE_SKIP.begin(), Meta::LATE_SKIP.end(), id), Meta::LATE_SKIP.end()) << id;

    std::vector<std::string> owned;
    for (const BoonDef& b : Meta::BOONS) owned.emplace_back(b.id);
    const std::string left = owned[6];
    owned.erase(owned.begin() + 6);
    // Just one boon is not owned, so the three asked for shrink to that one, whatever the
    // generator holds.
    EXPECT_EQ(Meta::roll_boons(owned, rng, 3, 2), std::vector<std::string>{left});
    owned.push_back(left);
    EXPECT_TRUE(Meta::roll_boons(owned, rng).empty());

    // Two generators with one seed have to give the same three cards.
    engine::Rng a(7), b(7);
    const auto first = Meta::roll_boons({"packrat"}, a);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first, Meta::roll_boons({"packrat"}, b));
    EXPECT_EQ(std::find(first.begin(), first.end(), "packrat"), first.end());

    // The shuffle is Fisher-Yates from the end with randi_range(0, i): replay it by hand.
    engine::Rng c(7), d(7);
    std::vector<std::string> pool;
    for (const BoonDef& boon : Meta::BOONS)
        if (boon.id != "packrat") pool.emplace_back(boon.id);
    // The pool has 13 entries, so this takes 12 numbers before the cut to three, as roll_boons()
    // does. Cutting first or drawing in another order would give other cards for the same seed.
    for (size_t i = pool.size() - 1; i >= 1; --i) std::swap(pool[i], pool[size_t(d.randi_range(0, int64_t(i)))]);
    pool.resize(3);
    EXPECT_EQ(Meta::roll_boons({"packrat"}, c), pool);
}

}  // namespace
}  // namespace game
