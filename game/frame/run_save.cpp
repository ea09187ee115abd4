/*
 * Saves the current run to a file and rebuilds a run from it. save_run gathers the state from the
 * world, the day cycle and survival and queues the write, whose outcome take_failure_notice picks
 * up later. load_run goes the other way: it reads and checks the file, restarts the run as the
 * saved survivor, then lays the saved state over the fresh one in an order that matters. The
 * collaborators are checked before use, so a missing one leaves its part out.
 */
#include "game/frame/run_save.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/core/value_text.h"
#include "engine/ui/translation.h"

namespace game {

// An empty dictionary stands for every failure: no file, unreadable text, or a version other than
// 1 or 2. A save with no version reads as 0 and is refused too.
engine::Dictionary RunSave::run_save_info() {
    const std::optional<std::string> text = engine::UserFiles::read_text(RUN_SAVE);
    if (!text) return {};
    const std::optional<engine::Variant> parsed = engine::parse_value_text(*text);
    if (!parsed || !parsed->is_dictionary()) return {};
    const int64_t v = engine::rec_int(parsed->as_dictionary(), "v", 0);
    if (v != 1 && v != 2) return {};
    return parsed->as_dictionary();
}

// Gives -1 when the JSON or its version can't be read; load_run then skips the town comparison.
int64_t RunSave::town_version_of(std::string_view near_roofs_json) {
    const std::optional<engine::Dictionary> d = engine::parse_json_object(near_roofs_json);
    return d ? engine::rec_int(*d, "version", -1, 0, engine::REC_INT_MAX) : -1;
}

bool RunSave::has_run_save() { return engine::UserFiles::exists(RUN_SAVE); }

void RunSave::delete_run_save() {
    if (has_run_save()) engine::UserFiles::remove(RUN_SAVE);
}

RunSaveData RunSave::collect() const {
    RunSaveData s;
    if (world) {
        s.revive_used = world->revive_used();
        s.survivor = world->run_survivor();
        s.boons = world->run_boons();
        s.boon_day = world->boon_day();
        s.stash = world->stash();
        s.camp_lit = world->camp_lit();
        // With no camp pit there is no fuel to read, so a full fire's worth is stored.
        s.camp_fuel = world->camp_pit_exists() ? world->camp_fuel() : FIRE_FUEL;
        s.structs = world->built_structures();
        s.loot = world->loose_loot();
        s.used = world->used_entries();
        s.storm_at = world->storm_at();
        // A missing component gives nullopt and not an empty state, so that loading can tell
        // "nothing saved" from "saved as empty".
        const auto part = [&](SavePart p) -> std::optional<engine::Variant> {
            const SaveComponent* c = world->component(p);
            if (!c) return std::nullopt;
            return c->save_state();
        };
        s.events = part(SavePart::Events);
        s.wires = part(SavePart::Wires);
        s.traps = part(SavePart::Traps);
        s.landmarks = part(SavePart::Landmarks);
        s.looters_off = world->looters_driven();
        s.raft = world->raft_state();
        s.pos = world->player_pos();
        s.facing = world->player_facing();
        s.plan = part(SavePart::Plan);    // written as {} when missing
        s.score = part(SavePart::Score);
        s.clock = world->run_clock();
    }
    if (day_cycle) s.day = day_cycle->day;
    if (survival) {
        s.hunger = survival->hunger;
        s.thirst = survival->thirst;
        s.health = survival->health;
        s.warmth = survival->warmth;
        s.sick = survival->sick_t;
        s.bag = survival->bag;
        s.crafted = survival->crafted_ever;
    }
    s.town = town_version;
    s.saved = engine::OS::local_datetime_iso();
    return s;
}

void RunSave::save_run() {
    if (!world || !world->run_live()) return;
    const RunSaveData data = collect();
    // The write is only queued here, so save_run can't report whether it worked.
    engine::UserFiles::write_atomic_later(RUN_SAVE, engine::write_value_text(data.to_dictionary()));
    if (services) {
        // Passes the days already completed: 0 on day 1, 2 on day 3.
        services->check_days(int(data.day) - 1);
        services->request_save();
    }
}

namespace {
// Shared by all RunSave objects, as it belongs to the file and not to an instance.
bool failure_told = false;  // since the last save that landed
}  // namespace

// No result yet and a good result both give an empty string. Each failure is logged, but the
// player is told once per streak: after fail, fail, success, fail, the first and the last give a
// notice.
std::string RunSave::take_failure_notice() {
    const std::optional<bool> ok = engine::UserFiles::take_write_result(RUN_SAVE);
    if (!ok) return {};
    if (*ok) {
        failure_told = false;
        return {};
    }
    // The previous save stays whole (the write is atomic); say once per failure that this one did
    // not land, so a full disk or a read-only folder does not go unnoticed.
    engine::log_warning("run save failed: run.save could not be written (the previous save is kept)");
    if (failure_told) return {};
    failure_told = true;
    return engine::tr(SAVE_FAILED);
}

// Returns false before the restart if there is no usable save, so the run in progress isn't
// replaced by a half-read one.
bool RunSave::load_run() {
    if (!world) return false;
    world->mark_interaction_grid_stale();
    const engine::Dictionary info = run_save_info();
    if (info.empty()) return false;
    const std::optional<RunSaveData> parsed = RunSaveData::from_dictionary(info);
    if (!parsed) return false;
    const RunSaveData& s = *parsed;
    if (s.skipped > 0)
        engine::log_info("run save: " + std::to_string(s.skipped) + " damaged or unknown entries skipped");
    if (s.dropped > 0)
        engine::log_warning("run save: " + std::to_string(s.dropped) + " list entries past the limit of " +
                            std::to_string(RunSaveData::LIST_MAX) + " dropped");

    // Has to come before restart_run, which starts the run with the survivor selected in meta. If
    // the saved one isn't unlocked, the present selection stays.
    if (meta && meta->is_unlocked(s.survivor)) meta->survivor = s.survivor;  // in memory only
    world->restart_run();

    if (day_cycle) {
        // The run resumes at a fixed point of the saved day, not at the hour it was saved. The
        // water height is read afterwards, because it follows from the day just set.
        day_cycle->set_day(int(s.day), RESUME_FRACTION);
        day_cycle->paused = false;
        world->set_player_water_y(day_cycle->level);
    }
    world->set_run_boons(s.boons, s.boon_day);
    // Must come before the bag is restored, because the boons decide the slots. A rider with
    // packrat has 22; trimmed to 18 first, the bag would lose its last four.
    world->apply_run_mods();

    if (survival) {
        survival->hunger = s.hunger;
        survival->thirst = s.thirst;
        survival->health = s.health;
        survival->warmth = s.warmth;
        survival->sick_t = s.sick;
        survival->bag = s.bag;
        // A bag never holds more slots than the run allows.
        if (survival->bag.size() > size_t(std::max(0, survival->slots))) survival->bag.resize(size_t(survival->slots));
        survival->crafted_ever = s.crafted;
    }
    world->set_stash(s.stash);
    world->set_storm_at(s.storm_at);

    // Skips a part that wasn't saved or has no component, which leaves that component as the
    // restart set it.
    const auto restore = [&](SavePart p, const std::optional<engine::Variant>& part) {
        if (!part) return;
        if (SaveComponent* c = world->component(p)) c->restore(*part);
    };
    restore(SavePart::Events, s.events);
    restore(SavePart::Wires, s.wires);
    restore(SavePart::Traps, s.traps);
    restore(SavePart::Landmarks, s.landmarks);
    world->set_looters_driven(s.looters_off);
    restore(SavePart::Plan, s.plan);
    restore(SavePart::Score, s.score);

    if (!s.raft.empty()) world->spawn_raft(s.raft);
    if (world->camp_pit_exists()) world->set_camp_fire(s.camp_lit, s.camp_fuel);
    world->replace_loot(s.loot);

    const int64_t count = world->interactable_count();
    // Only a save that names other town data (or names it unreadably) loses its searched objects;
    // one that names none (version 1, or written before the town was recorded) keeps them.
    const bool other_town = town_version >= 0 && s.town_named && s.town != town_version;
    if (other_town && !s.used.empty())
        engine::log_info("run save: made for other town data; searched objects are not restored");
    for (const UsedEntry& u : other_town ? std::span<const UsedEntry>{} : std::span<const UsedEntry>(s.used)) {
        // From version 2 the whole entry is handed over, identity included. In version 1 the uid
        // is an index into the interactables, so it must lie below count: with 40 objects, 0 to
        // 39.
        if (s.v >= 2) {
            world->mark_used(u);
        } else if (u.uid >= 0 && u.uid < count) {
            world->mark_used_at(u.uid, u.searched, u.visible);
        }
    }
    world->set_revive_used(s.revive_used);
    world->set_run_clock(s.clock);
    for (const StructRecord& r : s.structs) world->place_structure(r);
    // Without a saved position the player stays where the restart put them.
    if (s.pos) world->place_player(*s.pos, s.facing);
    // The fields above were assigned directly, so listeners are told once, after the needs, the
    // bag and the recipes are all in place.
    if (survival) survival->changed.emit();
    world->show_resumed_banner(int(s.day));
    world->refloat_and_wash_up(int(s.day));
    return true;
}

}  // namespace game
