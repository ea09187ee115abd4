/*
 * Runs the sleep state on Main: can_sleep decides whether it may start, _start_sleep speeds up the
 * clocks and freezes the player, and _update_sleep fades the overlay and calls _wake when a reason
 * to wake appears. _start_sleep and _wake must mirror each other, since what one sets the other
 * has to put back.
 */
#include "game/city/sleep.h"

#include <algorithm>

#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {

namespace {

// A negative storm_t means no storm, so 0.0 already counts as one.
bool danger(const Main& m) { return m.threats && (m.threats->looter.get() || m.threats->storm_t >= 0.0); }
bool alive(const Main& m) { return !m.survival || !m.survival->dead; }

}  // namespace

bool can_sleep(const Main& m) {
    if (m.sleeping || !m.camp_cosy) return false;
    if (!m.player || m.player->state != Player::LAND) return false;
    if (!m.day || m.day->surging || m.day->day >= DayCycle::DAYS) return false;
    const double f = m.day->fraction();
    // The window spans midnight, hence the "or": 0.8 and 0.01 pass, 0.5 does not.
    if (!(f >= sleep_rules::OFFER_FROM || f < sleep_rules::OFFER_UNTIL)) return false;
    return !danger(m);
}

void _start_sleep(Main& m) {
    // Passing this check also proves that m.day and m.player are not null, which the lines below
    // rely on.
    if (!can_sleep(m)) return;
    m.sleeping = true;
    m.day->speed = Main::SLEEP_SPEED;
    if (m.survival) m.survival->time_mult = Main::SLEEP_SPEED;
    m.player->frozen = true;
    m.player->move_input = engine::Vector2(0.0f);
    if (m.hud) {
        m.hud->close_panels();
        m.hud->toast(engine::tr("You sleep by the fire…"));
    }
    if (GameAudio* audio = service<GameAudio>(&m)) audio->play("ui_confirm", -12.0, 0.0);
}

void _update_sleep(Main& m, double delta) {
    if (!m.sleeping) {
        // The overlay clears over the frames after waking, so updates must go on when no one
        // sleeps.
        if (m.hud && m.hud->sleep_k > 0.0) m.hud->sleep_k = std::max(0.0, m.hud->sleep_k - sleep_rules::FADE * delta);
        return;
    }
    if (m.hud) m.hud->sleep_k = std::min(1.0, m.hud->sleep_k + sleep_rules::FADE * delta);
    const double f = m.day ? m.day->fraction() : 0.0;
    const bool daylight = f > sleep_rules::OFFER_UNTIL && f < sleep_rules::WAKE_UNTIL;
    if ((m.day && m.day->surging) || daylight || !alive(m) || m.run_over_t >= 0.0 || danger(m)) _wake(m);
}

void _wake(Main& m) {
    if (!m.sleeping) return;
    m.sleeping = false;
    if (m.day) m.day->speed = 1.0;
    if (m.survival) m.survival->time_mult = 1.0;
    // The clocks are already back to normal here, but a dead player stays frozen and gets no
    // toast.
    if (!alive(m)) return;
    if (m.player) m.player->frozen = false;
    if (m.hud) {
        const bool dawn = m.day && m.day->surging;
        m.hud->toast(dawn ? engine::tr("You wake as the water comes up at dawn") : engine::tr("You wake with a start"));
    }
}

}  // namespace game
