/*
 * Runs the helicopter rescue as a small state machine stepped once per frame by rescue_frame. The
 * helicopter appears on the last day in "circle", a flare fired from the landing zone turns that
 * to "approach", arrival over the pad turns it to "hover" and drops the ladder, and climbing it or
 * running out of time leads to "leave". heli_state names the phase and heli_t counts the seconds
 * in it, so code that changes one also sets the other. The helicopter, ladder, flare and downwash
 * are separate children of Main, held here by references that _remove_heli frees and clears
 * together. The landing zone is found once from the roofs and is the origin for the flight path,
 * the hover and the ladder.
 */
#include "game/threats/rescue_flight.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/math.h"
#include "engine/render/image_gen.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/registry.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/threats/heli_model.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double WASH_BELOW = 16.0;  // m above the pad under which the downwash blows
// Normalized, so the leave speed is the true speed along the path; at 20 m/s the y part of about
// 0.21 gives a climb of some 4.2 m/s.
const engine::Vector3 LEAVE_DIR = glm::normalize(engine::Vector3(1.0f, 0.25f, -0.6f));

// Brings an angle into [-PI, PI). fmod keeps the sign of its input, hence the added turn for
// negatives: -3PI/2 gives -PI/2, then 3PI/2, and finally PI/2.
double wrap_angle(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0.0) a += 2.0 * PI;
    return a - PI;
}

// Closes a share of the gap that depends on elapsed time, so two half steps land where one full
// step does and the motion looks alike at different frame rates. It never overshoots for a
// positive rate.
double ease(double value, double target, double rate, double delta) {
    return value + (target - value) * (1.0 - std::exp(-rate * delta));
}

// The title is translated here, so callers pass the untranslated key marked with tr_noop, while
// the line must arrive already translated. Without a HUD nothing is shown.
void banner(Main& m, const char* title, const std::string& line) {
    if (m.hud) m.hud->banner(engine::tr(title), line);
}

std::shared_ptr<engine::Texture> soft_dot() {
    // Built on the first call and then shared by every quad, so a new flare or downwash does not
    // generate the image again.
    static std::shared_ptr<engine::Texture> tex = engine::Texture::from_image(engine::make_radial_gradient(
        64, 64, engine::Gradient{{0.0f, engine::Color(1, 1, 1, 1)}, {1.0f, engine::Color(1, 1, 1, 0)}}));
    return tex;
}

// A camera-facing unshaded quad of `size` with the soft dot, tinted by the particle's colour.
std::shared_ptr<engine::Mesh> soft_quad(const engine::Vector2& size, bool additive) {
    engine::PlaneParams p;
    p.size = size;
    p.orientation = engine::PlaneOrientation::FaceZ;
    auto mesh = std::make_shared<engine::PlaneMesh>(p);
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_texture = soft_dot();
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->transparency = engine::Transparency::Alpha;
    // Lets the particle's colour and colour ramp reach the quad; the dot itself is plain white
    // fading to transparent.
    mat->vertex_color_use_as_albedo = true;
    mat->billboard_mode = engine::BillboardMode::Particles;
    if (additive) mat->blend_mode = engine::BlendMode::Add;
    mesh->set_material(mat);
    return mesh;
}

// A small rising flame of `amount` particles (the flare's fire).
engine::Particles3D* flame(engine::Node3D* parent, int amount, const engine::Vector3& at, const engine::Color& c) {
    auto p = std::make_unique<engine::Particles3D>("Flame");
    p->set_amount(amount);
    p->lifetime = 0.5f;
    // Particles stay in world space once emitted, so the moving flare leaves them behind as a
    // trail instead of carrying them along.
    p->local_coords = false;
    p->emission_shape = engine::EmissionShape::Sphere;
    p->emission_sphere_radius = 0.06f;
    p->direction = {0.0f, 1.0f, 0.0f};
    p->spread = 20.0f;
    p->initial_velocity_min = 0.4f;
    p->initial_velocity_max = 1.0f;
    p->gravity = {0.0f, 1.5f, 0.0f};
    p->scale_min = 0.18f;
    p->scale_max = 0.32f;
    p->scale_curve.add(0.0f, 1.0f);
    p->scale_curve.add(1.0f, 0.2f);
    p->color = c;
    p->color_ramp.add(0.0f, engine::Color(1, 1, 1, 1));
    p->color_ramp.add(1.0f, engine::Color(1, 0.6f, 0.3f, 0));
    p->draw_mesh = soft_quad({1.0f, 1.0f}, true);
    p->cast_shadow = engine::ShadowCasting::Off;
    p->set_position(at);
    return parent->add_child(std::move(p));
}

}  // namespace

// Edges of the rectangle count as inside, but the height must be less than 1 m from the roof's, so
// standing in the street below or on a floor further down does not count. An empty zone contains
// no point.
bool point_on_lz(const LandingZone& lz, const engine::Vector3& p) {
    if (lz.empty()) return false;
    return p.x >= lz.x && p.x <= lz.x + lz.w && p.z >= lz.z && p.z <= lz.z + lz.d && std::abs(p.y - lz.h) < 1.0f;
}

// Moves the node one step toward the goal, turning and tilting it on the way. The returned
// distance is the one measured before the step, so a caller's arrival test sees the position of
// the previous frame.
double heli_fly_toward(engine::Node3D& node, const engine::Vector3& goal, double speed, double delta) {
    const engine::Vector3 pos = node.get_global_position();
    const engine::Vector3 to = goal - pos;
    const double dist = glm::length(to);
    // The step is capped at the remaining distance so it cannot pass the goal, and the 0.01 check
    // avoids dividing by a zero length.
    if (dist > 0.01) node.set_global_position(pos + to / float(dist) * float(std::min(dist, speed * delta)));
    engine::Vector3 rot = node.get_rotation();
    const double want = std::atan2(double(to.x), double(to.z));
    // The wrapped difference takes the short way round: from yaw 3.0 to -3.0 the raw difference is
    // -6.0, but the turn is about 0.28.
    const double turn = wrap_angle(want - double(rot.y));
    // With the goal straight above or below there is no heading to derive, so the yaw is kept
    // rather than swung to the 0 that atan2 gives.
    if (std::abs(to.x) + std::abs(to.z) > 1e-4f) rot.y = float(double(rot.y) + turn * (1.0 - std::exp(-1.5 * delta)));
    // Pitch follows the distance: the full 0.18 rad from 9 m out, easing back to level as the goal
    // gets near. Roll leans with the remaining turn, at most 0.3 rad.
    rot.x = float(ease(rot.x, std::clamp(0.02 * dist, 0.0, 0.18), 2.0, delta));
    rot.z = float(ease(rot.z, std::clamp(turn, -0.3, 0.3), 2.0, delta));
    node.set_rotation(rot);
    return dist;
}

// ---- Flare and landing zone ----

bool RescueFlight::can_fire_flare() const {
    // Only answers whether a shot is possible now; fire_flare makes its own checks of flare, phase
    // and zone, since it also has to say why it refuses.
    Main* m = flight_main();
    if (!m || !heli || heli_state != "circle" || !m->survival || !m->player) return false;
    return m->survival->count("flare") > 0 && on_lz(m->player->get_global_position()) && m->player->state == Player::LAND;
}

std::string RescueFlight::fire_flare() {
    Main* m = flight_main();
    if (!m || !m->survival || m->survival->count("flare") < 1) return engine::tr("You have no signal flare");
    if (!heli || heli_state != "circle") return engine::tr("Save it \u2014 fire it when the helicopter is overhead");
    const engine::Vector3 at = m->player ? m->player->get_global_position() : engine::Vector3(0.0f);
    if (!on_lz(at)) return engine::tr("Get to the landing zone on the tower roof first \u2014 save the flare");
    // The flare is spent only after the checks above have passed, so a refused shot costs nothing.
    // Leaving "circle" here also makes a second shot fail the phase check.
    m->survival->remove("flare", 1);
    _launch_flare(at + engine::Vector3(0.0f, 1.6f, 0.0f));
    heli_state = "approach";
    heli_t = 0.0;
    return engine::tr("Flare away!");
}

void RescueFlight::board() {
    Main* m = flight_main();
    // Climbing twice must not win twice, so the first call sets won and later ones return here.
    if (won || !m) return;
    won = true;
    if (engine::Node3D* r = rope.get()) {
        // Takes the ladder off the interactables so it cannot be used again. The node itself
        // stays, because the leave phase still hangs it under the helicopter.
        std::erase_if(m->interactables, [r](const engine::NodeRef<engine::Node3D>& n) { return n.get() == r; });
    }
    if (m->player) m->player->frozen = true;
    heli_state = "leave";
    // Starting below zero lengthens the departure: the leave phase ends past 8 s, so a boarded
    // flight lasts about 11 s instead of 8.
    heli_t = -3.0;
    m->win_run();
}

// ---- The helicopter ----

void RescueFlight::_make_heli() {
    Main* m = flight_main();
    if (!m) return;
    HeliParts parts = HeliModel::build(*m);
    // These point into the model that is handed to Main just below, so they are valid only while
    // the helicopter lives, and _remove_heli has to null them.
    rotor = parts.rotor;
    tail_rotor = parts.tail_rotor;
    heli_spot = parts.spot;
    heli_hoist = parts.hoist;
    engine::Node3D* node = m->add_child(std::move(parts.node));
    heli = node;
    if (GameAudio* audio = service<GameAudio>(m)) {
        heli_snd = audio->emitter(node, "heli_loop", 6.0, 18.0, 260.0);
        if (heli_snd) heli_snd->play();
    }
    ++heli_spawns;
}

void RescueFlight::spawn_heli() {
    Main* m = flight_main();
    if (!m) return;
    _make_heli();
    heli_state = "circle";
    heli_t = 0.0;
    const engine::Vector3 c = lz.empty() ? engine::Vector3(0.0f) : lz.center;
    // Starts about 144 m away horizontally, out on the side where the circle's first point lies
    // (angle 0, +x). The height of 45 is absolute, not measured from the pad.
    if (engine::Node3D* h = heli.get()) h->set_global_position({c.x + 120.0f, 45.0f, c.z - 80.0f});
    banner(*m, engine::tr_noop("RESCUE HELICOPTER"),
           engine::tr("Get to the tower's landing zone and FIRE A FLARE \u2014 it leaves in 90 s"));
}

void RescueFlight::_remove_heli() {
    Main* m = flight_main();
    if (engine::Node3D* r = rope.get()) {
        // queue_free does not delete at once, so the ladder is taken off the list first and cannot
        // be picked while it waits to be freed.
        if (m) std::erase_if(m->interactables, [r](const engine::NodeRef<engine::Node3D>& n) { return n.get() == r; });
        r->queue_free();
    }
    if (engine::Node3D* h = heli.get()) h->queue_free();  // its sound and lights go with it
    // The downwash and the flare hang under Main, not under the helicopter, so freeing the
    // helicopter would leave them behind.
    if (heli_wash) heli_wash->queue_free();
    if (engine::Node3D* f = flare_node.get()) f->queue_free();
    heli = nullptr;
    rope = nullptr;
    flare_node = nullptr;
    heli_wash = nullptr;
    heli_spot = nullptr;
    heli_snd = nullptr;
    rotor = tail_rotor = nullptr;
    _flare_light = nullptr;
    // rescue_frame spawns a helicopter only while this is empty, so clearing it is part of making
    // a new flight possible.
    heli_state.clear();
}

// Prepares for a new run. won must go back to false or rescue_frame would never spawn again; the
// landing zone is kept.
void RescueFlight::reset_flight() {
    _remove_heli();
    won = false;
    heli_returned = false;
    heli_t = 0.0;
    flare_t = 0.0;
}

// Horizontal offset from the helicopter's origin to its hoist, turned with the body. Subtracting
// it from a target puts the hoist over the pad instead of the origin: a hoist 1 m along +x moves
// the helicopter 1 m toward -x.
engine::Vector3 RescueFlight::_hoist_offset() const {
    const engine::Node3D* h = heli.get();
    if (!h) return engine::Vector3(0.0f);
    engine::Vector3 off = h->get_global_transform().basis * heli_hoist;
    off.y = 0.0f;
    return off;
}

void RescueFlight::_aim_spot(const engine::Vector3& at) {
    if (!heli_spot) return;
    const engine::Vector3 from = heli_spot->get_global_position();
    // look_at needs an up vector that is not parallel to the view, so a target straight below uses
    // Z instead of Y. Targets within 0.1 m give no usable direction and leave the light as it was.
    if (glm::length(at - from) > 0.1f) heli_spot->look_at(at, std::abs(at.x - from.x) + std::abs(at.z - from.z) > 0.01f
                                                                   ? engine::Vector3(0.0f, 1.0f, 0.0f)
                                                                   : engine::Vector3(0.0f, 0.0f, 1.0f));
}

void RescueFlight::_drop_rope() {
    Main* m = flight_main();
    if (!m) return;
    const engine::Vector3 c = lz.empty() ? engine::Vector3(0.0f) : lz.center;
    auto node = std::make_unique<engine::Node3D>("RopeLadder");
    engine::Node3D* ladder = m->add_child(std::move(node));
    // The node's origin is the ladder's foot and the parts are built upward from it; _hang_rope
    // and the leave phase both rely on that.
    ladder->set_global_position(c);
    const auto side = _flat(*m, engine::Color(0.72f, 0.64f, 0.42f, 1.0f), 0.9f);
    const auto wood = _flat(*m, engine::Color(0.36f, 0.25f, 0.15f, 1.0f), 0.8f);
    const float len = float(LADDER_LEN);
    for (float sx : {-0.2f, 0.2f}) cyl(*m, 0.018f, len, {sx, len / 2.0f, 0.0f}, side, false, ladder, 5);
    // Rounds down so the rungs stay on the ladder: a length of 10 m would give 27 rungs, the last
    // at 0.3 + 0.36 * 26 = 9.66 m.
    const int rungs = int(LADDER_LEN / 0.36);
    for (int i = 0; i < rungs; ++i) box(*m, {0.44f, 0.04f, 0.06f}, {0.0f, 0.3f + 0.36f * float(i), 0.0f}, wood, false, ladder);
    engine::Dictionary data;
    data.set("bottom", c);
    data.set("range", 3.6);
    data.set("hy", 0.6);
    _register(*m, ladder, "rope", data);
    // Its "CLIMB ROPE" boards the helicopter that dropped it.
    register_kind_hooks("rope", {{}, [](Main& main, engine::Node3D&, const std::string&) {
                                     // The hook looks up the current threats when used and
                                     // captures nothing, so it holds no pointer to the flight that
                                     // registered it.
                                     if (main.threats) main.threats->board();
                                     return std::string();
                                 }});
    rope = ladder;
    banner(*m, engine::tr_noop("THEY'VE SEEN YOU"), engine::tr("Grab the rope ladder"));
}

// Tilts the rigid ladder so its Y axis points from the fixed foot to the swaying hoist. It is not
// stretched, so only the direction follows the hoist, not the length.
void RescueFlight::_hang_rope() {
    engine::Node3D* ladder = rope.get();
    engine::Node3D* h = heli.get();
    if (!ladder || !h) return;
    const engine::Vector3 foot = ladder->get_global_position();
    const engine::Vector3 hoist = h->get_global_transform().xform(heli_hoist);
    engine::Vector3 up = hoist - foot;
    if (glm::length(up) < 1e-3f) return;
    up = glm::normalize(up);
    // Builds a right-handed basis around up. For a vertical ladder right is (-1, 0, 0) and third
    // is (0, 0, -1); if up lies along Z the cross product vanishes and X stands in.
    engine::Vector3 right = glm::cross(up, engine::Vector3(0.0f, 0.0f, -1.0f));
    if (glm::length(right) < 1e-4f) right = engine::Vector3(1.0f, 0.0f, 0.0f);
    right = glm::normalize(right);
    const engine::Vector3 third = glm::cross(right, up);
    ladder->set_global_transform(engine::Transform3D(engine::basis_from_axes(right, up, third), foot));
}

void RescueFlight::_update_wash(const engine::Vector3& c0) {
    Main* m = flight_main();
    engine::Node3D* h = heli.get();
    if (!m || !h) return;
    const engine::Vector3 at = h->get_global_position();
    const bool on = (heli_state == "approach" || heli_state == "hover") && double(at.y - c0.y) < WASH_BELOW;
    // Created on first need and then kept; later frames only switch the emission, so particles
    // already in the air can fade out after it stops.
    if (on && !heli_wash) {
        auto p = std::make_unique<engine::Particles3D>("Downwash");
        p->set_amount(70);
        p->lifetime = 1.4f;
        p->local_coords = false;
        p->emission_shape = engine::EmissionShape::Ring;
        p->emission_ring_radius = 3.0f;
        p->emission_ring_inner_radius = 1.2f;
        p->emission_ring_height = 0.1f;
        p->direction = {0.0f, 0.15f, 0.0f};
        p->spread = 15.0f;
        p->initial_velocity_min = 5.0f;
        p->initial_velocity_max = 9.0f;
        p->gravity = {0.0f, -0.6f, 0.0f};
        p->damping_min = 2.0f;
        p->damping_max = 3.0f;
        p->scale_min = 0.8f;
        p->scale_max = 1.6f;
        p->scale_curve.add(0.0f, 0.4f);
        p->scale_curve.add(1.0f, 1.6f);
        p->color = engine::Color(0.85f, 0.87f, 0.88f, 1.0f);
        p->color_ramp.add(0.0f, engine::Color(1, 1, 1, 0));
        p->color_ramp.add(0.2f, engine::Color(1, 1, 1, 0.35f));
        p->color_ramp.add(1.0f, engine::Color(1, 1, 1, 0));
        p->draw_mesh = soft_quad({1.6f, 1.0f}, false);
        p->cast_shadow = engine::ShadowCasting::Off;
        heli_wash = m->add_child(std::move(p));  // the ring stays level under a tilting helicopter
    }
    if (!heli_wash) return;
    heli_wash->emitting = on;
    if (!on) return;
    // The ring lies on whichever is higher, the pad or the day's surface, so a surface above the
    // pad does not cover it.
    const double floor = std::max(double(c0.y), m->day ? m->day->surface() : double(c0.y));
    heli_wash->set_global_position({at.x, float(floor + 0.15), at.z});
    // Strength by height over that floor: full up to 7 m, half at 11.5 m, and never under a fifth,
    // which is reached at 14.2 m.
    heli_wash->amount_ratio = float(std::clamp(1.0 - (double(at.y) - floor - 7.0) / 9.0, 0.2, 1.0));
}

// Advances the phase clock, the rotors, lights and downwash, then runs the branch for the current
// phase. A phase set in one branch takes effect on the next frame.
void RescueFlight::_update_heli(double delta) {
    Main* m = flight_main();
    engine::Node3D* h = heli.get();
    if (!m || !h) return;
    heli_t += delta;
    if (rotor) {
        engine::Vector3 r = rotor->get_rotation();
        // Wrapped at a full turn so the float angle stays small and keeps its precision however
        // long the flight lasts.
        r.y = float(std::fmod(double(r.y) + 26.0 * delta, 2.0 * PI));
        rotor->set_rotation(r);
    }
    if (tail_rotor) {
        engine::Vector3 r = tail_rotor->get_rotation();
        r.x = float(std::fmod(double(r.x) + 40.0 * delta, 2.0 * PI));
        tail_rotor->set_rotation(r);
    }
    // A 0.15 s flash every 1.2 s. The clamp holds the lights on during the negative time that
    // board() sets, where fmod would otherwise go negative too.
    const bool nav_on = std::fmod(std::max(heli_t, 0.0), 1.2) < 0.15;
    for (engine::Node* c : h->get_children()) {
        if (auto* light = dynamic_cast<engine::OmniLight3D*>(c)) light->set_visible(nav_on);
    }
    const engine::Vector3 c0 = lz.empty() ? engine::Vector3(0.0f) : lz.center;
    const engine::Vector3 sway(float(0.3 * std::sin(0.7 * heli_t)), float(0.25 * std::sin(1.1 * heli_t)), 0.0f);
    _update_wash(c0);
    const engine::Vector3 player_at = m->player ? m->player->get_global_position() : c0;

    if (heli_state == "circle") {
        const double a = 0.2 * heli_t;
        // The target runs round the 55 m circle at 0.2 rad/s, which is 11 m/s, so a helicopter
        // flying at 14 m/s can catch up with it. One lap takes about 31 s.
        heli_fly_toward(*h, c0 + engine::Vector3(float(55.0 * std::cos(a)), 32.0f, float(55.0 * std::sin(a))), 14.0, delta);
        _aim_spot(c0 + engine::Vector3(float(25.0 * std::cos(0.9 * heli_t)), -5.0f, float(25.0 * std::sin(0.6 * heli_t))));
        if (heli_t > HELI_WINDOW) {
            const bool waiting = m->survival && m->survival->count("flare") > 0 && on_lz(player_at);
            // A survivor already on the zone with a flare gets 30 more seconds, once per flight
            // thanks to heli_returned. Setting the clock back moves the circle target by 6 rad,
            // nearly a whole lap, so it jumps only about 16 m.
            if (!heli_returned && waiting) {
                heli_returned = true;
                heli_t = HELI_WINDOW - 30.0;
                banner(*m, engine::tr_noop("ONE MORE PASS"), engine::tr("The helicopter turns back: FIRE THE FLARE now"));
            } else {
                heli_state = "leave";
                heli_t = 0.0;
                banner(*m, engine::tr_noop("THE HELICOPTER IS LEAVING"), engine::tr("No flare from the landing zone\u2026"));
            }
        }
    } else if (heli_state == "approach") {
        // Recomputed each frame because the hoist offset changes as the helicopter turns on its
        // way in.
        const engine::Vector3 goal = c0 + engine::Vector3(0.0f, float(HOVER_H), 0.0f) - _hoist_offset();
        const double dist = heli_fly_toward(*h, goal, 10.0, delta);
        _aim_spot(player_at);
        if (dist < 0.6) {
            heli_state = "hover";
            // The sway is made of sines of heli_t, so restarting the clock lets the hover begin
            // with no sway.
            heli_t = 0.0;
            _drop_rope();
        }
    } else if (heli_state == "hover") {
        // Position is set outright instead of flown, so yaw and tilt stay as the approach left
        // them. No timer ends this phase; boarding does.
        h->set_global_position(c0 + engine::Vector3(0.0f, float(HOVER_H), 0.0f) + sway - _hoist_offset());
        const double d = glm::length(player_at - h->get_global_position());
        if (d < 14.0) {
            // Grows as the survivor gets nearer: nothing at 14 m, 0.5 at 7 m.
            if (Haptics* hap = service<Haptics>(m)) hap->pulse("heli", 1.0 - d / 14.0);
        }
        _aim_spot(player_at);
        _hang_rope();
    } else if (heli_state == "leave") {
        h->set_global_position(h->get_global_position() + LEAVE_DIR * float(20.0 * delta));
        if (won) {
            if (engine::Node3D* ladder = rope.get()) {
                const engine::Vector3 hoist = h->get_global_transform().xform(heli_hoist);
                // Hangs straight down from the hoist; the origin is the foot, so it goes one
                // ladder length below.
                ladder->set_global_transform(engine::Transform3D(engine::Basis(1.0f), hoist - engine::Vector3(0.0f, float(LADDER_LEN), 0.0f)));
            }
        }
        if (heli_t > 8.0) {
            const bool boarded = won;
            _remove_heli();
            // A boarded flight already ended the run through win_run in board(), so only a missed
            // helicopter ends it here.
            if (!boarded) m->end_run(std::string(HELI_LEFT));
        }
    }
}

void RescueFlight::_launch_flare(const engine::Vector3& at) {
    Main* m = flight_main();
    if (!m) return;
    // Only one flare is tracked at a time, so an earlier one is freed before its reference is
    // overwritten.
    if (engine::Node3D* old = flare_node.get()) old->queue_free();
    if (GameAudio* audio = service<GameAudio>(m)) audio->play_at("flare_launch", at, 2.0, 80.0, 0.0);
    auto node = std::make_unique<engine::Node3D>("Flare");
    engine::Node3D* f = m->add_child(std::move(node));
    f->set_global_position(at);
    const engine::Color c = gold_flare ? engine::Color(1.0f, 0.78f, 0.3f, 1.0f) : engine::Color(1.0f, 0.25f, 0.15f, 1.0f);
    auto light = std::make_unique<engine::OmniLight3D>("FlareLight");
    light->color = c;
    light->energy = 6.0f;
    light->range = 40.0f;
    _flare_light = f->add_child(std::move(light));  // the light is the flare's first child
    flame(f, 30, engine::Vector3(0.0f), c);
    flame(f, 20, engine::Vector3(0.0f, -0.3f, 0.0f), c);
    flare_node = f;
    flare_t = 0.0;
}

void RescueFlight::_update_flare(double delta) {
    engine::Node3D* f = flare_node.get();
    if (!f) return;
    flare_t += delta;
    // Climbs 36 m in the first 2 s, then sinks about 12 m over the next 10 s, going out some 24 m
    // above the launch point.
    const float dy = flare_t <= 2.0 ? float(18.0 * delta) : float(-1.2 * delta);
    f->set_global_position(f->get_global_position() + engine::Vector3(0.0f, dy, 0.0f));
    if (_flare_light) _flare_light->energy = float(6.0 + _flare_rng.randf_range(0.0, 2.0));
    if (flare_t > 12.0) {
        f->queue_free();
        flare_node = nullptr;
        // The light is a child of the flare and is freed with it, so the pointer must not outlive
        // it.
        _flare_light = nullptr;
    }
}

void RescueFlight::rescue_frame(double delta, bool run_over) {
    Main* m = flight_main();
    if (!m) return;
    // After the run ends, the helicopter keeps flying only if it carries the survivor away;
    // otherwise it stays where it is. The flare burns out either way.
    if (run_over) {
        if (won) _update_heli(delta);
        _update_flare(delta);
        return;
    }
    // A paused day holds back the arrival only; a helicopter already here keeps flying. The won
    // check stops a second one from coming once the first has left with the survivor.
    if (m->day && m->day->day >= DayCycle::DAYS && !heli && !won && !m->day->paused && m->day->fraction() >= HELI_AT &&
        heli_state.empty()) {
        spawn_heli();
    }
    _update_heli(delta);
    _update_flare(delta);
}

// ---- Landing zone ----

void RescueFlight::_find_lz() {
    Main* m = flight_main();
    if (!m) return;
    // The loop does not stop at the first match, so with several helipads the last one in the list
    // becomes the zone. With none the zone stays empty.
    for (const NearRoof& n : m->near_roofs) {
        if (!n.helipad) continue;
        lz.x = n.rect.x;
        lz.z = n.rect.z;
        lz.w = n.rect.w;
        lz.d = n.rect.d;
        lz.h = n.h;
        // The centre sits 0.12 m above the roof height, while point_on_lz compares against the
        // roof height itself.
        lz.center = {n.rect.x + n.rect.w / 2.0f, n.h + 0.12f, n.rect.z + n.rect.d / 2.0f};
        lz.set = true;
    }
}

engine::MeshInstance3D* paint_landing_pad(Main& m, const engine::Vector3& at, const PadLook& look) {
    const auto mat = _flat(m, engine::Color(0.86f, 0.84f, 0.76f, 1.0f), 0.7f);
    auto pad = std::make_unique<engine::Node3D>("LandingPad");
    engine::Node3D* p = m.add_child(std::move(pad));
    // Raised by 1 cm so the flat paint does not flicker against the surface it lies on.
    p->set_global_position(at + engine::Vector3(0.0f, 0.01f, 0.0f));
    engine::TorusParams tp;
    tp.inner_radius = look.ring_inner;
    tp.outer_radius = look.ring_outer;
    tp.rings = 48;
    tp.ring_segments = 4;
    auto ring = std::make_unique<engine::MeshInstance3D>("PadRing");
    ring->mesh = std::make_shared<engine::TorusMesh>(tp);
    ring->material_override = mat;
    ring->set_scale({1.0f, 0.02f, 1.0f});
    engine::MeshInstance3D* r = p->add_child(std::move(ring));
    for (float sx : {-look.bar_x, look.bar_x}) box(m, {look.bar.x, 0.02f, look.bar.y}, {sx, 0.0f, 0.0f}, mat, false, p, false);
    box(m, {look.cross.x, 0.02f, look.cross.y}, {0.0f, 0.0f, 0.0f}, mat, false, p, false);
    return r;
}

void RescueFlight::_mark_lz() {
    Main* m = flight_main();
    if (!m || lz.empty()) return;
    // The crossbar, 2.4 m wide, reaches 1.2 m to each side, exactly where the inner edges of the
    // bars lie (1.5 - 0.3), so the three boxes join into an H inside the ring.
    paint_landing_pad(*m, lz.center, {4.6f, 5.0f, 1.5f, {0.6f, 4.4f}, {2.4f, 0.6f}});
}

void RescueFlight::_look_up_lz() {
    Main* m = flight_main();
    if (_lz_looked_up || !m) return;
    // Set only once Main is there, so a call that comes too early can be repeated. A zone that is
    // already set is kept, and the pad is painted here only when Main has no plan.
    _lz_looked_up = true;
    if (lz.empty()) _find_lz();
    if (!m->plan) _mark_lz();
}

}  // namespace game
