/*
 * Turns the state of the run into sound in two layers. Pure functions compute loop levels, tarp
 * volume, far-sound pools and craft sequences from plain values, so they can be tested without a
 * scene. The main node's routines gather those values each call, hand the loop levels to GameAudio
 * and run countdowns for drips, wave slaps and far sounds. A far sound may start the helicopter,
 * whose node reference is shared: while it is set, no second one is offered. The random choices
 * draw on the global generator.
 */
#include "game/services/world_ambience.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/rng.h"
#include "engine/physics/physics_space.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Over its life the helicopter covers 14 * 32 = 448 m: the 220 m up to its nearest point, reached
// after about 15.7 s, and 228 m beyond.
constexpr double HELI_SPEED = 14.0;  // m/s
constexpr double HELI_LIFE = 32.0;   // s

}  // namespace

// An id that is not in the mix gives 0, the same as a silent loop.
double AmbienceMix::level(std::string_view id) const {
    for (const auto& [name, v] : loops) {
        if (id == name) return v;
    }
    return 0.0;
}

// A full roof leaves outk at 0.4 of the rain, storm and wind loops; the water and diving loops
// ignore it. A storm thins the rain loop as its own loop rises: storm 0.6 and rain 0.8 in the open
// give 0.75 * 0.7 * 0.8 = 0.42 for "amb_rain" and 0.54 for "amb_storm".
AmbienceMix ambience_mix(const AmbienceInputs& in) {
    const double st = in.storm;
    const double outk = 1.0 - 0.6 * in.indoor;
    const bool dive = in.diving;
    AmbienceMix m;
    // Diving switches off only the muffling handed on; outk above still uses the roof.
    m.indoor = dive ? 0.0 : in.indoor;
    // "amb_water" fades from 0.92 at the surface to its floor of 0.12 at 9 m; 4.5 m gives 0.5 *
    // 0.8 + 0.12 = 0.52. Height adds up to 0.25 to the wind, reached at 25 m. The clamps keep a
    // height below the surface from pushing either past its range.
    m.loops = {{
        {"amb_rain", (dive ? 0.25 : 0.75) * (1.0 - 0.5 * st) * clamp01(in.rain) * outk},
        {"amb_storm", st * (dive ? 0.3 : 0.9) * outk},
        {"amb_wind", (0.25 + 0.35 * in.wind + 0.25 * clamp01(in.height / 25.0)) * outk},
        {"amb_wind_storm", st * 0.6 * outk},
        {"amb_water", (1.0 - clamp01(in.height / 9.0)) * (dive ? 0.0 : 0.8) + 0.12},
        {"amb_under", dive ? 0.9 : 0.0},
        {"bubbles_loop", dive ? 0.35 : 0.0},
    }};
    return m;
}

double tarp_level(double rain, double storm) { return std::max(clamp01(rain + storm), 0.001); }

// Repeats the floor of tarp_level() for callers that pass a raw 0, whose logarithm would be minus
// infinity. A level of 0.5 gives about -15 dB, 0.001 gives -69 dB.
double tarp_volume_db(double tk) { return -9.0 + 20.0 * std::log10(std::max(tk, 0.001)); }

// A repeated entry weighs more in the draw: on day 3 with no helicopter up, "groan_far" holds two
// of the four places. Every branch leaves at least one entry, which the caller relies on when it
// indexes the pool.
std::vector<std::string> far_candidates(int day, bool heli_flying) {
    std::vector<std::string> c;
    auto heli = [&c, heli_flying] {
        if (!heli_flying) c.emplace_back("heli");
    };
    if (day <= 2) {
        c = {"siren_far", "loudspeaker_far", "alarm_far"};
    } else if (day == 3) {
        c.emplace_back("siren_far");
        heli();
        c.insert(c.end(), {"groan_far", "groan_far"});
    } else if (day <= 6) {
        heli();
        c.insert(c.end(), {"groan_far", "groan_far"});
    } else {
        c = {"groan_far", "groan_far"};
    }
    return c;
}

// The tables are static, so the returned reference stays valid after the call. std::less<> lets
// find() take the string_view without building a string.
const std::vector<std::string>& craft_sounds(std::string_view recipe) {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"torch", {"cloth", "cloth", "wood_hit"}},
        {"dry_bag", {"cloth", "cloth", "cloth"}},
        {"lean_to", {"cloth", "wood_hit", "hammer"}},
        {"raft", {"wood_hit", "hammer", "hammer", "wood_hit"}},
        {"campfire", {"wood_hit", "wood_hit"}},
        {"boiler", {"cans_rattle", "hammer"}},
        {"radio", {"cans_rattle", "ui_click", "ui_click"}},
        {"flare", {"cans_rattle", "ui_click"}},
        {"trap_tripwire", {"cloth", "cans_rattle"}},
        {"trap_nails", {"wood_hit", "hammer", "hammer"}},
        {"trap_snare", {"cloth", "cloth", "wood_hit"}},
        {"trap_decoy", {"cloth", "cans_rattle"}},
        {"axe", {"wood_hit", "hammer", "hammer"}},
        {"spear", {"wood_hit", "cloth", "hammer"}},
        {"fishing_spear", {"wood_hit", "cloth"}},
        {"fishing_rod", {"wood_hit", "cloth", "cloth"}},
    };
    static const std::vector<std::string> fallback = {"hammer", "hammer", "hammer"};
    auto it = table.find(recipe);
    return it == table.end() ? fallback : it->second;
}

// ---- The main node's routines ----

void register_ambience_routines() {
    Main::register_routine(MainRoutine::UpdateAmbience, [](Main& m, double delta) { m._update_ambience(delta); });
    Main::register_routine(MainRoutine::UpdateFarHeli, [](Main& m, double delta) { m._update_far_heli(delta); });
}

// Without GameAudio it returns before the countdowns, which then stand still. The inputs are
// gathered once, so the loops and the single sounds of a call agree on the weather and the height.
void Main::_update_ambience(double delta) {
    GameAudio* audio = service<GameAudio>(this);
    if (!audio) return;
    engine::Rng& rng = engine::global_rng();
    const double surface = day ? day->surface() : WATER_Y;
    const engine::Vector3 at = player ? player->get_global_position() : engine::Vector3(0.0f);
    AmbienceInputs in;
    in.storm = day ? day->storm : 0.0;
    in.height = double(at.y) - surface;
    in.diving = underwater;
    // A rain_k of 0.55 or more counts as full rain; so does having no threats node.
    in.rain = threats ? clamp01(threats->rain_k / 0.55) : 1.0;
    in.indoor = rig ? rig->indoor_k : 0.0;
    in.wind = threats ? threats->wind_str : 0.3;
    const AmbienceMix mix = ambience_mix(in);
    audio->set_underwater(in.diving);
    audio->indoor = mix.indoor;
    for (const auto& [id, level] : mix.loops) audio->ambience(id, level);

    const uint64_t frame = get_tree() ? get_tree()->get_frame() : 0;
    // Tarps are refreshed on every 15th frame. Without a tree the frame stays 0 and the test
    // passes on each call.
    if (frame % 15 == 0) {
        const double tk = tarp_level(in.rain, in.storm);
        for (const engine::NodeRef<engine::AudioPlayer3D>& ref : _tarps) {
            engine::AudioPlayer3D* p = ref.get();
            if (!p) continue;
            p->volume_db = static_cast<float>(tarp_volume_db(tk));
            p->stream_paused = tk < 0.03;
        }
    }

    _drip_t -= delta;
    if (_drip_t <= 0.0) {
        // Re-armed before the conditions are tested, so the countdown goes on outdoors too and a
        // drip comes at most 2.2 s after taking shelter.
        _drip_t = rng.randf_range(0.6, 2.2);
        if (in.indoor > 0.5 && !in.diving) {
            const double a = rng.randf_range(0.0, 2.0 * M_PI);
            // Separate radii for x and z still keep the drip between 1 and 4 m away on the level.
            const double r1 = rng.randf_range(1.0, 4.0), r2 = rng.randf_range(1.0, 4.0);
            const double y = rng.randf_range(-0.5, 1.0);
            const engine::Vector3 off(float(std::cos(a) * r1), float(y), float(std::sin(a) * r2));
            audio->play_at("drip", at + off, -14.0, 14.0, 0.15);
        }
    }

    _wave_t -= delta;
    if (_wave_t <= 0.0) {
        // A storm above 0.3 shortens the wait to between 1.5 and 3.6 s.
        _wave_t = rng.randf_range(2.5, 6.0) * (in.storm > 0.3 ? 0.6 : 1.0);
        if (!in.diving && in.height < 14.0) {
            const double a = rng.randf_range(0.0, 2.0 * M_PI);
            const engine::Vector3 dir(float(std::cos(a)), 0.0f, float(std::sin(a)));
            engine::Vector3 place = at + dir * float(rng.randf_range(4.0, 12.0));
            const engine::Vector3 from(at.x, float(surface + 0.3), at.z);
            bool hit = false;
            if (const engine::PhysicsSpace* space = engine::PhysicsSpace::of(this)) {
                // Looks 16 m along the water, from 0.3 m above it, for something the waves can
                // strike. On a hit the slap moves there and is 4 dB louder than one on open water:
                // in a full storm -4 dB against -8 dB.
                const engine::RayHit h = space->world.intersect_ray(from, from + dir * 16.0f, {.mask = 1});
                if (h.hit) {
                    hit = true;
                    // Steps back 0.3 m so that the sound sits in front of the obstacle, not on its
                    // surface.
                    place = h.position - dir * 0.3f;
                }
            }
            place.y = float(surface);
            const double db = -8.0 + 4.0 * in.storm - (hit ? 0.0 : 4.0);
            audio->play_at("wave_slap", place, db, 40.0, 0.12);
        }
    }

    _far_t -= delta;
    if (_far_t <= 0.0) {
        // A turn that falls in a dive or a storm of 0.5 or more is lost, not postponed: the next
        // comes 28 to 65 s later.
        _far_t = rng.randf_range(28.0, 65.0);
        if (!in.diving && in.storm < 0.5) {
            const std::vector<std::string> pool = far_candidates(current_day(), _far_heli.get() != nullptr);
            const std::string& pick = pool[rng.pick(pool.size())];
            if (pick == "heli") {
                _start_far_heli(at);
            } else {
                const double a = rng.randf_range(0.0, 2.0 * M_PI);
                const double d = rng.randf_range(55.0, 90.0);
                const engine::Vector3 p(at.x + float(std::cos(a) * d), float(surface + 6.0), at.z + float(std::sin(a) * d));
                audio->play_at(pick, p, pick == "groan_far" ? 12.0 : 8.0, 260.0, 0.03);
            }
        }
    }
}

void Main::_start_far_heli(const engine::Vector3& at) {
    GameAudio* audio = service<GameAudio>(this);
    if (!audio) return;
    engine::Rng& rng = engine::global_rng();
    const double a = rng.randf_range(0.0, 2.0 * M_PI);
    const engine::Vector3 side(float(std::cos(a)), 0.0f, float(std::sin(a)));
    // A quarter turn from side, so the straight path passes the survivor's starting place 160 to
    // 240 m off. With a = 0 it starts at x +160 to +240, z -220 and flies towards +z, 60 m up.
    _heli_dir = engine::Vector3(float(-std::sin(a)), 0.0f, float(std::cos(a)));
    auto heli = std::make_unique<engine::Node3D>("FarHeli");
    heli->set_position(at + side * float(rng.randf_range(160.0, 240.0)) - _heli_dir * 220.0f +
                       engine::Vector3(0.0f, 60.0f, 0.0f));
    engine::Node3D* node = add_child(std::move(heli));
    if (engine::AudioPlayer3D* e = audio->emitter(node, "heli_loop", 6.0, 40.0, 600.0)) {
        e->attenuation_filter_cutoff_hz = 2500.0f;
        e->play();
    }
    // Set even when no emitter was made: the silent node still flies its course and holds back
    // another.
    _far_heli = engine::NodeRef<engine::Node3D>(node);
    _heli_t = 0.0;
}

void Main::_update_far_heli(double delta) {
    engine::Node3D* heli = _far_heli.get();
    if (!heli) return;
    _heli_t += delta;
    // run_over_t is negative while the run goes on; from 0 up the flight ends early, as it does in
    // the menu.
    if (_heli_t > HELI_LIFE || run_over_t >= 0.0 || in_menu) {
        heli->queue_free();
        // Clears the reference at once, so the next far-sound draw may offer a helicopter again.
        _far_heli = {};
        return;
    }
    heli->set_position(heli->get_position() + _heli_dir * float(HELI_SPEED * delta));
}

// The pulse comes first and does not depend on the tree or the audio service. The sounds are then
// queued on timers: "raft" plays at 0, 0.2, 0.4 and 0.6 s, and the confirming click follows at
// 0.85 s.
void Main::_craft_sound(const std::string& recipe) {
    if (Haptics* h = service<Haptics>(this)) h->pulse("craft");
    engine::SceneTree* tree = get_tree();
    GameAudio* audio = service<GameAudio>(this);
    if (!tree || !audio) return;
    const std::vector<std::string>& seq = craft_sounds(recipe);
    // The callbacks fire later, so they hold a NodeRef and look the service up again instead of
    // keeping the raw pointer.
    const engine::NodeRef<GameAudio> ref(audio);
    for (size_t i = 0; i < seq.size(); ++i) {
        const std::string id = seq[i];
        tree->create_timer(0.2 * double(i), {.owner = audio})->timeout.connect([ref, id] {
            if (GameAudio* a = ref.get()) a->play(id, id == "ui_click" ? -10.0 : -6.0, 0.1);
        });
    }
    tree->create_timer(0.2 * double(seq.size()) + 0.05, {.owner = audio})->timeout.connect([ref] {
        if (GameAudio* a = ref.get()) a->play("ui_confirm", -14.0, 0.0);
    });
}

}  // namespace game
