/*
 * Runs a storm-started generator on a roof and the two cables that make the water around their
 * ends live. update() drives it all: it sets up once, reshapes the cables as the water moves,
 * compares live_test() with running, and while running animates the cables and shocks the player.
 * _set_effects() is what changes running, so sound, light and danger switch together. live_depth()
 * measures the player against end_point(), the same point the visible effects are placed at.
 * Nothing happens if setup() finds no matching roof.
 */
#include "game/threats/live_wires.h"

#include <cmath>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/render/image_gen.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threat_fx.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {

namespace {

using engine::Vector3;

// Drops the height, so lengths taken from the result are horizontal distances.
Vector3 flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }

// White only, so that each cable's zone material can tint it; one texture serves them all.
std::shared_ptr<engine::Texture> zone_texture() {
    static std::shared_ptr<engine::Texture> tex = engine::Texture::from_image(engine::make_radial_gradient(
        128, 128,
        engine::Gradient{{0.0f, engine::Color(1, 1, 1, 0.35f)},
                         {0.55f, engine::Color(1, 1, 1, 0.16f)},
                         {0.86f, engine::Color(1, 1, 1, 0.3f)},
                         {0.95f, engine::Color(1, 1, 1, 0.55f)},
                         {1.0f, engine::Color(1, 1, 1, 0.0f)}}));
    return tex;
}

// A tube of `radius` with `sides` round the path, each ring across the path's local direction.
engine::SurfaceArrays tube(const std::vector<Vector3>& path, float radius, int sides) {
    // Gives one ring of vertices per path point and no end caps. A path of fewer than two points
    // has no direction and gives an empty surface.
    engine::SurfaceArrays a;
    const size_t n = path.size();
    if (n < 2) return a;
    for (size_t i = 0; i < n; ++i) {
        // The direction runs from the previous point to the next, clamped at both ends. The tiny x
        // offset keeps normalize() from dividing by zero when those two points coincide.
        const Vector3 d = glm::normalize(path[std::min(i + 1, n - 1)] - path[i > 0 ? i - 1 : 0] + Vector3(1e-6f, 0.0f, 0.0f));
        Vector3 side = glm::cross(d, Vector3(0.0f, 1.0f, 0.0f));
        // On a vertical stretch the cross product with up vanishes, so the x axis is used instead.
        // The hanging cable and the drop from the junction box need this.
        if (glm::length(side) < 1e-3f) side = glm::cross(d, Vector3(1.0f, 0.0f, 0.0f));
        side = glm::normalize(side);
        const Vector3 up = glm::normalize(glm::cross(side, d));
        for (int k = 0; k < sides; ++k) {
            const float t = 6.2831853f * float(k) / float(sides);
            const Vector3 nrm = side * std::cos(t) + up * std::sin(t);
            a.positions.push_back(path[i] + nrm * radius);
            a.normals.push_back(nrm);
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        for (int k = 0; k < sides; ++k) {
            // The modulo joins the last side to the first. With 6 sides, ring 2 and side 5 give a0
            // = 17, a1 = 12, b0 = 23 and b1 = 18.
            const uint32_t a0 = uint32_t(int(i) * sides + k), a1 = uint32_t(int(i) * sides + (k + 1) % sides);
            const uint32_t b0 = a0 + uint32_t(sides), b1 = a1 + uint32_t(sides);
            a.indices.insert(a.indices.end(), {a0, a1, b0, a1, b1, b0});
        }
    }
    return a;
}

}  // namespace

void LiveWires::_enter_tree() {
    // Seeded from the clock, so the spark timing differs from launch to launch.
    rng.seed(uint64_t(engine::OS::ticks_usec()) ^ 0x71e5ULL);
    // The action is offered only while the generator runs. The hooks look up m.wires at each call
    // and give an empty string if there is none.
    register_kind_hooks("generator", {[](Main& m, engine::Node3D&, const Player&) {
                                          return m.wires && m.wires->running ? std::string(engine::tr_noop("SWITCH OFF")) : std::string();
                                      },
                                      [](Main& m, engine::Node3D&, const std::string&) {
                                          return m.wires ? m.wires->switch_off() : std::string();
                                      }});
}

// A climber counts as in the water only in phase 0 of the climb; in later phases the cables cannot
// hurt them.
bool LiveWires::in_water(const Player& p) {
    const int s = p.state;
    return s == Player::SWIM || s == Player::DIVE || s == Player::WADE || s == Player::DROWN ||
           (s == Player::CLIMB && p.climb.phase == 0);
}

// The point lies 1.6 m out from the roof edge at the current water surface, so it rises and falls
// with the flood. _shape_cables() brings the cable down at the same 1.6 m.
Vector3 LiveWires::end_point(const CableRecord& c) const {
    const double surf = main && main->day ? main->day->surface() : 0.0;
    return Vector3(c.edge.x, float(surf), c.edge.z) + c.out * 1.6f;
}

// Positive values are metres inside a live zone, negative ones metres outside the nearest: with a
// radius of 4.6, standing 3 m from the end gives 1.6 and 10 m away gives -5.4. Height is ignored.
// The -1.0 for a dead cable or a dry player looks like a near miss, so a caller must test
// in_water() before reading it as a distance.
double LiveWires::live_depth(const Player& p) const {
    if (!running || !in_water(p)) return -1.0;
    double best = -1e9;
    const Vector3 at = p.get_global_position();
    for (const CableRecord& c : cables) best = std::max(best, c.radius - double(glm::length(flat(at - end_point(c)))));
    return cables.empty() ? -1.0 : best;
}

void LiveWires::setup() {
    if (_set_up || !main) return;
    // Set before the search, so a failed search is not repeated on each update.
    _set_up = true;
    for (const NearRoof& n : main->near_roofs) {
        // Takes the first roof that starts at x 29 and spans z 6. The small tolerance allows for
        // rounding in the stored position.
        if (std::abs(n.rect.x - 29.0f) < 1e-3f && n.rect.z < 6.0f && n.rect.z + n.rect.d > 6.0f) {
            has_roof = true;
            roof_rect = n.rect;
            roof_h = n.h;
            break;
        }
    }
    if (!has_roof) return;
    // The material has to exist before _build_cable(), which copies it for the glow and uses it
    // for the particles. The generator must likewise come before _shape_cables(), since the cables
    // start at its junction box.
    _spark_mat = soft_dot_material(true);
    _spark_mat->albedo_color = engine::Color(1.0f, 0.92f, 0.7f, 1.0f);
    _spark_mat->disable_fog = true;
    _build_generator();
    const GroundRect& r = roof_rect;
    // One cable drops over the low-x side at 78 % of the depth, the other over the low-z side at
    // 62 % of the width. The last number is the radius of the live water in metres.
    _build_cable({r.x, roof_h, r.z + 0.78f * r.d}, {-1.0f, 0.0f, 0.0f}, 4.6);
    _build_cable({r.x + 0.62f * r.w, roof_h, r.z}, {0.0f, 0.0f, -1.0f}, 3.9);
    _shape_cables();
    _set_effects(false);
    running = false;
}

void LiveWires::_build_generator() {
    const GroundRect& r = roof_rect;
    const Vector3 want(r.x + 4.5f, roof_h + 0.1f, r.z + r.d * 0.5f + 2.5f);
    Vector3 best = want;
    float best_d = 1e9f;
    // Tries a 9 by 9 grid with 0.8 m steps, up to 3.2 m either way from the wanted spot, and keeps
    // the free cell nearest to it. If no cell is free, the wanted spot itself is used.
    for (int i = -4; i <= 4; ++i) {
        for (int j = -4; j <= 4; ++j) {
            const Vector3 c = want + Vector3(float(i) * 0.8f, 0.0f, float(j) * 0.8f);
            // Keeps the centre 1.4 m in from each roof edge.
            if (c.x < r.x + 1.4f || c.x > r.x + r.w - 1.4f || c.z < r.z + 1.4f || c.z > r.z + r.d - 1.4f) continue;
            // The distance is horizontal, so an object well below or above the roof also blocks a
            // cell. References whose node is gone are skipped.
            auto near_any = [&c](const std::vector<engine::NodeRef<engine::Node3D>>& list, float reach) {
                for (const auto& ref : list)
                    if (const engine::Node3D* n = ref.get(); n && glm::length(flat(n->get_global_position() - c)) < reach) return true;
                return false;
            };
            if (near_any(main->all_props, 1.5f) || near_any(main->interactables, 3.2f)) continue;
            if (main->score) {
                std::vector<engine::NodeRef<engine::Node3D>> people;
                for (const StrandedRecord& r : main->score->stranded) people.push_back(r.node);
                // The widest berth, 5 m, is kept from stranded people.
                if (near_any(people, 5.0f)) continue;
            }
            const float d = glm::length(c - want);
            if (d < best_d) {
                best_d = d;
                best = c;
            }
        }
    }
    auto node = std::make_unique<engine::Node3D>("StandbyGenerator");
    engine::Node3D* g = main->add_child(std::move(node));
    g->set_global_position(best);
    if (engine::Node3D* p = prop(*main, "portable_generator", Vector3(0.0f), 0.4f, 1.35f, g)) _solid(*main, p, {1.0f, 0.8f, 0.7f});
    if (engine::Node3D* j = prop(*main, "metal_jerrycan", {0.75f, 0.0f, 0.45f}, 1.2f, 1.0f, g)) _solid(*main, j, {0.36f, 0.5f, 0.42f});
    // This is the junction box the cables come out of. _shape_cables() repeats its x and z
    // offsets, so move both together.
    box(*main, {0.36f, 0.5f, 0.2f}, {-0.75f, 0.25f, -0.1f}, _flat(*main, engine::Color(0.42f, 0.44f, 0.4f, 1.0f), 0.6f, 0.3f), true, g);
    engine::Dictionary data;
    data.set("range", 2.0);
    data.set("hy", 0.5);
    _register(*main, g, "generator", data);
    gen = g;
    if (GameAudio* a = service<GameAudio>(this)) gen_snd = a->emitter(g, "generator_loop", 0.0, 4.0, 60.0);
}

// Makes the nodes of one cable; the scene owns them and the record only refers to them. The cable
// mesh stays empty until _shape_cables() gives it a path, and the effects hang under one node that
// is moved to the water surface.
void LiveWires::_build_cable(const Vector3& edge, const Vector3& out, double radius) {
    CableRecord c;
    c.edge = edge;
    c.out = out;
    c.radius = radius;
    c.next = rng.randf_range(0.2, 1.0);
    auto holder = std::make_unique<engine::Node3D>("LiveCable");
    engine::Node3D* h = main->add_child(std::move(holder));
    auto mesh = std::make_unique<engine::MeshInstance3D>("Cable");
    mesh->material_override = _flat(*main, engine::Color(0.05f, 0.05f, 0.055f, 1.0f), 0.45f);
    c.mesh = h->add_child(std::move(mesh));
    engine::Node3D* fx = h->add_child(std::make_unique<engine::Node3D>("WireFx"));
    c.fx = fx;

    auto light = std::make_unique<engine::OmniLight3D>("Light");
    light->color = engine::Color(0.72f, 0.84f, 1.0f, 1.0f);
    light->range = 7.0f;
    c.light = fx->add_child(std::move(light));

    // A copy for each cable, because _cable_fx() changes its alpha every update and the original
    // is shared with the particles.
    auto glow_mat = std::static_pointer_cast<engine::StandardMaterial>(_spark_mat->duplicate());
    glow_mat->vertex_color_use_as_albedo = false;
    glow_mat->billboard_mode = engine::BillboardMode::Enabled;
    glow_mat->albedo_color = engine::Color(0.6f, 0.78f, 1.0f, 0.5f);
    auto glow = std::make_unique<engine::MeshInstance3D>("Glow");
    glow->mesh = billboard_quad(1.6f, glow_mat);
    glow->cast_shadow = engine::ShadowCasting::Off;
    c.glow = fx->add_child(std::move(glow));

    // Also one for each cable, since its colour is animated separately.
    auto zone_mat = std::make_shared<engine::StandardMaterial>();
    zone_mat->albedo_texture = zone_texture();
    zone_mat->shading_mode = engine::ShadingMode::Unshaded;
    zone_mat->transparency = engine::Transparency::Alpha;
    zone_mat->blend_mode = engine::BlendMode::Add;
    zone_mat->disable_fog = true;
    zone_mat->render_priority = 10;
    zone_mat->albedo_color = engine::Color(0.45f, 0.65f, 1.0f, 1.0f);
    engine::PlaneParams zp;
    // A radius of 4.6 gives a plane 9.2 m wide, so the glow on the water covers the area
    // live_depth() counts as live.
    zp.size = {float(2.0 * radius), float(2.0 * radius)};
    auto zmesh = std::make_shared<engine::PlaneMesh>(zp);
    zmesh->set_material(zone_mat);
    auto zone = std::make_unique<engine::MeshInstance3D>("Zone");
    zone->mesh = zmesh;
    zone->cast_shadow = engine::ShadowCasting::Off;
    zone->set_position({0.0f, 0.1f, 0.0f});
    c.zone = fx->add_child(std::move(zone));

    auto fizz = std::make_unique<engine::Particles3D>("Fizz");
    fizz->set_amount(90);
    fizz->lifetime = 0.12f;
    fizz->local_coords = false;
    fizz->emission_shape = engine::EmissionShape::Ring;
    // With an inner radius of 0 the ring becomes a full disc, so the fizz covers the zone out to
    // 95 % of its radius.
    fizz->emission_ring_radius = float(0.95 * radius);
    fizz->emission_ring_inner_radius = 0.0f;
    fizz->emission_ring_height = 0.02f;
    fizz->direction = {0.0f, 1.0f, 0.0f};
    fizz->spread = 0.0f;
    fizz->initial_velocity_min = 0.0f;
    fizz->initial_velocity_max = 0.3f;
    fizz->gravity = Vector3(0.0f);
    fizz->scale_min = 0.4f;
    fizz->scale_max = 1.3f;
    fizz->color = engine::Color(0.75f, 0.88f, 1.0f, 1.0f);
    fizz->draw_mesh = billboard_quad(0.09f, _spark_mat);
    fizz->cast_shadow = engine::ShadowCasting::Off;
    c.fizz = fx->add_child(std::move(fizz));

    auto sparks = std::make_unique<engine::Particles3D>("Sparks");
    sparks->set_amount(70);
    sparks->lifetime = 0.8f;
    // A burst waits for restart() in _cable_fx(), which runs only while the cables are live. That
    // is why _set_effects() need not handle it.
    sparks->one_shot = true;
    sparks->emitting = false;
    sparks->explosiveness = 0.9f;
    sparks->local_coords = false;
    sparks->direction = {0.0f, 1.0f, 0.0f};
    sparks->spread = 70.0f;
    sparks->initial_velocity_min = 2.0f;
    sparks->initial_velocity_max = 6.5f;
    sparks->gravity = {0.0f, -9.8f, 0.0f};
    sparks->scale_min = 0.5f;
    sparks->scale_max = 1.2f;
    sparks->color = engine::Color(1, 1, 1, 1);
    sparks->color_ramp.add(0.0f, engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    sparks->color_ramp.add(0.6f, engine::Color(1.0f, 0.55f, 0.15f, 1.0f));
    sparks->color_ramp.add(1.0f, engine::Color(1.0f, 0.55f, 0.15f, 0.0f));
    sparks->draw_mesh = billboard_quad(0.1f, _spark_mat);
    sparks->cast_shadow = engine::ShadowCasting::Off;
    c.sparks = fx->add_child(std::move(sparks));

    if (GameAudio* a = service<GameAudio>(this)) c.snd = a->emitter(fx, "wire_buzz", -5.0, 4.0, 40.0);
    cables.push_back(std::move(c));
}

void LiveWires::_shape_cables() {
    if (!main || !main->day) return;
    const double level = main->day->level;
    // Remembered so that update() rebuilds the meshes only after the water has moved more than
    // 0.04 m.
    shaped_level = level;
    const float h = roof_h;
    for (CableRecord& c : cables) {
        std::vector<Vector3> path;
        // Without a generator node the cable starts 4 m in from the roof edge.
        const Vector3 junction = gen.get() ? gen.get()->get_global_position() + Vector3(-0.75f, 0.3f, -0.1f) : c.edge - c.out * 4.0f;
        path.push_back(junction);
        const Vector3 deck(junction.x, h + 0.13f, junction.z);
        const Vector3 inner = c.edge - c.out * 0.35f;
        // Seven points carry the cable over the deck, with a 2 cm ripple so it does not look
        // ruled.
        for (int k = 0; k <= 6; ++k) {
            const float f = float(k) / 6.0f;
            Vector3 p = deck + (Vector3(inner.x, h + 0.13f, inner.z) - deck) * f;
            p.y += 0.02f * std::sin(9.0f * f);
            path.push_back(p);
        }
        // From here it climbs just inside the edge, crosses at 1.14 m above the roof and comes
        // down outside.
        path.emplace_back(inner.x, h + 1.12f, inner.z);
        const Vector3 over = c.edge + c.out * 0.12f;
        path.emplace_back(over.x, h + 1.14f, over.z);
        const Vector3 top = Vector3(c.edge.x, h + 1.05f, c.edge.z) + c.out * 0.25f;
        // The end goes 0.6 m under the water, so it stays covered although the mesh may lag the
        // level by up to 0.04 m.
        const Vector3 bottom = Vector3(c.edge.x, float(level - 0.6), c.edge.z) + c.out * 1.6f;
        // The hanging part is left out when the water is so high that hardly any drop remains; the
        // path then has 10 points instead of 21.
        if (top.y - bottom.y > 0.3f) {
            path.push_back(top);
            for (int i = 1; i <= 10; ++i) {
                const float k = 0.1f * float(i);
                // The cable bows outward on its way down. The extra term is 0.3 m at k = 0.5 and
                // practically zero at both ends, so the cable still meets its end points.
                path.push_back(top + (bottom - top) * k + c.out * (0.6f * std::sin(k * 3.1415927f) * (1.0f - k)));
            }
        }
        if (engine::MeshInstance3D* mi = c.mesh.get()) {
            auto mesh = std::make_shared<engine::Mesh>();
            mesh->add_surface(tube(path, 0.034f, 6));
            mi->mesh = mesh;
        }
        // The effects are placed here too, because _cable_fx() moves them only while the cables
        // are live.
        if (engine::Node3D* fx = c.fx.get()) fx->set_global_position(end_point(c) + Vector3(0.0f, 0.05f, 0.0f));
    }
}

bool LiveWires::live_test() const {
    // Switching off wins over forced.
    if (switched_off || !has_roof) return false;
    if (forced) return true;
    if (!main || !main->day) return false;
    const DayCycle& day = *main->day;
    // The generator stops once the water comes within 0.3 m of the roof.
    if (day.level > double(roof_h) - 0.3) return false;
    if (day.day == START_DAY) {
        // On the first day it waits for the storm's time, or 0.3 of the day if none is listed. On
        // later days before END_DAY it runs from the start.
        double at = 0.3;
        if (main->threats) {
            auto it = main->threats->storm_at.find(START_DAY);
            if (it != main->threats->storm_at.end()) at = it->second;
        }
        return day.fraction() >= at;
    }
    return day.day > START_DAY && day.day < END_DAY;
}

void LiveWires::_set_effects(bool on) {
    running = on;
    auto sound = [on](engine::AudioPlayer3D* p) {
        if (!p) return;
        // A sound already playing is left alone, so repeated calls do not restart the loop.
        if (on && !p->is_playing()) p->play();
        if (!on) p->stop();
    };
    sound(gen_snd.get());
    for (CableRecord& c : cables) {
        sound(c.snd.get());
        if (auto* l = c.light.get()) l->set_visible(on);
        if (auto* g = c.glow.get()) g->set_visible(on);
        if (auto* z = c.zone.get()) z->set_visible(on);
        if (auto* f = c.fizz.get()) f->emitting = on;
    }
}

void LiveWires::update(double delta) {
    if (!main || !main->built || main->in_menu || !main->day) return;
    setup();
    if (!has_roof) return;
    _clock += delta;
    // Comes before the pause check, so the cables follow the water even while the day is paused.
    if (std::abs(main->day->level - shaped_level) > 0.04) _shape_cables();
    if (main->day->paused && !forced) return;
    const bool live = live_test();
    if (live != running) {
        _set_effects(live);
        if (live && !main->testing && main->hud) {
            main->hud->banner(engine::tr("LIVE WIRE"),
                              engine::tr("The storm started a standby generator across the street: its fallen cables have made the water live"));
        } else if (!live && !switched_off && main->hud) {
            // The switched_off test matters after restore(): loading a save with the generator off
            // can stop a running one, and that should not be told as a breakdown.
            main->hud->toast(engine::tr("The generator across the street sputters out: the cables are dead"));
        }
    }
    if (!running) return;
    for (CableRecord& c : cables) _cable_fx(c, delta, _clock);
    _shock(delta);
}

void LiveWires::_cable_fx(CableRecord& c, double delta, double t) {
    engine::Node3D* fx = c.fx.get();
    if (!fx) return;
    fx->set_global_position(end_point(c) + Vector3(0.0f, 0.05f, 0.0f));
    // The product of the two sines stays within -1 and 1, so flicker stays within 0 and 1. The
    // radius shifts the phase, so the two cables do not flicker alike.
    const double flicker = 0.5 + 0.5 * std::sin(37.0 * t + c.radius) * std::sin(23.0 * t);
    c.next -= delta;
    if (c.next <= 0.0) {
        c.next = rng.randf_range(0.25, 1.4);
        if (auto* s = c.sparks.get()) s->restart();
        // The flash fades by 6 a second, starting in this same update: at a delta of 0.05 it is
        // already 0.7 when the light is set, and it is gone after about a sixth of a second.
        c.flash = 1.0;
        if (GameAudio* a = service<GameAudio>(this)) a->play_at("spark", fx->get_global_position(), -2.0, 45.0, 0.15);
        if (water_fx().ripple) water_fx().ripple(*main, fx->get_global_position(), 1.2f);
    }
    c.flash = std::max(0.0, c.flash - 6.0 * delta);
    if (auto* l = c.light.get()) l->energy = float(0.6 + 1.2 * flicker * rng.randf() + 5.0 * c.flash);
    if (auto* g = c.glow.get()) {
        // The sum can reach 1.2 at the peak of a flash, hence the clamp.
        if (auto* m = dynamic_cast<engine::StandardMaterial*>(g->mesh ? g->mesh->surface_get_material(0).get() : nullptr))
            m->albedo_color.a = float(std::clamp(0.25 + 0.35 * flicker + 0.6 * c.flash, 0.0, 1.0));
    }
    if (auto* z = c.zone.get()) {
        if (auto* m = dynamic_cast<engine::StandardMaterial*>(z->mesh ? z->mesh->surface_get_material(0).get() : nullptr))
            m->albedo_color = engine::Color(0.5f, 0.72f, 1.0f, float(std::clamp(0.42 + 0.3 * flicker * rng.randf() + 0.5 * c.flash, 0.0, 1.0)));
    }
}

void LiveWires::_shock(double delta) {
    Survival* s = main->survival;
    Player* p = main->player;
    if (!s || s->dead || !p) return;
    const double d = live_depth(*p);
    toast_t = std::max(0.0, toast_t - delta);
    if (d > 0.0) {
        // Damage and stamina loss are scaled by delta, so they add up to the same per second at
        // any frame rate.
        s->hurt(SHOCK_DMG * delta, engine::tr_noop("ELECTROCUTED"));
        p->stamina = std::max(0.0f, float(p->stamina - SHOCK_STAMINA * delta));
        // The timer runs only inside a zone. The jolt of sound, shake and haptics comes on first
        // contact and then every 0.45 s; the damage above does not wait for it.
        zap_t -= delta;
        if (zap_t <= 0.0) {
            zap_t = 0.45;
            if (GameAudio* a = service<GameAudio>(this)) a->play("zap", -2.0, 0.12);
            if (main->rig) main->rig->shake = 1.0;
            if (Haptics* h = service<Haptics>(this)) h->pulse("shock");
        }
        if (toast_t <= 0.0) {
            toast_t = 4.0;
            if (main->hud) main->hud->toast(engine::tr("ZAP! The water here is live: get away from the sparks!"));
        }
        // Leaving here keeps the milder warning below from appearing on top of the shock.
        return;
    }
    // Needed before d is compared, because live_depth() gives -1.0 to a player out of the water.
    if (!in_water(*p)) return;
    // The warning comes once on approach and is armed again only when the player swims more than
    // 12 m outside the zones, so hovering at the border does not repeat it.
    if (d > -WARN_EXTRA && !warned) {
        warned = true;
        if (main->hud) main->hud->toast(engine::tr("Sparks on the water ahead: that cable is live, keep clear"));
    } else if (d < -12.0) {
        warned = false;
    }
}

std::string LiveWires::switch_off() {
    if (!running) return engine::tr("The generator is cold and silent");
    // Keeps live_test() false from now on; only reset() or restore() can clear it. As running is
    // cleared right after, update() sees no change and adds no message of its own.
    switched_off = true;
    _set_effects(false);
    for (CableRecord& c : cables) {
        if (engine::Node3D* fx = c.fx.get()) {
            if (GameAudio* a = service<GameAudio>(this)) a->play_at("spark", fx->get_global_position(), 0.0, 30.0);
        }
    }
    int added = 0;
    if (main && main->survival) added = main->survival->add("fuel", FUEL_DRAINED, true);
    std::string text = engine::tr("Generator off: the cables are dead");
    // The fuel is mentioned only if some went into the bag; the generator is off either way.
    if (added > 0) text += engine::tr_format("   +%d Fuel", {added});
    return text;
}

// Makes the cables dead until the next update, which starts them again, banner included, if
// live_test() already holds.
void LiveWires::reset() {
    switched_off = false;
    forced = false;
    warned = false;
    _set_effects(false);
}

// Only the player's own action is saved; whether the cables are live is worked out again from the
// day and the water.
engine::Variant LiveWires::save_state() const {
    engine::Dictionary d;
    d.set("off", switched_off);
    return engine::Variant(std::move(d));
}

void LiveWires::restore(const engine::Variant& part) {
    // A save without the entry leaves the generator available. Only the flag changes here, and the
    // next update that is not paused brings the effects into line.
    switched_off = engine::rec_bool(engine::var_dict(part), "off", false);
}

}  // namespace game
