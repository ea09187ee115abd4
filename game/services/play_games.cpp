/*
 * Decides which achievements and scores a run has earned, sends them to the games backend and
 * keeps a copy of the player's progress in the cloud. start() wires the backend's callbacks; the
 * sign-in callback then sends the queue and asks for the cloud record. achieve() sends or queues
 * depending on the sign-in, and request_save() starts a countdown that _process() runs down to
 * _upload(). What the cloud returns goes through test_cloud(), which may ask for an upload or hold
 * the record in `offer`; a held offer blocks uploads until answer_offer() clears it.
 */
#include "game/services/play_games.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/scene/node_ref.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/games_backend.h"
#include "game/services/platform.h"
#include "game/services/service_lookup.h"
#include "game/services/settings_record.h"
#include "game/services/telemetry.h"
#include "game/threats/rescue_score.h"
#include "game/ui/main_menu.h"

namespace game {

namespace {

// A JSON object file of the user folder; empty when missing or not an object.
engine::Dictionary read_object(std::string_view name) {
    const std::optional<std::string> text = engine::UserFiles::read_text(name);
    // Missing and unparsable files look the same to callers: both give an empty dictionary, from
    // which the counts read as 0.
    if (!text) return {};
    return engine::parse_json_object(*text).value_or(engine::Dictionary{});
}

int64_t count_of(const engine::Dictionary& d, const char* key) { return int64_t(engine::rec_array(d, key).size()); }

}  // namespace

// The keys are also the names stored in the queue file, and _load_queue() drops names not listed
// here, so renaming a key loses what players have queued under the old one.
const std::map<std::string, std::string, std::less<>>& PlayGames::ACH() {
    static const std::map<std::string, std::string, std::less<>> ids = {
        {"first_night", "achievement_first_night"},
        {"halfway", "achievement_halfway"},
        {"rescued", "achievement_rescued"},
        {"healthy_escape", "achievement_healthy_escape"},
        {"no_revive", "achievement_no_revive"},
        {"clean_water", "achievement_clean_water"},
        {"biscuit", "achievement_biscuit"},
        {"lifesaver", "achievement_lifesaver"},
        {"grade_s", "achievement_grade_s"},
        {"veteran", "achievement_veteran"},
        {"deep_diver", "achievement_deep_diver"},
        {"green_thumb", "achievement_green_thumb"},
        {"beekeeper", "achievement_beekeeper"},
        {"rooftop_runner", "achievement_rooftop_runner"},
        {"postcards", "achievement_postcards"},
        {"lifeguard", "achievement_lifeguard"},
    };
    return ids;
}

void PlayGames::_enter_tree() {
    // Frames must keep coming while the game is paused, or the upload countdown in _process()
    // would stand still.
    set_process_mode(engine::ProcessMode::Always);
    // Entering the tree a second time, or after a direct call of start(), must not reload the
    // queue and initialise the backend again.
    if (!_started) start();
}

void PlayGames::start(GamesBackend* backend) {
    _started = true;
    // The queue has to be in memory before the sign-in check at the end, because a sign-in sends
    // `pending` and then empties the file.
    _load_queue();
    native = false;
    signed_in = false;
    _backend = nullptr;
    Platform& platform = Platform::get();
    GamesBackend* b = backend ? backend : platform.games();
    // The platform's own backend is used on Android alone; one passed in by the caller skips that
    // check. On this return `native` stays false, so achievements are queued and nothing is sent.
    if (!b || (!backend && !platform.is_android())) return;
    std::string error;
    if (!b->initialise(&error)) {
        engine::log_info("games service unavailable: " + error);
        return;
    }
    // Set before any callback can run: _on_signed_in() flushes and loads through this pointer.
    _backend = b;
    native = true;
    // The callbacks stay with the backend and may fire after this node is gone, so each one looks
    // the node up again and does nothing when it gets null.
    const engine::NodeRef<PlayGames> self(this);
    b->on_signed_in = [self](bool on) {
        if (PlayGames* pg = self.get()) pg->_on_signed_in(on);
    };
    b->on_loaded = [self](std::optional<std::string> content) {
        if (PlayGames* pg = self.get()) pg->test_cloud(content ? parse_blob(*content) : engine::Dictionary{});
    };
    b->on_conflict = [self](const std::string& server, const std::string& other) {
        PlayGames* pg = self.get();
        if (!pg) return;
        const engine::Dictionary a = parse_blob(server), o = parse_blob(other);
        // A version that is empty or does not parse counts as -1 and so loses even to a valid one
        // with progress 0. On a tie the server's version wins, since the other must be strictly
        // greater: 5000 against 5000 keeps the server's.
        const int64_t pa = a.empty() ? -1 : engine::rec_int(a, "progress", -1);
        const int64_t po = o.empty() ? -1 : engine::rec_int(o, "progress", -1);
        pg->test_cloud(po > pa ? o : a);
    };
    b->on_saved = [self](bool ok) {
        PlayGames* pg = self.get();
        if (!pg) return;
        pg->cloud_status = ok ? "saved" : "error";
        if (ok) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02d:%02d", local.tm_hour, local.tm_min);
            pg->last_saved = buf;
        }
        pg->changed.emit();
    };
    // Must come last: a backend may answer inside this call, and by then the handlers and
    // `_backend` have to be in place.
    b->check_signed_in();
}

void PlayGames::_on_signed_in(bool on) {
    const bool was = signed_in;
    signed_in = on;
    // Acts on the change from signed out to signed in, so a repeated "on" neither flushes nor
    // loads again. `cloud_read` holds the load to one per node, even if the player signs out and
    // in later.
    if (on && !was) {
        if (Telemetry* tel = service<Telemetry>(this)) tel->crumb("play games signed in");
        _flush();
        if (!cloud_read && _backend) {
            cloud_read = true;
            _backend->load_game(SAVE_NAME);
        }
    }
    changed.emit();
}

// ---- Achievements and leaderboards ----

void PlayGames::achieve(const std::string& key, int steps) {
    // `steps` of 0 means a plain unlock, above 0 a step count. Unknown keys end here, before the
    // log. An empty id stops the call only with a working backend; without one the key is still
    // queued.
    const auto id = ACH().find(key);
    if (id == ACH().end() || (native && id->second.empty())) return;
    const auto last = sent.find(key);
    // Skips an exact repeat of what this process last sent. A different count passes: after
    // veteran 1, another veteran 1 is dropped while veteran 2 goes out.
    if (last != sent.end() && last->second == steps) return;
    test_log.push_back({"ach", key, steps});
    if (native && signed_in && _backend) {
        if (steps > 0) {
            _backend->set_steps(id->second, steps);
        } else {
            _backend->unlock(id->second);
        }
        sent[key] = steps;
        return;
    }
    const auto queued = pending.find(key);
    // Keeps the larger count, so a late smaller one cannot lower the queue: 3 followed by 2 stays
    // 3. The file is rewritten at once, so the entry survives the end of the process.
    pending[key] = std::max(queued == pending.end() ? 0 : queued->second, steps);
    _write_queue();
}

void PlayGames::_flush() {
    if (!_backend) return;
    for (const auto& [key, steps] : pending) {
        const auto id = ACH().find(key);
        if (id == ACH().end() || id->second.empty()) continue;
        if (steps > 0) {
            _backend->set_steps(id->second, steps);
        } else {
            _backend->unlock(id->second);
        }
        // Noted as sent, so the same achievement earned again in this process is not sent twice.
        sent[key] = steps;
    }
    // The emptied queue is written out as well; otherwise the next launch would load the old file
    // and send everything again.
    pending.clear();
    _write_queue();
}

void PlayGames::submit_score(const std::string& leaderboard, int64_t value) {
    // Logged before the checks, so the log also shows scores that were not sent. Unlike
    // achievements, scores do not enter the queue.
    test_log.push_back({"score", leaderboard, value});
    if (native && signed_in && _backend && value > 0 && !leaderboard.empty()) _backend->submit_score(leaderboard, value);
}

void PlayGames::run_finished(Main* main, bool escaped, int days, const engine::Variant& rescue, double clock) {
    // Copies the facts out of the live game into a plain struct, so the rules in the other
    // overload need no Main. Whatever is absent keeps its default: without a score record
    // `has_score` stays false and the facts that depend on it earn nothing.
    RunFacts f;
    const engine::Dictionary& r = engine::var_dict(rescue);
    f.score = engine::rec_int(r, "score", 0);
    f.grade = engine::rec_string(r, "grade");
    const Meta* meta = nullptr;
    if (main) {
        meta = &main->meta;
        f.revive_used = main->revive_used;
        if (main->survival) f.health = main->survival->health;
        if (const RescueScore* s = main->score) {
            f.has_score = true;
            f.never_sick = s->never_sick;
            f.biscuit = s->biscuit;
            f.stranded = int(s->stranded.size());
            f.helped = s->helped_count();
            // Needs at least one dive site; without that test a city with none would pass as 0 >=
            // 0.
            f.deep = !main->dives.empty() && s->deep.size() >= main->dives.size();
            f.garden = s->garden;
            f.hive = s->hive;
            f.roofs = int(s->roofs.size());
        }
    }
    run_finished(f, meta, escaped, days, clock);
}

void PlayGames::run_finished(const RunFacts& f, const Meta* meta, bool escaped, int days, double clock) {
    submit_score(LB_SCORE, f.score);
    // The time is sent in whole milliseconds, rounded: 845.25 s becomes 845250. A run that ended
    // in death sends no time.
    if (escaped) submit_score(LB_FASTEST, int64_t(std::llround(clock * 1000.0)));
    check_days(days);
    if (escaped) {
        achieve("rescued");
        if (f.health > 50.0) achieve("healthy_escape");
        if (!f.revive_used) achieve("no_revive");
        if (f.never_sick) achieve("clean_water");
        if (f.biscuit) achieve("biscuit");
        // Someone must have been stranded, or a run that met nobody would count as having helped
        // them all.
        if (f.stranded > 0 && f.helped >= f.stranded) achieve("lifesaver");
        if (f.grade == "S") achieve("grade_s");
        const int64_t escapes = meta ? meta->escapes : 0;
        achieve("veteran", int(std::clamp<int64_t>(escapes, 0, VETERAN_STEPS)));
    }
    // These depend on the score record and not on escaping, so a run that ends in death can earn
    // them too.
    if (f.has_score) {
        if (f.deep) achieve("deep_diver");
        if (f.garden) achieve("green_thumb");
        if (f.hive) achieve("beekeeper");
        if (f.roofs >= 20) achieve("rooftop_runner");
    }
    if (meta) check_meta(*meta);
    request_save();
}

void PlayGames::check_days(int days) {
    if (days >= 1) achieve("first_night");
    if (days >= 3) achieve("halfway");
}

void PlayGames::check_meta(const Meta& meta) {
    if (meta.landmarks.size() >= 4) achieve("postcards");
    if (meta.is_unlocked("lifeguard")) achieve("lifeguard");
    // The test for more than 0 matters because achieve() takes a count of 0 as a plain unlock.
    // Counts are capped, so 14 escapes are sent as 10.
    if (meta.escapes > 0) achieve("veteran", int(std::min<int64_t>(meta.escapes, VETERAN_STEPS)));
}

void PlayGames::sign_in() {
    if (native && _backend) _backend->sign_in();
}

void PlayGames::show_leaderboards() { _show(&GamesBackend::show_leaderboards); }

void PlayGames::show_achievements() { _show(&GamesBackend::show_achievements); }

void PlayGames::_show(void (GamesBackend::*screen)()) {
    // Signed out, the player gets the sign-in in place of the screen; the screen is not remembered
    // and needs a second press.
    if (!native || !_backend) return;
    if (signed_in) {
        (_backend->*screen)();
    } else {
        sign_in();
    }
}

// ---- The queue file ----

void PlayGames::_load_queue() {
    pending.clear();
    const std::optional<std::string> text = engine::UserFiles::read_text(PENDING_PATH);
    if (!text) return;
    std::string why;
    const std::optional<engine::Dictionary> d = engine::parse_json_object(*text, &why);
    if (!d) {
        engine::log_once("pgs_pending_damaged", std::string("pgs_pending.json is damaged (") + why + "); starting with an empty queue");
        return;
    }
    for (const auto& [k, v] : *d) {
        // The file is input that may have been edited or written with other keys, so unknown names
        // are dropped and counts are forced into range: 500 becomes 10.
        if (!k.is_string() || !ACH().contains(k.as_string_ref())) continue;
        pending[k.as_string_ref()] = int(std::clamp<int64_t>(engine::var_int(v, 0), 0, VETERAN_STEPS));
    }
}

void PlayGames::_write_queue() const {
    engine::Dictionary d;
    for (const auto& [k, steps] : pending) d.set(k, steps);
    if (!engine::UserFiles::write_atomic(PENDING_PATH, engine::to_json(engine::Variant(d))))
        engine::log_once("pgs_pending_write", "pgs_pending.json could not be written; the queue stays in memory");
}

// ---- Cloud saved game ----

void PlayGames::request_save() {
    // Each request restarts the full delay, so a burst of them ends in one upload. Requests at 0,
    // 2 and 4 s upload at about 8 s.
    save_pending = true;
    save_t = SAVE_DELAY;
}

void PlayGames::_process(double delta) {
    // The countdown moves only while signed in; a request made signed out waits with its delay
    // untouched.
    if (!save_pending || !signed_in) return;
    save_t -= delta;
    if (save_t <= 0.0) _upload();
}

void PlayGames::_upload() {
    // The request is spent even when an offer stops the upload just below. Nothing is lost by
    // that: declining the offer asks for a new save, and accepting it replaces the phone's files
    // with the cloud's.
    save_pending = false;
    if (has_offer() || !_backend) return;
    const engine::Dictionary blob = local_blob();
    const engine::Dictionary& meta = engine::rec_dict(blob, "meta");
    const std::string desc = engine::tr_format("%d runs  \u00b7  %d escapes  \u00b7  %d Supplies",
                                               {engine::rec_int(meta, "runs", 0), engine::rec_int(meta, "escapes", 0),
                                                engine::rec_int(meta, "supplies", 0)});
    // Set before the call, since a backend may answer at once through on_saved, and its "saved" or
    // "error" must not be overwritten.
    cloud_status = "saving";
    _backend->save_game(SAVE_NAME, desc, engine::to_json(engine::Variant(blob)), 0,
                        engine::rec_int(blob, "progress", 0));
    changed.emit();
}

// The number that decides which save is ahead; runs weigh most. 40 runs, 4000 lifetime supplies
// and 9 escapes give 40000 + 4000 + 900 = 44900.
int64_t PlayGames::progress_of(const engine::Dictionary& meta) {
    // Each count is held under PROGRESS_COUNT_MAX where it is read: a hostile meta record (runs at
    // INT64_MAX) cannot overflow the sum, and no real player comes near the cap.
    const auto count = [&](const char* key) { return std::clamp<int64_t>(engine::rec_int(meta, key, 0), 0, PROGRESS_COUNT_MAX); };
    return count("runs") * 1000 + count("lifetime_supplies") + count("escapes") * 100 +
           10 * count_of(meta, "landmarks") + count_of(meta, "journal");
}

// Built from the files on disk and not from the live game, so progress that has not been saved yet
// is not in it. The run save goes in as raw text, with "" for no run, which is how _restore()
// reads it.
engine::Dictionary PlayGames::local_blob() const {
    engine::Dictionary meta = read_object(Meta::SAVE_PATH);
    engine::Dictionary settings = read_object(SETTINGS_PATH);
    for (const char* k : LOCAL_ONLY_SETTINGS) settings.erase(k);
    engine::Dictionary blob;
    blob.set("v", 1);
    blob.set("t", int64_t(engine::OS::unix_time()));
    blob.set("progress", progress_of(meta));
    blob.set("meta", std::move(meta));
    blob.set("settings", std::move(settings));
    blob.set("run", engine::UserFiles::read_text(RunSave::RUN_SAVE).value_or(""));
    return blob;
}

engine::Dictionary PlayGames::parse_blob(std::string_view content) {
    if (content.empty()) return {};
    return engine::parse_json_object(content).value_or(engine::Dictionary{});
}

void PlayGames::test_cloud(const engine::Dictionary& record) {
    const engine::Dictionary mine = local_blob();
    // Equal progress is no reason to offer, and an empty record counts as behind. With the phone
    // at 5230, a cloud at 2040 or 5230 makes no offer and 5231 does.
    if (record.empty() || engine::rec_int(record, "progress", 0) <= engine::rec_int(mine, "progress", 0)) {
        // A phone without finished runs or a run in progress has nothing worth uploading, so it
        // asks for no save.
        if (engine::rec_int(engine::rec_dict(mine, "meta"), "runs", 0) > 0 || RunSave::has_run_save()) request_save();
        return;
    }
    offer = record;
    restore_offered.emit();
}

PlayGames::RestoreOffer PlayGames::_offer_of(const engine::Dictionary& record) {
    const engine::Dictionary& meta = engine::rec_dict(record, "meta");
    RestoreOffer o;
    o.runs = engine::rec_int(meta, "runs", 0);
    o.escapes = engine::rec_int(meta, "escapes", 0);
    o.supplies = engine::rec_int(meta, "supplies", 0);
    o.survivors = meta.has("unlocked") ? count_of(meta, "unlocked") : 1;
    o.run = !engine::rec_string(record, "run").empty();
    o.when = engine::rec_int(record, "t", 0);
    return o;
}

PlayGames::RestoreOffer PlayGames::offer_info() const { return has_offer() ? _offer_of(offer) : RestoreOffer{}; }

void PlayGames::answer_offer(bool restore, Main* main) {
    // Declining drops the cloud record and asks for an upload, which will put the phone's progress
    // in its place. A call with no offer waiting takes the same path.
    if (!restore || !has_offer()) {
        offer = {};
        request_save();
        return;
    }
    if (!_restore(offer, main)) {
        restore_error = RESTORE_FAILED;
        engine::log_warning("cloud restore failed: the cloud's progress still waits to be restored");
        if (main && main->menu) main->menu->refresh();
        changed.emit();
        return;
    }
    // Read now for the event below, because the next line empties the offer.
    const int64_t runs = engine::rec_int(engine::rec_dict(offer, "meta"), "runs", 0);
    offer = {};
    restore_error.clear();
    if (main) {
        // _restore() changed the files alone, so the running game has to reload them. The restored
        // record may already meet lifetime achievements, hence check_meta().
        main->meta.load_save();
        main->_apply_survivor();
        check_meta(main->meta);
        if (main->menu) main->menu->refresh();
    }
    engine::Dictionary params;
    params.set("runs", runs);
    _event("cloud_restored", params);
    changed.emit();
}

// Writes the meta save, then the run, then the settings, and returns false at the first failure,
// leaving the steps after it undone. The caller keeps the offer in that case, so a retry goes
// through all the steps again.
bool PlayGames::_restore(const engine::Dictionary& record, Main* /*main*/) {
    const engine::Dictionary& meta = engine::rec_dict(record, "meta");
    if (!engine::UserFiles::write_atomic(Meta::SAVE_PATH, engine::to_json(engine::Variant(meta)))) return false;
    const std::string run = engine::rec_string(record, "run");
    if (!run.empty()) {
        if (!engine::UserFiles::write_atomic(RunSave::RUN_SAVE, run)) return false;
    } else if (RunSave::has_run_save() && !engine::UserFiles::remove(RunSave::RUN_SAVE)) {
        return false;
    }
    engine::Dictionary settings = engine::rec_dict(record, "settings");
    if (settings.empty()) return true;
    const engine::Dictionary phone = read_object(SETTINGS_PATH);
    // The phone's values for the device's own keys win over the record's: with quality 0 here and
    // 2 in the cloud, 0 is written.
    for (const char* k : LOCAL_ONLY_SETTINGS) {
        if (const engine::Variant* v = phone.find(k)) settings.set(k, *v);
    }
    if (!engine::UserFiles::write_atomic(SETTINGS_PATH, engine::to_json(engine::Variant(settings)))) return false;
    if (GameAudio* audio = service<GameAudio>(this)) {
        audio->load_settings();
        audio->apply_volumes();
        audio->apply_language();
    }
    return true;
}

void PlayGames::_event(const std::string& name, const engine::Dictionary& params) {
    if (Telemetry* tel = service<Telemetry>(this)) tel->event(name, params);
}

}  // namespace game
