#pragma once
// Sleep: a survivor by a built lean-to beside a lit fire can sleep through the night. While asleep
// the day clock and survival time run fifteen times faster, the survivor cannot move and the screen
// goes dark; the dawn surge, daylight, death, the run's end, a looter or a storm wakes the sleeper.
namespace game {

class Main;

// Whether sleep may start now.
bool can_sleep(const Main& m);
void _start_sleep(Main& m);
// Once a frame, with the frame's real duration.
void _update_sleep(Main& m, double delta);
// Ends a sleep (nothing when no one sleeps).
void _wake(Main& m);

namespace sleep_rules {
inline constexpr double OFFER_FROM = 0.74;  // day fraction from which sleep is offered ...
inline constexpr double OFFER_UNTIL = 0.02; // ... through midnight to this fraction of the next day
inline constexpr double WAKE_UNTIL = 0.5;   // a sleeper in daylight (0.02 to 0.5) wakes
inline constexpr double FADE = 1.5;         // the overlay's change per second
}  // namespace sleep_rules

}  // namespace game
