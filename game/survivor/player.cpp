/*
 * Builds the survivor's body, swaps its character model, turns keys and stick into a direction,
 * and runs the state machine that the fixed step and the drawn frame follow. _physics_process
 * hands each step to the routine of the current state, then updates breath and, at a lower rate,
 * the action labels; _process does sounds, pose and shadow for the drawn frame. Changes of state
 * go through _set_state, which keeps the capsule, raft, paddle and animation player in step with
 * `state`. set_model checks a new model completely before touching the old one, then rebuilds what
 * hangs on the skeleton: bone indices, hand and face rigs, and wet materials.
 */
#include "game/survivor/player.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/core/keys.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/input_state.h"
#include "game/content/rig_bones.h"
#include "game/frame/survival.h"
#include "game/scavenge/raft.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float LAND_R = 0.3f, LAND_H = 1.8f;
constexpr float SWIM_R = 0.35f, SWIM_H = 0.9f;
constexpr uint32_t MODEL_LAYER = 1u << 1;  // render layer 2: left out of the reflection capture

engine::Skeleton3D* find_skeleton(engine::Node* root) {
    if (auto* s = dynamic_cast<engine::Skeleton3D*>(root)) return s;
    if (auto* s = dynamic_cast<engine::Skeleton3D*>(root->find_child("Skeleton3D", true))) return s;
    engine::Skeleton3D* found = nullptr;
    // The walk visits every skeleton, so the test keeps the first one met.
    root->for_each_descendant<engine::Skeleton3D>([&](engine::Skeleton3D* s) {
        if (!found) found = s;
    });
    return found;
}

// The body frame (x the survivor's left, y up, z forward) in skeleton space, from the rest poses of
// the pelvis, head and upper arms; false when those points do not span a frame.
bool body_frame(const engine::Skeleton3D& s, const std::array<int, 4>& b, engine::Basis* out) {
    // The indices follow the order of FRAME_BONES: pelvis, head, left upper arm, right upper arm.
    const Vector3 pelvis = s.get_bone_global_rest(b[0]).origin;
    const Vector3 head = s.get_bone_global_rest(b[1]).origin;
    const Vector3 l_arm = s.get_bone_global_rest(b[2]).origin;
    const Vector3 r_arm = s.get_bone_global_rest(b[3]).origin;
    const Vector3 up = engine::safe_normalize(head - pelvis);
    Vector3 left = l_arm - r_arm;
    // Takes out the part of the shoulder line that runs along the spine, so the axes are at right
    // angles even with uneven shoulders. With up (0, 1, 0), an arm line of (0.4, 0.1, 0) becomes
    // (0.4, 0, 0), left is (1, 0, 0) and forward (0, 0, 1).
    left -= up * glm::dot(left, up);
    left = engine::safe_normalize(left);
    const Vector3 fwd = engine::safe_normalize(glm::cross(left, up));
    if (glm::length(up) < 0.5f || glm::length(left) < 0.5f || glm::length(fwd) < 0.5f) return false;
    // NaN passes the length tests above, because every comparison with it is false, so it needs
    // its own check. `out` is written only after both checks.
    if (!engine::is_finite(up) || !engine::is_finite(left) || !engine::is_finite(fwd)) return false;
    *out = engine::Basis(left, up, fwd);
    return true;
}

}  // namespace

// The result points into the static ACTS table, so it stays valid and is not to be freed; an
// unknown label gives null.
const Player::Act* Player::find_act(std::string_view label) {
    for (const Act& a : ACTS)
        if (a.label == label) return &a;
    return nullptr;
}

float Player::ground_speed(float mag) {
    // Written as a negation so that a NaN magnitude also counts as a stick at rest.
    if (!(mag > STICK_DEAD)) return 0.0f;
    if (mag < JOG_FROM) return engine::lerp(0.6f, 1.5f, engine::smoothstep(STICK_DEAD, JOG_FROM - STICK_DEAD, mag));
    // The jog starts at the walk's top speed of 1.5, so there is no jump at JOG_FROM. A magnitude
    // of 0.85 lies halfway and gives 2.55 m/s; from 0.95 on it is the full 3.6.
    return engine::lerp(1.5f, RUN_SPEED, engine::smoothstep(JOG_FROM, 0.95f, mag));
}

// Half a metre of water gives 0.725 and one metre 0.45; from about 1.24 m the floor of 0.32 holds.
// A negative depth is capped at 1, so it never speeds the survivor up.
float Player::wade_mult(float d) { return engine::clampf(1.0f - 0.55f * d, 0.32f, 1.0f); }

// Makes the parts that need no model. The tree owns them, and `_shape`, `pivot` and `paddle` are
// borrowed pointers that later code relies on; _set_capsule and set_model use the first two
// without a null test.
Player::Player() : engine::CharacterBody3D("Player") {
    engine::CharacterBodySettings s;
    s.floor_snap_length = 0.3f;
    s.max_floor_angle_rad = engine::deg_to_rad(50.0f);
    set_settings(s);
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::capsule(LAND_R, LAND_H), "Shape");
    shape->set_position({0.0f, LAND_H * 0.5f, 0.0f});
    _shape = add_child(std::move(shape));
    auto piv = std::make_unique<engine::Node3D>("Pivot");
    // The pivot sits at hip height and set_model hangs the model the same distance below it, so
    // the two offsets cancel and tilts turn about the hips instead of the feet.
    piv->set_position({0.0f, PIVOT_H, 0.0f});
    piv->set_rotation({0.0f, facing, 0.0f});
    pivot = add_child(std::move(piv));
    _build_paddle();
}

Player::~Player() = default;

void Player::_ready() {
    // A model chosen before the node enters the tree wins over the default.
    if (model_path.empty() && load_default_model) set_model(DEFAULT_MODEL);
}

void Player::set_contact_shadow(std::unique_ptr<engine::Node3D> shadow) {
    // The old shadow is only queued for deletion, so the pointer must be replaced right after.
    // Passing null just removes the shadow.
    if (contact_shadow) contact_shadow->queue_free();
    contact_shadow = shadow ? add_child(std::move(shadow)) : nullptr;
    _update_contact_shadow();
}

void Player::_update_contact_shadow() {
    if (contact_shadow) contact_shadow->set_visible(state == LAND);
}

void Player::set_current(const Vector3& c) {
    // A non-finite current is dropped and the last good one stays, so it cannot spread into the
    // movement.
    if (engine::is_finite(c)) current = c;
}

// ---- Model ----

bool Player::set_model(const std::string& path) {
    if (path == model_path && visual) return true;
    const auto refuse = [&](const std::string& why) {
        engine::log_error("Player: model " + path + " refused: " + why + "; the current model stays");
        return false;
    };
    // From here to the accepted point only locals are written. A refusal can therefore return at
    // any check: `inst` destroys the rejected scene and the current model is untouched.
    auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
    if (!scene || !scene->can_instantiate()) return refuse("it does not load");
    std::unique_ptr<engine::Node> inst = scene->instantiate();
    auto* root3d = dynamic_cast<engine::Node3D*>(inst.get());
    if (!root3d) return refuse("it is not a 3D scene");
    engine::Skeleton3D* s = find_skeleton(root3d);
    if (!s) return refuse("it has no skeleton");
    // The presence of this one bone decides which naming scheme all later bone lookups use. It
    // stays in a local until the model is accepted, because rig_as still describes the old
    // skeleton.
    const bool as = s->find_bone(rig::AS_ROOT) >= 0;
    std::array<int, 4> frame{};
    for (size_t i = 0; i < FRAME_BONES.size(); ++i) {
        frame[i] = s->find_bone(rig::bone_name(FRAME_BONES[i], as));
        if (frame[i] < 0) return refuse("its skeleton has no \"" + std::string(FRAME_BONES[i]) + "\"");
    }
    engine::Basis b2s;
    if (!body_frame(*s, frame, &b2s)) return refuse("its pelvis, head and shoulders do not span a body frame");

    // Accepted: the old model goes at the end of the frame, and its hand rig no longer poses
    // this body in the meantime.
    if (hand_grip) hand_grip->pre = nullptr;
    if (visual) {
        // Deletion is deferred, so without hiding it the old model would be drawn together with
        // the new one for the rest of the frame.
        visual->hide();
        if (is_inside_tree()) {
            visual->queue_free();
        } else {
            pivot->remove_child(visual);
        }
    }
    model_path = path;
    // Invalidates caches of bone indices such as the one in foot_bones(), whose numbers belong to
    // the previous skeleton.
    ++model_gen;
    wet_tints.clear();
    _wet_sh.clear();
    // -1 marks that no wetness has been sent to the new model's materials yet.
    _wet_shown = -1.0f;
    _soak_shown = -1.0f;
    // Has to be read before the material pass below, which tests wet_style. A negative value
    // switches the wet-look shader off, and those surfaces get tint rows instead.
    if (const std::string ws = engine::OS::get_env("WETSTYLE"); !ws.empty()) wet_style = int(engine::parse_int_prefix(ws));
    current_anim.clear();
    bones.clear();
    root3d->set_position({0.0f, -PIVOT_H, 0.0f});
    // root3d and inst name the same object. Letting go here and wrapping root3d in the next line
    // moves the ownership; without the release it would be deleted twice.
    inst.release();
    visual = pivot->add_child(std::unique_ptr<engine::Node3D>(root3d));
    skel = s;
    rig_as = as;
    body_to_skel = b2s;
    // Both rigs were children of the old skeleton and go with it, so the pointers are cleared even
    // if the new model gets neither rig.
    hand_grip = nullptr;
    face = nullptr;
    if (rig_as || s->find_bone(std::string(rig::BIP_PREFIX) + "L Finger1") >= 0) {
        auto grip = std::make_unique<HandGrip>();
        grip->setup(*s);
        hand_grip = s->add_child(std::move(grip));
        // The callback holds a bare `this`, which is why a model change clears it on the outgoing
        // rig before anything else.
        hand_grip->pre = [this] { _land_overlay(); };
    }
    // Needs skel and rig_as set above, since find_game_bone reads both. Missing bones are stored
    // as -1 rather than left out.
    for (std::string_view n : BODY_BONES) bones.emplace_back(std::string(n), find_game_bone(n));
    // The face: bone mode on the named-joint rig, else blend shapes on a "Face" mesh that has them.
    if (rig_as) {
        face = s->add_child(std::make_unique<FaceRig>());
        face->setup(*s, body_to_skel);
    } else if (auto* fm = dynamic_cast<engine::MeshInstance3D*>(visual->find_child(std::string(rig::FACE_MESH), true));
               fm && fm->mesh && fm->mesh->get_blend_shape_count() > 0) {
        face = s->add_child(std::make_unique<FaceRig>());
        face->setup_shapes(*s, body_to_skel, fm);
    }
    _face_hp = -1.0f;
    _face_items = -1;

    // Geometry on layer 2; the tallest mesh gives the wet-look's foot and height.
    float tallest = -1.0f;
    visual->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* m) {
        m->layers = MODEL_LAYER;
        if (!m->mesh) return;
        const engine::AABB box = m->mesh->get_aabb();
        // A mesh longer in z than in y is taken as modelled lying down, and its height is read
        // along z. A box of 0.5 x 0.3 x 1.75 thus has height 1.75 and scale 1; a standing one 1.4
        // high gives 0.8. This pass must finish before the material pass, which sends both values
        // to the shader.
        const bool lying = box.size.z > box.size.y;
        const float h = lying ? box.size.z : box.size.y;
        if (h > tallest) {
            tallest = h;
            wet_foot_y = lying ? box.position.z : box.position.y;
            wet_h_scale = h / 1.75f;
        }
    });
    // Materials: a private copy per surface with the survivor's dry look; textured opaque cloth and
    // skin take the wet-look shader, the rest a wet tint row.
    const std::shared_ptr<engine::Shader> wet_char = engine::ResourceLoader::exists(WET_CHAR_SHADER)
                                                         ? engine::ResourceLoader::load_as<engine::Shader>(WET_CHAR_SHADER)
                                                         : nullptr;
    visual->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* m) {
        if (!m->mesh) return;
        for (int i = 0; i < m->mesh->get_surface_count(); ++i) {
            // Surfaces with another kind of material keep it and take no part in the wet look.
            auto* src = dynamic_cast<engine::StandardMaterial*>(m->get_active_material(i).get());
            if (!src) continue;
            // The source material may be shared with other users of the resource, so the wetness
            // must change a copy.
            auto copy = std::static_pointer_cast<engine::StandardMaterial>(src->duplicate());
            m->set_surface_override_material(i, copy);
            const bool skin = rig::is_skin_material(copy->name);
            const bool jacket = rig::is_jacket_material(copy->name);
            // Jackets, untextured surfaces and transparent ones fall through to a tint row, as
            // does everything when the shader file is missing.
            if (wet_style >= 0 && !jacket && copy->albedo_texture && copy->transparency == engine::Transparency::Disabled && wet_char) {
                auto sh = std::make_shared<engine::ShaderMaterial>();
                sh->shader = wet_char;
                sh->name = copy->name;
                // With a roughness map the material's own metallic and roughness act as
                // multipliers; without one the constants below stand in, for instance roughness
                // 0.68 for skin and 0.93 for cloth.
                const bool orm = copy->roughness_texture != nullptr;
                sh->set_shader_parameter("albedo_tex", copy->albedo_texture);
                sh->set_shader_parameter("albedo_col", copy->albedo_color);
                if (copy->normal_texture) sh->set_shader_parameter("normal_tex", copy->normal_texture);
                sh->set_shader_parameter("normal_strength", copy->normal_scale);
                if (orm) sh->set_shader_parameter("orm_tex", copy->roughness_texture);
                sh->set_shader_parameter("metal_mul", orm ? copy->metallic : 0.0f);
                sh->set_shader_parameter("use_normal", copy->normal_enabled && copy->normal_texture != nullptr);
                sh->set_shader_parameter("rim_amt", copy->rim_enabled ? copy->rim : 0.0f);
                sh->set_shader_parameter("foot_y", wet_foot_y);
                sh->set_shader_parameter("h_scale", wet_h_scale);
                sh->set_shader_parameter("skin", skin);
                sh->set_shader_parameter("style", wet_style);
                sh->set_shader_parameter("rough_mul", orm ? copy->roughness : (skin ? 0.68f : 0.93f));
                sh->set_shader_parameter("spec", orm ? (skin ? 0.4f : 0.2f) : (skin ? 0.38f : 0.22f));
                // Must come after the general parameters, because it overwrites three of them for
                // hair.
                if (rig::is_hair_material(copy->name)) {
                    sh->set_shader_parameter("albedo_col", engine::Color(1.25f, 1.18f, 1.1f, 1.0f));
                    sh->set_shader_parameter("rough_mul", 0.7f);
                    sh->set_shader_parameter("spec", 0.26f);
                }
                m->set_surface_override_material(i, sh);
                _wet_sh.push_back(sh);
                // A surface on the shader gets no tint row, so its wetness is driven in one way
                // only.
                continue;
            }
            WetTint row{copy, copy->albedo_color};
            // Tested before the jacket case, so a jacket with a roughness map takes these values
            // and not the jacket's.
            if (copy->roughness_texture) {
                copy->metallic_specular = skin ? 0.4f : 0.2f;
                row.dry_rough = copy->roughness;
                row.wet_rough = skin ? 0.7f : 0.8f;
                row.wet_albedo = skin ? 0.96f : 0.58f;
            } else if (jacket) {
                copy->metallic_specular = 0.5f;
                row.dry_rough = 0.42f;
                row.wet_rough = 0.16f;
                row.wet_albedo = 0.88f;
            } else {
                copy->roughness = skin ? 0.68f : 0.93f;
                copy->metallic_specular = skin ? 0.38f : 0.22f;
                copy->metallic = 0.0f;
                row.dry_rough = copy->roughness;
                // wet_albedo keeps its default of 1 here, so such a surface gets smoother when
                // wet, cloth from 0.93 to 0.74, without a darkening factor.
                row.wet_rough = skin ? 0.52f : 0.74f;
            }
            wet_tints.push_back(std::move(row));
        }
    });

    anim = dynamic_cast<engine::AnimationPlayer*>(visual->find_child("AnimationPlayer", true));
    if (anim) {
        // Back to the defaults, so that speeds belonging to the previous model's clips do not
        // carry over.
        natural_walk = 1.0f;
        natural_run = 2.75f;
        for (std::string_view c : rig::LOOP_CLIPS) {
            const std::string name(c);
            if (!anim->has_animation(name)) continue;
            anim->set_animation_loop(name, true);
            if (auto clip = anim->get_animation(name)) _strip_root_travel(name, *clip);
        }
        if (anim->has_animation("idle")) {
            anim->play("idle", 0.0);
            current_anim = "idle";
        }
        // Clips run only on land and while wading. A model loaded in another state starts with its
        // player switched off, and _set_state turns it on later.
        anim->active = state == LAND || state == WADE;
    }
    return true;
}

std::string Player::bone_name(std::string_view game_name) const { return rig::bone_name(game_name, rig_as); }

int Player::find_game_bone(std::string_view game_name) const {
    if (!skel) return -1;
    return skel->find_bone(bone_name(game_name));
}

// Knows only the names in BODY_BONES: "Pelvis" gives -1 here even where find_game_bone would find
// it. The range test guards against an index that does not fit the current skeleton.
int Player::bone(std::string_view game_name) const {
    for (const auto& [n, i] : bones)
        if (n == game_name) return (skel && i >= 0 && i < skel->get_bone_count()) ? i : -1;
    return -1;
}

std::array<int, 2> Player::foot_bones() {
    // Both counters start at 0, so before the first model the lookup is skipped and the initial
    // {-1, -1} is returned.
    if (_feet_gen != model_gen) {
        _feet = {find_game_bone("L Foot"), find_game_bone("R Foot")};
        _feet_gen = model_gen;
    }
    // The check works on a copy, which leaves the cached indices as they were looked up.
    std::array<int, 2> out = _feet;
    for (int& i : out)
        if (!skel || i < 0 || i >= skel->get_bone_count()) i = -1;
    return out;
}

// ---- The paddle ----

void Player::_build_paddle() {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->name = "paddle_wood";
    mat->albedo_color = engine::Color(0.62f, 0.52f, 0.44f, 1.0f);
    // The same planks the raft is made of; a missing file leaves the tinted wood plain.
    for (const auto& [path, slot] : {std::pair{PADDLE_TEX, &mat->albedo_texture}, std::pair{PADDLE_NOR, &mat->normal_texture}})
        if (engine::ResourceLoader::exists(path)) *slot = engine::ResourceLoader::load_as<engine::Texture>(path);
    mat->normal_enabled = mat->normal_texture != nullptr;
    mat->roughness = 0.78f;
    mat->uv1_world_triplanar = true;
    mat->uv1_triplanar = true;
    mat->uv1_scale = Vector3(2.5f);
    _paddle_mat = mat;
    auto root = std::make_unique<engine::Node3D>("Paddle");
    // The paddle is placed in world space, so it must not inherit the body's transform.
    // Interpolation is off because its placement already follows the drawn frame.
    root->set_top_level(true);
    root->set_physics_interpolation(false);
    root->hide();
    const auto part = [&](const char* name, engine::SurfaceArrays arrays, const Vector3& at) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(std::move(arrays), mat);
        auto mi = std::make_unique<engine::MeshInstance3D>();
        mi->set_name(name);
        mi->mesh = mesh;
        mi->set_position(at);
        root->add_child(std::move(mi));
    };
    // The local origin is where blade and shaft meet: the shaft covers y 0 to 1.55, the blade
    // -0.46 to 0, and the grip caps the top. The code that places the paddle counts distances
    // along +y from this point.
    part("Shaft", engine::build_primitive(engine::CylinderParams{0.018f, 0.02f, 1.55f, 8}), {0.0f, 0.775f, 0.0f});
    part("Grip", engine::build_primitive(engine::BoxParams{{0.11f, 0.035f, 0.04f}}), {0.0f, 1.56f, 0.0f});
    part("Blade", engine::build_primitive(engine::BoxParams{{0.17f, 0.46f, 0.022f}}), {0.0f, -0.23f, 0.0f});
    paddle = add_child(std::move(root));
}

// ---- Input ----

Vector2 Player::_input_vec() const {
    // A freeze or a running timed act blocks keys and stick alike.
    if (frozen || !act.empty()) return Vector2(0.0f);
    const engine::InputState& in = engine::InputState::get();
    const Vector2 k(float(in.is_key_pressed('d')) - float(in.is_key_pressed('a')),
                    float(in.is_key_pressed('s')) - float(in.is_key_pressed('w')));
    // Normalising keeps diagonals from being faster: W and D without Shift give about (0.49,
    // -0.49), length 0.7. Opposite keys cancel to zero and leave the stick in charge.
    if (k != Vector2(0.0f)) return engine::safe_normalize(k) * (in.is_key_pressed(engine::key::SHIFT) ? 1.0f : 0.7f);
    if (!engine::is_finite(move_input)) return Vector2(0.0f);
    const float len = glm::length(move_input);
    // Only the excess is cut, so (3, 4) becomes (0.6, 0.8) while a half-pushed stick keeps its
    // magnitude for ground_speed.
    return len > 1.0f ? move_input / len : move_input;
}

Vector3 Player::_world_dir(const Vector2& inp) const {
    // Makes the direction relative to the camera. Forward input (0, -1) gives (0, 0, -1) at yaw 0
    // and (-1, 0, 0) at a quarter turn.
    const float yaw = rig ? rig->yaw : 0.0f;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Right-handed turn about +y: x' = x cos + z sin, z' = -x sin + z cos.
    return {inp.x * c + inp.y * s, 0.0f, -inp.x * s + inp.y * c};
}

void Player::_unhandled_input(const engine::InputEvent& e) {
    if (e.type != engine::InputType::Key || !e.is_press()) return;
    if (e.keycode == 'e' || e.keycode == engine::key::SPACE) {
        do_context();
    } else if (e.keycode == 'f') {
        do_alt();
    } else {
        return;
    }
    // Reached only for the action keys; other keys have returned above and stay available to other
    // handlers.
    if (get_tree()) get_tree()->set_input_as_handled();
}

// ---- Body and state ----

void Player::_set_capsule(bool swim) {
    // Skips replacing the physics shape when the size is already right.
    if (swim == _swim_capsule && _shape) return;
    _swim_capsule = swim;
    const float r = swim ? SWIM_R : LAND_R, h = swim ? SWIM_H : LAND_H;
    // The centre lies at half the height, 0.9 on land and 0.45 swimming, so the body origin stays
    // at the capsule's foot when the size changes.
    _shape->set_position({0.0f, h * 0.5f, 0.0f});
    _shape->set_shape(engine::ShapeDesc::capsule(r, h));
}

Vector3 Player::chest_pos() const {
    const bool low = state == SWIM || state == DIVE;
    return get_global_position() + Vector3(0.0f, low ? 0.45f : 1.1f, 0.0f);
}

void Player::_set_state(int s) {
    // Asking for the current state does nothing, so the entry and exit effects run once per
    // change. The range test relies on LAND being the lowest state number and RAFT the highest.
    if (s == state || s < LAND || s > RAFT) return;
    const int was = state;
    state = s;
    // A timed act survives a step between land and shallow water, but any other state cancels it.
    if (s != LAND && s != WADE) act = {};
    const Vector3 up1 = get_global_position() + Vector3(0.0f, 1.0f, 0.0f);
    if (s == DIVE) _sound("bubble", up1, -6.0, 20.0);
    if (s == DROWN) _sound2d("drown", -6.0);
    if (s == SWIM && was == DIVE) _sound("splash_small", up1, -10.0, 25.0);
    // Undoes what boarding did. The drive is cleared so the raft does not keep being pushed by the
    // last stroke, and the capsule is enabled again before the next state moves the body.
    if (was == RAFT) {
        _shape->set_disabled(false);
        if (paddle) paddle->hide();
        if (Raft* r = _raft()) {
            r->occupied = false;
            r->drive = Vector3(0.0f);
        }
    }
    if (s == RAFT) {
        _shape->set_disabled(true);
        if (paddle) paddle->show();
        if (Raft* r = _raft()) r->occupied = true;
    }
    if (s == SWIM || s == DIVE) {
        _set_capsule(true);
        // Sink is reset only on coming from outside the water; surfacing or diving again keeps it,
        // while the time under water restarts either way.
        if (was != SWIM && was != DIVE) sink = 0.0f;
        under_time = 0.0f;
        auto_surface = false;
    } else if (s == LAND || s == WADE) {
        // Leap, climb, drowning and raft reach neither branch and keep the capsule they came with.
        _set_capsule(false);
    }
    const Vector3 p = get_global_position();
    if (s == SWIM && was == DIVE) splashed.emit(Vector3(p.x, water_y, p.z), false);
    if (anim) {
        const bool on = s == LAND || s == WADE;
        // Forgetting the clip name when the player wakes up keeps a clip from before the pause
        // from passing as the one still playing.
        if (on && !anim->active) current_anim.clear();
        anim->active = on;
    }
    if (s == SWIM && was == LEAP) {
        splashed.emit(Vector3(p.x, water_y, p.z), false);
        _sound("splash_small", up1, -8.0, 25.0);
    }
}

void Player::_place(const Vector3& at) {
    // A bad point leaves the body where it is.
    if (!engine::is_finite(at)) return;
    set_global_position(at);
    sync_transform();
}

double Player::wall_time() const {
    // Zero counts as a set clock; only negative values mean the real one.
    if (clock_override >= 0.0) return clock_override;
    return double(engine::OS::ticks_msec()) / 1000.0;
}

float Player::_regen_mult() const { return survival ? float(survival->regen_mult()) : 1.0f; }

void Player::_sound(const char* id, const Vector3& at, double db, double reach, double pitch_var) const {
    // Without the service the sound is simply skipped; the two helpers below behave the same way,
    // so callers need no test.
    if (GameAudio* a = service<GameAudio>(this)) a->play_at(id, at, db, reach, pitch_var);
}

void Player::_sound2d(const char* id, double db) const {
    if (GameAudio* a = service<GameAudio>(this)) a->play(id, db);
}

void Player::_pulse(const char* kind, double strength) const {
    if (Haptics* h = service<Haptics>(this)) h->pulse(kind, strength);
}

// ---- The fixed step ----

void Player::_physics_process(double delta) {
    // The negated test rejects NaN as well as zero and negative steps.
    if (!(delta > 0.0)) return;
    switch (state) {
        case LEAP: _physics_leap(delta); break;
        case CLIMB: _physics_climb(delta); break;
        case DROWN: _physics_drown(delta); break;
        case SWIM: _physics_swim(delta); break;
        case DIVE: _physics_dive(delta); break;
        case RAFT: _physics_raft(delta); break;
        // LAND and WADE share this branch. The clip is chosen last, from the velocity the body
        // really reached, so running against a wall does not select a clip by the wanted speed.
        default: {
            _update_act(delta);
            _physics_ground(delta);
            const Vector3 v = get_real_velocity();
            _choose_clip(engine::is_finite(v) ? std::hypot(v.x, v.z) : 0.0f);
            break;
        }
    }
    _update_breath(delta);
    _ctx_t -= delta;
    // At 60 steps a second the labels are refreshed about every fifth step, which spares the world
    // searches. A change of state forces a refresh at once, so the buttons do not show the
    // previous state's action.
    if (_ctx_t <= 0.0 || state != _ctx_state) {
        _ctx_t = CONTEXT_EVERY;
        _ctx_state = state;
        _update_context();
    }
    // Stops a broken velocity from being carried into the next step.
    if (!engine::is_finite(velocity)) velocity = Vector3(0.0f);
}

// ---- The per-frame look ----

void Player::_process(double delta) {
    // A zero, negative or non-finite frame time is remembered as 1/60 s, so users of _last_dt have
    // a positive number.
    _last_dt = delta > 0.0 && std::isfinite(delta) ? float(delta) : 1.0f / 60.0f;
    _sounds(delta);
    _pose_frame(delta);
    _update_contact_shadow();
    if (paddle && paddle->is_visible() && !skel) {
        // Without a model to hold it: the paddle across the lap, dipping on the right side in time with the stroke.
        const Vector3 f = engine::yaw_direction(vis_yaw);
        const Vector3 left(std::cos(vis_yaw), 0.0f, -std::sin(vis_yaw));
        // Uses the interpolated transform, because the body is drawn between physics steps and the
        // paddle would otherwise jitter against it.
        const Vector3 hip = get_global_transform_interpolated().origin + Vector3(0.0f, KNEEL_HIP, 0.0f);
        // Keeps the fraction of the cycle: a phase of 3.25 gives 0.25, the sine is 1 and the swing
        // equals paddle_k, which puts the lower end furthest forward.
        const float c = paddle_c - std::floor(paddle_c);
        const float swing = std::sin(c * 6.2831853f) * paddle_k;
        const Vector3 lower = hip + f * (0.2f + 0.25f * swing) - left * 0.5f + Vector3(0.0f, -0.05f, 0.0f);
        const Vector3 upper = hip + f * 0.45f - left * 0.3f + Vector3(0.0f, 0.42f, 0.0f);
        Vector3 axis = upper - lower;
        axis = glm::length(axis) < 0.05f ? Vector3(0.0f, 1.0f, 0.0f) : glm::normalize(axis);
        Vector3 x = engine::safe_normalize(glm::cross(axis, f));
        // When the shaft points along the facing direction the cross product vanishes, and the
        // body's left serves as the side axis.
        if (glm::length(x) < 0.5f) x = left;
        const Vector3 z = engine::safe_normalize(glm::cross(x, axis));
        // Sets the origin 0.85 below the lower hand point, so that point lies 0.85 up the shaft
        // from the blade.
        paddle->set_global_transform({engine::Basis(x, axis, z), lower - axis * 0.85f});
    }
}

}  // namespace game
