// A run's life: each dawn, the once-a-run warnings, the ways a run ends (a death, the helicopter
// leaving, a rescue), the one revive a run allows, banking a finished run, and restart_run, which
// resets the built world in place for the next run.
#include <algorithm>
#include <cctype>

#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/main_node.h"
#include "game/life/street_life.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/services/game_audio.h"
#include "game/services/play_games.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/survivor/player.h"
#include "game/threats/landmarks.h"
#include "game/threats/live_wires.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"
#include "game/threats/world_events.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"

namespace game {

namespace {

void send_event(const Main& m, const std::string& name, const engine::Dictionary& params) {
    if (Telemetry* tel = service<Telemetry>(&m)) tel->event(name, params);
}

}  // namespace

int Main::current_day() const { return day ? day->day : 1; }
int Main::carried_count() const { return survival ? survival->total_items() : 0; }

void Main::_on_dawn(int d) {
    if (GameAudio* audio = service<GameAudio>(this)) audio->play("surge", 0.0, 0.0);
    if (Telemetry* tel = service<Telemetry>(this)) {
        engine::Dictionary params;
        params.set("day", d);
        tel->event("day_reached", params);
        tel->key("day", d);
    }
    if (hud) hud->banner(engine::tr_format("DAY %d", {d}), engine::tr(dawn_line(d)));
}

void Main::_after_surge(int /*day*/) { _routine(MainRoutine::AfterSurge); }

void Main::_update_warnings() {
    // A finished run, a dead survivor and the menu get no warnings; a flag is left unset then, so
    // the warning can still come later.
    if (!hud || in_menu || run_over_t >= 0.0 || !survival || survival->dead) return;
    if (!_warned_cold && survival->is_cold()) {
        _warned_cold = true;
        hud->toast(engine::tr("Cold and wet: get to a fire to warm up and dry off"));
    }
    // Due late on day 6 alone, after 70% of the day has passed; the flag holds it to one showing
    // until restart_run clears it.
    if (!_warned_stash && day && camp_floods_warning_due(day->day, day->fraction())) {
        _warned_stash = true;
        hud->banner(engine::tr("CAMP FLOODS AT DAWN"), engine::tr("Empty your stash and take what you need up to higher ground"));
    }
}

void Main::_on_died(const std::string& cause) {
    if (player) player->die();
    end_run(cause);
}

void Main::_on_drowned() { end_run(std::string(cause::DROWNED)); }

// One revive per run, and none when runs restart themselves, in the menu, after the helicopter has
// left, or past the last day; the last day itself still qualifies.
bool Main::can_revive(const std::string& title) const {
    // The offer needs the revive screen that answers it: without one, a run held on an offer
    // nobody can take or decline would stand still for good.
    return !revive_used && !auto_restart && !in_menu && hud && hud->meta_ui && title != HELI_LEFT &&
           current_day() <= DayCycle::DAYS;
}

void Main::end_run(const std::string& title) {
    if (hud) hud->set_photo(false);  // first: it gives back the pause flags it took
    // The first end wins: with an offer open or the run already over, a later death changes
    // neither the title nor what is banked.
    if (run_over_t >= 0.0 || !revive_offer.empty()) return;
    if (!can_revive(title)) {
        _finish_run(title);
        return;
    }
    // A non-empty revive_offer is what marks the run as held, so title must not be empty.
    // run_over_t stays negative meanwhile, and nothing is banked and no save deleted until the
    // offer is declined.
    revive_offer = title;
    run_result = title;
    if (day) day->paused = true;
    if (survival) survival->paused = true;
    _close_boon_pick();
    if (hud) {
        hud->close_panels();
        hud->run_over(title, "");
        if (hud->meta_ui) hud->meta_ui->open_revive();
    }
}

void Main::decline_revive() {
    if (revive_offer.empty()) return;
    const std::string title = revive_offer;
    revive_offer.clear();
    if (hud && hud->meta_ui) hud->meta_ui->close_revive();
    _finish_run(title);
}

// Collects the state revive_spot decides on: where the player is, whether it stands on land, the
// water level, the camp and the roofs nearby with their collapse state. It moves nothing, and with
// no player both points are the origin.
engine::Vector3 Main::_revive_spot() const {
    const engine::Vector3 at = player ? player->get_global_position() : engine::Vector3(0.0f);
    const engine::Vector3 spawn = player ? player->spawn_point : engine::Vector3(0.0f);
    const bool on_land = player && player->state == Player::LAND;
    const double surface = day ? day->surface() : 0.0;
    std::vector<ReviveRoof> roofs;
    roofs.reserve(near_roofs.size());
    for (const NearRoof& n : near_roofs) {
        const bool collapsed = events && events->is_collapsed(n.rect.x, n.rect.z, n.rect.w, n.rect.d);
        roofs.push_back({n.rect.x, n.rect.z, n.rect.w, n.rect.d, n.h, collapsed});
    }
    return revive_spot(at, on_land, surface, spawn, roofs);
}

void Main::revive_player() {
    if (revive_offer.empty()) return;
    // Set before play goes on, so the next death fails can_revive and goes straight to
    // _finish_run.
    revive_used = true;
    revive_offer.clear();
    engine::Dictionary params;
    params.set("day", current_day());
    send_event(*this, "revive_used", params);
    run_result.clear();

    if (survival) {
        survival->dead = false;
        // Raises each need to a floor without lowering one that is higher: warmth 20 becomes 55,
        // warmth 80 stays 80.
        survival->health = std::max(survival->health, 60.0);
        survival->hunger = std::max(survival->hunger, 45.0);
        survival->thirst = std::max(survival->thirst, 45.0);
        survival->warmth = std::max(survival->warmth, 55.0);
        survival->sick_t = 0.0;
    }
    const engine::Vector3 spot = _revive_spot();  // from where it fell, before anything moves
    if (player) {
        // teleport must follow respawn so that the chosen spot, not whatever place respawn sets,
        // is where the player ends up.
        player->respawn();
        player->teleport(spot);
        player->wet = 1.0;
    }
    if (day) day->paused = false;
    if (survival) survival->paused = false;
    if (hud) {
        if (hud->meta_ui) hud->meta_ui->close_revive();
        hud->clear_run_over();
        hud->toast(engine::tr("Second chance. You won't get another this run."));
    }
    // The needs were written directly above, so listeners are told by hand, once all values are in
    // place.
    if (survival) survival->changed.emit();
}

void Main::_finish_run(const std::string& title) {
    if (hud) hud->set_photo(false);  // first: it gives back the pause flags it took
    run_result = title;
    if (day) day->paused = true;
    if (survival) survival->paused = true;
    _close_boon_pick();
    // Without this the ended run could be loaded and played on.
    RunSave::delete_run_save();

    // The day of the end doesn't count as survived: a death on day 3 banks 2 days, one on day 1
    // banks 0.
    const int days = current_day() - 1;
    // Zero items, since what was carried is lost. The returned record replaces last_summary whole,
    // so title and rescue are filled in after it.
    last_summary = meta.bank_run(days, false, 0);
    last_summary.title = title;
    if (score) {
        last_summary.rescue = score->compute(false, days).to_variant();
        if (PlayGames* pg = service<PlayGames>(this)) pg->run_finished(this, false, days, last_summary.rescue, run_clock);
    }
    engine::Dictionary params;
    params.set("result", Telemetry::run_end_result(title));
    params.set("day", current_day());
    params.set("escaped", false);
    params.set("revived", revive_used);
    send_event(*this, "run_end", params);
    if (hud) {
        hud->close_panels();
        hud->run_over(run_result, engine::tr_format("Survived %d of %d days  \u00b7  %d items lost with you",
                                                    {days, DayCycle::DAYS, carried_count()}));
    }
    // Going from -1 to 0 turns the run from live to over and starts the wait of run_over_delay
    // seconds before the summary. The guards in end_run and win_run read it, so further ends are
    // ignored from here on.
    run_over_t = 0.0;
}

void Main::_on_run_complete() {
    // The days running out is no loss while the rescue is won or the helicopter is on its way in
    // or hovering; in another state, such as "leave", the run ends.
    if (threats && (threats->won || threats->heli_state == "approach" || threats->heli_state == "hover")) return;
    end_run(std::string(HELI_LEFT));
}

void Main::win_run() {
    if (hud) hud->set_photo(false);  // first: it gives back the pause flags it took
    // A run is banked once: a second rescue call (or one after another end) changes nothing.
    if (run_over_t >= 0.0 || !revive_offer.empty()) return;
    run_result = std::string(RESCUED);
    if (day) day->paused = true;
    if (survival) survival->paused = true;
    // Longer than the 4 seconds after a loss; restart_run puts the 4 back.
    run_over_delay = 9.0;
    _close_boon_pick();
    RunSave::delete_run_save();

    // The day of the rescue counts in full: day 7 banks 7, where a loss on day 7 banks 6.
    const int days = current_day();
    const int items = carried_count();
    last_summary = meta.bank_run(days, true, items);
    last_summary.title = std::string(RESCUED);
    if (score) {
        last_summary.rescue = score->compute(true, days).to_variant();
        if (PlayGames* pg = service<PlayGames>(this)) pg->run_finished(this, true, days, last_summary.rescue, run_clock);
    }
    engine::Dictionary params;
    params.set("result", "rescued");
    params.set("day", days);
    params.set("escaped", true);
    params.set("revived", revive_used);
    params.set("items", items);
    send_event(*this, "run_end", params);
    if (hud) {
        hud->close_panels();
        hud->run_over(std::string(RESCUED),
                      engine::tr_format("You escaped Brinefall on day %d  \u00b7  %d items carried out", {days, items}));
    }
    run_over_t = 0.0;
}

void Main::_reset_world_fallback() {
    // Until the scavenging code registers the full reset: the traps and landmarks, the stash and the
    // needs, so a new run starts alive and running; floated props go back and washed-up ones away.
    _routine(MainRoutine::ResetFloats);
    if (traps) traps->reset();
    if (landmarks) landmarks->reset();
    stash_items.clear();
    if (survival) {
        survival->reset();
        // The end of the last run left the needs paused and restart_run doesn't clear that flag
        // itself, so a registered ResetWorld routine has to do the same.
        survival->paused = false;
    }
}

void Main::restart_run() {
    _igrid_ms = -100000.0;
    run_over_t = -1.0;
    run_over_delay = 4.0;
    summary_shown = false;
    if (engine::SceneTree* tree = get_tree()) tree->set_paused(false);
    if (hud) hud->hide_meta();
    run_boons.clear();
    run_clock = 0.0;
    if (build) build->cancel(true);
    revive_used = false;
    _routine(MainRoutine::Wake);
    _routine(MainRoutine::RemoveSupplyCrate);
    _routine(MainRoutine::EndFishing);
    _warned_flood = _warned_cold = _warned_stash = false;
    // Dropped without _finish_run, so a run restarted while its offer is open is not banked.
    revive_offer.clear();
    if (hud && hud->meta_ui) {
        hud->meta_ui->close_revive();
        hud->meta_ui->reroll_day = -1;
    }
    boon_day = 0;
    boon_choices.clear();
    run_new_recipes.clear();
    if (!in_menu) {
        if (GameAudio* audio = service<GameAudio>(this)) audio->play_music("", 0.0);
    }
    if (threats) threats->reset();
    if (events) events->reset();
    if (wires) wires->reset();
    _routine(MainRoutine::RemoveRaft);
    set_waypoint(std::nullopt, "");
    // The routine toggles, so it is called just when the map is open; otherwise it would open it.
    if (map_on) _routine(MainRoutine::ToggleMap);
    if (day) {
        day->paused = false;
        // Comes before the player's step, which takes the water height from the new day's level,
        // and that in turn is set before respawn.
        day->start_run();
    }
    if (player) {
        if (day) player->water_y = day->level;
        player->respawn();
    }
    // _routine returns false when nothing is registered for that step, and then the smaller reset
    // runs.
    if (!_routine(MainRoutine::ResetWorld)) _reset_world_fallback();
    if (plan) plan->reset();
    if (score) score->reset();
    if (street_life) street_life->reset();
    // After the world reset, which empties the bag: applied earlier, the survivor's kit would be
    // wiped with it.
    _apply_survivor();
    if (hud && hud->guide) hud->guide->begin_if_needed();
    if (hud) {
        hud->clear_run_over();
        hud->banner(engine::tr("DAY 1"), engine::tr_format("Survive %d days on the rooftops", {DayCycle::DAYS}));
    }
}

}  // namespace game
