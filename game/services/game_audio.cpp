/*
 * Plays one-shot sounds through pools of voices, and ambience loops and music through lasting
 * players, all mixed on the Music, SFX and Amb buses. Callers only set goals (a loop's target, the
 * next track, `under`, `indoor`); update() moves the current levels and filters toward them every
 * frame, so changes fade in place of jumping. _ready brings everything up in a fixed order, along
 * with the settings, the language, the text scale and the GpuGuard state. With no AudioServer the
 * bus work is skipped and the rest still runs.
 */
#include "game/services/game_audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_decode.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/physics/physics_space.h"
#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/translation.h"
#include "game/content/sound_table.h"
#include "game/services/gpu_guard.h"
#include "game/services/platform.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

constexpr const char* AUDIO_DIR = "assets/audio/";

// Level 1 gives 0 dB and 0.5 about -6 dB. The floor keeps the logarithm away from zero and makes
// -80 dB the quietest result, the same value the loop and music players start at.
float db_of(double level) { return static_cast<float>(20.0 * std::log10(std::max(level, 0.0001))); }

// Sound data is immutable and shared: every GameAudio of the process (tests make several) uses
// the same decoded files.
std::shared_ptr<const engine::AudioStream> load_sound(const std::string& name, engine::AudioLoadMode mode) {
    // The key is the path alone, so whichever mode loads a file first decides how later callers
    // get it.
    static std::map<std::string, std::shared_ptr<const engine::AudioStream>> cache;
    const std::string path = engine::ResourceLoader::globalize_path(AUDIO_DIR + name + ".ogg").string();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::shared_ptr<const engine::AudioStream> s = engine::load_audio_file(path, mode);
    // A failed load is stored as null as well, so a missing file is tried once and not at every
    // request.
    cache[path] = s;
    return s;
}

}  // namespace

GameAudio::GameAudio() {
    set_name("GameAudio");
    // Where the listener is and what blocks a sound are held as replaceable functions. These
    // defaults use the current camera and a ray through the physics world; with no camera or no
    // physics space, sounds simply play unoccluded.
    listener_position = [this](engine::Vector3& out) {
        engine::Camera3D* camera = engine::current_camera(get_tree());
        if (!camera) return false;
        out = camera->get_camera_transform().origin;
        return true;
    };
    line_blocked = [this](const engine::Vector3& from, const engine::Vector3& to) {
        const engine::PhysicsSpace* space = engine::PhysicsSpace::of(this);
        return space && space->world.intersect_ray(from, to, {.mask = 1}).hit;
    };
}
GameAudio::~GameAudio() = default;

engine::Rng& GameAudio::_rng() { return rng ? *rng : engine::global_rng(); }

// A variation of 0.03 gives a pitch between 0.97 and 1.03. With zero or less no random number is
// drawn, so the generator's sequence is left alone.
double GameAudio::_pitch(double var) { return 1.0 + (var > 0.0 ? _rng().randf_range(-var, var) : 0.0); }

// ---- Settings ----

bool GameAudio::load_settings() { return read_settings_file(*this); }

bool GameAudio::save_settings() {
    const bool ok = write_settings_file(*this);
    if (!ok) engine::log_once("settings.write", "Settings: settings.json could not be written");
    return ok;
}

std::vector<std::string> GameAudio::languages() const {
    // English is offered first even when no catalogue is loaded; the search below keeps it from
    // being listed twice.
    std::vector<std::string> out = {"en"};
    for (const std::string& l : engine::TranslationServer::get_loaded_locales()) {
        if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
    return out;
}

// Takes the saved language if it is offered, then the device's, then English. A saved language
// with no catalogue therefore falls through to the device's. The result goes into current_language
// and `language` is left as it was, so the player's own choice is not overwritten by a fallback.
void GameAudio::apply_language() {
    const std::vector<std::string> offered = languages();
    auto has = [&offered](const std::string& l) { return std::find(offered.begin(), offered.end(), l) != offered.end(); };
    std::string pick = "en";
    if (!language.empty() && has(language)) {
        pick = language;
    } else {
        std::string phone = Platform::get().language_code();
        if (phone == "in") phone = "id";  // older systems report Indonesian by its old code
        if (has(phone)) pick = phone;
    }
    engine::TranslationServer::set_locale(pick);
    current_language = pick;
    FontFallbacks::setup(pick);
}

void GameAudio::apply_volumes() {
    engine::AudioServer* s = engine::AudioServer::current();
    if (!s) return;
    if (bus_music >= 0) {
        s->set_bus_volume_db(bus_music, db_of(music_vol));
        // A volume of zero still comes out as -80 dB, so near zero the music bus is muted
        // outright.
        s->set_bus_mute(bus_music, music_vol < 0.01);
    }
    // The ambience has no volume of its own and follows the effects setting.
    if (bus_amb >= 0) s->set_bus_volume_db(bus_amb, db_of(sfx_vol));
    if (bus_sfx >= 0) s->set_bus_volume_db(bus_sfx, db_of(sfx_vol));
}

// ---- Start ----

void GameAudio::_enter_tree() {
    set_process_mode(engine::ProcessMode::Always);
}

void GameAudio::_ready() {
    // Entering the tree again must not add a second set of players and hooks.
    if (_started) return;
    _started = true;
    _build_buses();
    // The settings are read before GpuGuard, the text scale and the language, which all work from
    // them. The guard also gets a way to save, should it change something.
    load_settings();
    GpuGuard::boot(*this, [this] { save_settings(); });
    UiText::scale = text_scale;
    UiText::setup();  // a development switch may override the scale
    FontFallbacks::setup();
    const std::string locale_dir = engine::ResourceLoader::globalize_path("locale").string();
    engine::TranslationServer::load_catalogues(locale_dir);
    if (engine::OS::env_flag("PSEUDO")) engine::TranslationServer::set_pseudolocalization(true);
    // A development switch: the language to start in, in place of the saved one (the language
    // review and the text-fit runs are told their language this way).
    if (engine::OS::env_nonempty("GAMELANG")) language = engine::OS::get_env("GAMELANG");
    apply_language();
    _load_tables();
    _make_players();
    _install_hooks();
    // Comes last because it needs both the bus indices and the loaded volumes.
    apply_volumes();
}

void GameAudio::_exit_tree() { GpuGuard::set_state("exit"); }

void GameAudio::_build_buses() {
    engine::AudioServer* s = engine::AudioServer::current();
    if (!s) return;
    // `made` tells a new bus from one already on the server. Effects go only on new buses, so a
    // second GameAudio in the same process does not stack another set.
    auto ensure = [s](const char* name, bool& made) {
        int b = s->get_bus_index(name);
        made = b < 0;
        if (made) b = s->add_bus(name);
        return b;
    };
    bool made = false;
    bus_music = ensure("Music", made);
    // SFX must exist before Amb, whose compressor listens to it through bus_sfx.
    bus_sfx = ensure("SFX", made);
    if (made && bus_sfx >= 0) {
        // The order is relied on: _update_muffle addresses the low-pass as effect 0 and the reverb
        // as effect 1. On the Amb bus the low-pass is effect 0 too.
        s->add_bus_effect(bus_sfx, engine::LowPassSettings{});
        s->add_bus_effect(bus_sfx, engine::ReverbSettings{.room_size = 0.35f, .damping = 0.7f, .spread = 0.8f,
                                                          .hipass = 0.15f, .dry = 1.0f, .wet = 0.07f,
                                                          .predelay_ms = 45.0f, .predelay_feedback = 0.25f});
    }
    bus_amb = ensure("Amb", made);
    if (made && bus_amb >= 0) {
        s->add_bus_effect(bus_amb, engine::LowPassSettings{});
        // Loud effects duck the ambience.
        s->add_bus_effect(bus_amb, engine::CompressorSettings{.threshold_db = -22.0f, .ratio = 3.0f, .attack_ms = 8.0f,
                                                              .release_ms = 450.0f, .sidechain_bus = bus_sfx});
    }
    if (s->get_bus_effect_count(engine::MASTER_BUS) == 0) {
        s->add_bus_effect(engine::MASTER_BUS, engine::LimiterSettings{.ceiling_db = -0.8f, .pre_gain_db = 0.0f});
    }
}

void GameAudio::_load_tables() {
    for (const content::SoundEntry& e : content::SOUNDS) {
        if (e.kind != content::SoundKind::OneShot) continue;
        std::vector<std::shared_ptr<const engine::AudioStream>>& files = _sounds[std::string(e.id)];
        for (int i = 0; i < e.files; ++i) {
            // A sound with one file uses its bare id; with three files the names end in _0, _1 and
            // _2. Files that fail to load are left out, so variant numbers count the loaded files.
            const std::string name = e.files == 1 ? std::string(e.id) : std::string(e.id) + "_" + std::to_string(i);
            if (auto s = load_sound(name, engine::AudioLoadMode::Decode)) files.push_back(s);
        }
    }
}

void GameAudio::_make_players() {
    for (const char* id : LOOP_IDS) {
        auto p = std::make_unique<engine::AudioPlayer>(std::string("Loop_") + id);
        p->stream = load_sound(id, engine::AudioLoadMode::Stream);
        p->loop = true;
        p->bus = "Amb";
        // Loops are created silent and stopped; _update_loops starts each one when its level first
        // rises.
        p->volume_db = -80.0f;
        loops[id] = Loop{add_child(std::move(p)), 0.0, 0.0};
    }
    for (int i = 0; i < POOL_2D; ++i) {
        auto p = std::make_unique<engine::AudioPlayer>("Sfx2D_" + std::to_string(i));
        p->bus = "SFX";
        pool_2d.push_back(add_child(std::move(p)));
    }
    auto m = std::make_unique<engine::AudioPlayer>("Music");
    m->bus = "Music";
    m->loop = true;
    m->volume_db = -80.0f;
    music = add_child(std::move(m));
}

void GameAudio::_install_hooks() {
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    tree->node_added.connect(*this, [this](engine::Node* node) {
        engine::SceneTree* t = get_tree();
        if (!t) return;
        if (engine::is_text_widget(node)) {
            // Deferred, so code that sets up the widget right after adding it to the tree has run
            // before the text scale is applied.
            t->call_deferred(node, [node] { UiText::apply(node); });
        }
        if (auto* b = dynamic_cast<engine::Button*>(node)) {
            b->pressed.connect(*this, [this, b] {
                // The mark is looked up at the press, so a button can be made silent at any time
                // after it was added.
                if (!b->has_meta("silent")) play("ui_click", -4.0, 0.03);
            });
        }
    });
    if (engine::App* app = engine::App::current()) {
        app->focus_changed.connect(*this, [](bool focused) { GpuGuard::set_state(focused ? "fg" : "bg"); });
        app->app_paused.connect(*this, [](bool paused) { GpuGuard::set_state(paused ? "bg" : "fg"); });
        app->close_requested.connect(*this, [this] {
            // The state is recorded before the tree is told to quit.
            GpuGuard::set_state("exit");
            if (engine::SceneTree* t = get_tree()) t->quit();
        });
    }
}

// ---- Sounds ----

int GameAudio::variant_count(const std::string& id) const {
    auto it = _sounds.find(id);
    return it == _sounds.end() ? 0 : static_cast<int>(it->second.size());
}

std::shared_ptr<const engine::AudioStream> GameAudio::_pick(const std::string& id, int variant) {
    auto it = _sounds.find(id);
    if (it == _sounds.end() || it->second.empty()) return nullptr;
    const auto& files = it->second;
    if (variant >= 0 && variant < static_cast<int>(files.size())) return files[size_t(variant)];
    // Reached for -1 and for any variant beyond the loaded files: one is drawn at random.
    return files[_rng().pick(files.size())];
}

double GameAudio::loop_start(double length, engine::Rng& rng) {
    // The last second is kept out of the range, so a 10 s loop starts somewhere in its first 9 s.
    // A length of one second or less, zero included, starts at the beginning.
    const double room = std::max(0.0, length - 1.0);
    return room > 0.0 ? rng.randf_range(0.0, room) : 0.0;
}

void GameAudio::play(const std::string& id, double vol_db, double pitch_var, int variant) {
    std::shared_ptr<const engine::AudioStream> s = _pick(id, variant);
    if (!s || pool_2d.empty()) return;
    engine::AudioPlayer* voice = pool_2d.front();  // all busy: the first is cut off
    for (engine::AudioPlayer* p : pool_2d) {
        if (!p->is_playing()) {
            voice = p;
            break;
        }
    }
    voice->stream = s;
    voice->volume_db = static_cast<float>(vol_db);
    voice->pitch_scale = static_cast<float>(_pitch(pitch_var));
    voice->bus = "SFX";
    voice->play();
}

void GameAudio::play_at(const std::string& id, const engine::Vector3& at, double vol_db, double max_dist,
                        double pitch_var) {
    std::shared_ptr<const engine::AudioStream> s = _pick(id, -1);
    if (!s) return;
    engine::AudioPlayer3D* voice = nullptr;
    for (engine::AudioPlayer3D* p : pool_3d) {
        if (!p->is_playing()) {
            voice = p;
            break;
        }
    }
    if (!voice) {
        // Voices are added only when all existing ones are busy, up to POOL_3D. After that `steal`
        // walks round the pool, so sounds in quick succession cut off different voices and not the
        // same one each time.
        if (static_cast<int>(pool_3d.size()) >= POOL_3D) {
            voice = pool_3d[size_t(steal % static_cast<int>(pool_3d.size()))];
            ++steal;
        } else {
            auto p = std::make_unique<engine::AudioPlayer3D>("Sfx3D_" + std::to_string(pool_3d.size()));
            p->unit_size = 6.0f;
            p->bus = "SFX";
            voice = add_child(std::move(p));
            pool_3d.push_back(voice);
        }
    }
    voice->stream = s;
    voice->max_distance = static_cast<float>(max_dist);
    voice->pitch_scale = static_cast<float>(_pitch(pitch_var));
    voice->set_global_position(at);
    double db = vol_db;
    double cutoff = CLEAR_CUTOFF_HZ;
    engine::Vector3 ear;
    // The ray comes last, after the cheaper checks, and `ear` is filled by listener_position just
    // before it is used. Under water the test is skipped, since the whole SFX bus is muffled then.
    // The check is made once at the start; a sound does not change if the listener moves behind a
    // wall while it plays.
    if (!under && listener_position && line_blocked && listener_position(ear) && glm::length(at - ear) > OCCLUSION_MIN_DIST && line_blocked(ear, at)) {
        cutoff = OCCLUDED_CUTOFF_HZ;
        db += OCCLUDED_DB;
    }
    voice->attenuation_filter_cutoff_hz = static_cast<float>(cutoff);
    voice->volume_db = static_cast<float>(db);
    voice->play();
}

// The parent owns the player, which goes when the parent does. Emitters are not in `loops`, so
// ambience() and silence_ambience() do not reach them, though the Amb bus still muffles and ducks
// them.
engine::AudioPlayer3D* GameAudio::emitter(engine::Node* parent, const std::string& id, double vol_db, double unit,
                                          double max_dist) {
    if (!parent) return nullptr;
    auto p = std::make_unique<engine::AudioPlayer3D>("Emitter_" + id);
    p->stream = load_sound(id, engine::AudioLoadMode::Stream);
    p->loop = true;
    p->bus = "Amb";
    p->volume_db = static_cast<float>(vol_db);
    p->unit_size = static_cast<float>(unit);
    p->max_distance = static_cast<float>(max_dist);
    return parent->add_child(std::move(p));
}

void GameAudio::ambience(const std::string& id, double level) {
    auto it = loops.find(id);
    if (it == loops.end()) return;
    // NaN would pass through clamp unchanged and stay in the fade for good, so a level that is not
    // finite becomes 0 first.
    it->second.target = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
}

void GameAudio::silence_ambience() {
    for (auto& [id, loop] : loops) loop.target = 0.0;
}

void GameAudio::play_music(const std::string& id, double level) {
    if (id.empty()) {
        // An empty id keeps the current track and only lowers its target; clearing music_next also
        // cancels a change that was still waiting.
        music_target = 0.0;
        music_next.clear();
        return;
    }
    music_target = level;
    // Asking for the track already playing changes its level without restarting it, and drops a
    // pending switch to another.
    if (id == music_id && music && music->is_playing()) {
        music_next.clear();
        return;
    }
    music_next = id;
}

// ---- Per frame ----

void GameAudio::_process(double delta) { update(delta); }

void GameAudio::update(double delta) {
    _update_loops(delta);
    _update_muffle(delta);
    _update_music(delta);
}

void GameAudio::_update_loops(double delta) {
    const double step = LOOP_RATE * delta;
    // The level moves at a constant rate and the player is stopped once it is practically silent,
    // so unused loops cost no mixing. Each restart picks a new starting point.
    for (auto& [id, loop] : loops) {
        loop.cur = engine::move_toward(loop.cur, loop.target, step);
        engine::AudioPlayer* p = loop.player;
        if (loop.cur > 0.001) {
            p->volume_db = db_of(loop.cur);
            if (!p->is_playing()) p->play(loop_start(p->get_length(), _rng()));
        } else if (p->is_playing()) {
            p->stop();
        }
    }
}

void GameAudio::_update_muffle(double delta) {
    const double lp_goal = under ? UNDER_CUTOFF_HZ : OPEN_CUTOFF_HZ;
    // Closes a share of the remaining gap each frame, about a tenth at 60 frames per second. The
    // cap at 1 keeps a long frame from overshooting: at 0.2 s the factor would be 1.2.
    _lp += (lp_goal - _lp) * std::min(6.0 * delta, 1.0);
    const double in_goal = OPEN_CUTOFF_HZ + (INDOOR_CUTOFF_HZ - OPEN_CUTOFF_HZ) * std::clamp(indoor, 0.0, 1.0);
    _lp_in += (in_goal - _lp_in) * std::min(4.0 * delta, 1.0);
    // Taken from the eased cutoff and not from `under`, so the reverb changes in step with the
    // filter.
    const double uw = std::clamp((OPEN_CUTOFF_HZ - _lp) / 19000.0, 0.0, 1.0);
    const double ik = std::clamp(indoor, 0.0, 1.0);
    // The wet share runs from 0.07 outdoors to 0.24 indoors. The outer blend then pulls it to 0.22
    // as the cutoff falls, so being under water overrides being indoors; the room size works the
    // same way.
    const double wet = engine::lerp(engine::lerp(0.07, 0.24, ik), 0.22, uw);
    const double room = engine::lerp(engine::lerp(0.35, 0.55, ik), 0.18, uw);
    // The ambience takes the stronger muffling of water and walls, while effects follow the water
    // alone, so sounds made inside a room stay clear.
    const double amb_cut = std::min(_lp, _lp_in);

    engine::AudioServer* s = engine::AudioServer::current();
    if (!s) return;
    // Changes below what can be heard are not sent.
    if (bus_amb >= 0 && std::abs(amb_cut - _sent_amb_cut) > 0.5) {
        s->set_bus_effect(bus_amb, 0, engine::LowPassSettings{.cutoff_hz = static_cast<float>(amb_cut)});
        _sent_amb_cut = amb_cut;
    }
    if (bus_sfx >= 0 && std::abs(_lp - _sent_sfx_cut) > 0.5) {
        s->set_bus_effect(bus_sfx, 0, engine::LowPassSettings{.cutoff_hz = static_cast<float>(_lp)});
        _sent_sfx_cut = _lp;
    }
    if (bus_sfx >= 0 && (std::abs(wet - _sent_wet) > 1e-4 || std::abs(room - _sent_room) > 1e-4)) {
        if (const auto* r = s->get_bus_effect_as<engine::ReverbSettings>(bus_sfx, 1)) {
            // Starts from the bus's present settings, so damping, predelay and the rest survive
            // the change.
            engine::ReverbSettings next = *r;
            next.wet = static_cast<float>(wet);
            next.room_size = static_cast<float>(room);
            s->set_bus_effect(bus_sfx, 1, next);
        }
        _sent_wet = wet;
        _sent_room = room;
    }
}

void GameAudio::_update_music(double delta) {
    if (!music) return;
    if (!music_next.empty()) {
        // The old track fades out before the new one loads; if nothing is playing the switch
        // happens at once. The new track starts silent, and the other branch raises it to
        // music_target from the next frame on.
        music_cur = engine::move_toward(music_cur, 0.0, MUSIC_OUT_RATE * delta);
        if (music_cur <= 0.001 || !music->is_playing()) {
            music->stream = load_sound(music_next, engine::AudioLoadMode::Stream);
            music->loop = true;
            music_id = music_next;
            music_next.clear();
            music_cur = 0.0;
            music->volume_db = -80.0f;
            music->play();
        }
    } else {
        music_cur = engine::move_toward(music_cur, music_target, MUSIC_IN_RATE * delta);
        // The target is checked too, because a track that has just started is also near zero and
        // must not be stopped.
        if (music_cur <= 0.001 && music_target <= 0.0 && music->is_playing()) music->stop();
    }
    music->volume_db = db_of(music_cur);
}

}  // namespace game
