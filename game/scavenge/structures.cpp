#include "game/scavenge/structures.h"

#include "engine/audio/audio_player_3d.h"
#include "engine/render/particles.h"
#include "engine/scene/node_3d.h"
#include "game/frame/main_node.h"
#include "game/frame/run_records.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"

namespace game {

namespace {

template <class T>
T* tagged_node(const engine::Node3D& n, const char* tag) {
    const engine::Variant v = n.get_meta(tag);
    if (v.type() != engine::VariantType::Object) return nullptr;
    return dynamic_cast<T*>(engine::object_from_id(v.as_object()));
}

constexpr double FIRE_SND_DB = -2.0;
constexpr double FIRE_SND_UNIT = 3.0;
constexpr double FIRE_SND_REACH = 25.0;
constexpr float FIRE_SND_HEIGHT = 0.4f;
constexpr double FIRE_SND_SPREAD = 20.0;  // s: a lit fire's loop starts somewhere in its first 20 s

}  // namespace

void _set_fire(Main& m, engine::Node3D* pit, bool lit) {
    if (!pit) return;
    if (lit && !tag_b(pit, "lit")) pit->set_meta("fuel", FIRE_FUEL);
    pit->set_meta("lit", lit);
    if (auto* flames = tagged_node<engine::Particles3D>(*pit, "flames")) {
        flames->emitting = lit;
        flames->set_visible(lit);
    }
    auto* snd = tagged_node<engine::AudioPlayer3D>(*pit, "snd");
    if (!snd && lit) {
        if (GameAudio* audio = service<GameAudio>(&m)) {
            snd = audio->emitter(pit, "amb_fire", FIRE_SND_DB, FIRE_SND_UNIT, FIRE_SND_REACH);
            if (snd) {
                snd->set_position({0.0f, FIRE_SND_HEIGHT, 0.0f});
                pit->set_meta("snd", snd->get_instance_id());
            }
        }
    }
    if (snd) {
        if (lit && !snd->is_playing()) snd->play(double(m.scav_rng.randf()) * FIRE_SND_SPREAD);
        if (!lit) snd->stop();
    }
}

}  // namespace game
