// The street's animals: pigeon flocks on the parapets (cooing, taking off when the survivor comes
// near, startled by thunder and collapses, sent off by storms, hidden once the water is over their
// roof) and the stray cat, who watches the survivor from a parapet and runs off unless tempted.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/surface_tool.h"
#include "engine/resource/resource_loader.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/life/life_assets.h"
#include "game/life/roof_frame.h"
#include "game/life/street_life.h"
#include "game/scavenge/registry.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/threats/rescue_score.h"

namespace game {

namespace {

using engine::Color;
using engine::Vector3;

constexpr float PI_F = float(engine::PI);

std::shared_ptr<engine::ShaderMaterial> animal_material(const std::string& name) {
    auto m = std::make_shared<engine::ShaderMaterial>();
    m->shader = life_shader(name);
    return m;
}

GameAudio* audio_of(engine::Node* n) { return n && n->is_inside_tree() ? service<GameAudio>(n) : nullptr; }

}  // namespace

// ---- Model pieces ----

void StreetLife::_ell(engine::SurfaceTool& st, const Vector3& c, const Vector3& r, const Color& col, bool wing, float alpha) {
    // One corner of the ellipsoid: i goes from pole to pole, j round it. Taking j modulo 7 gives
    // the last column the same angle as the first, so the seam closes without a gap.
    auto vertex = [&](int i, int j) {
        const float v = PI_F * float(i) / 5.0f, u = 2.0f * PI_F * float(j % 7) / 7.0f;
        const Vector3 p = c + Vector3(std::sin(v) * std::cos(u) * r.x, std::cos(v) * r.y, std::sin(v) * std::sin(u) * r.z);
        Color k = col;
        // A wing ignores the alpha argument; its alpha grows with the distance from the model's
        // middle, 0.2 at 0.035 m and full from 0.059 m. The pigeon's wings thus run from about 0.1
        // at the body to 1 at the tip.
        k.a = wing ? std::clamp((std::abs(p.x) - 0.035f) / 0.03f + 0.2f, 0.0f, 1.0f) : alpha;
        st.set_color(k);
        // Records the side of the model: 1 for x above zero, 0 below, 0.5 on the middle line.
        st.set_uv({0.5f + (p.x > 0.0f ? 0.5f : (p.x < 0.0f ? -0.5f : 0.0f)), 0.0f});
        st.add_vertex(p);
    };
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 7; ++j) {
            vertex(i, j), vertex(i + 1, j), vertex(i, j + 1);
            vertex(i, j + 1), vertex(i + 1, j), vertex(i + 1, j + 1);
        }
    }
}

// Built once and shared by all flocks. The head lies towards +z and the legs end at y = 0, so a
// perch is the height of the feet.
std::shared_ptr<engine::Mesh> StreetLife::_pigeon_mesh() {
    static std::shared_ptr<engine::Mesh> made;
    if (made) return made;
    engine::SurfaceTool st;
    const Color grey(0.48f, 0.5f, 0.55f), wing(0.4f, 0.42f, 0.47f), leg(0.7f, 0.3f, 0.3f);
    _ell(st, {0, 0.11f, 0}, {0.055f, 0.06f, 0.11f}, grey, false);
    _ell(st, {0, 0.17f, 0.08f}, {0.035f, 0.045f, 0.04f}, {0.28f, 0.36f, 0.34f}, false);
    _ell(st, {0, 0.21f, 0.105f}, {0.027f, 0.028f, 0.03f}, grey, false);
    _ell(st, {0, 0.205f, 0.137f}, {0.006f, 0.006f, 0.014f}, {0.15f, 0.13f, 0.12f}, false);
    _ell(st, {0, 0.095f, -0.13f}, {0.04f, 0.012f, 0.07f}, {0.32f, 0.33f, 0.37f}, false);
    for (float s : {-1.0f, 1.0f}) {
        _ell(st, {s * 0.05f, 0.12f, -0.01f}, {0.018f, 0.04f, 0.1f}, wing, true);
        _ell(st, {s * 0.02f, 0.03f, 0.01f}, {0.008f, 0.03f, 0.008f}, leg, false);
    }
    st.generate_normals();
    made = st.commit();
    return made;
}

std::shared_ptr<engine::Mesh> StreetLife::_cat_mesh(bool head) {
    static std::shared_ptr<engine::Mesh> body_mesh, head_mesh;
    // The reference picks the cache slot, so the early return and the final store act on the half
    // asked for. The head has its own mesh and origin because _update_cat turns it apart from the
    // body.
    std::shared_ptr<engine::Mesh>& out = head ? head_mesh : body_mesh;
    if (out) return out;
    const Color ginger(0.6f, 0.4f, 0.24f), pale(0.78f, 0.7f, 0.58f);
    engine::SurfaceTool st;
    if (!head) {
        _ell(st, {0, 0.17f, -0.02f}, {0.09f, 0.15f, 0.11f}, ginger, false);
        _ell(st, {0, 0.2f, 0.06f}, {0.06f, 0.09f, 0.05f}, pale, false);
        for (float s : {-1.0f, 1.0f}) {
            _ell(st, {s * 0.035f, 0.07f, 0.09f}, {0.022f, 0.07f, 0.022f}, ginger, false);
            _ell(st, {s * 0.035f, 0.012f, 0.11f}, {0.024f, 0.014f, 0.032f}, pale, false);
            _ell(st, {s * 0.07f, 0.06f, -0.04f}, {0.04f, 0.06f, 0.08f}, ginger, false);
        }
        for (int k = 0; k <= 8; ++k) {
            // Nine beads on a 0.13 m circle, from -90 degrees behind the cat round the +x side to
            // +81 degrees in front. The vertex alpha follows q, 0 at the root and 1 at the tip.
            const float q = float(k) / 8.0f, a = -PI_F * 0.5f + 0.95f * PI_F * q;
            _ell(st, {0.13f * std::cos(a), 0.015f + 0.01f * q, 0.13f * std::sin(a)}, {0.022f, 0.02f, 0.022f}, ginger, false, q);
        }
    } else {
        _ell(st, {0, 0, 0}, {0.06f, 0.055f, 0.058f}, ginger, false);
        _ell(st, {0, -0.018f, 0.045f}, {0.03f, 0.022f, 0.025f}, pale, false);
        for (float s : {-1.0f, 1.0f}) {
            _ell(st, {s * 0.035f, 0.055f, -0.005f}, {0.018f, 0.03f, 0.01f}, ginger, false);
            _ell(st, {s * 0.022f, 0.012f, 0.052f}, {0.008f, 0.006f, 0.004f}, {0.25f, 0.3f, 0.05f}, false);
        }
    }
    st.generate_normals();
    out = st.commit();
    return out;
}

// ---- Pigeons ----

void StreetLife::_pigeons() {
    if (!main) return;
    const std::shared_ptr<engine::Mesh> mesh = _pigeon_mesh();
    const std::shared_ptr<engine::ShaderMaterial> shared = animal_material("pigeon");
    for (const NearRoof& nr : main->near_roofs) {
        if (nr.hero) continue;
        const GroundRect& r = nr.rect;
        const float cx = r.x + r.w * 0.5f, cz = r.z + r.d * 0.5f;
        if (std::sqrt(cx * cx + cz * cz) > 75.0f) continue;
        // About a third of the roofs stay empty. rng is seeded once in build, so an added, dropped
        // or moved draw changes everything drawn after it.
        if (rng.randf() < 0.35) continue;
        // The row starts between 2 m after one corner and 6 m before the other. With 8 birds it is
        // at most 7 * 0.6 = 4.2 m long, which leaves 1.8 m on an edge over 8 m.
        auto draw = [&](float lo, float hi) { return lo + float(rng.randf()) * (hi - lo); };
        Vector3 perch, dir;
        switch (rng.randi_range(0, 3)) {
            case 0: perch = {r.x + draw(2.0f, r.w - 6.0f), 0, r.z + 0.15f}, dir = {1, 0, 0}; break;
            case 1: perch = {r.x + draw(2.0f, r.w - 6.0f), 0, r.z + r.d - 0.15f}, dir = {1, 0, 0}; break;
            case 2: perch = {r.x + 0.15f, 0, r.z + draw(2.0f, r.d - 6.0f)}, dir = {0, 0, 1}; break;
            default: perch = {r.x + r.w - 0.15f, 0, r.z + draw(2.0f, r.d - 6.0f)}, dir = {0, 0, 1};
        }
        perch.y = nr.h + 1.12f;
        const int birds = int(rng.randi_range(3, 8));
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->mesh = mesh;
        mm->set_instance_count(birds);
        for (int i = 0; i < birds; ++i) {
            const float along = float(i) * float(rng.randf_range(0.25, 0.6));
            const float yaw = float(rng.randf_range(0.0, 2.0 * engine::PI));
            const float scale = float(rng.randf_range(0.9, 1.1));
            mm->set_instance_transform(i, {roof::yaw_basis(yaw) * scale, dir * along});
        }
        auto node = std::make_unique<engine::MultiMeshInstance3D>("Pigeons");
        node->multimesh = mm;
        // Each flock has its own copy, since _take_off sets fly for one flock while the others
        // stay perched.
        auto mat = std::static_pointer_cast<engine::ShaderMaterial>(shared->duplicate());
        mat->set_shader_parameter("fly", 0.0f);
        node->material_override = mat;
        node->cast_shadow = engine::ShadowCasting::Off;
        node->visibility_range.end = 60.0f;
        node->set_position(perch);
        PigeonFlock f;
        f.mmi = add_child(std::move(node));
        f.home = perch;
        f.h = nr.h;
        f.mat = mat;
        flocks.push_back(std::move(f));
    }
}

// Starts the flight and leaves the moving to _update_pigeons. The state goes from empty to "fly"
// to "gone" and is not checked here, so callers pass perched flocks, or the flight would begin
// again from home.
void StreetLife::_take_off(PigeonFlock& f, const Vector3& from) {
    engine::MultiMeshInstance3D* node = f.mmi.get();
    if (!node) return;
    f.state = "fly";
    f.t = 0.0;
    Vector3 d = node->get_global_transform().origin - from;
    d.y = 0.0f;
    // A threat straight above or below leaves no direction to normalise, so +x stands in.
    Vector3 dir = glm::length(d) > 0.1f ? glm::normalize(d) : Vector3(1, 0, 0);
    dir = roof::yaw_basis(float(rng.randf_range(-0.6, 0.6))) * dir;
    f.dir = dir;
    if (f.mat) f.mat->set_shader_parameter("fly", 1.0f);
    node->set_basis(engine::looking_along(dir, Vector3(0, 1, 0), true));
    if (GameAudio* audio = audio_of(this)) audio->play_at("wing_flap", node->get_global_transform().origin, -2.0, 45.0);
}

// Also shows flocks that the water had hidden; where the roof is still under, _update_pigeons
// hides them again.
void StreetLife::_reset_flocks() {
    for (PigeonFlock& f : flocks) {
        f.state.clear();
        f.t = 0.0;
        if (engine::MultiMeshInstance3D* n = f.mmi.get()) {
            n->set_visible(true);
            n->set_transform({engine::Basis(1.0f), f.home});
        }
        if (f.mat) f.mat->set_shader_parameter("fly", 0.0f);
    }
}

void StreetLife::startle(const Vector3& from, float radius) {
    for (PigeonFlock& f : flocks) {
        engine::MultiMeshInstance3D* n = f.mmi.get();
        if (!n || !f.state.empty() || !n->is_visible()) continue;
        if (glm::length(n->get_global_transform().origin - from) < radius) _take_off(f, from);
    }
}

// Called every frame while the storm is above 0.3. The tests for an empty state make the repeats
// harmless, since a flock or cat that has left is passed over.
void StreetLife::shelter() {
    for (PigeonFlock& f : flocks) {
        engine::MultiMeshInstance3D* n = f.mmi.get();
        if (!n || !f.state.empty() || !n->is_visible()) continue;
        // A random point near the flock serves as the threat and gives a random heading. Named
        // locals fix the order of the draws, which function arguments would leave open.
        const float dx = float(rng.randf_range(-1.0, 1.0));
        const float dz = float(rng.randf_range(-1.0, 1.0));
        _take_off(f, n->get_global_transform().origin + Vector3(dx, 0.0f, dz));
    }
    if (cat && cat->is_visible() && cat_state.empty()) {
        cat_state = "off";
        cat_t = 0.0;
    }
}

void StreetLife::_update_pigeons(double delta) {
    Vector3 me;
    if (!_survivor_at(me)) return;
    const double level = _water_level();
    // One timer for all flocks: the first to find it below zero with the survivor 9 to 30 m away
    // coos and sets it again, which keeps the others quiet.
    coo_t -= delta;
    for (PigeonFlock& f : flocks) {
        engine::MultiMeshInstance3D* n = f.mmi.get();
        if (!n) continue;
        if (f.state.empty()) {
            // A hidden flock neither coos nor takes off.
            if (!n->is_visible()) continue;
            // The state stays empty, so the flock remains hidden, even if the water falls, until
            // _reset_flocks.
            if (level > double(f.h) + 0.6) {
                n->set_visible(false);
                continue;
            }
            const float d = glm::length(me - n->get_global_transform().origin);
            if (d < 9.0f) {
                _take_off(f, me);
            } else if (d < 30.0f && coo_t < 0.0) {
                coo_t = rng.randf_range(6.0, 14.0);
                if (GameAudio* audio = audio_of(this)) audio->play_at("pigeon_coo", n->get_global_transform().origin, -8.0, 22.0);
            }
        } else if (f.state == "fly") {
            f.t += delta;
            const float t = float(f.t);
            // Worked out from home and time rather than added up, so the frame rate does not
            // change the path: 5 m out and 3.1 m up after 1 s, 90 m out and 36.6 m up at 6 s.
            n->set_position(f.home + f.dir * (2.0f * t * t + 3.0f * t) + Vector3(0, 2.5f * t + 0.6f * t * t, 0));
            if (f.t > 6.0) {
                f.state = "gone";
                n->set_visible(false);
            }
        }
    }
}

// ---- The cat ----

void StreetLife::_cat() {
    if (!main) return;
    // Collects one spot per roof on its +z edge, once; _place_cat chooses among them again for
    // each day and run.
    for (const NearRoof& nr : main->near_roofs) {
        if (nr.hero || nr.helipad) continue;
        const GroundRect& r = nr.rect;
        const float cx = r.x + r.w * 0.5f, cz = r.z + r.d * 0.5f;
        if (std::sqrt(cx * cx + cz * cz) > 70.0f) continue;
        cat_spots.push_back({r.x + r.w * float(rng.randf_range(0.3, 0.7)), nr.h + 1.12f, r.z + r.d - 0.15f});
    }
    if (cat_spots.empty()) return;
    auto mat = animal_material("cat");
    auto node = std::make_unique<engine::Node3D>("StrayCat");
    node->set_scale(Vector3(0.85f));
    auto body = std::make_unique<engine::MeshInstance3D>("Body");
    body->mesh = _cat_mesh(false);
    body->material_override = mat;
    node->add_child(std::move(body));
    auto head = std::make_unique<engine::MeshInstance3D>("Head");
    head->mesh = _cat_mesh(true);
    head->material_override = mat;
    head->set_position({0.0f, 0.36f, 0.05f});
    cat_head = node->add_child(std::move(head));
    cat = add_child(std::move(node));
    engine::Dictionary data;
    data.set("range", 2.6);
    data.set("hy", 0.3);
    _register(*main, cat, "cat", data);
    _place_cat();
}

void StreetLife::_place_cat() {
    if (!cat) return;
    if (main && main->score && main->score->biscuit) {
        cat->set_visible(false);
        return;
    }
    const double level = _water_level();
    std::vector<Vector3> usable;
    for (const Vector3& s : cat_spots) {
        // With nr.h = 10 the spot is at 11.12 and serves while the level is below 9.62.
        if (double(s.y) > level + 1.5) usable.push_back(s);
    }
    if (usable.empty()) {
        cat->set_visible(false);
        return;
    }
    const Vector3 at = usable[rng.pick(usable.size())];
    // Replaces the whole transform, so the 0.85 set in _cat has to be repeated.
    cat->set_transform({engine::Basis(1.0f) * 0.85f, at});
    cat->set_visible(true);
    // Without this a cat that ran off would go on running from its new place.
    cat_state.clear();
    cat_t = 0.0;
}

void StreetLife::_update_cat(double delta) {
    Vector3 me;
    if (!cat || !cat->is_visible() || !_survivor_at(me)) return;
    if (cat_state.empty()) {
        const Vector3 v = me + Vector3(0, 1.4f, 0) - cat_head->get_global_transform().origin;
        const float d = glm::length(v);
        if (d < 35.0f) {
            // Orthonormalising takes out the 0.85 scale, so the transpose is the inverse and
            // brings v into the cat's own axes.
            const engine::Basis to_cat = glm::transpose(engine::orthonormalize(cat->get_global_transform().basis));
            const Vector3 local = to_cat * v;
            // The face looks along +z: a survivor at local (1, 0, 1) asks for a yaw of 0.79. The
            // limit of 1.3 rad is about 74 degrees.
            const float yaw = std::clamp(std::atan2(local.x, local.z), -1.3f, 1.3f);
            // Negated because a positive turn about x dips the face.
            const float pitch = std::clamp(-std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)), -0.6f, 0.6f);
            const Vector3 now = cat_head->get_rotation();
            // An exponential step keeps the pace the same at any frame rate: 6.5 percent of the
            // way in 1/60 s, 63 percent in 0.25 s.
            const float k = 1.0f - std::exp(-4.0f * float(delta));
            cat_head->set_rotation(now + (Vector3(pitch, yaw, 0.0f) - now) * k);
        }
        const bool tempted = main->score && !main->score->cat_action().empty();
        if (d < 12.0f && !tempted) {
            cat_state = "off";
            cat_t = 0.0;
            if (GameAudio* audio = audio_of(this)) audio->play_at("cat_meow", cat->get_global_transform().origin, -4.0, 30.0);
        }
    } else if (cat_state == "off") {
        cat_t += delta;
        const engine::Transform3D xf = cat->get_transform();
        // Backs off along its own -z, from the roof's edge inwards, at 1.87 m/s, about 3 m before
        // it is hidden. The basis holds the scale, hence the normalising.
        Vector3 at = xf.origin - glm::normalize(xf.basis[2]) * (2.2f * 0.85f * float(delta));
        if (cat_t < 0.6) at.y -= 0.9f * float(delta);
        cat->set_position(at);
        // Hidden with the state still "off", the cat stays away until _place_cat puts it
        // somewhere.
        if (cat_t > 1.6) cat->set_visible(false);
    }
}

}  // namespace game
