#pragma once
// The run's clock and its water level. Seven days of 300 s; at every dawn a ten-second surge lifts
// the water to the next level of the day table; a quarter into day 7 a final surge adds 2 m; the run
// is complete when day 7 runs out. Lights the world for the time of day, storms, lightning, dry
// spells and moonlit nights, and writes the water's shared shading values. Holds no reference back
// to the main node: the weather, the world events and the main loop steer it through its fields.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/math_types.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"
#include "game/frame/day_light.h"
#include "game/frame/shading_values.h"

namespace game {

// How a dawn surge looks, each style adding to the one before; SURGESTYLE picks one by its number
// (other numbers are kept: below 2 acts as a plain rise, above 3 as the run-up band).
enum class SurgeStyle : int {
    Plain = 1,  // the level rises
    Slosh = 2,  // + the overshoot wave and chop
    RunUp = 3,  // + the run-up band on the walls
};

class DayCycle : public engine::Node {
public:
    static constexpr int DAYS = 7;
    static constexpr double DAY_LENGTH = 300.0;      // seconds of one day
    static constexpr double SURGE_TIME = 10.0;       // seconds of a dawn surge
    static constexpr double SLOSH = 0.45;            // metres of the surge's overshoot wave
    static constexpr double BASE_LEVEL = 3.0;        // water level before the first start_run
    static constexpr double FINAL_SURGE_AT = 0.25;   // fraction of day 7 at which the final surge starts
    static constexpr double FINAL_SURGE = 2.0;       // metres added by the final surge
    static constexpr double FINAL_SURGE_TIME = 14.0; // seconds of the final surge
    static constexpr std::array<double, DAYS> LEVELS = {3.0, 6.0, 8.0, 10.0, 11.5, 12.5, 15.0};
    static constexpr double NO_RUNUP = -100.0;
    static constexpr double WAVE_T_WRAP = 3600.0 * 6.2831853;

    // Clock and water.
    int day = 1;                // 1..7
    double t = 0.0;             // seconds into the day, 0..DAY_LENGTH
    double speed = 1.0;         // clock factor (15 while sleeping)
    bool paused = false;        // stops the clock, surges and drying
    double level = BASE_LEVEL;  // settled level (m), moving during surges
    bool surging = false;       // a dawn surge runs
    double final_t = -1.0;      // seconds into the final surge, -1 when not running
    bool final_done = false;
    SurgeStyle surge_style = SurgeStyle::RunUp;
    double slosh = 0.0;         // visible surface offset from `level` during a surge (m)
    double chop = 0.0;          // surge choppiness 0..1
    double runup = NO_RUNUP;    // highest mark the visible surface reached in surges (m)
    double runup_wet = 0.0;     // wetness of that band 0..1
    double wave_t = 0.0;        // the wave clock (s)

    // Written by others, read here.
    double storm = 0.0;         // storm strength 0..1
    double wave = 0.0;          // storm wave height added to the surface (m)
    double swell = 0.06;        // small-wave amplitude (m)
    double flash = 0.0;         // lightning brightness, decays by 9 a second
    double dry = 0.0;           // dry-spell clearness by day
    double moon = 0.0;          // 1 on clear nights: target of the moonlight
    double fog_extra = 0.0;     // added fog density
    double indoor = 0.0;        // camera's indoor factor
    double fog_base = 0.0085;   // base fog density of the chosen look

    // Not owned. Without a light target no light is applied and the sky does not drift; without a
    // shading store the shading values go nowhere (and are not cached).
    DayLightTarget* env = nullptr;
    ShadingValues* shading = nullptr;

    engine::Signal<int> dawn;            // the new day (2..7), as its surge starts
    engine::Signal<int> surge_finished;  // the day, when a dawn surge reaches its level
    engine::Signal<> final_surge;        // day 7, as the final surge starts
    engine::Signal<> run_complete;       // day 7 ran out; the clock is now paused

    static double level_for_day(int d);

    double surface() const { return level + wave + slosh; }
    double wave_at(double x, double z) const;
    double surface_at(const engine::Vector3& p) const { return surface() + wave_at(p.x, p.z); }
    double fraction() const { return t / DAY_LENGTH; }
    double seconds_to_dawn() const { return DAY_LENGTH - t; }
    double tomorrow_level() const;
    // "Water rising!" while surging, else "Dawn", "Day", "Dusk" or "Night" (English source texts).
    std::string phase_name() const;  // translated

    // A new run: day 1 at 10% (30 s); reads SURGESTYLE. Leaves `paused` and `speed` alone.
    void start_run();
    // Jumps to a day (continuing a run, the menu backdrop, scripted runs). Emits nothing.
    void set_day(int d, double fraction = 0.1);

    // The per-frame update (real seconds).
    void update(double delta);
    // Takes the time the bodies moved on: a frame past the physics steps' cap does not let the
    // clock run ahead of the survivor.
    void _process(double delta) override;
    const char* get_class() const override { return "DayCycle"; }

    // Writes a shared shading value (the store re-sends its block only when the value changed).
    void _gset(ShadingValue value, double x);
    // Sets the settled level and writes `water_level`.
    void _set_level(double y);
    void _apply_light();

    // Internal state, public for the atmosphere (moonlight) and for tests.
    double _moon_k = 0.0;       // eased moonlight 0..1
    double _sky_rot = -1.0;     // drifting sky angle, -1 before the first frame
    double _light_t = 0.0;      // time to the next light update
    double _flash_was = 0.0;    // flash at the last light update
    double _sky_e = -1.0;       // sky energy last applied, -1 before the first
    double _indoor_done = 0.0;  // indoor at the last light update

private:
    void _light_tick(double delta);
    void _surge_step();
    void _final_surge_step(double dt);

};

}  // namespace game
