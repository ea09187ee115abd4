/*
 * Turns the survivor's state into two particle emitters and one multimesh of flat quads. update()
 * builds the nodes if they do not exist yet, decides whether drips and breath are wanted, and
 * touches an emitter's switch when that decision changes. While an emitter is on, its source
 * position and particle lifetime are refreshed each update. The wet spots live in a fixed ring
 * that _add_spot() writes and _fade_spots() ages, and they go on fading after the dripping stops.
 * Bone indices are cached per model generation and shared by the drip points and the breath.
 */
#include "game/survivor/body_fx.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/image_gen.h"
#include "engine/render/material.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/quality.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

namespace {

// The outer stop keeps the colour of c and drops just its alpha, so the soft edge fades out
// without shifting towards black.
std::shared_ptr<engine::Texture> radial(int w, int h, const engine::Color& c, engine::Vector2 centre, float radius) {
    const engine::Gradient g{{0.0f, c}, {1.0f, engine::Color(c.r, c.g, c.b, 0.0f)}};
    return engine::Texture::from_image(engine::make_radial_gradient(w, h, g, centre, radius));
}

std::shared_ptr<engine::Mesh> quad(const engine::Vector2& size, engine::PlaneOrientation o, std::shared_ptr<engine::Material> mat) {
    engine::PlaneParams p;
    p.size = size;
    p.orientation = o;
    auto mesh = engine::PlaneMesh::make(p);
    mesh->set_material(std::move(mat));
    return mesh;
}

}  // namespace

// Wetness 0.5 gives 1.6 s and 1.0 gives 0.5 s. At 0.75 the blend is halfway, so 1.05 s. The clamp
// holds both ends for values outside that range.
float BodyFx::drip_life(float wet) { return engine::lerp(1.6f, 0.5f, std::clamp((wet - 0.5f) / 0.5f, 0.0f, 1.0f)); }

// Same ramp as drip_life: 0.9 s between spots at half wet, 0.25 s when soaked, 0.575 s at 0.75.
float BodyFx::spot_gap(float wet) { return engine::lerp(0.9f, 0.25f, std::clamp((wet - 0.5f) / 0.5f, 0.0f, 1.0f)); }

// Falls in a straight line: 0.45 when new, 0.225 at 12.5 s, 0 at SPOT_LIFE. The clamp keeps older
// spots at 0 instead of going negative.
float BodyFx::spot_alpha(float age) { return 0.45f * std::clamp(1.0f - age / SPOT_LIFE, 0.0f, 1.0f); }

void BodyFx::_ready() { _build(); }

void BodyFx::_build() {
    // Both _ready() and update() call this, so an existing drips node means the work is done.
    // Without the check a second set of nodes would be added.
    if (drips.get()) return;
    // An age beyond SPOT_LIFE makes a slot that has not been used count as fully faded.
    _spot_age.fill(99.0f);

    auto d = std::make_unique<engine::Particles3D>("Drips");
    engine::Particles3D* dp = d.get();
    dp->set_amount(10);
    // Drops already released stay in world space, so they fall straight down instead of being
    // dragged along by a walking survivor.
    dp->local_coords = false;
    dp->emission_shape = engine::EmissionShape::Points;
    // drip_points() returns world positions, so the emitter must not apply its own transform to
    // them.
    dp->emission_points_world = true;
    // Holds a single point until the first update with drips on replaces the list.
    dp->emission_points = {Vector3(0.0f)};
    dp->direction = {0.0f, -1.0f, 0.0f};
    dp->spread = 3.0f;
    dp->initial_velocity_min = 0.0f;
    dp->initial_velocity_max = 0.3f;
    dp->gravity = {0.0f, -9.8f, 0.0f};
    dp->randomness = 1.0f;
    dp->scale_min = 0.6f;
    dp->scale_max = 1.0f;
    dp->scale_curve.add(0.0f, 0.5f);
    dp->scale_curve.add(0.25f, 1.0f);
    auto dmat = std::make_shared<engine::StandardMaterial>();
    dmat->albedo_color = {0.62f, 0.67f, 0.7f, 0.42f};
    // The gradient centre sits three quarters along the long side, which makes a lopsided drop
    // instead of an even oval.
    dmat->albedo_texture = radial(16, 48, {1, 1, 1, 1}, {0.5f, 0.75f}, 0.5f);
    dmat->transparency = engine::Transparency::Alpha;
    // Turns towards the camera about the vertical axis alone, so the streak stays upright when
    // seen from above.
    dmat->billboard_mode = engine::BillboardMode::FixedY;
    dmat->billboard_keep_scale = true;
    dmat->roughness = 0.05f;
    dmat->metallic_specular = 0.8f;
    dp->draw_mesh = quad({0.006f, 0.022f}, engine::PlaneOrientation::FaceZ, dmat);
    dp->cast_shadow = engine::ShadowCasting::Off;
    dp->emitting = false;
    drips = add_child(std::move(d));

    auto mm = std::make_shared<engine::MultiMesh>();
    auto smat = std::make_shared<engine::StandardMaterial>();
    smat->transparency = engine::Transparency::Alpha;
    // The instance colour carries the fading alpha. Without this flag the colours set in
    // _add_spot() and _fade_spots() would have no effect.
    smat->vertex_color_use_as_albedo = true;
    smat->roughness = 0.08f;
    smat->albedo_texture = radial(32, 32, {1, 1, 1, 1}, {0.5f, 0.5f}, 0.5f);
    mm->mesh = quad({0.06f, 0.06f}, engine::PlaneOrientation::FaceY, smat);
    mm->use_colors = true;
    // All slots are allocated once, then hidden. The visible count grows as spots are laid, so no
    // slot shows before it has a transform.
    mm->set_instance_count(SPOTS);
    mm->set_visible_instance_count(0);
    auto spots = std::make_unique<engine::MultiMeshInstance3D>("WetSpots");
    spots->multimesh = mm;
    spots->cast_shadow = engine::ShadowCasting::Off;
    // Instance transforms are written as world positions, so this node must not inherit movement
    // from its parents.
    spots->set_top_level(true);
    _spots = add_child(std::move(spots));

    auto b = std::make_unique<engine::Particles3D>("Breath");
    engine::Particles3D* bp = b.get();
    bp->set_amount(5);
    // Nearly all five puffs leave together at the start of a cycle, so one particle lifetime reads
    // as one breath.
    bp->explosiveness = 0.9f;
    bp->lifetime = 3.0f;
    bp->local_coords = false;
    // Forward is local +Z here. update() turns the node by the survivor's yaw to aim it.
    bp->direction = {0.0f, 0.15f, 1.0f};
    bp->spread = 14.0f;
    bp->initial_velocity_min = 0.25f;
    bp->initial_velocity_max = 0.45f;
    bp->gravity = {0.0f, 0.12f, 0.0f};
    bp->damping_min = 0.4f;
    bp->damping_max = 0.6f;
    bp->scale_min = 0.7f;
    bp->scale_max = 1.0f;
    bp->scale_curve.add(0.0f, 0.15f);
    bp->scale_curve.add(0.4f, 1.0f);
    // Alpha peaks at 6% of the life and is gone by 40%. With a 3 s lifetime the puff has vanished
    // after 1.2 s, which leaves a pause before the next breath.
    bp->color_ramp.add(0.0f, {1, 1, 1, 0.0f});
    bp->color_ramp.add(0.06f, {1, 1, 1, 0.22f});
    bp->color_ramp.add(0.4f, {1, 1, 1, 0.0f});
    auto bmat = std::make_shared<engine::StandardMaterial>();
    bmat->transparency = engine::Transparency::Alpha;
    bmat->vertex_color_use_as_albedo = true;
    bmat->billboard_mode = engine::BillboardMode::Particles;
    bmat->roughness = 1.0f;
    bmat->albedo_texture = radial(64, 64, {0.9f, 0.92f, 0.94f, 1.0f}, {0.5f, 0.5f}, 0.5f);
    bp->draw_mesh = quad({0.24f, 0.24f}, engine::PlaneOrientation::FaceZ, bmat);
    bp->cast_shadow = engine::ShadowCasting::Off;
    bp->emitting = false;
    breath = add_child(std::move(b));
}

// Gives the cached skeleton index for a bone name, or -1 without a player. Callers must check for
// a negative result.
int BodyFx::_bone(const std::string& name) {
    if (!player) return -1;
    // Indices belong to one model, so a new generation empties the cache and resets _head as well.
    if (_bones_gen != player->model_gen) {
        _bones.clear();
        _head = -1;
        _bones_gen = player->model_gen;
    }
    auto it = _bones.find(name);
    // The result is stored whatever it is, so a name that is not found is looked up once per
    // generation and not every frame.
    if (it == _bones.end()) it = _bones.emplace(name, player->find_game_bone(name)).first;
    return it->second;
}

std::vector<Vector3> BodyFx::drip_points() {
    std::vector<Vector3> pts;
    if (!player) return pts;
    const Vector3 base = player->get_global_position();
    // Yaw 0 faces +Z. The side vector comes from this one, so the points turn with the drawn body.
    const Vector3 fwd(std::sin(player->vis_yaw), 0.0f, std::cos(player->vis_yaw));
    const Vector3 side = glm::cross(fwd, Vector3(0.0f, 1.0f, 0.0f));
    // Below style 2 soak_h is ignored and 2.0 stands in, which passes both height tests and gives
    // all ten points.
    const float soak = player->wet_style >= 2 ? player->soak_h : 2.0f;
    const auto bone_at = [&](const char* name) {
        const int b = _bone(name);
        engine::Skeleton3D* s = player->skel;
        // Without a usable bone the point falls back to 0.9 m above the player's origin.
        if (!s || b < 0 || b >= s->get_bone_count()) return base + Vector3(0.0f, 0.9f, 0.0f);
        return s->get_bone_world_transform(b).origin;
    };
    for (float k : {1.0f, -1.0f}) pts.push_back(base + side * (0.11f * k) + fwd * 0.02f + Vector3(0.0f, 0.06f, 0.0f));
    if (soak > 0.95f) {
        const Vector3 pel = bone_at("Pelvis");
        for (int i = 0; i < 6; ++i) {
            // Steps of 60 degrees round an ellipse, 0.2 m to the sides and 0.13 m front to back.
            // The pelvis gives the centre in x and z, while the height is fixed above the player's
            // origin.
            const float a = float(i) * 1.04719755f;
            pts.push_back(Vector3(pel.x, base.y + 0.82f, pel.z) + side * (std::cos(a) * 0.2f) + fwd * (std::sin(a) * 0.13f));
        }
    }
    if (soak > 1.3f) {
        for (const char* h : {"L Hand", "R Hand"}) pts.push_back(bone_at(h) - Vector3(0.0f, 0.09f, 0.0f));
    }
    return pts;
}

void BodyFx::_add_spot() {
    engine::MultiMeshInstance3D* s = _spots.get();
    if (!s || !player) return;
    engine::Rng& any = engine::global_rng();
    const Vector3 at = player->get_global_position() +
                       Vector3(float(any.randf_range(-0.22, 0.22)), 0.012f, float(any.randf_range(-0.18, 0.18)));
    const float k = float(any.randf_range(0.6, 1.4));
    // Scales the quad in x and z alone, so spots differ in size but stay flat.
    s->multimesh->set_instance_transform(_spot_i, {engine::Basis(Vector3(k, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, k)), at});
    s->multimesh->set_instance_color(_spot_i, {0.04f, 0.04f, 0.04f, spot_alpha(0.0f)});
    _spot_age[size_t(_spot_i)] = 0.0f;
    // The ring wraps at SPOTS, so the 41st spot overwrites slot 0, the oldest one.
    _spot_i = (_spot_i + 1) % SPOTS;
    _spots_used = std::min(SPOTS, _spots_used + 1);
    s->multimesh->set_visible_instance_count(_spots_used);
}

void BodyFx::_fade_spots(double delta) {
    engine::MultiMeshInstance3D* s = _spots.get();
    if (!s || _spots_used == 0) return;
    for (int i = 0; i < _spots_used; ++i) {
        _spot_age[size_t(i)] += float(delta);
        s->multimesh->set_instance_color(i, {0.04f, 0.04f, 0.04f, spot_alpha(_spot_age[size_t(i)])});
    }
}

void BodyFx::update(double delta) {
    if (!player) return;
    if (!drips.get()) _build();
    Player& p = *player;
    const bool low = Quality::current == Quality::LOW;
    const bool in_water = p.state == Player::SWIM || p.state == Player::DIVE || p.state == Player::DROWN || p.state == Player::WADE;
    // Outside a scene tree the tree-wide test cannot hold, so the player's own flag decides.
    const bool visible = p.is_visible_in_tree() || (!p.is_inside_tree() && p.is_visible());
    const bool want_drips = !low && p.wet > 0.5f && !in_water && visible && p.skel;
    engine::Particles3D* dp = drips.get();
    // The switch is written on a change only, so drips_on must match the emitter's state.
    if (want_drips != drips_on) {
        drips_on = want_drips;
        if (dp) dp->emitting = want_drips;
    }
    if (drips_on && dp) {
        dp->emission_points = drip_points();
        dp->lifetime = drip_life(p.wet);
        _spot_t -= float(delta);
        // The timer keeps running down off land, so the first dripping update back on land lays a
        // spot at once. It is then set to a full gap, which limits an update to one spot however
        // large delta is.
        if (_spot_t <= 0.0f && p.state == Player::LAND) {
            _spot_t = spot_gap(p.wet);
            _add_spot();
        }
    }
    _fade_spots(delta);

    // Both tests matter. drip_points() may already have refreshed the generation this frame, and
    // then it is the reset _head of -1 that triggers the lookup.
    if (_head < 0 || _bones_gen != p.model_gen) _head = _bone("Head");
    const DayCycle* day = main ? main->day : nullptr;
    // Without a day cycle the time counts as 0.3, which is daytime. Night runs from 0.72 through
    // the end of the day to 0.04.
    const double f = day ? day->t / DayCycle::DAY_LENGTH : 0.3;
    const bool night = f >= 0.72 || f < 0.04;
    const bool cold = p.survival && p.survival->warmth < 45.0;
    const bool storm = day && day->storm > 0.4;
    const bool want_breath = !low && (night || cold || storm) && p.state != Player::DIVE && p.state != Player::DROWN && visible &&
                             _head >= 0 && p.skel;
    engine::Particles3D* bp = breath.get();
    if (want_breath != breath_on) {
        breath_on = want_breath;
        if (bp) bp->emitting = want_breath;
    }
    // The index is checked against the current skeleton before use, since drawing a pose for a
    // bone past the end would be out of range.
    if (breath_on && bp && p.skel && _head < p.skel->get_bone_count()) {
        const Vector3 fwd(std::sin(p.vis_yaw), 0.0f, std::cos(p.vis_yaw));
        // The mouth is taken as 16 cm in front of the head bone and 6 cm below it.
        const Vector3 mouth = p.skel->get_bone_world_transform(_head).origin + fwd * 0.16f + Vector3(0.0f, -0.06f, 0.0f);
        bp->set_global_transform({engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, p.vis_yaw), mouth});
        // Below 30 stamina the cycle shortens from 3 s to 1.6 s, so the puffs come almost twice as
        // often.
        bp->lifetime = p.stamina < 30.0f ? 1.6f : 3.0f;
    }
}

}  // namespace game
