// The shark of the last two days: it notices a survivor who stays swimming or diving in deep open
// water, comes in, circles closer, bumps, backs off, circles again and bites, unless the survivor
// gets out of the deep water or jabs it with a spear.
#include <cmath>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/translation.h"
#include "game/city/district.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/threats/threat_fx.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"

namespace game {

namespace {

using engine::Vector3;

// One full turn in radians. It spaces the points of each body ring and wraps the yaw difference
// when the shark turns.
constexpr double TAU = 6.283185307179586;
constexpr const char* SHARK_SHADER = "scripts/shark.glsl";

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
// Lands on the target without overshooting, provided d is not negative: from 10.95 towards 11 with
// d = 0.15 gives 11, not 11.1.
double move_toward(double from, double to, double d) { return from < to ? std::min(from + d, to) : std::max(from - d, to); }
Vector3 flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }
// Dividing a near-zero vector by its length would put NaN into the shark's position, so every
// direction here names a fallback.
Vector3 unit_or(const Vector3& v, const Vector3& fallback) {
    const float l = glm::length(v);
    return l > 1e-5f ? v / l : fallback;
}
void toast(Main& m, const std::string& text) {
    if (m.hud) m.hud->toast(text);
}
// The splash effect is a hook that may be unset, and then nothing is drawn.
void splash(Main& m, const Vector3& at, bool big) {
    if (water_fx().splash) water_fx().splash(m, at, big);
}

// The body: a lofted tube with fins, in its own space (snout toward -z), before its 1.7 scale.
engine::SurfaceArrays shark_arrays() {
    // Nineteen rings of 14 points run from snout to tail, 266 vertices in all, joined by two
    // triangles per cell. The fins are then appended to the same arrays, so the whole shark is one
    // surface with one material.
    engine::SurfaceArrays a;
    const engine::Color belly(0.86f, 0.86f, 0.84f, 1.0f), back(0.36f, 0.38f, 0.39f, 1.0f);
    constexpr int RINGS = 19, POINTS = 14;
    for (int i = 0; i < RINGS; ++i) {
        const double u = double(i) / double(RINGS - 1);
        const double z = -1.25 + 2.15 * u;
        // The sine's input stays between 0.04 and 0.96 of a half turn, so no ring shrinks to
        // nothing. The second factor thins the rear from u = 0.55 until the last ring keeps a
        // quarter of its girth.
        const double prof = std::pow(std::sin(3.14159265358979 * std::clamp(0.92 * u + 0.04, 0.0, 1.0)), 0.75) *
                            (1.0 + (0.25 - 1.0) * smoothstep(0.55, 1.0, u));
        const double hw = 0.27 * prof, hh = 0.34 * prof, cy = -0.04 * u;
        for (int j = 0; j < POINTS; ++j) {
            const double t = TAU * double(j) / double(POINTS);
            const double y = std::cos(t) * hh;
            a.positions.emplace_back(float(std::sin(t) * hw), float(cy + y), float(z));
            // On an ellipse the outward normal divides each component by its own half-axis, so the
            // axes are swapped in effect compared with the position. The 1e-3 floor guards the
            // division on very thin rings.
            const Vector3 n = unit_or(Vector3(float(std::sin(t) / std::max(hw, 1e-3)), float(std::cos(t) / std::max(hh, 1e-3)), 0.0f),
                                      Vector3(0.0f, 0.0f, -1.0f));
            a.normals.push_back(n);
            // Colour follows height within the ring, from pale belly at -0.12 to dark back at
            // 0.08, so y = -0.02 is an even mix.
            const float k = float(smoothstep(-0.12, 0.08, y));
            a.colors.emplace_back(belly.r + (back.r - belly.r) * k, belly.g + (back.g - belly.g) * k, belly.b + (back.b - belly.b) * k, 1.0f);
        }
    }
    for (int i = 0; i + 1 < RINGS; ++i) {
        for (int j = 0; j < POINTS; ++j) {
            // The modulo joins point 13 back to point 0, which closes the tube without a duplicate
            // column of vertices.
            const uint32_t a0 = uint32_t(i * POINTS + j), a1 = uint32_t(i * POINTS + (j + 1) % POINTS);
            const uint32_t b0 = a0 + uint32_t(POINTS), b1 = a1 + uint32_t(POINTS);
            a.indices.insert(a.indices.end(), {a0, b0, a1, a1, b0, b1});
        }
    }
    const engine::Color fin(back.r * 0.55f, back.g * 0.55f, back.b * 0.55f, 1.0f);
    // Each fin triangle gets three vertices of its own, so its single face normal is not shared
    // with the smooth body.
    auto tri = [&](Vector3 p, Vector3 q, Vector3 r) {
        const Vector3 n = unit_or(glm::cross(q - p, r - p), Vector3(1.0f, 0.0f, 0.0f));
        const uint32_t base = uint32_t(a.positions.size());
        for (const Vector3& v : {p, q, r}) {
            a.positions.push_back(v);
            a.normals.push_back(n);
            a.colors.push_back(fin);
        }
        a.indices.insert(a.indices.end(), {base, base + 1, base + 2});
    };
    tri({0, 0.3f, -0.5f}, {0, 1.08f, 0.02f}, {0, 0.27f, 0.1f});
    tri({0, 0.12f, 0.62f}, {0, 0.27f, 0.72f}, {0, 0.1f, 0.78f});
    for (float sx : {-1.0f, 1.0f}) tri({0.2f * sx, -0.12f, -0.5f}, {0.68f * sx, -0.36f, -0.02f}, {0.2f * sx, -0.14f, -0.18f});
    const float tz = 0.9f;
    tri({0, 0.03f, tz - 0.08f}, {0, 0.62f, tz + 0.42f}, {0, -0.02f, tz + 0.12f});
    tri({0, -0.02f, tz - 0.05f}, {0, -0.4f, tz + 0.3f}, {0, -0.04f, tz + 0.12f});
    return a;
}

}  // namespace

// Builds the hidden node once and returns early afterwards, so start_shark can call it on every
// visit and reuse the same shark.
void WorldEvents::_build_shark() {
    if (!main || shark.get()) return;
    auto root = std::make_unique<engine::Node3D>("Shark");
    engine::Node3D* s = main->add_child(std::move(root));
    s->set_visible(false);
    auto body = std::make_unique<engine::MeshInstance3D>("Body");
    auto mesh = std::make_shared<engine::Mesh>();
    std::shared_ptr<engine::Material> mat;
    // Without the shader file the body falls back to its vertex colours and shark_mat is not set
    // here, which is why _shark_update tests it before changing the swim speed.
    if (engine::ResourceLoader::exists(SHARK_SHADER)) {
        shark_mat = std::make_shared<engine::ShaderMaterial>();
        shark_mat->shader = engine::ResourceLoader::load_as<engine::Shader>(SHARK_SHADER);
        shark_mat->set_shader_parameter("swim_speed", 6.0f);
        mat = shark_mat;
    } else {
        auto plain = std::make_shared<engine::StandardMaterial>();
        plain->vertex_color_use_as_albedo = true;
        plain->roughness = 0.6f;
        plain->metallic_specular = 0.25f;
        plain->cull_mode = engine::CullMode::Disabled;
        mat = plain;
    }
    mesh->add_surface(shark_arrays(), mat);
    body->mesh = mesh;
    body->cast_shadow = engine::ShadowCasting::Off;
    body->set_scale(Vector3(float(SHARK_SCALE)));
    s->add_child(std::move(body));

    auto p = std::make_unique<engine::Particles3D>("FinWake");
    p->set_amount(60);
    p->lifetime = 1.4f;
    p->local_coords = false;
    p->emission_shape = engine::EmissionShape::Box;
    p->emission_box_extents = {0.12f, 0.02f, 0.3f};
    p->direction = {0.0f, 1.0f, 0.0f};
    p->spread = 80.0f;
    p->initial_velocity_min = 0.2f;
    p->initial_velocity_max = 0.7f;
    p->gravity = {0.0f, -1.0f, 0.0f};
    p->scale_min = 0.6f;
    p->scale_max = 1.4f;
    p->color = engine::Color(0.95f, 0.97f, 0.97f, 0.75f);
    p->color_ramp.add(0.0f, engine::Color(1, 1, 1, 1));
    p->color_ramp.add(1.0f, engine::Color(1, 1, 1, 0));
    p->draw_mesh = billboard_quad(0.45f, soft_dot_material(false));
    p->cast_shadow = engine::ShadowCasting::Off;
    // The root swims SHARK_DEPTH under the surface, so this offset puts the foam 0.05 above the
    // waterline. Only the body child is scaled, hence the scale factor applied by hand to z.
    p->set_position({0.0f, float(SHARK_DEPTH + 0.05), float(-0.2 * SHARK_SCALE)});
    s->add_child(std::move(p));
    shark = s;
}

// The limit is inclusive: a swimmer at depth 2.5 is exposed, one at 2.4 is not. Both the start of
// a hunt and its continuation depend on this answer.
bool WorldEvents::player_exposed() const {
    const Player* p = main ? main->player : nullptr;
    if (!p || (p->state != Player::SWIM && p->state != Player::DIVE) || p->depth < 2.5f) return false;
    const Vector3 at = p->get_global_position();
    return !_inside_building(*main, {at.x, at.z}, 0.5f);
}

// Day, cooldown, exposure and chance are the caller's checks; calling this directly starts a visit
// regardless. The visit is counted here, so one that is cut short still uses up part of the day's
// allowance.
void WorldEvents::start_shark() {
    _build_shark();
    engine::Node3D* s = shark.get();
    const Player* p = main ? main->player : nullptr;
    if (!s || !p || !main->day) return;
    ++visits;
    shark_state = "approach";
    shark_t = 0.0;
    shark_bumped = false;
    charge_dir = Vector3(0.0f);
    const Vector3 at = p->get_global_position();
    Vector3 best = at + Vector3(26.0f, 0.0f, 0.0f);
    double best_score = -1.0;
    // Tries twelve bearings 30 degrees apart, each shifted by up to 0.4 radians, and keeps the
    // open one with the highest random score. Starting from -1 lets a score of 0 win, and if every
    // bearing is blocked the point 26 along +x stands.
    for (int i = 0; i < 12; ++i) {
        const double a = TAU * double(i) / 12.0 + rng.randf_range(0.0, 0.4);
        const Vector3 q = at + Vector3(float(std::sin(a)), 0.0f, float(std::cos(a))) * 26.0f;
        if (_inside_building(*main, {q.x, q.z}, 2.0f)) continue;
        const double score = rng.randf();
        if (score > best_score) {
            best_score = score;
            best = q;
        }
    }
    best.y = float(main->day->level - SHARK_DEPTH);
    s->set_global_position(best);
    s->set_visible(true);
    shark_r = 11.0;
    shark_vel = Vector3(0.0f);
}

// The instant form hides the shark at once; the other only switches to "leave" and lets
// _shark_update swim it away. A shark already leaving keeps its timer, so repeated calls do not
// prolong its exit. Neither form touches the cooldown.
void WorldEvents::_end_shark(bool instant) {
    if (instant) {
        shark_state.clear();
        charge_dir = Vector3(0.0f);
        if (engine::Node3D* s = shark.get()) s->set_visible(false);
        return;
    }
    if (!shark_state.empty() && shark_state != "leave") {
        shark_state = "leave";
        shark_t = 0.0;
    }
}

// Reach is the full 3D distance from the shark's origin to the chest, so a shark passing well
// below can be out of range although it is close on the map.
bool WorldEvents::can_jab() const {
    const engine::Node3D* s = shark.get();
    const Player* p = main ? main->player : nullptr;
    if (!s || !p || shark_state.empty() || shark_state == "leave") return false;
    if (p->state != Player::SWIM && p->state != Player::DIVE) return false;
    if (!main->survival || (main->survival->count("spear") < 1 && main->survival->count("fishing_spear") < 1)) return false;
    return glm::length(s->get_global_position() - p->chest_pos()) < 4.5f;
}

void WorldEvents::jab() {
    if (!can_jab()) return;
    const Vector3 at = shark.get()->get_global_position();
    if (GameAudio* a = service<GameAudio>(this)) a->play_at("punch", at, 0.0, 30.0);
    splash(*main, {at.x, float(main->day->surface()), at.z}, false);
    toast(*main, engine::tr("You drive the shark off"));
    // After the seven seconds of leaving, this longer cooldown is still far above 45, so the exit
    // code does not replace it.
    cooldown = 1.5 * SHARK_COOLDOWN;
    _end_shark();
}

// Expects main and its day to be set. Day change, cooldown and exposure are handled first on every
// call, shark or not; then either the idle branch may start a visit, or the active branch picks a
// velocity and a wanted height that the movement code at the end applies.
void WorldEvents::_shark_update(double delta) {
    DayCycle& day = *main->day;
    if (day.day != visit_day) {
        visit_day = day.day;
        visits = 0;
    }
    cooldown = std::max(0.0, cooldown - delta);
    const bool exposed = player_exposed();
    // Exposure must be unbroken: a single update out of deep water sets it back to zero.
    exposure = exposed ? exposure + delta : 0.0;
    engine::Node3D* s = shark.get();
    Player* p = main->player;
    if (shark_state.empty()) {
        const bool allowed = forced || std::find(SHARK_DAYS.begin(), SHARK_DAYS.end(), day.day) != SHARK_DAYS.end();
        if (!allowed || !exposed || cooldown > 0.0 || visits >= SHARK_VISITS || exposure < SHARK_NOTICE) return;
        // The roll timer runs only while every condition above holds, giving one roll per 3
        // seconds. A forced hunt skips the day check and the dice, but still waits for the
        // cooldown, the visit limit and the notice time.
        roll_t -= delta;
        if (roll_t > 0.0) return;
        roll_t = 3.0;
        if (forced || rng.randf() < SHARK_CHANCE) start_shark();
        return;
    }
    if (!s || !p) return;
    shark_t += delta;
    const Vector3 pp = p->get_global_position();
    Vector3 sp = s->get_global_position();
    const Vector3 to_p = flat(pp - sp);
    const double swim_h = day.surface_at(sp) - SHARK_DEPTH;
    double want_h = swim_h;
    Vector3 vel(0.0f);
    // shark_t restarts with each state, so the shark gives up only after more than a second in its
    // current state, and the survivor need not have been out of the water that long.
    if (shark_state != "leave" && !exposed && shark_t > 1.0) {
        shark_state = "leave";
        shark_t = 0.0;
    }
    // The branches below test this copy, so a state they switch to starts acting on the next
    // update instead of halfway through this one.
    const std::string st = shark_state;
    if (st == "approach") {
        vel = unit_or(to_p, Vector3(1.0f, 0.0f, 0.0f)) * 3.0f;
        // shark_r is 11 at the start of a visit, so circling begins within 12 on the flat. From 26
        // away at speed 3 that takes about 4.7 seconds with a still survivor.
        if (glm::length(to_p) < shark_r + 1.0) {
            shark_state = "circle";
            shark_t = 0.0;
            // Uses the same sine-on-x, cosine-on-z convention as the circling goal, so the orbit
            // begins at the shark's present bearing.
            shark_ang = std::atan2(sp.x - pp.x, sp.z - pp.z);
            if (GameAudio* a = service<GameAudio>(this)) a->play("shark_drone", -3.0, 0.0);
            if (Haptics* h = service<Haptics>(this)) h->pulse("danger", 0.6);
        }
    } else if (st == "circle" || st == "retreat") {
        const double start_r = shark_bumped ? 8.0 : 11.0;
        const double circle_len = shark_bumped ? 7.0 : 12.0;
        if (st == "retreat") {
            shark_r = move_toward(shark_r, 11.0, 3.0 * delta);
            if (shark_t >= 5.0) {
                shark_state = "circle";
                shark_t = 0.0;
            }
        } else {
            // The first pass tightens from 11 to 3.2 in 12 seconds, the one after a bump from 8 in
            // 7 seconds. Six seconds into the first, the radius is 11 - 7.8 * 0.5 = 7.1.
            shark_r = start_r + (3.2 - start_r) * std::clamp(shark_t / circle_len, 0.0, 1.0);
        }
        // Dividing by the radius holds the goal's speed along the circle near 2.8: 0.25 radians a
        // second at radius 11, 0.875 at 3.2.
        shark_ang += 2.8 / std::max(shark_r, 2.0) * delta;
        const Vector3 goal = pp + Vector3(float(std::sin(shark_ang)), 0.0f, float(std::cos(shark_ang))) * float(shark_r);
        vel = flat(goal - sp) * 2.0f;
        if (glm::length(vel) > 4.0f) vel = glm::normalize(vel) * 4.0f;
        // Follows a diver down, aiming 0.4 above the survivor's origin but no deeper than 6 under
        // the day's level.
        if (p->state == Player::DIVE) want_h = std::clamp(double(pp.y) + 0.4, day.level - 6.0, swim_h);
        if (st == "circle" && shark_state == "circle" && shark_t >= circle_len) {
            shark_state = shark_bumped ? "bite" : "bump";
            shark_t = 0.0;
            const Vector3 chest = p->chest_pos();
            // The line is fixed once, as the charge begins, so a survivor who moves aside can be
            // missed. A zero line makes the charge branch aim for itself.
            charge_dir = unit_or(chest - sp, Vector3(0.0f));
            charge_h = chest.y;
        }
    } else if (st == "bump" || st == "bite") {
        const Vector3 chest = p->chest_pos();
        // A charge with no line of its own (set straight into it) runs at the survivor's chest.
        if (glm::length(charge_dir) < 1e-5f) {
            charge_dir = unit_or(chest - sp, Vector3(1.0f, 0.0f, 0.0f));
            charge_h = chest.y;
        }
        // A line pointing straight up or down has no flat part, so the bearing to the survivor
        // stands in. Height is closed separately through want_h.
        vel = unit_or(flat(charge_dir), unit_or(to_p, Vector3(1.0f, 0.0f, 0.0f))) * 7.0f;
        want_h = std::clamp(charge_h, day.level - 8.0, swim_h);
        const double gap = glm::length(chest - sp);
        const bool bite = st == "bite";
        if (gap < 1.4) {
            charge_dir = Vector3(0.0f);
            if (!bite) {
                if (main->survival) main->survival->hurt(10.0, engine::tr_noop("TAKEN BY THE SHARK"));
                p->stamina *= 0.4f;
                toast(*main, engine::tr("Something big slams into you. Get out of the water!"));
                shark_bumped = true;
                shark_state = "retreat";
            } else {
                if (main->survival) main->survival->hurt(35.0, engine::tr_noop("TAKEN BY THE SHARK"));
                toast(*main, engine::tr("The shark bites!"));
                cooldown = SHARK_COOLDOWN;
                shark_state = "leave";
            }
            if (GameAudio* a = service<GameAudio>(this)) a->play_at("shark_bite", pp, 3.0, 35.0, 0.05);
            splash(*main, {pp.x, float(day.surface()), pp.z}, true);
            // The hit test comes first, so contact on the last step still counts. At speed 7 a
            // charge covers about 7.7 before it becomes a miss.
            shark_t = 0.0;
        } else if (shark_t > 1.1) {
            if (GameAudio* a = service<GameAudio>(this)) a->play_at("splash_big", sp, 0.0, 40.0, 0.1);
            splash(*main, {sp.x, float(day.surface()), sp.z}, true);
            toast(*main, engine::tr("It shoots past you. Get out of the water!"));
            charge_dir = Vector3(0.0f);
            if (!bite) {
                shark_bumped = true;
                shark_state = "retreat";
            } else {
                cooldown = 0.6 * SHARK_COOLDOWN;
                shark_state = "leave";
            }
            shark_t = 0.0;
        }
    }
    // The step that ends a charge keeps its charge velocity; swimming away starts with the next
    // update.
    if (shark_state == "leave" && st != "bump" && st != "bite") {
        vel = unit_or(-to_p, Vector3(1.0f, 0.0f, 0.0f)) * 4.5f;
        if (glm::length(to_p) < 0.1f) vel = Vector3(4.5f, 0.0f, 0.0f);
        want_h = swim_h - std::min(0.5 * shark_t, 2.5);
        if (shark_t >= 7.0) {
            shark_state.clear();
            s->set_visible(false);
            // Raises the cooldown only for visits that ended without setting a long one, such as
            // when the survivor climbed out. A missed bite sets 0.6 * 90 = 54, and 47 remain after
            // the seven seconds, so it is kept.
            if (cooldown < 45.0) cooldown = SHARK_COOLDOWN;
            return;
        }
    }
    // Movement.
    sp += vel * float(delta);
    // The velocities above are all horizontal, so depth changes only here, by at most 2.5 a
    // second.
    sp.y = float(move_toward(sp.y, want_h, 2.5 * delta));
    s->set_global_position(sp);
    shark_vel = vel;
    const float speed = glm::length(vel);
    if (speed > 0.2f) {
        const double want = std::atan2(-vel.x, -vel.z);  // the snout is the body's -z end
        Vector3 rot = s->get_rotation();
        const double k = 1.0 - std::exp(-4.0 * delta);
        // The remainder picks the shorter way round: from yaw -3.0 to 3.0 it turns by -0.28, not
        // 6.0. The exponential factor makes the easing independent of the step length.
        rot.y = float(rot.y + std::remainder(want - rot.y, TAU) * k);
        s->set_rotation(rot);
    }
    shark_speed_shown = std::clamp(1.8 * speed, 3.0, 12.0);
    if (shark_mat) shark_mat->set_shader_parameter("swim_speed", float(shark_speed_shown));
    ripple_t -= delta;
    if (ripple_t <= 0.0) {
        ripple_t = 0.16;
        // The timer restarts even when the shark is too deep to ripple the surface, so it is
        // simply checked again 0.16 seconds later.
        if (sp.y > day.level - 1.1 && water_fx().ripple) {
            const Vector3 ahead = s->get_global_transform().xform(Vector3(0.0f, 0.0f, -0.25f));
            water_fx().ripple(*main, {ahead.x, float(day.surface()), ahead.z}, 1.8f);
        }
    }
}

}  // namespace game
