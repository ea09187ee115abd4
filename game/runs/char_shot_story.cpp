// The character-shot run's intro story cards, one row a card, each staged to show what its caption
// tells: the storm over the town, the surge breaking into the streets at nightfall, the last flight
// leaving at dusk, the morning water a floor higher on the facades, the radio by the camp fire at
// night, and the survivor on the roof edge looking out over the flood at sunrise. The cards show
// full screen under a dark caption band along the bottom, with the last card's title in the middle:
// the subjects stand in the upper two thirds and off the centre.
#include <cmath>

#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/runs/capture_kit.h"
#include "game/runs/char_shot_run.h"
#include "game/scavenge/structures.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

namespace {

constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};

// Out over the flood from the menu spot on the roof edge, and its right-hand side.
const engine::Vector3 D = glm::normalize(engine::Vector3(14.0f, 0.0f, -9.0f));
const engine::Vector3 R = glm::cross(D, UP);

std::shared_ptr<engine::StandardMaterial> plain(engine::Color c, float roughness, float glow = 0.0f) {
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_color = c;
    m->roughness = roughness;
    if (glow > 0.0f) {
        m->emission_enabled = true;
        m->emission = c;
        m->emission_energy_multiplier = glow;
    }
    return m;
}

void add_part(engine::Node3D& to, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::StandardMaterial> mat,
              const engine::Vector3& at) {
    auto mi = std::make_unique<engine::MeshInstance3D>();
    mi->mesh = std::move(mesh);
    mi->material_override = std::move(mat);
    mi->set_position(at);
    to.add_child(std::move(mi));
}

}  // namespace

engine::MeshInstance3D* CharShotRun::_story_radio() {
    if (auto* r = dynamic_cast<engine::MeshInstance3D*>(_radio.get())) return r;
    // A battered field radio: an olive case, a speaker grille, a lit dial and a whip aerial.
    auto body = std::make_unique<engine::MeshInstance3D>("StoryRadio");
    engine::BoxParams bp;
    bp.size = {0.34f, 0.2f, 0.14f};
    body->mesh = engine::BoxMesh::make(bp);
    body->material_override = plain({0.22f, 0.25f, 0.16f, 1.0f}, 0.7f);
    engine::BoxParams grille;
    grille.size = {0.13f, 0.12f, 0.01f};
    add_part(*body, engine::BoxMesh::make(grille), plain({0.05f, 0.05f, 0.05f, 1.0f}, 0.9f), {-0.08f, 0.0f, 0.071f});
    engine::BoxParams dial;
    dial.size = {0.11f, 0.05f, 0.01f};
    add_part(*body, engine::BoxMesh::make(dial), plain({1.0f, 0.62f, 0.22f, 1.0f}, 0.4f, 2.5f), {0.09f, 0.035f, 0.071f});
    engine::CylinderParams knob;
    knob.top_radius = knob.bottom_radius = 0.018f;
    knob.height = 0.02f;
    auto knob_mesh = engine::CylinderMesh::make(knob);
    for (float x : {0.06f, 0.12f}) {
        auto k = std::make_unique<engine::MeshInstance3D>();
        k->mesh = knob_mesh;
        k->material_override = plain({0.1f, 0.1f, 0.1f, 1.0f}, 0.5f);
        k->set_position({x, -0.045f, 0.075f});
        k->set_rotation({1.5708f, 0.0f, 0.0f});
        body->add_child(std::move(k));
    }
    engine::CylinderParams aerial;
    aerial.top_radius = 0.003f;
    aerial.bottom_radius = 0.006f;
    aerial.height = 0.55f;
    aerial.radial_segments = 6;
    add_part(*body, engine::CylinderMesh::make(aerial), plain({0.6f, 0.6f, 0.62f, 1.0f}, 0.3f), {0.14f, 0.37f, -0.03f});
    // The crate it stands on, under its feet.
    engine::BoxParams crate;
    crate.size = {0.5f, 0.4f, 0.4f};
    add_part(*body, engine::BoxMesh::make(crate), plain({0.42f, 0.3f, 0.18f, 1.0f}, 0.85f), {0.0f, -0.3f, 0.0f});
    engine::MeshInstance3D* r = main->add_child(std::move(body));
    _radio = engine::NodeRef<engine::Node3D>(r);
    return r;
}

bool CharShotRun::_stage_story() {
    const std::string_view name = row().name;
    Threats* th = main->threats;
    if (!_once(std::string(name))) return true;
    // What each card leaves is taken away by the next: the storm, its bolt, the helicopter, the
    // fire, the radio, the surge.
    if (engine::MeshInstance3D* bolt = _storm_bolt.get()) bolt->queue_free();
    _storm_bolt = {};
    if (name != "st_s1") _end_storm();
    if (th && th->heli.get()) th->_remove_heli();
    if (th) th->heli = engine::NodeRef<engine::Node3D>();
    _view_heli = {};
    if (main->camp_pit.get()) _set_fire(*main, main->camp_pit.get(), name == "st_s5");
    if (engine::Node3D* radio = _radio.get()) radio->set_visible(name == "st_s5");
    if (_ico_light) _ico_light->hide();
    if (_beam) _beam->hide();
    dc->surging = false;
    p->hide();
    p->set_physics_process(false);
    if (name == "st_s1") {
        _set_day_stopped(1, 0.62);
        dc->paused = true;
        if (th) {
            th->start_storm();
            th->storm_t = 15.0;
        }
        dc->storm = 1.0;
    } else if (name == "st_s2") {
        // The wall has gone: the avenue is a river at nightfall, its lamps on over the water.
        _set_day_stopped(1, 0.83);
        dc->paused = true;
    } else if (name == "st_s3") {
        _set_day_stopped(1, 0.8);
        dc->paused = true;
        _fair_weather(false);
        if (th) {
            th->_make_heli();
            th->heli_state.clear();
            _view_heli = th->heli;
        }
    } else if (name == "st_s4") {
        // The morning after a surge: the water a floor up the walls, the wet band of the night's
        // run-up above it.
        _set_day_stopped(3, 0.06);
        dc->paused = true;
        dc->runup = DayCycle::level_for_day(3) + 0.6;
        dc->runup_wet = 0.8;
        _fair_weather(false);
    } else if (name == "st_s5") {
        _set_day_stopped(1, 0.9);
        dc->paused = true;
        _fair_weather(false);
        p->show();
        _story_radio()->show();
    } else if (name == "st_s6") {
        _set_day_stopped(2, 0.07);
        dc->paused = true;
        _fair_weather(false);
        p->show();
        p->_set_state(Player::LAND);
    }
    return true;
}

void CharShotRun::_story_camera() {
    const std::string_view name = row().name;
    const engine::Vector3 P = _menu_spot();
    const float L = float(dc->level);
    if (name == "st_s1") {
        // Over the rooftops to the sea under the storm, a bolt coming down beyond the towers.
        _fov(60.0f);
        const engine::Vector3 from = home + engine::Vector3(-2.0f, 4.6f, 7.0f);
        _cam(from, home + engine::Vector3(-14.0f, 5.0f, 30.0f));
        if (main->threats && !_storm_bolt.get()) {
            _storm_bolt = engine::NodeRef<engine::MeshInstance3D>(main->threats->_bolt(110.0, true));
            dc->flash = 0.6;
        }
    } else if (name == "st_s2") {
        // Low on the water down the avenue between the facades.
        _fov(60.0f);
        _cam({19.5f, L + 1.1f, -30.0f}, {19.0f, L + 2.4f, 20.0f});
    } else if (name == "st_s3") {
        // From the roof, the last helicopter small against the dusk, flying away over the town.
        _fov(55.0f);
        if (engine::Node3D* h = _view_heli.get()) {
            const engine::Vector3 H = home - D * 45.0f + R * 16.0f + UP * 20.0f;
            h->set_global_position(H);
            h->look_at(H - D * 10.0f + R * 3.0f + UP * 0.8f, UP);
        }
        _cam(home - D * 3.0f + engine::Vector3(0.0f, 3.4f, 0.0f), home - D * 45.0f + R * 6.0f + UP * 12.0f);
    } else if (name == "st_s4") {
        // Along a street at the water line: the shop fronts drowned, the wet mark above.
        const float V = float(DayCycle::level_for_day(3));
        _fov(58.0f);
        _cam({-30.0f, V + 1.2f, 45.0f}, {-39.5f, V + 2.6f, 38.0f});
    } else if (name == "st_s5") {
        // The radio on a crate by the fire at night, the survivor listening beyond it.
        const engine::Vector3 K = main->camp_pit.get() ? main->camp_pit.get()->get_global_position() : P;
        const engine::Vector3 at = K + engine::Vector3(1.4f, 0.0f, -0.2f);
        _place(at);
        p->facing = std::atan2(K.x - at.x, K.z - at.z);
        // Close and low: the radio on a crate at the left, the fire, the survivor beyond it.
        const engine::Vector3 cam_at = K + engine::Vector3(-1.25f, 0.85f, 1.5f);
        const engine::Vector3 radio_at = K + engine::Vector3(-0.6f, 0.5f, 0.4f);
        if (engine::Node3D* radio = _radio.get()) {
            radio->set_global_position(radio_at);
            // Its front (+z) to the camera, a little turned.
            radio->look_at(engine::Vector3(cam_at.x + 0.5f, radio_at.y, cam_at.z + 0.3f), UP, true);
        }
        set_light(_accent_light(), {1.0f, 0.5f, 0.2f, 1.0f}, K + engine::Vector3(0.2f, 0.6f, 0.0f), 2.5f, 6.0f);
        _fov(50.0f);
        _cam(cam_at, K + engine::Vector3(0.6f, 0.55f, -0.3f));
    } else if (name == "st_s6") {
        // Over the survivor's shoulder on the roof edge, the flooded town under the sunrise.
        // Along the parapet, away from the ladder's hoops beside the menu spot.
        const engine::Vector3 S = P - R * 2.5f;
        _place(S);
        p->facing = std::atan2(D.x, D.z);
        _fov(55.0f);
        _cam(S - D * 3.2f - R * 1.6f + UP * 2.2f, S + D * 24.0f + R * 6.0f - UP * 3.0f);
    }
}

}  // namespace game
