// The character-shot run's rows at the menu spot on the camp roof: the store icons (the roof edge
// over the flood, the face, the helicopter with a flare and its sixteen rotor frames, the survivor
// from above and under the water), the loading pictures (rescue, dusk, diving, rafting, the camp
// fire) and the held action poses.
#include <cmath>
#include <cstdlib>

#include "engine/render/camera_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/material.h"
#include "game/city/camp_roof.h"
#include "game/city/fx_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/runs/capture_kit.h"
#include "game/runs/char_shot_run.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/structures.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

namespace {

// World up; the offsets below add it to D and R to place things ahead of, beside and above the
// menu spot.
constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float PI = 3.14159265358979f;
constexpr const char* BEAM_SHADER = "scripts/ico_beam.glsl";
// Degrees added in _ld_view on top of the scene's own field of view. Each scene sets its angle
// again just before, so the addition does not pile up over the held frames.
constexpr float MENU_WIDER_DEG = 6.0f;

// The level direction the survivor looks in at the menu spot, about (0.84, 0, -0.54) after
// normalizing. D and R are set at start-up in the order they stand here, so R must stay below D.
const engine::Vector3 D = glm::normalize(engine::Vector3(14.0f, 0.0f, -9.0f));
// The right-hand side of someone looking along D, about (0.54, 0, 0.84). "P + D * 6 + R * 0.2"
// therefore reads as six ahead and a little to the right.
const engine::Vector3 R = glm::cross(D, UP);

// The rotor frame of a name "ico_heli_bNN", or -1.
int rotor_frame(std::string_view name) {
    if (!name.starts_with("ico_heli_b") || name.size() != 12) return -1;
    return std::atoi(std::string(name.substr(10)).c_str());
}

}  // namespace

engine::Vector3 CharShotRun::_menu_spot() const { return p->spawn_point + Main::MENU_SPOT; }

// One warm or red light serves all these rows. It is made on the first call and handed to the main
// node, which owns it from then on; the run keeps a plain pointer and moves the same light from
// row to row.
engine::OmniLight3D* CharShotRun::_accent_light() {
    if (!_ico_light) {
        auto l = std::make_unique<engine::OmniLight3D>();
        l->set_name("IcoLight");
        _ico_light = main->add_child(std::move(l));
    }
    return _ico_light;
}

// An open cone of height 1, made on first use. The unit height matters: _stretch_beam scales the y
// axis by the wanted length, so the scale is the length in world units. The narrow end (0.22) is
// at the top and belongs to the lamp, the wide one (1.5) to the lit ground.
engine::MeshInstance3D* CharShotRun::_ico_beam() {
    if (!_beam) {
        engine::CylinderParams cp;
        cp.top_radius = 0.22f;
        cp.bottom_radius = 1.5f;
        cp.height = 1.0f;
        cp.radial_segments = 32;
        // Both ends stay open, otherwise flat discs would close the cone at the lamp and on the
        // ground.
        cp.cap_top = cp.cap_bottom = false;
        auto mi = std::make_unique<engine::MeshInstance3D>("IcoBeam");
        mi->mesh = engine::CylinderMesh::make(cp);
        mi->cast_shadow = engine::ShadowCasting::Off;
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader_at(BEAM_SHADER);
        mi->material_override = mat;
        // Under the main node, in the 3D world (the run itself is a plain node).
        _beam = main->add_child(std::move(mi));
    }
    return _beam;
}

// Lays the cone between two points, narrow end at "from", wide end at "to". Only the length
// changes; the end radii stay as built.
void CharShotRun::_stretch_beam(const engine::Vector3& from, const engine::Vector3& to) {
    engine::MeshInstance3D* beam = _ico_beam();
    const float h = glm::length(from - to);
    // Points that nearly meet give no direction and no length, so the beam keeps its former place
    // and visibility.
    if (h < 1e-3f) return;
    const engine::Vector3 y = unit_or(from - to, UP);
    // Any x square to the beam will do, as the cone is round. A beam along the z axis makes this
    // cross product vanish, and then the fixed x on the next line is used.
    engine::Vector3 x = glm::cross(y, engine::Vector3(0.0f, 0.0f, -1.0f));
    x = glm::length(x) > 1e-4f ? glm::normalize(x) : engine::Vector3(1.0f, 0.0f, 0.0f);
    const engine::Vector3 z = glm::cross(x, y);
    // Only the y column carries the length, and the origin goes halfway between the points because
    // the cone reaches half its height to either side. A vertical beam from height 7 to 0.2 gets
    // length 6.8 and its centre at 3.6.
    beam->set_global_transform({engine::Basis(x, y * h, z), (from + to) * 0.5f});
    beam->show();
}

// Prepares the world for a row at the menu spot; the placing of the survivor and the camera is
// left to _ico_view, _ld_view and _act_view. False means the row's raft or looter is not there,
// and the skip line has been printed.
bool CharShotRun::_stage_menu_spot() {
    const std::string_view name = row().name;
    if (name.starts_with("ld_") || name.starts_with("mn_")) {
        // A menu backdrop is its loading picture's scene.
        const std::string scene = "ld_" + std::string(name.substr(3));
        const engine::Vector3 P = _menu_spot();
        // The tag is the row's own name, not the scene, so "mn_dusk" and "ld_dusk" each set up
        // their day even when both are drawn in one run.
        if (_once(std::string(name))) {
            // Day 6 at 0.78 is what the rescue scene keeps; the lines below replace one or both
            // values for the other scenes.
            int day = 6;
            double frac = 0.78;
            if (scene == "ld_dusk") frac = 0.67;
            if (scene == "ld_dive") day = 5, frac = 0.45;
            if (scene == "ld_camp") day = 3, frac = 0.83;
            if (scene == "ld_raft") day = 4, frac = 0.66;
            _set_day_stopped(day, frac);
            dc->paused = true;
            p->water_y = float(dc->level);
            _accent_light()->hide();
            // The beam outlives the row that made it, so each of these rows decides whether it
            // shows. It is not created here: _stretch_beam does that when the rescue scene is
            // framed.
            if (_beam) _beam->set_visible(scene == "ld_rescue");
            Threats* th = main->threats;
            if (th && scene == "ld_rescue") {
                // Helicopter and flare are checked one by one, so whichever an earlier row left
                // standing is used again and only the lacking one is made.
                if (!th->heli.get()) {
                    th->spawn_heli();
                    th->heli_state = "icon";
                }
                if (!th->flare_node.get()) th->_launch_flare(P + engine::Vector3(0.0f, 1.6f, 0.0f));
                // The flare's light is looked for as its first child only. A flare without
                // children, or with something else in that place, keeps its range.
                if (engine::Node3D* flare = th->flare_node.get())
                    if (flare->get_child_count() > 0)
                        if (auto* light = dynamic_cast<engine::OmniLight3D*>(flare->get_child(0))) light->range = 14.0f;
            } else if (th) {
                // Scenes other than the rescue must not show the helicopter or the flare. The
                // references are emptied as well, so a later rescue row finds nothing there and
                // makes its own.
                if (th->heli.get()) th->_remove_heli();
                th->heli = engine::NodeRef<engine::Node3D>();
                if (engine::Node3D* flare = th->flare_node.get()) flare->queue_free();
                th->flare_node = engine::NodeRef<engine::Node3D>();
            }
            if (scene == "ld_camp" && main->camp_pit.get()) _set_fire(*main, main->camp_pit.get(), true);
            p->set_physics_process(true);
            if (scene == "ld_raft") {
                // The result is not looked at here; the raft test below the block decides whether
                // the row is skipped.
                board_raft(*main, *p, {20.0f, float(dc->surface()), -14.0f});
            }
            if (scene == "ld_dive") {
                p->_set_state(Player::DIVE);
                p->breath = p->breath_max;
            }
        }
        if (scene == "ld_raft" && !dynamic_cast<Raft*>(main->raft.get())) {
            _skip("raft");
            return false;
        }
        return true;
    }
    _hide_hud();
    // The held action rows. They share day 2 at 0.4 of the day and differ only in what _act_view
    // puts in front of the survivor.
    if (name.starts_with("act_")) {
        if (_once(std::string(name))) {
            _set_day_stopped(2, 0.4);
            dc->paused = true;
        }
        if (name == "act_looter") {
            if (!looter_in_world(*main)) {
                _skip("looter");
                return false;
            }
        } else if (!_act_target) {
            // An empty node that stands for the thing being searched, chopped or hit. It is made
            // once, shared by the action rows and moved into reach by _act_view.
            _act_target = main->add_child(std::make_unique<engine::Node3D>("ActTarget"));
        }
        return true;
    }
    // Store icons.
    const std::string base = rotor_frame(name) >= 0 ? std::string("ico_heli") : std::string(name);
    if (_once(base)) {
        int day = 5;
        if (base == "ico_edge" || base == "ico_heli") day = 6;
        _set_day_stopped(day, base == "ico_heli" ? 0.77 : 0.66);
        dc->paused = true;
        p->water_y = float(dc->level);
        engine::OmniLight3D* light = _accent_light();
        light->color = {1.0f, 0.55f, 0.25f, 1.0f};
        light->set_visible(base == "ico_edge" || base == "ico_face");
        Threats* th = main->threats;
        if (th && base == "ico_heli") {
            if (!th->heli.get()) {
                th->spawn_heli();
                th->heli_state = "icon";
                th->_launch_flare(_menu_spot() + engine::Vector3(0.0f, 1.6f, 0.0f));
            }
        } else if (th) {
            if (th->heli.get()) th->_remove_heli();
            th->heli = engine::NodeRef<engine::Node3D>();
        }
    }
    return true;
}

// Builds the whole icon framing anew from P, D, R and the water level on every call, so nothing
// the game moved between two frames adds up while the row is held.
void CharShotRun::_ico_view() {
    const std::string_view name = row().name;
    const int k = rotor_frame(name);
    engine::Vector3 P = _menu_spot();
    // The two water rows move the survivor to a fixed x and keep the height and z of the menu
    // spot; their camera below uses fixed x values to match.
    if (name == "ico_above" || name == "ico_below") P.x = 10.55f;
    p->show();
    _place(P);
    // A facing of 0 looks along +z and grows towards +x, hence atan2(x, z). For D this is about
    // 2.14 radians, or 123 degrees.
    p->facing = std::atan2(D.x, D.z);
    const float L = float(dc->level);
    Threats* th = main->threats;
    if (name == "ico_edge") {
        set_light(_accent_light(), {1.0f, 0.55f, 0.25f, 1.0f}, P + D * 1.5f + R * 1.2f + UP, 1.6f, 5.0f);
        _fov(58.0f);
        _cam(P - D * 1.7f - R * 0.35f + UP * 2.05f, P + D * 6.0f + R * 0.2f - UP * 1.6f);
    } else if (name == "ico_face") {
        // Turned back towards the camera, which stands on the -D side, and then 0.35 radians (20
        // degrees) further, so the face is seen slightly from the side.
        p->facing = std::atan2(-D.x, -D.z) + 0.35f;
        set_light(_accent_light(), {1.0f, 0.55f, 0.25f, 1.0f}, P - D * 0.9f + R * 0.9f + UP * 1.1f, 2.2f, 4.0f);
        _fov(42.0f);
        _cam(P - D * 1.3f + R * 0.1f + UP * 1.66f, P + UP * 1.5f);
    } else if (name.starts_with("ico_heli")) {
        engine::Node3D* h = th ? th->heli.get() : nullptr;
        if (h) {
            h->set_global_position(P + D * 14.0f + R * 1.2f + UP * 7.0f);
            h->set_rotation({-0.3f, std::atan2(R.x, R.z) + 0.55f, 0.6f});
            if (th->heli_spot) {
                // Aimed only after the helicopter has been placed and turned; the beam further
                // down starts from the lamp's position at that point.
                th->heli_spot->look_at(P);
                th->heli_spot->energy = 14.0f;
            }
            if (k >= 0) {
                if (th->rotor) {
                    // Sixteen steps spread over 40 degrees, 2.5 degrees each: frame 4 stands 10
                    // degrees past the starting 0.3 radians, frame 15 at 37.5. The step to the
                    // full 40 is left out.
                    th->rotor->set_rotation({0.0f, 0.3f + glm::radians(40.0f) * float(k) / 16.0f, 0.0f});
                    for (engine::Node* c : th->rotor->get_children()) {
                        auto* mi = dynamic_cast<engine::MeshInstance3D*>(c);
                        auto* cyl = mi ? dynamic_cast<engine::CylinderMesh*>(mi->mesh.get()) : nullptr;
                        // In the numbered frames the rotor's wide cylinders (top radius above 6)
                        // are hidden. Children that are no mesh, or whose mesh is no cylinder,
                        // fail the casts and stay as they are. Plain "ico_heli" never comes here.
                        if (cyl && cyl->params().top_radius > 6.0f) mi->hide();
                    }
                }
                // The tail rotor turns about x, 110 degrees over the sixteen steps, so 6.875
                // degrees a frame.
                if (th->tail_rotor) th->tail_rotor->set_rotation({glm::radians(110.0f) * float(k) / 16.0f, 0.0f, 0.0f});
            }
            if (engine::Node3D* flare = th->flare_node.get()) {
                flare->set_global_position(P + D * 5.0f - R * 3.6f + UP * 6.2f);
                // Written again on every call, so the flare is held at the same time value however
                // long the row is.
                th->flare_t = 3.0;
            }
            // Comes last, so the beam starts where the lamp now is. It ends 0.2 above the menu
            // spot.
            if (th->heli_spot) _stretch_beam(th->heli_spot->get_global_position(), P + UP * 0.2f);
        }
        set_light(_accent_light(), {1.0f, 0.18f, 0.1f, 1.0f}, P + D * 0.55f - R * 0.35f + UP * 1.95f, 2.2f, 1.6f);
        _fov(62.0f);
        _cam(P - D * 3.5f - R * 0.15f + UP * 1.8f, P + D * 12.0f - R * 0.3f + UP * 3.0f);
    } else {
        const bool above = name == "ico_above";
        // Heights hang on the water level, not on the world, because the level goes with the day.
        // The camera stays 0.45 above the surface and looks up, or 1.6 below it and looks further
        // down.
        const float Y = above ? L + 0.45f : L - 1.6f;
        _fov(58.0f);
        _cam({15.0f, Y, P.z + 1.2f}, {10.6f, above ? L + 2.1f : L - 2.6f, P.z});
    }
}

// Frames a loading picture, and the menu backdrop of the same scene with a wider, turned camera.
// The prefix is swapped first, so "mn_camp" runs through the "ld_camp" branch.
void CharShotRun::_ld_view() {
    const std::string scene = "ld_" + std::string(row().name.substr(3));
    const std::string_view name = scene;
    const engine::Vector3 P = _menu_spot();
    const float L = float(dc->level);
    p->show();
    // Staging left the survivor's physics running, so the speed is cleared on every call to keep a
    // fall or a drift from building up.
    p->velocity = engine::Vector3(0.0f);
    Threats* th = main->threats;
    if (name == "ld_rescue") {
        _place(P);
        p->facing = std::atan2(D.x, D.z);
        if (engine::Node3D* h = th ? th->heli.get() : nullptr) {
            h->set_global_position(P + D * 16.0f + UP * 8.5f);
            h->set_rotation({0.06f, std::atan2(-R.x, -R.z) - 0.5f, 0.07f});
            if (th->heli_spot) {
                th->heli_spot->look_at(P);
                th->heli_spot->energy = 14.0f;
            }
            if (engine::Node3D* flare = th->flare_node.get()) {
                flare->set_global_position(P + D * 12.0f + R * 4.0f + UP * 11.0f);
                th->flare_t = 3.0;
            }
            if (th->heli_spot) _stretch_beam(th->heli_spot->get_global_position(), P + UP * 0.2f);
        }
        set_light(_accent_light(), {1.0f, 0.2f, 0.1f, 1.0f}, P + D * 0.55f + R * 0.35f + UP * 1.95f, 2.0f, 1.6f);
        _fov(55.0f);
        _cam(P - D * 5.0f - R * 1.5f + UP * 1.2f, P + D * 10.0f - R * 5.0f + UP * 4.0f);
    } else if (name == "ld_dusk") {
        _place(P);
        p->facing = std::atan2(D.x, D.z);
        set_light(_accent_light(), {1.0f, 0.55f, 0.25f, 1.0f}, P + D * 1.5f + R * 1.2f + UP, 1.4f, 5.0f);
        _fov(55.0f);
        _cam(P - D * 4.2f - R * 2.4f + UP * 2.3f, P + D * 20.0f - R * 4.0f - UP * 2.5f);
    } else if (name == "ld_dive") {
        // The survivor is put back to this point on every call, so the stick pushed two lines down
        // cannot carry them out of the picture.
        _place({12.3f, L - 2.3f, P.z + 0.6f});
        p->water_y = L;
        _stick({0.0f, -0.7f});
        p->facing = std::atan2(-1.0f, -0.2f);
        _fov(60.0f);
        _cam({16.8f, L - 1.5f, P.z + 3.6f}, {11.4f, L - 2.6f, P.z - 0.6f});
    } else if (name == "ld_raft") {
        auto* raft = dynamic_cast<Raft*>(main->raft.get());
        // Leaves before the menu widening at the end, which would otherwise work on a camera this
        // call has not placed.
        if (!raft) return;
        // The raft is pinned in place and heading on each call although the stick is held fully
        // forward. The camera offsets are in world axes and fit only a yaw of 0.
        raft->set_global_position({20.0f, float(dc->surface()), -14.0f});
        raft->yaw = 0.0f;
        _stick({0.0f, -1.0f});
        const engine::Vector3 Rp = raft->get_global_position();
        _fov(58.0f);
        _cam(Rp + engine::Vector3(-1.0f, 0.8f, -5.5f), Rp + engine::Vector3(6.0f, 1.6f, 4.0f));
    } else if (name == "ld_camp") {
        // Without a fire pit the scene is built around the menu spot instead.
        const engine::Vector3 K = main->camp_pit.get() ? main->camp_pit.get()->get_global_position() : P;
        const engine::Vector3 at = K + camp::BY_FIRE;
        _place(at);
        // From the standing place towards the pit, so the survivor faces the fire wherever the pit
        // lies.
        p->facing = std::atan2(K.x - at.x, K.z - at.z);
        set_light(_accent_light(), {1.0f, 0.5f, 0.2f, 1.0f}, K + engine::Vector3(0.2f, 0.6f, 0.0f), 2.5f, 6.0f);
        _fov(55.0f);
        _cam(K + engine::Vector3(-2.5f, 1.05f, 2.0f), K + engine::Vector3(1.4f, 0.95f, -1.2f));
    }
    // The menu's column and its dark wash cover the left of the screen: the backdrop sees a little
    // more of the scene and turns the loading picture's camera to the left, so the subject stands
    // right of the centre (the dusk survivor already stands at the right).
    if (row().name.starts_with("mn_")) {
        // Must follow the branch that set the angle: the camp's 55 degrees become 61, the raft's
        // 58 become 64.
        if (engine::Camera3D* c = cam()) c->fov += MENU_WIDER_DEG;
        const float turn = name == "ld_camp" ? 13.0f : name == "ld_dusk" ? 0.0f : 5.0f;
        // A positive angle turns left. _turn_camera reads the direction back from the camera, so
        // it can only run once _cam has aimed it.
        _turn_camera(glm::radians(turn));
    }
}

// Holds one moment of an action. The action is written afresh on each call, so whatever the game
// adds to it between frames is thrown away.
void CharShotRun::_act_view() {
    const std::string_view name = row().name;
    const engine::Vector3 A = _menu_spot() + engine::Vector3(-3.0f, 0.0f, 1.0f);
    p->show();
    p->_set_state(Player::LAND);
    _place(A);
    // A quarter turn faces +x, the same direction as f below; the two must change together or the
    // target no longer lies in front of the survivor.
    p->facing = PI / 2.0f;
    const engine::Vector3 f(1.0f, 0.0f, 0.0f), s = glm::cross(f, UP);
    _fov(50.0f);
    if (name == "act_looter") {
        Threats* th = main->threats;
        engine::Node3D* looter = th ? th->looter.get() : nullptr;
        if (looter) {
            looter->set_global_position(A + f * 1.4f);
            th->looter_state = "fight";
            // The row's amount is the moment of the looter's swing to hold, 0.45 for "act_looter".
            // It is set again each call together with the state and the hit delay.
            th->looter_wind = row().amount;
            th->looter_hit_cd = 9.0;
        }
        // Clears the action that an earlier row of this kind may have left on the survivor.
        p->act = {};
        _cam(A + f * 0.7f - s * 3.2f + UP * 1.4f, A + f * 0.7f + UP * 1.1f);
        return;
    }
    if (_act_target) _act_target->set_global_position(A + f * 0.8f);
    TimedAction act;
    // The prefix test lets "act_chop" and "act_chop2" share one action; "act_hit" and "act_hit2"
    // fall through to the last case.
    act.action = name == "act_search" ? "SEARCH" : name.starts_with("act_chop") ? "CHOP" : "HIT";
    act.node = engine::NodeRef<engine::Node3D>(_act_target);
    act.t = row().amount;
    // A length far beyond the one second a row is held, so the action cannot finish under the
    // shot. Pairs such as "act_chop" (0.29) and "act_chop2" (0.4) show two moments of the same
    // movement.
    act.dur = 99.0;
    p->act = act;
    _cam(A + f * 0.4f - s * 2.6f + UP * 1.1f, A + f * 0.4f + UP * 0.85f);
}

}  // namespace game
