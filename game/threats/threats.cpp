/*
 * Runs storms, rain, wind and lightning, and sets the looter and rescue frames going. reset rolls
 * a schedule as fractions of each day, and update compares the day clock with it, so the outcome
 * of a run's weather dice is fixed early. One envelope, _storm_k, scales wind, waves, rain and
 * camera sway, so they swell and fade together. Strikes only queue flashes and thunder, which
 * _drain delivers on later frames. Results leave through the DayCycle, the player and the camera
 * rig.
 */
#include "game/threats/threats.h"

#include <algorithm>
#include <cmath>

#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/structures.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/street_startle.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr double TAU = 6.283185307179586;

double lerp(double a, double b, double t) { return a + (b - a) * t; }
double snap(double x, double step) { return std::round(x / step) * step; }
double move_toward(double from, double to, double d) {
    return from < to ? std::min(from + d, to) : std::max(from - d, to);
}
// Both ends count as inside, and a day without an entry has no span at all.
bool inside(const std::map<int64_t, std::array<double, 2>>& spans, int64_t day, double f) {
    auto it = spans.find(day);
    return it != spans.end() && f >= it->second[0] && f <= it->second[1];
}
std::string kind_of(const engine::Node* n) {
    const engine::Variant v = n->get_meta("kind");
    return v.is_string() ? v.as_string_ref() : std::string();
}

}  // namespace

void Threats::_enter_tree() {
    // Seeding comes before reset, which already draws the schedule and breeze heading from rng.
    // Mixing uptime with wall-clock milliseconds makes two launches roll differently.
    rng.seed(uint64_t(engine::OS::ticks_usec()) ^ uint64_t(engine::OS::unix_time() * 1000.0));
    register_looter_hooks();
    reset();
}

// ---- Schedule ----

void Threats::roll_schedule() {
    storm_at.clear();
    storm_at[3] = rng.randf_range(0.25, 0.45);
    storm_at[4] = rng.randf_range(0.2, 0.4);
    // Days 3 and 4 get a storm each, and one more falls on either day 5 or day 6.
    storm_at[rng.randf() < 0.5 ? 5 : 6] = rng.randf_range(0.3, 0.5);
    dry_at.clear();
    for (int64_t d = 1; d <= 6; ++d) {
        double a0 = rng.randf_range(0.12, 0.5);
        // Dividing by DAY_LENGTH turns a duration into a fraction of the day, the unit the spans
        // are compared in.
        const double len = rng.randf_range(50.0, 80.0) / DayCycle::DAY_LENGTH;
        auto storm = storm_at.find(d);
        // A dry spell starting within 0.35 of the storm is moved behind it, but no later than 0.6.
        // A storm at 0.22 moves it to 0.58; one at 0.4 would give 0.76, so it starts at 0.6.
        if (storm != storm_at.end() && std::abs(storm->second - a0) < 0.35) a0 = std::clamp(storm->second + 0.36, 0.12, 0.6);
        dry_at[d] = {a0, a0 + len};
    }
    night_clear.clear();
    for (int64_t d = 1; d <= 6; ++d) {
        auto storm = storm_at.find(d);
        // A day without a storm has a 40% chance of a clear night, one with a storm before midday
        // 30%. The span starts by 0.86 and lasts at most 0.11, so it ends by 0.97 of the same day.
        const double chance = storm == storm_at.end() ? 0.4 : (storm->second < 0.5 ? 0.3 : 0.0);
        if (chance <= 0.0 || rng.randf() >= chance) continue;
        const double s = rng.randf_range(0.81, 0.86);
        night_clear[d] = {s, s + rng.randf_range(0.07, 0.11)};
    }
}

void Threats::reset() {
    _request_looter_model();
    roll_schedule();
    surface_wet = 1.0;
    breeze_a = rng.randf_range(0.0, TAU);
    strokes.clear();
    thunders.clear();
    // A negative storm_t means no storm is running; update, _storm_k and wind_now all test for it.
    // storm_day 0 matches none of the scheduled days, which start at 1.
    storm_t = -1.0;
    storm_len = STORM_LEN;
    rain_k = DRIZZLE;
    storm_day = 0;
    storm_hit = false;
    wind = engine::Vector3(0.0f);
    _end_storm_fx();
    _remove_looter();
    looter_days_done.clear();
    looters_driven = 0;
    reset_flight();
}

// ---- Per frame ----

void Threats::update(double delta) {
    if (!main) return;
    _look_up_lz();
    if (!main->built || main->in_menu || !main->day) return;
    if (main->run_over_t >= 0.0) {
        rescue_frame(delta, true);  // only a boarded helicopter and a flare in flight move
        return;
    }
    if (!main->revive_offer.empty()) return;  // everything stands still under the revive offer
    DayCycle& day = *main->day;
    const double f = day.fraction();
    // Rain goes first because _update_wind derives wetness from the new rain_k. Both use the storm
    // envelope as the previous frame left it, since storm_t advances further down.
    _update_rain(delta, f);
    _update_wind(delta);
    _drain(delta);
    const int64_t today = day.day;
    auto at = storm_at.find(today);
    // The clock stays past the start time after a storm ends, so storm_day is what keeps the same
    // day from starting a second one.
    if (storm_t < 0.0 && at != storm_at.end() && f >= at->second && storm_day != today && !day.paused) start_storm();
    if (storm_t >= 0.0) _storm_step(delta);
    if (is_looter_day(today) && f >= LOOTER_AT && !looter_days_done.contains(today) && !day.paused) {
        // The day is marked before spawning, so a spawn that yields nothing is not tried again
        // next frame.
        looter_days_done.insert(today);
        spawn_looter();
    }
    if (looter.get() || !looter_state.empty()) _looter_frame(delta);
    rescue_frame(delta, false);
}

// A trapezoid over the storm: up during the first STORM_RAMP, flat at 1, down during the last. A
// quarter of the way up the ramp it gives 0.25. It is 0 outside a storm.
double Threats::_storm_k() const {
    if (storm_t < 0.0) return 0.0;
    return std::clamp(storm_t / STORM_RAMP, 0.0, 1.0) * std::clamp((storm_len - storm_t) / STORM_RAMP, 0.0, 1.0);
}

// `wind` keeps its full-strength vector after the storm is over, so callers should read the wind
// here rather than from the field.
engine::Vector3 Threats::wind_now() const { return storm_t >= 0.0 ? wind * float(_storm_k()) : engine::Vector3(0.0f); }

void Threats::_update_rain(double delta, double f) {
    const int64_t today = main->day->day;
    double target = DRIZZLE;
    if (inside(dry_at, today, f) || inside(night_clear, today, f)) target = 0.0;
    // Taking the larger value lets a storm override a dry spell or clear night. Even at envelope 0
    // it asks for at least a drizzle.
    if (storm_t >= 0.0) target = std::max(target, lerp(DRIZZLE, 1.0, _storm_k()));
    rain_k = move_toward(rain_k, target, RAIN_RATE * delta);
}

void Threats::_update_wind(double delta) {
    DayCycle& day = *main->day;
    const double k = _storm_k();
    // Rain relative to the usual drizzle, which counts as 1; the cap bounds what heavy rain can do
    // to wetness and shading.
    const double ra = std::clamp(rain_k / DRIZZLE, 0.0, 1.82);
    // Steady drizzle soaks a dry surface in 35 seconds, the heaviest rain in about 19, while
    // drying out takes 150. Rain at or below 0.15 counts as drying.
    surface_wet = ra > 0.15 ? move_toward(surface_wet, 1.0, ra / 35.0 * delta) : move_toward(surface_wet, 0.0, delta / 150.0);
    const double tt = engine::OS::ticks_sec();
    // The breeze wanders up to 0.35 radians either side of the heading rolled in reset.
    const double ba = breeze_a + 0.35 * std::sin(0.021 * tt);
    const engine::Vector2 breeze(float(std::cos(ba)), float(std::sin(ba)));
    const double breeze_str = 0.28 + 0.08 * std::sin(0.13 * tt) + 0.05 * std::sin(0.71 * tt);
    const engine::Vector2 flat(wind.x, wind.z);
    // Before the first storm `wind` is zero and cannot be normalized, so the breeze stands in.
    const engine::Vector2 storm_dir = glm::length(flat) > 0.01f ? glm::normalize(flat) : breeze;
    const engine::Vector2 mixed = breeze + (storm_dir - breeze) * float(k);
    // Opposite breeze and storm headings cancel out at k = 0.5, leaving nothing to normalize; the
    // breeze heading covers that moment.
    wind_dir2 = glm::length(mixed) > 1e-6f ? glm::normalize(mixed) : breeze;
    // Breeze strength stays between 0.15 and 0.41, full storm strength between 0.7 and 1.
    wind_str = lerp(breeze_str, 0.85 + 0.15 * std::sin(1.7 * tt), k);
    // Drift is summed frame by frame instead of computed as wind times elapsed time, so a change
    // of heading or strength bends the motion without making the pattern jump.
    wind_drift += wind_dir2 * float(wind_str * delta);
    cloud_drift += (engine::Vector2(0.0016f, 0.0009f) + wind_dir2 * float(0.0012 * wind_str)) * float(delta * (1.0 + 4.0 * k));

    // Rounding makes slow changes reach the shading in small steps. The drift below is passed
    // unrounded because it has to move smoothly.
    day._gset(ShadingValue::RainAmount, snap(ra, 0.01));
    day._gset(ShadingValue::SurfaceWet, snap(surface_wet, 0.005));
    if (day.shading) {
        day.shading->set(ShadingValue::WindVec, engine::Vector4(float(snap(wind_dir2.x, 0.01)), float(snap(wind_dir2.y, 0.01)),
                                                               float(snap(wind_str, 0.01)), 0.0f));
        day.shading->set(ShadingValue::WindDrift, wind_drift);
    }
    // Reaches 0 once rain is a quarter of the drizzle, and a storm pulls it down further whatever
    // the rain.
    day.dry = std::clamp(1.0 - 4.0 * ra, 0.0, 1.0) * (1.0 - k);
    day.moon = night_clear.contains(day.day) && rain_k < 0.15 ? 1.0 : 0.0;
}

// ---- Storms ----

void Threats::start_storm() {
    const int64_t today = main && main->day ? main->day->day : 1;
    storm_day = today;
    storm_t = 0.0;
    // From day 5 on a storm is the shorter squall. The length also serves as the kind: the banner
    // and the damage step compare it with the same constants it was set from.
    storm_len = today >= 5 ? SQUALL_LEN : STORM_LEN;
    storm_hit = false;
    next_flash = 3.0;
    const double a = rng.randf_range(0.0, TAU);
    // Level wind of length 0.75 in a random heading, held for the whole storm; the envelope is
    // applied where it is used.
    wind = engine::Vector3(float(std::cos(a)), 0.0f, float(std::sin(a))) * 0.75f;
    if (main && main->hud) {
        if (storm_len == SQUALL_LEN) {
            main->hud->banner(engine::tr("SQUALL"), engine::tr("A short, hard blow. Get out of the water"));
        } else {
            main->hud->banner(engine::tr("STORM"),
                              engine::tr("Waves and wind \u2014 get out of the water. A lean-to keeps your fire alight"));
        }
    }
}

void Threats::_storm_step(double delta) {
    storm_t += delta;
    const double k = _storm_k();
    DayCycle& day = *main->day;
    day.storm = k;
    // At full storm this swings between 0.25 and 0.5.
    day.wave = 0.5 * k * (0.75 + 0.25 * std::sin(0.9 * storm_t));
    // Storm and chop do not add up; the larger one sets the swell. A chop of 0.8 gives 0.22, the
    // same as a full storm.
    day.swell = std::max(lerp(0.06, 0.22, k), 0.06 + 0.2 * day.chop);
    if (main->player) main->player->wind = wind * float(k);
    if (main->rig) main->rig->sway = float(k);
    _lightning_check(delta);
    // Damage falls once, at the halfway point; storm_hit guards the remaining frames.
    if (!storm_hit && storm_t >= 0.5 * storm_len) {
        storm_hit = true;
        if (storm_len == STORM_LEN) _storm_damage();  // squalls only blow
    }
    if (storm_t >= storm_len) {
        storm_t = -1.0;
        _end_storm_fx();
    }
}

void Threats::_storm_damage() {
    // Works on a copy, so a fire or flood hook that changes main->structures cannot upset the
    // loops below.
    std::vector<engine::NodeRef<engine::Node3D>> all = main->structures;
    if (engine::Node3D* pit = main->camp_pit.get()) {
        // The camp pit may already be among the structures; adding it twice would handle it twice.
        const bool listed = std::any_of(all.begin(), all.end(), [pit](const auto& r) { return r.get() == pit; });
        if (!listed) all.insert(all.begin(), main->camp_pit);
    }
    // Shelters are gathered first because a lean-to may come later in the list than the fire it
    // covers.
    std::vector<engine::Vector3> lean_tos;
    for (const auto& r : all)
        if (const engine::Node3D* n = r.get(); n && kind_of(n) == "lean_to") lean_tos.push_back(n->get_global_position());
    std::vector<std::string> notes;
    for (const auto& r : all) {
        engine::Node3D* n = r.get();
        if (!n) continue;
        const std::string kind = kind_of(n);
        if (kind == "firepit" && n->get_meta("lit", false).as_bool()) {
            // No dice here: a lit pit goes out unless some lean-to stands within SHELTER_R of it.
            const engine::Vector3 p = n->get_global_position();
            const bool sheltered = std::any_of(lean_tos.begin(), lean_tos.end(),
                                               [&p](const engine::Vector3& l) { return glm::length(l - p) <= SHELTER_R; });
            if (sheltered) continue;
            if (set_fire) {
                set_fire(n, false);
            } else {
                _set_fire(*main, n, false);
            }
            notes.push_back(engine::tr("the rain put out your fire"));
        } else if (kind == "bridge" && flood_structure && rng.randf() < BRIDGE_TEAR) {
            // The crack is played before the hook runs, while the bridge's position can still be
            // read from the node.
            if (GameAudio* audio = service<GameAudio>(this)) audio->play_at("wood_crack", n->get_global_position(), 0.0, 60.0);
            if (flood_structure) flood_structure(n);
            notes.push_back(engine::tr("a plank bridge was torn away"));
        }
    }
    // The damage is already done by now; without a HUD only the message is dropped.
    if (notes.empty() || !main->hud) return;
    std::string joined;
    for (size_t i = 0; i < notes.size(); ++i) joined += (i ? ", " : "") + notes[i];
    main->hud->toast(engine::tr_format("Storm: %s", {joined}));
}

// Puts back the values _storm_step gives at envelope 0 with no chop. reset also calls this,
// possibly before the world is built, hence the guard.
void Threats::_end_storm_fx() {
    if (!main || !main->built || !main->day) return;
    main->day->storm = 0.0;
    main->day->wave = 0.0;
    main->day->swell = 0.06;
    if (main->player) main->player->wind = engine::Vector3(0.0f);
    if (main->rig) main->rig->sway = 0.0f;
}

// ---- Lightning ----

void Threats::_lightning_check(double delta) {
    // The countdown runs during the ramp as well, so if it expires early the first strike comes as
    // soon as the envelope passes 0.5.
    next_flash -= delta;
    if (next_flash > 0.0 || _storm_k() <= 0.5) return;
    next_flash = rng.randf_range(3.5, 8.0);
    // The power favours distant strikes: a roll of 0.5 becomes about 0.33, some 2060 away.
    strike(std::pow(rng.randf(), 1.6));
}

// `near` runs from 0, far off, to 1, close by, and sets everything about the strike. At 0.5 the
// distance is 1575, the brightness 0.75, the thunder -5.5 dB with variant 1, and a bolt is drawn.
void Threats::strike(double near) {
    const double distance = lerp(3000.0, 150.0, near);
    const double b = lerp(0.5, 1.0, near);
    strokes.push_back({0.0, b});
    const int64_t n = rng.randi_range(1, 3);
    for (int64_t i = 0; i < n; ++i)
        strokes.push_back({0.06 + 0.09 * double(i) + rng.randf_range(0.0, 0.05), b * rng.randf_range(0.55, 0.95)});
    thunders.push_back({distance / SOUND_SPEED, lerp(-11.0, 0.0, near), near > 0.55 ? 0 : 1});
    // The bolt is drawn much closer than the distance used for the thunder's delay: a strike at
    // 1575 appears at 300, the nearest possible at 110.
    if (near > 0.45) _bolt(std::clamp(0.25 * distance, 110.0, 300.0));
}

// Called whether or not a storm is running, so thunder still on its way when the storm ends is
// heard.
void Threats::_drain(double delta) {
    DayCycle& day = *main->day;
    for (auto it = strokes.begin(); it != strokes.end();) {
        it->delay -= delta;
        if (it->delay <= 0.0) {
            // A weak after-flash must not dim a brighter one that is still showing.
            day.flash = std::max(day.flash, it->brightness);
            it = strokes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = thunders.begin(); it != thunders.end();) {
        it->delay -= delta;
        if (it->delay > 0.0) {
            ++it;
            continue;
        }
        // Copied out because erase invalidates the element the iterator points to.
        const Thunder t = *it;
        it = thunders.erase(it);
        if (GameAudio* audio = service<GameAudio>(this)) audio->play("thunder", t.db, 0.12, t.variant);
        // Passes for strikes with `near` above about 0.64. The strength s then goes from about
        // 0.56 at -4 dB to 1 at 0 dB.
        if (t.db > -4.0) {
            const double s = (t.db + 9.0) / 9.0;
            if (Haptics* h = service<Haptics>(this)) h->pulse("thunder", s);
            jolt(*main, 0.35 * s);
            if (main->player) startle_street(*main, main->player->get_global_position(), 60.0);
        }
    }
}

// Breaks the line from a to b into a jagged one by shifting midpoints, then appends it to pos and
// uv as a ribbon of triangles. Six levels give the trunk 64 segments, four give a branch 16. The
// arrays are added to, not cleared, so trunk and branches end up in one mesh.
void Threats::bolt_path(engine::Rng& r, const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& side,
                        float w, int depth, std::vector<engine::Vector3>& pos, std::vector<engine::Vector2>& uv) {
    std::vector<engine::Vector3> pts = {a, b};
    float amp = 0.16f * glm::length(a - b);
    const int levels = depth == 0 ? 6 : 4;
    const engine::Vector3 up(0.0f, 1.0f, 0.0f);
    for (int l = 0; l < levels; ++l) {
        std::vector<engine::Vector3> next;
        next.reserve(pts.size() * 2);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            next.push_back(pts[i]);
            const engine::Vector3 mid = (pts[i] + pts[i + 1]) * 0.5f;
            next.push_back(mid + side * float(r.randf_range(-1.0, 1.0)) * amp + up * float(r.randf_range(-0.3, 0.3)) * amp);
        }
        next.push_back(pts.back());
        pts = std::move(next);
        // Segments halve in length at each level, so the shift halves too and the finer kinks keep
        // their proportion.
        amp *= 0.5f;
    }
    const size_t n = pts.size() - 1;
    // Branches use only the second half of the texture's v range, the trunk all of it.
    const float o = depth == 0 ? 0.0f : 0.5f;
    for (size_t k = 0; k < n; ++k) {
        const float u0 = float(k) / float(n), u1 = float(k + 1) / float(n);
        // The ribbon narrows to 30% of its width at the end. A segment's end width equals the next
        // one's start width, which leaves no gaps.
        const float w0 = 6.0f * w * (1.0f - 0.7f * u0), w1 = 6.0f * w * (1.0f - 0.7f * u1);
        const float v0 = o + u0 * (1.0f - o), v1 = o + u1 * (1.0f - o);
        const engine::Vector3 s0m = pts[k] - side * (0.5f * w0), s0p = pts[k] + side * (0.5f * w0);
        const engine::Vector3 s1m = pts[k + 1] - side * (0.5f * w1), s1p = pts[k + 1] + side * (0.5f * w1);
        pos.insert(pos.end(), {s0m, s0p, s1p, s0m, s1p, s1m});
        uv.insert(uv.end(), {{0.0f, v0}, {1.0f, v0}, {1.0f, v1}, {0.0f, v0}, {1.0f, v1}, {0.0f, v1}});
        // Trunk segments 7 to 48 may fork, about two per bolt on average. The depth test stops
        // branches from forking again.
        if (depth == 0 && k > 6 && k + 16 < pts.size() && r.randf() < 0.05) {
            const engine::Vector3 end = pts[k] + engine::Vector3(float(r.randf_range(-30.0, 30.0)), -float(r.randf_range(20.0, 50.0)),
                                                                 float(r.randf_range(-30.0, 30.0)));
            bolt_path(r, pts[k], end, side, 0.4f * w, 1, pos, uv);
        }
    }
}

engine::MeshInstance3D* Threats::_bolt(double distance, bool hold) {
    engine::SceneTree* tree = get_tree();
    engine::Camera3D* cam = tree ? engine::current_camera(tree) : nullptr;
    if (!cam || !main) return nullptr;
    engine::Vector3 fwd = cam->get_forward();
    // Flattened so that looking up or down does not change how far away the bolt lands; a view
    // straight up or down falls back to -z.
    fwd.y = 0.0f;
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : engine::Vector3(0.0f, 0.0f, -1.0f);
    const double turn = rng.randf_range(-0.7, 0.7);
    const float c = float(std::cos(turn)), s = float(std::sin(turn));
    const engine::Vector3 heading(fwd.x * c + fwd.z * s, 0.0f, -fwd.x * s + fwd.z * c);
    engine::Vector3 foot = cam->get_global_position() + heading * float(distance);
    foot.y = float(main->day ? main->day->surface() : 0.0);
    const engine::Vector3 top = foot + engine::Vector3(float(rng.randf_range(-20.0, 20.0)), float(rng.randf_range(140.0, 190.0)),
                                                       float(rng.randf_range(-20.0, 20.0)));
    // Sideways to the line from the camera, so the flat ribbon is seen face on. The heading is
    // level and of unit length, so the cross product cannot vanish.
    const engine::Vector3 side = glm::normalize(glm::cross(heading, engine::Vector3(0.0f, 1.0f, 0.0f)));
    const float w = float(std::clamp(distance / 120.0, 0.8, 1.8));
    engine::SurfaceArrays arrays;
    bolt_path(rng, top, foot, side, w, 0, arrays.positions, arrays.uvs);
    arrays.normals.assign(arrays.positions.size(), -heading);
    // Made on first use, then shared by later bolts.
    if (!_bolt_mat) {
        _bolt_mat = std::make_shared<engine::StandardMaterial>();
        _bolt_mat->shading_mode = engine::ShadingMode::Unshaded;
        _bolt_mat->blend_mode = engine::BlendMode::Add;
        _bolt_mat->transparency = engine::Transparency::Alpha;
        _bolt_mat->cull_mode = engine::CullMode::Disabled;
        _bolt_mat->albedo_color = engine::Color(0.85f, 0.9f, 1.0f, 1.0f);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(std::move(arrays), _bolt_mat);
    auto node = std::make_unique<engine::MeshInstance3D>();
    node->set_name("Bolt");
    node->mesh = mesh;
    node->cast_shadow = engine::ShadowCasting::Off;
    engine::MeshInstance3D* bolt = main->add_child(std::move(node));
    // A held bolt gets no timers, so it stays until someone else removes it. The pointer does not
    // own the node; main does.
    if (hold) return bolt;
    // Three flickers, then gone.
    const engine::NodeRef<engine::MeshInstance3D> ref(bolt);
    // Delays add up from now, as the timers all start together. The third hide has no matching
    // show, and the node is freed 0.15 to 0.39 seconds after it appeared.
    double t = 0.0;
    for (int i = 0; i < 3; ++i) {
        t += rng.randf_range(0.03, 0.07);
        tree->create_timer(t, {.owner = bolt})->timeout.connect([ref] {
            if (auto* b = ref.get()) b->set_visible(false);
        });
        t += rng.randf_range(0.02, 0.06);
        if (i < 2) {
            tree->create_timer(t, {.owner = bolt})->timeout.connect([ref] {
                if (auto* b = ref.get()) b->set_visible(true);
            });
        }
    }
    tree->create_timer(t, {.owner = bolt})->timeout.connect([ref] {
        if (auto* b = ref.get()) b->queue_free();
    });
    return bolt;
}

}  // namespace game
