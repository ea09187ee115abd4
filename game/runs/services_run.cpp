/*
 * Drives the games service through an escape, a death and two cloud records, one behind and one
 * ahead of this device, and checks what it logged, queued and offered. The steps run in order and
 * lean on what the one before left: step 1 raises the restore offer, step 2 looks for it in the
 * menu, step 3 accepts it and starts the run whose clock step 4 saves and loads. Step 0 wipes the
 * meta record, so the start hook has to copy the files first. Both ways out pass through
 * `_finish`, which writes the copies back before closing.
 */
#include "game/runs/services_run.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/user_files.h"
#include "engine/ui/container.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/services/play_games.h"
#include "game/services/service_lookup.h"
#include "game/threats/rescue_score.h"
#include "game/ui/main_menu.h"

namespace game {

namespace {

// Kind and key must match in the same entry. The log is emptied before each stage, so a hit
// belongs to the call just made.
bool logged(const PlayGames& pg, const std::string& kind, const std::string& key) {
    return std::any_of(pg.test_log.begin(), pg.test_log.end(),
                       [&](const PlayGames::LogEntry& e) { return e.kind == kind && e.key == key; });
}

// The first matching entry wins. `none` should be a value no real entry can hold, as -1 is for a
// time.
int64_t logged_value(const PlayGames& pg, const std::string& kind, const std::string& key, int64_t none) {
    for (const PlayGames::LogEntry& e : pg.test_log)
        if (e.kind == kind && e.key == key) return e.value;
    return none;
}

// Builds the score and grade record that `run_finished` takes as the outcome of a run.
engine::Dictionary rescue(int64_t score, const char* grade) {
    engine::Dictionary r;
    r.set("score", score);
    r.set("grade", grade);
    return r;
}

}  // namespace

void GamesServiceRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;
    closing_name = "PGTEST";
    // A file that is absent and one that is empty both become empty text here, which `_finish`
    // takes as nothing to write back.
    _meta_backup = engine::UserFiles::read_text(Meta::SAVE_PATH).value_or("");
    _settings_backup = engine::UserFiles::read_text("settings.json").value_or("");
    _pg = service<PlayGames>(this);
}

void GamesServiceRun::_update(double /*delta*/) {
    // `_finish` leaves `step` where it is, with `step_t` already past the wait, so without this
    // return a further frame would play the last step again.
    if (closing()) return;
    if (!_pg || !main) {
        if (step == 0) _missing("the games service", !_pg ? "PlayGames" : "main node");
        _finish();
        return;
    }
    PlayGames& pg = *_pg;
    Main& m = *main;
    switch (step) {
        case 0: {
            if (step_t < 1.0) return;
            _check("no plugin off Android: native is false", !pg.native);
            const auto& ach = PlayGames::ACH();
            // `rfind` with position 0 can only match at the start of the text, which makes this a
            // prefix test.
            const bool ids = ach.size() == 16 && std::all_of(ach.begin(), ach.end(), [](const auto& kv) {
                                 return kv.second.rfind(ACH_ID_PREFIX, 0) == 0;
                             });
            _check("all 16 achievements and 2 leaderboards have IDs",
                   ids && *PlayGames::LB_SCORE != '\0' && *PlayGames::LB_FASTEST != '\0',
                   fmt("%d achievements", int(ach.size())));
            // The record is wiped and a new run begun so that the clock and the counts checked
            // later start from a known state.
            m.meta.reset_all();
            m.restart_run();
            _next();
            return;
        }
        case 1: {
            // The wait is a full second longer than the 0.5 s the clock must exceed, which leaves
            // room for a slow start.
            if (step_t < 1.5) return;
            _check("the run clock counts real play time", m.run_clock > 0.5, fmt("%.2f s", m.run_clock));
            // The state of a good escape is written by hand just before the end is reported, so
            // the expected achievements do not depend on how the game was played.
            m.run_clock = 845.25;
            if (m.score) {
                m.score->garden = true;
                m.score->hive = true;
                m.score->never_sick = true;
            }
            m.revive_used = false;
            if (m.survival) m.survival->health = 80.0;
            if (m.day) m.day->set_day(7);
            pg.test_log.clear();
            pg.pending.clear();
            m.meta.escapes = 1;
            pg.run_finished(&m, true, 7, engine::Variant(rescue(3700, "S")), 845.25);
            _check("escape: rescue score submitted", logged(pg, "score", PlayGames::LB_SCORE));
            // 845.25 has an exact binary form, so its 845250 ms can be compared for equality with
            // no rounding to allow for.
            const int64_t fastest = logged_value(pg, "score", PlayGames::LB_FASTEST, -1);
            _check("escape: fastest escape submitted in ms", fastest == 845250, fmt("%lld", (long long)fastest));
            // Gathers every absent key instead of stopping at the first, so one failed line names
            // them all. The comma goes in from the second name on.
            std::string missing;
            for (const char* key : {"first_night", "halfway", "rescued", "healthy_escape", "no_revive", "clean_water",
                                    "green_thumb", "beekeeper", "grade_s", "veteran"})
                if (!logged(pg, "ach", key)) missing += (missing.empty() ? "" : ", ") + std::string(key);
            _check("escape: the earned achievements are sent", missing.empty(),
                   missing.empty() ? "" : "missing " + missing);
            _check("not earned are not sent (biscuit, lifesaver, deep diver)",
                   !logged(pg, "ach", "biscuit") && !logged(pg, "ach", "lifesaver") && !logged(pg, "ach", "deep_diver"));
            _check("without sign-in they wait in the queue (saved to disk)",
                   pg.pending.count("rescued") && engine::UserFiles::exists(PlayGames::PENDING_PATH));
            // The entry may be absent, so the iterator is compared with `end()` both in the
            // condition and in the detail text, which is built even when the check passes.
            const auto vet = pg.pending.find("veteran");
            _check("veteran is incremental: 1 of 10 steps", vet != pg.pending.end() && vet->second == 1,
                   vet == pg.pending.end() ? "not queued" : fmt("%d", vet->second));

            // `pending` is not cleared here and may still hold "rescued" from the escape. That is
            // why the death checks ask the log and not the queue.
            pg.test_log.clear();
            pg.sent.clear();
            pg.run_finished(&m, false, 2, engine::Variant(rescue(400, "D")), 300.0);
            _check("death: score submitted, no fastest escape",
                   logged(pg, "score", PlayGames::LB_SCORE) && !logged(pg, "score", PlayGames::LB_FASTEST));
            _check("death: no escape achievements", !logged(pg, "ach", "rescued"));

            m.meta.landmarks = {"a", "b", "c", "d"};
            m.meta.unlocked = {"rider", "lifeguard"};
            // Emptied again so that the two achievements looked for next can only come from
            // `check_meta`.
            pg.test_log.clear();
            pg.check_meta(m.meta);
            _check("lifetime: all four landmarks and the lifeguard",
                   logged(pg, "ach", "postcards") && logged(pg, "ach", "lifeguard"));

            // These figures lie between the two cloud records used below: more than 2 runs and 40
            // lifetime supplies, less than 40 runs and 4000.
            m.meta.runs = 5;
            m.meta.lifetime_supplies = 230;
            m.meta.save();
            const engine::Dictionary blob = pg.local_blob();
            // Both variants are kept as named locals because the references taken from them next
            // may point into them.
            const engine::Variant blob_meta = blob.get("meta"), blob_settings = blob.get("settings");
            const engine::Dictionary& bm = blob_meta.as_dictionary();
            const engine::Dictionary& bs = blob_settings.as_dictionary();
            const int64_t progress = blob.get("progress").to_int(0);
            _check("cloud blob: meta, settings without the graphics ones, progress",
                   bm.get("runs").to_int(-1) == 5 && !bs.has("quality") && progress > 0,
                   fmt("progress %lld", (long long)progress));

            _offers = 0;
            // Connected before either record is handed over, so an offer made during the call is
            // counted. The handler captures this object, and step 3 disconnects it.
            _listen = pg.restore_offered.connect(*this, [this] { ++_offers; });
            engine::Dictionary behind_meta;
            behind_meta.set("runs", int64_t(2));
            behind_meta.set("lifetime_supplies", int64_t(40));
            behind_meta.set("supplies", int64_t(40));
            engine::Dictionary behind;
            behind.set("v", int64_t(1));
            behind.set("meta", behind_meta);
            behind.set("progress", int64_t(2040));
            pg.test_cloud(behind);
            _check("cloud behind this phone: no restore offer", _offers == 0 && !pg.has_offer());

            // Supplies (999) and lifetime supplies (4000) differ on purpose of the test: step 3
            // expects 999, so a restore that mixed the two up would fail.
            engine::Dictionary ahead_meta;
            ahead_meta.set("supplies", int64_t(999));
            ahead_meta.set("unlocked", engine::Array{"rider", "lifeguard"});
            ahead_meta.set("survivor", "lifeguard");
            ahead_meta.set("journal", engine::Array{});
            ahead_meta.set("runs", int64_t(40));
            ahead_meta.set("escapes", int64_t(9));
            ahead_meta.set("best_day", int64_t(7));
            ahead_meta.set("lifetime_supplies", int64_t(4000));
            ahead_meta.set("landmarks", engine::Array{});
            ahead_meta.set("tips_done", true);
            engine::Dictionary ahead_settings;
            ahead_settings.set("music", 0.3);
            ahead_settings.set("quality", int64_t(0));
            engine::Dictionary ahead;
            ahead.set("v", int64_t(1));
            ahead.set("meta", ahead_meta);
            ahead.set("settings", ahead_settings);
            ahead.set("run", "");
            // Computed by the service's own function from the same record, so it stays in keeping
            // if the way progress is worked out changes.
            ahead.set("progress", PlayGames::progress_of(ahead_meta));
            pg.test_cloud(ahead);
            _check("cloud ahead: restore offered", _offers > 0 && pg.has_offer());
            m.enter_menu();
            _next();
            return;
        }
        case 2: {
            if (step_t < 0.5) return;
            // The flag lets `refresh` run in one frame and the look at the panel happen in the
            // next.
            if (!_frame_waited) {
                if (m.menu) m.menu->refresh();
                _frame_waited = true;
                return;  // one frame for the menu to lay itself out
            }
            engine::PanelContainer* prompt = m.menu ? m.menu->restore_panel : nullptr;
            _check("the main menu shows the restore prompt", prompt && prompt->is_inside_tree());
            _shot("restore_prompt");
            _next();
            return;
        }
        case 3: {
            if (step_t < 0.3) return;  // the picture is taken in the frame after the prompt showed
            // The checks read the record straight after this call, so the restore has to be
            // complete when it returns.
            if (m.menu) m.menu->_answer_restore(true);
            _check("restored: Supplies, runs and survivor from the cloud",
                   m.meta.supplies == 999 && m.meta.runs == 40 && m.meta.survivor == "lifeguard",
                   fmt("supplies %lld runs %lld %s", (long long)m.meta.supplies, (long long)m.meta.runs,
                       m.meta.survivor.c_str()));
            const bool gone = !m.menu || !m.menu->restore_panel;
            _check("restored: the prompt is gone and nothing else is offered", gone && !pg.has_offer());
            _listen.disconnect();
            m._start_run(false);
            _next();
            return;
        }
        case 4: {
            if (step_t < 2.0) return;
            m.run_clock = 321.0;
            m.save_run();
            // Zeroed between saving and loading, so that 321 can only come back from the file.
            m.run_clock = 0.0;
            const bool loaded = m.load_run();
            _check("the run clock is saved with the dawn save", loaded && std::abs(m.run_clock - 321.0) < 0.01,
                   fmt("%.2f", m.run_clock));
            // Removes the save this step has just written, so that no later start of the game
            // finds it.
            RunSave::delete_run_save();
            _finish();
            return;
        }
        default:
            return;
    }
}

// Writes back only the copies that hold text, and does so before asking for the close, since the
// program quits after that.
void GamesServiceRun::_finish() {
    if (!_meta_backup.empty()) engine::UserFiles::write_atomic(Meta::SAVE_PATH, _meta_backup);
    if (!_settings_backup.empty()) engine::UserFiles::write_atomic("settings.json", _settings_backup);
    _close();
}

}  // namespace game
