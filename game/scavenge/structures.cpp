/*
 * Builds campfires, rain collectors and lean-tos and runs them each frame together with the
 * survivor's warmth, rest and wetness. A build is a root tagged `built` with an interactable under
 * it, whose tags hold its state (lit, fuel, stock, fill_t), so lighting, flooding and the frame
 * run share that state. The frame run hands flooded structures to the flood routine, burns fuel,
 * fills collectors and finds the strongest fire and whether a lean-to is near. Those two results
 * then drive the warmth rule, the rest rate and the drying.
 */
#include "game/scavenge/structures.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/math.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/scene/node_3d.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/camp_pieces.h"
#include "game/scavenge/registry.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "engine/ui/translation.h"
#include "game/frame/run_records.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"

namespace game {

namespace {

// Follows a tag that stores a node's instance id; a tag of another type or a node that is not a T
// gives null.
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

constexpr float NEAR_FIRE = 3.2f;      // m: near enough to rest by it
constexpr float NEAR_LEAN_TO = 3.5f;   // m
constexpr float FLOOD_MARGIN = 0.05f;  // m under the water before the flood takes a structure
constexpr float BURNOUT_NOTICE = 40.0f;

double storm_k(const Main& m) { return m.threats ? m.threats->_storm_k() : 0.0; }
bool dry_spell(const Main& m) { return m.threats && m.threats->is_dry_spell(); }
double rain_share(const Main& m) { return m.threats ? std::clamp(m.threats->rain_k / 0.55, 0.0, 1.0) : 0.0; }

engine::Node3D* new_root(Main& m, const char* name, const engine::Vector3& at) {
    auto root = std::make_unique<engine::Node3D>(name);
    root->set_position(at);
    root->set_meta("built", true);
    return m.add_child(std::move(root));
}

// The marker gets no offset, so distances and the flood level are measured at the build's root.
engine::Node3D* marker(Main& m, engine::Node3D* root, const char* kind, const engine::Dictionary& data) {
    auto* n = root->add_child(std::make_unique<engine::Node3D>(kind));
    _register(m, n, kind, data);
    m.structures.emplace_back(n);
    return n;
}

void remove_ref(std::vector<engine::NodeRef<engine::Node3D>>& list, const engine::Node* n) {
    std::erase_if(list, [n](const engine::NodeRef<engine::Node3D>& r) { return !r.get() || r.get() == n; });
}

bool immersed(const Player& p) {
    return p.state == Player::SWIM || p.state == Player::DIVE || p.state == Player::DROWN ||
           (p.state == Player::WADE && p.depth > 0.9f) || (p.state == Player::CLIMB && p.climb.phase == 0);
}

// The night spans the wrap of the day's fraction, 0.78 through 1.0 to 0.03, hence the `||`.
// Without a day cycle it counts as day.
bool is_night(const Main& m) {
    const double f = m.day ? m.day->fraction() : 0.5;
    return f >= 0.78 || f < 0.03;
}

}  // namespace

void _set_fire(Main& m, engine::Node3D* pit, bool lit) {
    if (!pit) return;
    // Must run before `lit` is written: fuel is refilled on the change from out to lit, so
    // lighting a burning pit again keeps its remaining fuel.
    if (lit && !tag_b(pit, "lit")) pit->set_meta("fuel", FIRE_FUEL);
    pit->set_meta("lit", lit);
    set_fire_fx(tagged_node<engine::Particles3D>(*pit, "flames"), lit);
    auto* snd = tagged_node<engine::AudioPlayer3D>(*pit, "snd");
    // The emitter is made when first needed and its id kept in `snd` for later calls. Without an
    // audio service the fire burns silently and the next lighting tries again.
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
        // The playing check keeps a repeated lighting from restarting the loop; the random start
        // keeps fires from sounding in step.
        if (lit && !snd->is_playing()) snd->play(double(m.scav_rng.randf()) * FIRE_SND_SPREAD);
        if (!lit) snd->stop();
    }
}

engine::Node3D* _place_campfire(Main& m, const engine::Vector3& at) {
    engine::Node3D* root = new_root(m, "Campfire", at);
    _stone_ring(m, {0.0f, 0.0f, 0.0f}, root, int(std::floor(std::abs(13.0f * at.x + 7.0f * at.z))));
    auto light = std::make_unique<engine::OmniLight3D>("FireLight");
    light->color = {1.0f, 0.5f, 0.2f, 1.0f};
    light->range = 5.0f;
    light->set_position({0.0f, 0.45f, 0.0f});
    engine::OmniLight3D* l = root->add_child(std::move(light));
    engine::Node3D* pit = _make_pit(m, {0.0f, 0.0f, 0.0f}, l, root);
    _set_fire(m, pit, true);
    return root;
}

engine::Node3D* _place_boiler(Main& m, const engine::Vector3& at) {
    engine::Node3D* root = new_root(m, "RainCollector", at);
    engine::Node3D* barrel = prop(m, "barrel_03", {0.0f, 0.0f, 0.0f}, float(m.scav_rng.randf_range(0.0, 6.28)), 1.0f, root);
    if (barrel) _solid(m, barrel, {0.62f, 0.93f, 0.62f});
    // The funnel: an open tarp cone, wide mouth up, narrowing into the barrel's bung; the tarp
    // material draws both sides, so it reads from above and below.
    engine::CylinderParams cone;
    cone.top_radius = 0.9f;
    cone.bottom_radius = 0.12f;
    cone.height = 0.45f;
    cone.radial_segments = 16;
    cone.cap_top = cone.cap_bottom = false;
    auto funnel = std::make_unique<engine::MeshInstance3D>("Funnel");
    funnel->mesh = engine::CylinderMesh::make(cone);
    funnel->material_override = _tarp(m, {0.12f, 0.23f, 0.32f, 1.0f});
    funnel->set_position({0.0f, 1.2f, 0.0f});
    root->add_child(std::move(funnel));
    const auto pole = _flat(m, {0.35f, 0.33f, 0.3f, 1.0f});
    for (int k = 0; k < 4; ++k) {
        const float a = 0.4f + float(k) * float(M_PI) * 0.5f;
        cyl(m, 0.03f, 1.45f, {0.75f * std::cos(a), 0.725f, 0.75f * std::sin(a)}, pole, true, root, 6);
    }
    const engine::Vector3 rain_at(0.0f, 1.2f, 0.0f);
    _tarp_rain(m, root, &rain_at);
    engine::Dictionary data;
    data.set("range", 1.8);
    data.set("hy", 0.6);
    data.set("stock", int64_t(0));
    data.set("fill_t", 0.0);
    marker(m, root, "boiler", data);
    return root;
}

engine::Node3D* _place_lean_to(Main& m, const engine::Vector3& at, float yaw) {
    engine::Node3D* root = new_root(m, "LeanTo", at);
    root->set_rotation({0.0f, yaw, 0.0f});
    const auto planks = _tex_mat(m, "brown_planks_03", 0.6f, {0.8f, 0.74f, 0.68f, 1.0f}, 0.85f);
    for (float x : {-1.1f, 1.1f}) box(m, {0.1f, 1.6f, 0.1f}, {x, 0.8f, -0.6f}, planks, true, root);
    // The roof slab keeps its collider but is drawn as nine jittered planks under a draped tarp.
    engine::MeshInstance3D* slab = box(m, {2.4f, 0.05f, 1.9f}, {0.0f, 0.95f, 0.1f}, planks, true, root);
    slab->set_rotation({0.55f, 0.0f, 0.0f});
    slab->set_visible(false);
    auto* roof = root->add_child(std::make_unique<engine::Node3D>("Roof"));
    // Taking over the slab's tilt and position lets planks and tarp be laid out flat in the roof's
    // space and still follow the hidden collider.
    roof->set_transform(slab->get_transform());
    // Seeded from the position, so the same spot gives the same planks: x 3, z 12 gives 93 + 204 =
    // 297.
    engine::Rng rng(uint64_t(std::floor(std::abs(31.0f * at.x + 17.0f * at.z))));
    for (int k = 0; k < 9; ++k) {
        const float len = 1.9f + float(rng.randf_range(-0.12, 0.1));
        // Centres run from -1.08 to 1.08 in steps of 0.27; with half a plank's 0.24 on each end
        // that covers the slab's 2.4 m.
        const engine::Vector3 c(-1.08f + 0.27f * float(k) + float(rng.randf_range(-0.015, 0.015)),
                                float(rng.randf_range(0.0, 0.012)), float(rng.randf_range(-0.04, 0.04)));
        engine::MeshInstance3D* plank = box(m, {0.24f, 0.045f, len}, c, planks, false, roof);
        plank->set_rotation({0.0f, float(rng.randf_range(-0.03, 0.03)), 0.0f});
    }
    merge_static(m, roof);
    auto tarp = std::make_unique<engine::MeshInstance3D>("Tarp");
    tarp->mesh = draped_sheet(m, {2.6f, 2.05f}, 0.035f, int(std::floor(std::abs(at.x))));
    tarp->material_override = _tarp(m, {0.32f, 0.36f, 0.3f, 1.0f});
    tarp->cast_shadow = engine::ShadowCasting::Off;
    tarp->set_position({0.0f, 0.075f, 0.0f});
    engine::MeshInstance3D* sheet = roof->add_child(std::move(tarp));
    _tarp_rain(m, sheet);
    soft_bag(m, {0.75f, 0.14f, 1.8f}, {0.0f, 0.07f, 0.25f}, _flat(m, {0.2f, 0.3f, 0.22f, 1.0f}), root);
    engine::Dictionary data;
    data.set("range", 0.0);
    data.set("yaw", double(yaw));
    marker(m, root, "lean_to", data);
    return root;
}

// Drops the structure from the lists at once, because queue_free leaves the nodes alive for a
// while and they must not be run or used meanwhile.
void _flood_structure(Main& m, engine::Node3D* node, const std::string& kind) {
    if (!node) return;
    if (kind == "trap") {
        remove_ref(m.structures, node);
        m._routine(MainRoutine::RemoveFloodedTraps);
        return;
    }
    remove_ref(m.structures, node);
    remove_ref(m.interactables, node);
    remove_ref(m.bridges, node);
    // Stops the flames and the loop, which matters for a pit that is not freed below but stays in
    // the scene.
    if (kind == "firepit" && tag_b(node, "lit")) _set_fire(m, node, false);
    engine::Node* parent = node->get_parent();
    if (parent && parent->get_meta("built", false).as_bool()) {
        parent->queue_free();
    } else {
        const engine::Variant light = node->get_meta("light");
        if (light.is_object()) {
            if (auto* l = dynamic_cast<engine::Node3D*>(engine::object_from_id(light.as_object()))) l->set_visible(false);
        }
    }
    static const std::pair<const char*, const char*> WORDS[] = {
        {"firepit", "campfire"}, {"boiler", "rain collector"}, {"lean_to", "lean-to"}, {"bridge", "plank bridge"}};
    std::string word = kind;
    for (const auto& [k, w] : WORDS) {
        if (kind == k) word = engine::tr(w);
    }
    if (m.hud) m.hud->toast(engine::tr_format("The water took your %s", {word}));
}

// A unit of stock takes just over 90 of fill: about 90 s at full drizzle, 180 s at half, 30 s in a
// storm. The storm's 3.0 is fixed and does not scale with the current rain.
double collector_rate(const Main& m) {
    if (!m.threats) return 0.0;
    return storm_k(m) > 0.3 ? 3.0 : rain_share(m);
}

// Sums the cold from water or wetness, night, storm and wind, scales it by `cold_mult`, then lets
// a fire or a mild day override it. Positive warms, negative cools.
double warmth_rate(const Main& m, double fire_k, bool near_lean_to) {
    if (!m.player) return 0.0;
    const Player& p = *m.player;
    const bool under = immersed(p);
    const double s = storm_k(m);
    // Immersion, wading and wetness exclude each other. Wetness counts above 0.3: at 0.65 it gives
    // 0.1 * 0.35 / 0.7 = 0.05.
    double cold = under ? COLD_SWIM : p.state == Player::WADE ? COLD_WADE : COLD_WET * std::max(0.0, double(p.wet) - 0.3) / 0.7;
    // A lean-to leaves 0.4 of the night's cold but takes away all of the storm's and the wind's.
    if (is_night(m)) cold += COLD_NIGHT * (near_lean_to ? 0.4 : 1.0);
    if (!near_lean_to) cold += COLD_STORM * s;
    const bool indoors = m.rig && m.rig->indoor_k > 0.5f;
    if (m.threats && !under && !near_lean_to && !indoors) {
        // Wind counts with height: nothing at 9 m, half at 16 m, full from 23 m. At zero wetness
        // 0.4 of it still gets through.
        const double exposure = std::clamp((double(p.get_global_position().y) - 9.0) / 14.0, 0.0, 1.0);
        cold += COLD_WIND * m.threats->wind_str * exposure * (0.4 + 0.6 * double(p.wet));
    }
    cold *= m.survival ? m.survival->cold_mult : 1.0;
    // Blends from plain cooling to the fire's warmth less 30% of the cold. A cold of 0.12 at
    // fire_k 0.5 lands midway between -0.12 and 2.464, about 1.17.
    if (fire_k > 0.0) return engine::lerp(-cold, WARM_FIRE - 0.3 * cold, fire_k);
    if (!under && p.state != Player::WADE && p.wet < 0.45f && !is_night(m) && s < 0.2) return WARM_DRY + (near_lean_to ? 0.1 : 0.0);
    return -cold;
}

void _update_structures(Main& m, double delta) {
    // What a storm does to the camp: it reaches the fires and the structures through these.
    if (m.threats && !m.threats->set_fire) {
        // Both hooks capture the main node by reference, so it must outlive any call to them. They
        // are installed once, while `set_fire` is empty.
        m.threats->set_fire = [&m](engine::Node3D* pit, bool lit) { _set_fire(m, pit, lit); };
        m.threats->flood_structure = [&m](engine::Node3D* n) { _flood_structure(m, n, tag_s(n, "kind")); };
    }
    m.fish_cool = std::max(0.0, m.fish_cool - delta);
    const double level = m.day ? m.day->level : 0.0;
    // A missing player is put far away, so no fire or lean-to counts as near and no burnout is
    // announced.
    const engine::Vector3 me = m.player ? m.player->get_global_position() : engine::Vector3(1e9f);
    const bool warmable = m.player && (m.player->state == Player::LAND || (m.player->state == Player::WADE && m.player->depth < 0.4f));
    double fire_k = 0.0;
    bool near_fire = false, near_lean = false;
    // A copy, because flooding a structure erases it from `m.structures` in the middle of this
    // loop.
    const std::vector<engine::NodeRef<engine::Node3D>> list = m.structures;
    for (const auto& ref : list) {
        engine::Node3D* n = ref.get();
        if (!n) continue;
        const std::string kind = tag_s(n, "kind");
        const engine::Vector3 p = n->get_global_position();
        // Flooded structures skip the rest, so a drowned lean-to gives no shelter. At level 3.0
        // the limit is 2.95.
        if (double(p.y) < level - FLOOD_MARGIN) {
            _flood_structure(m, n, kind);
            continue;
        }
        const float d = glm::length(p - me);
        if (kind == "firepit") {
            const double flicker = 0.3 * std::sin(9.0 * m.t + p.x) * std::sin(5.3 * m.t + 1.0) + 0.1 * m.scav_rng.randf();
            double energy = 0.45 + 0.3 * flicker;
            if (tag_b(n, "lit")) {
                const double fuel = tag_f(n, "fuel", FIRE_FUEL) - delta * (m.day ? m.day->speed : 1.0);
                n->set_meta("fuel", std::max(0.0, fuel));
                if (fuel <= 0.0) {
                    _set_fire(m, n, false);
                    if (d < BURNOUT_NOTICE && m.hud) m.hud->toast(engine::tr("Your fire has burned out. Light it again, or feed it planks next time"));
                } else {
                    // Full brightness down to 60 of fuel, then dimming to a quarter at 15 and
                    // below; 30 left gives 1.0 before the flicker.
                    energy = 2.0 * std::clamp(fuel / 60.0, 0.25, 1.0) + flicker;
                    if (warmable) {
                        // Full within 1 m, gone at 4.5 m, and 0.5 at 2.75 m. The strongest fire
                        // counts, so several fires don't add up.
                        fire_k = std::max(fire_k, std::clamp(1.0 - (double(d) - 1.0) / 3.5, 0.0, 1.0));
                        near_fire = near_fire || d < NEAR_FIRE;
                    }
                }
            }
            const engine::Variant light = n->get_meta("light");
            if (light.is_object()) {
                if (auto* l = dynamic_cast<engine::OmniLight3D*>(engine::object_from_id(light.as_object()))) l->energy = float(energy);
            }
        } else if (kind == "boiler") {
            double fill = tag_f(n, "fill_t", 0.0) + delta * collector_rate(m);
            // The excess is dropped, not carried over, and the stock stops at 3 while filling goes
            // on.
            if (fill > 90.0) {
                fill = 0.0;
                n->set_meta("stock", std::min<int64_t>(3, tag_i(n, "stock", 0) + 1));
            }
            n->set_meta("fill_t", fill);
        } else if (kind == "lean_to") {
            near_lean = near_lean || d < NEAR_LEAN_TO;
        }
    }
    if (m.survival) {
        // A lean-to doubles the rest a fire gives but gives none on its own.
        m.survival->rest_rate = near_fire ? (near_lean ? 1.0 : 0.5) : 0.0;
        m.survival->warm_rate = warmth_rate(m, fire_k, near_lean);
    }
    m.camp_cosy = near_lean && fire_k > 0.3;
    if (!m.player) return;
    Player& p = *m.player;
    if (fire_k > 0.0) p.wet = std::max(0.15f, p.wet - float(delta / 25.0 * fire_k));
    const double s = storm_k(m);
    const bool sheltered = near_lean || (m.rig && m.rig->indoor_k > 0.5f);
    // The order decides: shelter beats storm, storm beats night, night beats a dry spell, so
    // drizzle wets the survivor by day alone. Rain raises wetness up to a cap and leaves a wetter
    // survivor as is. Drying aside, a storm of strength 1 takes 45 s from 0 to 0.5, and full
    // drizzle 52.5 s to 0.35.
    if (sheltered) {
        p.dry_mult = 1.0f;
    } else if (s > 0.2) {
        p.dry_mult = 0.0f;
        if (p.state == Player::LAND && p.wet < 0.5f) p.wet = std::min(0.5f, p.wet + float(delta / 90.0 * s));
    } else if (is_night(m)) {
        p.dry_mult = 0.3f;
    } else if (dry_spell(m)) {
        p.dry_mult = 1.6f;
    } else {
        p.dry_mult = 1.0f;
        if (p.state == Player::LAND && p.wet < 0.35f) p.wet = std::min(0.35f, p.wet + float(delta / 150.0 * rain_share(m)));
    }
    // Kept apart from the branches above, because a dry spell lowers the floor at night and in a
    // storm too.
    p.wet_floor = sheltered || dry_spell(m) ? 0.0f : 0.15f;
}

}  // namespace game
