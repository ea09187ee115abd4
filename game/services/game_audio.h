#pragma once
// GameAudio: the process-wide sound service, and the holder of the player's settings (its public
// SettingsRecord fields, saved in settings.json). It builds the Music, Amb and SFX buses and their
// effects, preloads every one-shot, plays one-shots through a 10-voice 2D pool and a positional
// pool of up to 16 voices (with a one-ray occlusion test), keeps eight ambience loops whose levels
// glide toward their targets, hands out looping positional emitters, cross-fades one music track
// at a time and muffles everything under water and indoors. It runs while the game is paused.
//
// Start (on entering the tree), in order: buses, settings, the crash guard, the text size and
// language, the text-size and click hooks, the sound tables, loops, pools and the music player,
// then the bus volumes.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "game/services/settings_record.h"

namespace engine {
class AudioPlayer;
class AudioPlayer3D;
class AudioStream;
}  // namespace engine

namespace game {

class GameAudio : public engine::Node, public SettingsRecord {
public:
    static constexpr int POOL_2D = 10;
    static constexpr int POOL_3D = 16;
    static constexpr double LOOP_RATE = 0.6;        // level per second
    static constexpr double MUSIC_OUT_RATE = 0.8;   // level per second
    static constexpr double MUSIC_IN_RATE = 0.35;   // level per second
    static constexpr double UNDER_CUTOFF_HZ = 650.0;
    static constexpr double OPEN_CUTOFF_HZ = 20000.0;
    static constexpr double INDOOR_CUTOFF_HZ = 1800.0;
    static constexpr double OCCLUDED_CUTOFF_HZ = 1100.0;
    static constexpr double CLEAR_CUTOFF_HZ = 5000.0;
    static constexpr double OCCLUDED_DB = -5.0;
    static constexpr double OCCLUSION_MIN_DIST = 3.0;  // m from the camera
    static constexpr std::array<const char*, 8> LOOP_IDS = {"amb_rain",  "amb_storm", "amb_wind",     "amb_wind_storm",
                                                            "amb_water", "amb_under", "bubbles_loop", "radio_static"};

    struct Loop {
        engine::AudioPlayer* player = nullptr;
        double target = 0.0;
        double cur = 0.0;
    };

    GameAudio();
    ~GameAudio() override;
    const char* get_class() const override { return "GameAudio"; }

    // ---- Settings ----
    bool load_settings();  // false when there was no readable file (fields unchanged)
    bool save_settings();  // false when the file could not be written (fields keep their values)
    std::vector<std::string> languages() const;
    void apply_language();
    void apply_volumes();
    std::string current_language;  // the locale apply_language chose

    // ---- Sounds ----
    void play(const std::string& id, double vol_db = 0.0, double pitch_var = 0.06, int variant = -1);
    void play_at(const std::string& id, const engine::Vector3& at, double vol_db = 0.0, double max_dist = 40.0,
                 double pitch_var = 0.06);
    // A looping positional player of "assets/audio/<id>.ogg" on Amb under `parent`, not started.
    engine::AudioPlayer3D* emitter(engine::Node* parent, const std::string& id, double vol_db = 0.0, double unit = 5.0,
                                   double max_dist = 35.0);
    void ambience(const std::string& id, double level);
    void silence_ambience();
    void set_underwater(bool on) { under = on; }
    void play_music(const std::string& id, double level = 1.0);

    // Where a stopped loop starts again: anywhere up to a second before its end (its start when
    // it is a second long or shorter).
    static double loop_start(double length, engine::Rng& rng);

    // How many recordings an id has (0: none).
    int variant_count(const std::string& id) const;

    // ---- State read by the world ambience and the scripted runs ----
    std::map<std::string, Loop> loops;
    bool under = false;
    double indoor = 0.0;  // 0..1, set each frame by the world ambience
    engine::AudioPlayer* music = nullptr;
    std::string music_id;    // the track loaded in `music`
    std::string music_next;  // the track waiting for the fade out
    double music_target = 0.0;
    double music_cur = 0.0;
    double _lp = OPEN_CUTOFF_HZ;     // the master cutoff
    double _lp_in = OPEN_CUTOFF_HZ;  // the indoor cutoff
    int steal = 0;                   // positional voices taken from the full pool
    std::vector<engine::AudioPlayer*> pool_2d;
    std::vector<engine::AudioPlayer3D*> pool_3d;

    // ---- Hooks ----
    // Where the occlusion test and the positional sounds listen from; defaults to the current
    // camera. False when there is no listener.
    std::function<bool(engine::Vector3&)> listener_position;
    // Whether world geometry (collision layer 1) blocks the line; defaults to the physics space.
    std::function<bool(const engine::Vector3&, const engine::Vector3&)> line_blocked;

    engine::Rng* rng = nullptr;  // the process-wide generator unless a test gives one

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

    // One frame of the loops, the muffling and the music (what _process does).
    void update(double delta);

    int bus_music = -1, bus_amb = -1, bus_sfx = -1;

private:
    void _build_buses();
    void _load_tables();
    void _make_players();
    void _install_hooks();
    void _update_loops(double delta);
    void _update_muffle(double delta);
    void _update_music(double delta);
    double _pitch(double var);
    engine::Rng& _rng();
    std::shared_ptr<const engine::AudioStream> _pick(const std::string& id, int variant);

    std::map<std::string, std::vector<std::shared_ptr<const engine::AudioStream>>> _sounds;
    double _sent_amb_cut = -1.0, _sent_sfx_cut = -1.0, _sent_wet = -1.0, _sent_room = -1.0;
    bool _started = false;
};

}  // namespace game
