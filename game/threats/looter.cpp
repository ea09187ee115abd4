// The looter raid: on raid evenings a looter rows to the camp roof's south ladder, climbs it and
// goes for a decoy, the stash, the rain collector or a lit fire, in that order. The survivor can
// fight him off; traps throw, hurt or hold him. Beaten, he drops what he carries; away, he keeps it.
#include <algorithm>
#include <cmath>

#include "engine/anim/animation_player.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/core/log.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/content/items.h"
#include "game/content/rig_bones.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/hair_fix.h"
#include "game/survivor/looter_swing.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"
#include "game/ui/hud.h"

namespace game {

namespace {

using engine::Vector3;

// Metres a second squared, added to his fall in _walk_to while he is off the floor.
constexpr double GRAVITY = 9.8;
constexpr double RAFT_RIDE = 0.12;  // m the deck rides above the surface, clear of the waves on its barrels
// spawn_looter picks an index from 0 to 4, so a change in the length of this list needs the same
// change there.
constexpr const char* LOOT_PICKS[] = {"canned", "rope", "fuel", "bandage", "scrap"};

// Eases from 0 at a to 1 at b and holds those values outside the range; a and b must differ, as
// their gap is the divisor. With a 0, b 0.4 and x 0.1, t is 0.25 and the result about 0.16.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
Vector3 flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }
double flat_dist(const Vector3& a, const Vector3& b) { return glm::length(flat(a - b)); }
// The ladder's foot on the water side, on the ground plane.
Vector3 ladder_foot(const LadderRecord& l) { return flat(l.wall + l.n * l.out); }
// Turns by the share k of the shorter way round. From 3.0 to -3.0 the plain difference is -6, but
// the remainder is about +0.28, so k 0.2 gives roughly 3.06 instead of swinging back through zero.
double ease_angle(double from, double to, double k) {
    double d = std::remainder(to - from, 6.283185307179586);
    return from + d * k;
}

void toast(Main& m, const std::string& text) {
    if (m.hud) m.hud->toast(text);
}

}  // namespace

// Null when there is no looter, or when the node held is not a character body; the methods here
// test for that before moving him.
engine::CharacterBody3D* Threats::looter_body() const { return dynamic_cast<engine::CharacterBody3D*>(looter.get()); }

// Beyond the fixed days, day 6 brings a raid once at least one looter has been driven off.
bool Threats::is_looter_day(int64_t d) const {
    if (std::find(LOOTER_DAYS.begin(), LOOTER_DAYS.end(), d) != LOOTER_DAYS.end()) return true;
    return d == 6 && looters_driven > 0;
}

// ---- Spawning and removing ----

void Threats::_request_looter_model() {
    // Once the model is held there is nothing to ask for. Otherwise this starts a background load,
    // which _make_looter collects later.
    if (_looter_model) return;
    const std::string path = "assets/" + std::string(rig::MODEL_LOOTER);
    if (engine::ResourceLoader::exists(path)) engine::ResourceLoader::load_threaded_request(path);
}

// Builds the body outside the tree and hands it to the caller, who must add and place it. The
// figure goes under a child named "Visual", the name _bind_looter looks for.
std::unique_ptr<engine::CharacterBody3D> Threats::_make_looter() {
    auto body = std::make_unique<engine::CharacterBody3D>("Looter");
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::capsule(0.3f, 1.8f), "Shape");
    // The capsule is 1.8 m tall and centred on its node, so lifting it 0.9 m puts the body's
    // origin at his feet.
    shape->set_position({0.0f, 0.9f, 0.0f});
    body->add_child(std::move(shape));
    if (main) body->add_child(character_shadow(*main, 0.85f));
    const std::string path = "assets/" + std::string(rig::MODEL_LOOTER);
    if (!_looter_model && engine::ResourceLoader::exists(path)) {
        // Taken from the workers when they were asked (waiting if they are still at it), else loaded here.
        if (engine::ResourceLoader::load_threaded_get_status(path) != engine::LoadStatus::InvalidResource)
            _looter_model = engine::ResourceLoader::load_threaded_get(path).as<engine::PackedScene>();
        // Covers both a model that was never requested and a threaded load that produced nothing.
        if (!_looter_model) _looter_model = engine::ResourceLoader::load_as<engine::PackedScene>(path);
    }
    const std::shared_ptr<engine::PackedScene>& scene = _looter_model;
    std::unique_ptr<engine::Node> inst = scene && scene->can_instantiate() ? scene->instantiate() : nullptr;
    auto* vis3d = dynamic_cast<engine::Node3D*>(inst.get());
    if (vis3d) {
        // Ownership passes from the Node pointer to a Node3D pointer for the same object. Without
        // the release both would delete it.
        inst.release();
        vis3d->set_name("Visual");
        engine::Node3D* vis = body->add_child(std::unique_ptr<engine::Node3D>(vis3d));
        vis->for_each_descendant<engine::MeshInstance3D>([](engine::MeshInstance3D* mi) {
            if (!mi->mesh) return;
            for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
                auto* src = dynamic_cast<engine::StandardMaterial*>(mi->get_active_material(i).get());
                if (!src || src->name.ends_with("hair")) continue;
                // The loaded material may be shared with other instances, so the change goes on a
                // copy set as this mesh's override. A roughness of 0.8 becomes 0.6 here; hair
                // materials keep theirs.
                auto copy = std::static_pointer_cast<engine::StandardMaterial>(src->duplicate());
                copy->roughness *= 0.75f;
                mi->set_surface_override_material(i, copy);
            }
        });
        HairFix::apply(vis, true);  // his short hair hidden
        vis->for_each_descendant<engine::Skeleton3D>([](engine::Skeleton3D* skel) {
            if (skel->find_child("LooterSwing", false)) return;
            auto swing = std::make_unique<LooterSwing>();
            swing->setup(*skel);
            skel->add_child(std::move(swing));
        });
        if (auto* ap = dynamic_cast<engine::AnimationPlayer*>(vis->find_child("AnimationPlayer", true))) {
            // _anim starts a clip when it differs from the current one, so clips held over many
            // frames have to repeat by themselves.
            for (const char* c : {"idle", "walk", "run"})
                if (ap->has_animation(c)) ap->set_animation_loop(c, true);
            if (ap->has_animation("idle")) ap->play("idle", 0.0);
        }
    } else {
        engine::log_error("Threats: the looter's model " + path + " does not load; he is drawn as a plain figure");
        engine::Node3D* v = body->add_child(std::make_unique<engine::Node3D>("Visual"));
        if (main) box(*main, {0.5f, 1.75f, 0.3f}, {0.0f, 0.875f, 0.0f}, _flat(*main, engine::Color(0.25f, 0.22f, 0.2f, 1.0f)), false, v);
    }
    return body;
}

// Finds the model and its clips under the looter's body (one this raid made, or one a scripted run
// made with _make_looter and put in).
void Threats::_bind_looter() {
    // Looks everything up from the body and leaves the references empty when there is no model,
    // which the per-frame code allows for. Nothing may be cached across a change of body, so
    // _looter_frame calls this again if the visual is not under the current one.
    engine::Node3D* l = looter.get();
    auto* vis = l ? dynamic_cast<engine::Node3D*>(l->find_child("Visual", false)) : nullptr;
    looter_visual = vis;
    looter_anim = vis ? dynamic_cast<engine::AnimationPlayer*>(vis->find_child("AnimationPlayer", true)) : nullptr;
    FaceRig* face = vis ? dynamic_cast<FaceRig*>(vis->find_child("FaceRig", true)) : nullptr;
    // A face is attached only when the model has none yet, so binding twice does not stack a
    // second one.
    if (vis && !face) face = NpcFace::attach(vis);
    looter_face = face;
    looter_swing = vis ? dynamic_cast<LooterSwing*>(vis->find_child("LooterSwing", true)) : nullptr;
}

// Clears away the last raid first, even if the checks below then refuse a new one. There is no
// raid when the water is within 0.3 m of the roof height or when the second ladder is missing.
void Threats::spawn_looter() {
    _remove_looter();
    if (!main || !main->day) return;
    if (main->day->level > Main::HERO_H - 0.3 || main->ladders.size() < 2) return;
    looter_ladder = main->ladders[1];
    const LadderRecord& lad = looter_ladder;
    // He starts 38 m out from the ladder's foot, shifted up to 8 m along x. _row stops him 1.4 m
    // out at 1.6 m a second, so the crossing takes about 23 seconds.
    const Vector3 start = ladder_foot(lad) + flat(lad.n) * 38.0f + Vector3(float(rng.randf_range(-8.0, 8.0)), 0.0f, 0.0f);
    const float surf = float(main->day->surface());

    // His raft: six planks on two battens over four barrels, and a paddle.
    auto r = std::make_unique<engine::Node3D>("LooterRaft");
    engine::Node3D* rn = main->add_child(std::move(r));
    rn->set_global_position({start.x, surf + float(RAFT_RIDE), start.z});
    const auto planks = _tex_mat(*main, "brown_planks_03", 0.5f);
    // The centres run from -0.7 to 0.7 in steps of one plank's width, so the boards meet without
    // gaps and the deck is 1.68 m wide.
    for (int i = 0; i < 6; ++i) box(*main, {0.28f, 0.06f, 2.4f}, {-0.7f + 0.28f * float(i), 0.0f, 0.0f}, planks, false, rn);
    for (float z : {-0.8f, 0.8f}) box(*main, {1.8f, 0.06f, 0.18f}, {0.0f, -0.06f, z}, planks, false, rn);
    for (float x : {-0.6f, 0.6f}) {
        for (float z : {-0.75f, 0.75f}) {
            // The barrel model may not be available, so it is turned on its side only if one came
            // back.
            if (engine::Node3D* b = prop(*main, "barrel_03", {x, -0.45f, z}, 0.0f, 0.8f, rn)) {
                b->set_rotation({0.0f, 0.0f, 1.5707964f});
            }
        }
    }
    engine::MeshInstance3D* paddle =
        box(*main, {0.05f, 0.05f, 1.6f}, {0.5f, 0.4f, 0.4f}, _flat(*main, engine::Color(0.42f, 0.3f, 0.18f, 1.0f)), false, rn);
    paddle->set_name("Paddle");
    paddle->set_rotation({0.6f, 0.3f, 0.0f});
    rn->set_meta("paddle", std::string("Paddle"));
    _paddle = paddle;
    raft = rn;

    engine::CharacterBody3D* lb = main->add_child(_make_looter());
    lb->teleport({start.x, surf + 0.25f, start.z});
    looter = lb;
    _bind_looter();

    // The whole raid state is set again here, since timers, limp and target left from an earlier
    // raid would otherwise carry over into this one.
    looter_state = "row_in";
    looter_hp = LOOTER_HP;
    looter_speed = 1.0;
    looter_t = 0.0;
    looter_beaten = false;
    snared_by = {};
    snare_t = 0.0;
    trip_t = 0.0;
    decoy_target = {};
    raid_node = {};
    raid.clear();
    looter_hit_cd = 0.0;
    // Below zero means no blow is being drawn back; from zero up it counts the seconds of the
    // wind-up.
    looter_wind = -1.0;
    looter_strike_t = 0.0;
    looter_stagger = 0.0;
    looter_stuck = 0.0;
    looter_side = 0;
    _row_t = 0.0;
    // He arrives already carrying one item, so beating him before he has stolen anything still
    // leaves something to pick up.
    looter_bag = {{LOOT_PICKS[rng.randi_range(0, 4)], 1}};
    engine::Dictionary data;
    data.set("range", 2.3);
    data.set("hy", 1.0);
    // The kind "looter" ties him to the hooks at the end of the file, which offer HIT and carry it
    // out.
    _register(*main, lb, "looter", data);
    if (main->hud)
        main->hud->banner(engine::tr("LOOTER"), engine::tr("A raft is heading for your camp \u2014 guard your stash or fight him off"));
}

// Ends a raid at any stage and may be called when none is on. The empty state it leaves is the
// mark of no raid; the tally of looters driven off is kept.
void Threats::_remove_looter() {
    if (engine::Node3D* l = looter.get()) {
        // His entry has to go before the node is freed, so the survivor is not offered a looter on
        // his way out. Entries whose node is already gone are swept up as well.
        if (main) std::erase_if(main->interactables, [l](const auto& r) { return !r.get() || r.get() == l; });
        l->queue_free();
    }
    if (engine::Node3D* r = raft.get()) r->queue_free();
    // Compares with snared_by, so this must run before that reference is cleared; a trap other
    // than his own snare stays as it is.
    if (main && main->traps && snared_by.get() && main->traps->holding.get() == snared_by.get()) main->traps->holding = {};
    looter = {};
    raft = {};
    looter_visual = {};
    looter_anim = {};
    _paddle = {};
    snared_by = {};
    decoy_target = {};
    raid_node = {};
    looter_state.clear();
    looter_wind = -1.0;
    looter_strike_t = 0.0;
    looter_hit_cd = 0.0;
    swing_wind = swing_strike = 0.0;
    face_active = false;
}

// ---- Per frame ----

void Threats::_looter_set(const std::string& state) {
    // Hunting and fighting share one running clock, and dropping from a fight back to a walk does
    // not restart it. Ten seconds of walking, 25 of fighting and 6 of hunting pass the hunt's
    // 40-second limit, so a survivor who dodges in and out cannot keep him there for good.
    const bool keeps_clock = state == "hunt" || state == "fight" || (state == "walk" && looter_state == "fight");
    if (!keeps_clock) looter_t = 0.0;
    looter_state = state;
}

// Needs main to be set. The survivor must be alive and on land or wading; the distance is measured
// in three dimensions, so one standing well above or below him may not count as near.
bool Threats::_player_near() const {
    const Player* p = main->player;
    engine::CharacterBody3D* l = looter_body();
    if (!p || !l || (main->survival && main->survival->dead)) return false;
    if (p->state != Player::LAND && p->state != Player::WADE) return false;
    return glm::length(p->get_global_position() - l->get_global_position()) <= LOOTER_NEAR;
}

void Threats::_confront() {
    if (looter_state == "fight") return;
    _looter_set("fight");
    // He cannot begin a wind-up for the first second, which gives the survivor time to react. The
    // check above keeps this delay and the message from repeating in a fight already on.
    looter_hit_cd = 1.0;
    toast(*main, engine::tr("The looter comes at you! Fight him off: HIT"));
}

// Safe to call each frame: the clip blends in over 0.2 s when it changes, while the playback speed
// is updated every time. A missing clip leaves both alone.
void Threats::_anim(const std::string& clip, double speed) {
    engine::AnimationPlayer* ap = looter_anim.get();
    if (!ap || !ap->has_animation(clip)) return;
    if (ap->get_current_animation() != clip) ap->play(clip, 0.2);
    ap->speed_scale = float(speed);
}

// Stops him sideways but keeps his vertical speed, so standing still does not cancel a fall.
void Threats::_idle(double speed) {
    if (engine::CharacterBody3D* l = looter_body()) l->velocity = Vector3(0.0f, l->velocity.y, 0.0f);
    _anim("idle", speed);
}

// Turns him at once, where _walk_to eases. Yaw 0 looks along +z, so a target straight along +x
// gives a quarter turn. A target right on top of him has no direction and leaves his facing as it
// was.
void Threats::_face(const Vector3& at) {
    engine::CharacterBody3D* l = looter_body();
    engine::Node3D* v = looter_visual.get();
    if (!l || !v) return;
    const Vector3 d = flat(at - l->get_global_position());
    if (glm::length(d) < 1e-4f) return;
    looter_yaw = std::atan2(d.x, d.z);
    Vector3 rot = v->get_rotation();
    rot.y = float(looter_yaw);
    v->set_rotation(rot);
}

// Moves him one step towards the goal and returns the flat distance measured before that step,
// which callers compare with their reach. The speed is scaled by looter_speed first, so a limp
// slows walking, chasing and fleeing alike.
double Threats::_walk_to(const Vector3& goal, double speed, double delta) {
    engine::CharacterBody3D* l = looter_body();
    if (!l) return 0.0;
    speed *= looter_speed;
    const Vector3 from = l->get_global_position();
    const double dist = flat_dist(goal, from);
    Vector3 dir = flat(goal - from);
    dir = glm::length(dir) > 1e-5f ? glm::normalize(dir) : Vector3(0.0f);
    if (looter_side != 0 && glm::length(dir) > 0.0f) {
        // The sideways vector is as long as dir and square to it, so a side-step heads 45 degrees
        // off the goal: with dir along +z, side 1 leads towards -x and +z.
        const Vector3 turned = dir + glm::cross(dir, Vector3(0.0f, 1.0f, 0.0f)) * float(looter_side);
        if (glm::length(turned) > 1e-5f) dir = glm::normalize(turned);
    }
    l->velocity.x = dir.x * float(speed);
    l->velocity.z = dir.z * float(speed);
    if (l->is_on_floor()) {
        l->velocity.y = 0.0f;
    } else {
        l->velocity.y -= float(GRAVITY * delta);
    }
    l->move_and_slide(delta);
    // Landing during this move ends the fall here, so its speed is not carried into the next step.
    if (l->is_on_floor()) l->velocity.y = 0.0f;
    if (engine::Node3D* v = looter_visual.get(); v && glm::length(dir) > 0.0f) {
        looter_yaw = ease_angle(looter_yaw, std::atan2(dir.x, dir.z), 0.2);
        Vector3 rot = v->get_rotation();
        rot.y = float(looter_yaw);
        v->set_rotation(rot);
    }
    // The clip runs at normal rate at 1.3 m a second. Fleeing at 2.4 gives 1.85, held to 1.6; with
    // a limp of 0.5 the speed is 1.2, so he walks at about 0.92.
    _anim(speed < 2.0 ? "walk" : "run", std::clamp(speed / 1.3, 0.7, 1.6));
    // Stuck against something: side-step for a while. A side-step runs out whether or not it gets
    // him anywhere (one into a corner would hold him there for good); then he heads straight for
    // the goal again and, still stuck, picks a side anew.
    const double moved = flat_dist(l->get_global_position(), from);
    // One number holds two clocks: below zero it is the side-step time left, above zero the time
    // spent stuck. Walking at 1.3 m a second, he counts as stuck below about 0.39; after more than
    // half a second of that he side-steps for 0.7 s. Within 0.4 m of the goal slowness does not
    // count.
    if (looter_stuck < 0.0) {
        looter_stuck = std::min(0.0, looter_stuck + delta);
        if (looter_stuck >= 0.0) looter_side = 0;
    } else if (dist > 0.4 && moved < 0.3 * speed * delta) {
        looter_stuck += delta;
        if (looter_stuck > 0.5) {
            looter_side = rng.randf() < 0.5 ? -1 : 1;
            looter_stuck = -0.7;
        }
    } else {
        // One step at a fair pace clears the count, so the half second must be unbroken.
        looter_stuck = 0.0;
    }
    return dist;
}

// Moves the raft and then sets the looter on its deck, for both directions. Inwards it closes on a
// point near the ladder; outwards it has no goal and goes on until _looter_states ends the raid.
void Threats::_row(double delta, bool out) {
    engine::Node3D* r = raft.get();
    engine::CharacterBody3D* l = looter_body();
    if (!r || !l) return;
    _row_t += delta;
    const double t = _row_t;
    const LadderRecord& lad = looter_ladder;
    Vector3 p = r->get_global_position();
    Vector3 heading;
    if (out) {
        // The tiny offset keeps the vector from being zero, which could not be normalized, if the
        // ladder's normal has no sideways part.
        heading = glm::normalize(flat(lad.n) + Vector3(1e-6f, 0.0f, 0.0f));
    } else {
        const Vector3 goal = ladder_foot(lad) + flat(lad.n) * 1.4f;
        Vector3 to = flat(goal - p);
        const float d = glm::length(to);
        heading = d > 1e-4f ? to / d : Vector3(0.0f);
        // The step is capped at the distance left, so the raft stops on its goal instead of
        // swinging back and forth across it.
        if (d > 1e-4f) p += heading * float(std::min(double(d), 1.6 * delta));
    }
    if (out) p += heading * float(1.8 * delta);
    // Height is taken from the current surface each frame, so the raft follows the flood, with a
    // bob of 5 cm either way.
    p.y = float(main->day->surface() + RAFT_RIDE + 0.05 * std::sin(1.3 * t));
    Vector3 rot = r->get_rotation();
    if (glm::length(heading) > 0.0f) rot.y = float(ease_angle(rot.y, std::atan2(heading.x, heading.z), 0.05));
    rot.z = float(0.04 * std::sin(1.1 * t));
    r->set_rotation(rot);
    r->set_global_position(p);
    if (engine::Node3D* pad = _paddle.get()) {
        Vector3 pr = pad->get_rotation();
        pr.x = float(0.6 + 0.5 * std::sin((out ? 3.5 : 3.0) * t));
        pad->set_rotation(pr);
    }
    // Placed after the raft's own move so that he stays level with the deck. His yaw is stored
    // too, so his first steps on the roof turn from the way he was really facing.
    l->teleport(p + Vector3(0.0f, 0.18f, 0.0f));
    if (engine::Node3D* v = looter_visual.get()) {
        Vector3 vr = v->get_rotation();
        vr.y = rot.y;
        v->set_rotation(vr);
        looter_yaw = rot.y;
    }
    _idle();
}

// Returns what he goes for and records its kind in raid, which later sets his reach and what
// _theft does. Null, with raid "you", means there is nothing to take and he should hunt the
// survivor.
engine::Node3D* Threats::_pick_target() {
    engine::CharacterBody3D* l = looter_body();
    if (!l) return nullptr;
    const Vector3 at = l->get_global_position();
    auto armed_decoy = [](engine::Node3D* d) { return d && tag_b(d, "armed"); };
    // He stays with a chosen decoy while it is armed; once it is spent or gone he lets it go and
    // asks the traps for another.
    if (!armed_decoy(decoy_target.get())) decoy_target = {};
    if (!decoy_target.get() && main->traps) decoy_target = main->traps->decoy_for(at);
    if (engine::Node3D* d = decoy_target.get()) {
        raid = "decoy";
        return d;
    }
    if (engine::Node3D* s = main->stash_node.get(); s && stash_has_loot(*main)) {
        raid = "stash";
        return s;
    }
    std::vector<engine::Node3D*> all;
    for (const auto& r : main->structures)
        if (engine::Node3D* n = r.get()) all.push_back(n);
    // The camp's own pit may or may not be listed among the structures, so it is added only if
    // absent.
    if (engine::Node3D* pit = main->camp_pit.get(); pit && std::find(all.begin(), all.end(), pit) == all.end()) all.push_back(pit);
    // Every collector is tried before any fire, so a stocked collector at the far end of the camp
    // wins over a lit fire beside him.
    for (const char* kind : {"boiler", "firepit"}) {
        engine::Node3D* best = nullptr;
        double best_d = 0.0;
        for (engine::Node3D* n : all) {
            if (tag_s(n, "kind") != kind) continue;
            const bool has = std::string(kind) == "boiler" ? tag_i(n, "stock", 0) > 0 : tag_b(n, "lit");
            const Vector3 p = n->get_global_position();
            // Only things within 2 m of his height count: from a roof at 10 m, a lit pit at 12.5 m
            // is passed over. An empty collector or a cold fire is no target.
            if (!has || std::abs(p.y - at.y) > 2.0f) continue;
            const double d = glm::length(p - at);
            if (!best || d < best_d) {
                best = n;
                best_d = d;
            }
        }
        if (best) {
            raid = std::string(kind) == "boiler" ? "collector" : "fire";
            return best;
        }
    }
    raid = "you";
    return nullptr;
}

// Timers run first, then the pose, then the traps, and the state logic last. looter_t therefore
// goes on counting while he lies tripped.
void Threats::_looter_frame(double delta) {
    engine::CharacterBody3D* l = looter_body();
    if (!l) {
        // His body is gone but a state remains, so the raft and the references are cleared as
        // well.
        if (!looter_state.empty()) _remove_looter();
        return;
    }
    if (!looter_visual.get() || looter_visual.get()->get_parent() != l) _bind_looter();
    looter_t += delta;
    looter_hit_cd = std::max(0.0, looter_hit_cd - delta);
    looter_strike_t = std::max(0.0, looter_strike_t - delta);
    looter_stagger = std::max(0.0, looter_stagger - delta);

    // Arm and face.
    swing_wind = looter_wind >= 0.0 ? smoothstep(0.0, 0.4, looter_wind) : 0.0;
    // The strike timer falls from 0.25 s: the arm swings out in the first 0.08 s and returns in
    // the last 0.12. With 0.20 left the value is about 0.68, with 0.06 left 0.5.
    swing_strike = looter_strike_t > 0.0 ? smoothstep(0.0, 0.08, 0.25 - looter_strike_t) * smoothstep(0.0, 0.12, looter_strike_t) : 0.0;
    if (LooterSwing* sw = looter_swing.get()) {
        sw->wind = float(swing_wind);
        sw->strike = float(swing_strike);
    }
    const Player* p = main->player;
    const double pd = p ? glm::length(p->get_global_position() - l->get_global_position()) : 1e9;
    const std::string& s = looter_state;
    const bool looks = s == "walk" || s == "steal" || s == "fight" || s == "snared" || s == "flee" || s == "hunt";
    // Beyond 22 m the face is skipped altogether, and beyond 15 m he no longer follows the
    // survivor with his gaze.
    face_active = pd <= 22.0;
    face_look = looks && pd <= 15.0 ? 1.0 : 0.0;
    face_anger = s == "flee" ? 0.35 : 0.9;
    face_fear = s == "flee" || s == "snared" ? 0.6 : 0.0;
    if (FaceRig* face = looter_face.get()) {
        face->skip = !face_active;
        face->anger = float(face_anger);
        face->fear = float(face_fear);
        if (p && face_look > 0.0) NpcFace::aim(face, looter_visual.get(), p->get_global_position() + Vector3(0.0f, 1.55f, 0.0f), 1.0f);
    }

    // A trap that has hold of him uses up the frame, so he neither walks, steals nor strikes
    // during it.
    if (_looter_traps(delta)) return;
    _looter_states(delta);
}

// Returns true when a trap has taken this frame: he is held in a snare, lying after a trip, or has
// just set one off. A snare or trip in progress is played out before a new trap is looked for.
bool Threats::_looter_traps(double delta) {
    engine::CharacterBody3D* l = looter_body();
    engine::Node3D* v = looter_visual.get();
    if (looter_state == "snared") {
        snare_t -= delta;
        _idle(1.8);
        if (v) {
            Vector3 r = v->get_rotation();
            r.z = float(0.12 * std::sin(9.0 * looter_t));
            v->set_rotation(r);
        }
        // A snare that no longer exists holds nobody.
        if (snare_t <= 0.0 || !snared_by.get()) {
            if (v) {
                Vector3 r = v->get_rotation();
                r.z = 0.0f;
                v->set_rotation(r);
            }
            if (main->traps && main->traps->holding.get() == snared_by.get()) main->traps->holding = {};
            snared_by = {};
            snare_t = 0.0;
            looter_t = 0.0;
            // He takes up what he was doing before the snare, with the clock just set back to
            // zero, or walks if nothing was noted.
            looter_state = snare_prev.empty() ? "walk" : snare_prev;
        }
        return true;
    }
    if (trip_t > 0.0) {
        trip_t = std::max(0.0, trip_t - delta);
        // He goes down over the first 0.35 s, lies flat, and gets up over the last 0.35. With 1.9
        // s left k is about 0.29, a tilt of 0.39 rad; in the middle it is 1, the full 1.35 rad and
        // 0.55 m down.
        const double k = std::clamp(std::min(2.0 - trip_t, trip_t) / 0.35, 0.0, 1.0);
        if (v) {
            Vector3 r = v->get_rotation();
            r.x = float(1.35 * k);
            v->set_rotation(r);
            v->set_position({0.0f, float(-0.55 * k), 0.0f});
        }
        _idle(0.4);
        if (trip_t <= 0.0 && v) {
            Vector3 r = v->get_rotation();
            r.x = 0.0f;
            v->set_rotation(r);
            v->set_position(Vector3(0.0f));
        }
        return true;
    }
    const std::string& s = looter_state;
    // Traps are checked while he is on foot; on the raft and on the ladder he cannot set one off.
    if (!main->traps || !l || !(s == "walk" || s == "steal" || s == "flee" || s == "fight" || s == "hunt")) return false;
    engine::Node3D* trap = main->traps->check(l->get_global_position());
    if (!trap) return false;
    main->traps->spring(trap);
    // Any trap leaves him at 0.8 of his pace or less. The minimum keeps a later tripwire from
    // speeding up a man already limping at 0.5 from the nails.
    looter_speed = std::min(looter_speed, 0.8);
    const std::string id = tag_s(trap, "trap");
    if (id == "trap_tripwire") {
        trip_t = 2.0;
        toast(*main, engine::tr("CLANG! The looter hit your tripwire"));
    } else if (id == "trap_nails") {
        looter_hp -= 25.0;
        looter_speed = 0.5;
        if (GameAudio* a = service<GameAudio>(this))
            a->play_at("punch", l->get_global_position() + Vector3(0.0f, 1.0f, 0.0f), -2.0, 30.0, 0.15);
        toast(*main, engine::tr("He stepped on your nail board: he's limping"));
        if (looter_hp <= 0.0) _drive_off();
    } else if (id == "trap_snare") {
        // s refers to looter_state itself, so this must be read before _looter_set changes it. A
        // fight is noted as a walk, so on release he confronts the survivor anew, with the
        // one-second delay before his first blow.
        snare_prev = s == "fight" ? "walk" : s;
        snared_by = trap;
        snare_t = 6.0;
        main->traps->holding = trap;
        const Vector3 at = trap->get_global_position();
        const Vector3 lp = l->get_global_position();
        // Centred on the snare but kept at his own height, so he does not sink into or float above
        // the roof.
        l->teleport({at.x, lp.y, at.z});
        looter_wind = -1.0;
        _looter_set("snared");
        toast(*main, engine::tr("Snared! He's stuck for a few seconds: HIT him"));
    }
    return true;
}

// One branch runs a frame, and a state set inside it takes effect on the next. The usual course is
// row_in, climb, walk, steal, flee and row_out; hunt and fight are detours from it.
void Threats::_looter_states(double delta) {
    engine::CharacterBody3D* l = looter_body();
    if (!l) return;
    const LadderRecord& lad = looter_ladder;
    const std::string s = looter_state;
    Player* p = main->player;
    if (s == "row_in") {
        _row(delta, false);
        engine::Node3D* r = raft.get();
        // This must stay the same point that _row steers for: if the two drifted apart by more
        // than 0.3 m, he would stop short and never begin to climb.
        const Vector3 goal = ladder_foot(lad) + flat(lad.n) * 1.4f;
        if (r && flat_dist(r->get_global_position(), goal) <= 0.3) _looter_set("climb");
    } else if (s == "climb") {
        // His place on the ladder comes from the clock, not from physics: at 3 s he is halfway
        // between 0.4 m under the surface and the top. The lower end is read afresh, so rising
        // water shifts him smoothly.
        const double k = std::clamp(looter_t / 6.0, 0.0, 1.0);
        const double y0 = main->day->surface() - 0.4;
        const Vector3 at = flat(lad.wall + lad.n * 0.45f);
        l->teleport({at.x, float(y0 + (double(lad.top_y) - y0) * k), at.z});
        _face(lad.wall - lad.n);
        _idle(0.5);
        if (looter_t >= 6.0) {
            l->teleport(lad.inside);
            l->velocity = Vector3(0.0f);
            _looter_set("walk");
        }
    } else if (s == "walk") {
        // The survivor comes before any loot, so he is checked before a target is picked.
        if (_player_near()) {
            _confront();
            return;
        }
        engine::Node3D* target = _pick_target();
        if (!target) {
            _looter_set("hunt");
            return;
        }
        const double d = _walk_to(target->get_global_position(), 1.3, delta);
        // The stash and decoys need him within 1.3 m; at a collector or fire 2.2 m is enough. The
        // choice relies on raid, which _pick_target has just set.
        const double reach = raid == "decoy" || raid == "stash" ? 1.3 : 2.2;
        if (d <= reach) {
            raid_node = target;
            _looter_set("steal");
            _idle();
        }
    } else if (s == "hunt") {
        if (_player_near()) {
            _confront();
            return;
        }
        const int ps = p ? p->state : Player::LAND;
        // He gives up when the clock passes 40 s or the survivor takes to the water or a raft. The
        // missing-survivor test has to come before p is used below.
        if (looter_t > 40.0 || ps == Player::SWIM || ps == Player::DIVE || ps == Player::RAFT || !p) {
            _looter_set("flee");
            return;
        }
        _walk_to(p->get_global_position(), 2.0, delta);
    } else if (s == "steal") {
        if (_player_near()) {
            _confront();
            return;
        }
        _idle();
        _theft();
    } else if (s == "fight") {
        // The fight lapses if the survivor dies, leaves land and wading, or gets more than 14 m
        // away. He then looks for loot again instead of following.
        const bool gone = !p || (p->state != Player::LAND && p->state != Player::WADE) || (main->survival && main->survival->dead) ||
                          glm::length(p->get_global_position() - l->get_global_position()) > 14.0f;
        if (gone) {
            looter_wind = -1.0;
            _looter_set("walk");
            return;
        }
        _fight(delta);
    } else if (s == "flee") {
        const double d = _walk_to(lad.inside, 2.4, delta);
        // After 14 s he is put on the raft wherever he stands, so an obstacle on the way cannot
        // keep him in the camp.
        if (d <= 0.7 || looter_t >= 14.0) {
            if (engine::Node3D* r = raft.get()) l->teleport(r->get_global_position() + Vector3(0.0f, 0.18f, 0.0f));
            l->velocity = Vector3(0.0f);
            _looter_set("row_out");
        }
    } else if (s == "row_out") {
        _row(delta, true);
        // At 1.8 m a second the 20 s take him about 36 m out before he is removed with what he
        // carries.
        if (looter_t >= 20.0) _remove_looter();
    }
}

// Runs each frame of the steal state and does nothing until its time is up: 10 s at an armed
// decoy, 2.5 s elsewhere. Whatever he takes goes in looter_bag, so beating him later returns it.
void Threats::_theft() {
    engine::Node3D* at = raid_node.get();
    if (raid == "decoy" && at && tag_b(at, "armed")) {
        if (looter_t < 10.0) return;
        if (main->traps) main->traps->spend_decoy(at);
        looter_bag.emplace_back("canned", 1);
        toast(*main, engine::tr("The looter fell for the decoy: he's off with a can of beans"));
        _looter_set("flee");
        return;
    }
    if (looter_t < 2.5) return;
    if (raid == "collector" && at) {
        // The stock is read at the moment of theft, since it may have changed since he chose it. A
        // stock of 3 puts three clean water in his bag and leaves the collector empty.
        const int64_t stock = tag_i(at, "stock", 0);
        if (stock > 0) looter_bag.emplace_back("clean_water", int(stock));
        at->set_meta("stock", int64_t(0));
        toast(*main, engine::tr("The looter drained your rain collector!"));
    } else if (raid == "fire" && at) {
        _set_fire(*main, at, false);
        looter_bag.emplace_back("plank", 2);
        toast(*main, engine::tr("The looter kicked your fire apart and made off with the wood!"));
    } else {
        // Asks for one or two random picks from the stash; if nothing comes back there is no
        // message, but he flees all the same.
        const auto took = stash_take_random(*main, int(rng.randi_range(1, 2)));
        std::string names;
        for (const auto& [item, n] : took) {
            looter_bag.emplace_back(item, n);
            std::string name = Items::lower_name_of(item);
            names += (names.empty() ? "" : ", ") + name;
        }
        if (!took.empty()) toast(*main, engine::tr_format("The looter took %s from your stash!", {names}));
    }
    _looter_set("flee");
}

// Each step ends the frame: recover from a hit, finish a wind-up, close the distance, and only
// then face the survivor and start a new blow.
void Threats::_fight(double delta) {
    engine::CharacterBody3D* l = looter_body();
    Player* p = main->player;
    if (!l || !p) return;
    if (looter_stagger > 0.0) {
        _idle();
        return;
    }
    const Vector3 pp = p->get_global_position();
    if (looter_wind >= 0.0) {
        _face(pp);
        _idle();
        looter_wind += delta;
        if (looter_wind < LOOTER_WIND) return;
        looter_wind = -1.0;
        looter_strike_t = 0.25;
        const Vector3 lp = l->get_global_position();
        // Reach is judged at the end of the wind-up. He starts it within 1.3 m, so the survivor
        // escapes by being more than 1.55 m away when it ends. A hit costs him 1.6 s before the
        // next try, a miss 1.0.
        if (glm::length(pp - lp) <= 1.55f) {
            looter_hit_cd = 1.6;
            if (main->survival) main->survival->hurt(8.0, engine::tr_noop("BEATEN BY A LOOTER"));
            if (GameAudio* a = service<GameAudio>(this)) a->play("punch", -2.0, 0.15);
            Vector3 away = flat(pp - lp);
            // If both stand on the same spot there is no direction to normalize, so a fixed one is
            // used for the shove.
            away = glm::length(away) > 1e-4f ? glm::normalize(away) : Vector3(0.0f, 0.0f, 1.0f);
            p->velocity += away * 3.2f;
            l->teleport(lp + away * 0.15f);
            toast(*main, engine::tr("The looter hits you  \u22128 health"));
        } else {
            looter_hit_cd = 1.0;
            if (GameAudio* a = service<GameAudio>(this)) a->play_at("cloth", lp + Vector3(0.0f, 1.3f, 0.0f), -6.0, 20.0, 0.1);
        }
        return;
    }
    if (flat_dist(pp, l->get_global_position()) > 1.3) {
        _walk_to(pp, 2.4, delta);
        return;
    }
    _face(pp);
    _idle();
    // Zero starts the wind-up, which the next frames count up to LOOTER_WIND.
    if (looter_hit_cd <= 0.0) looter_wind = 0.0;
}

// ---- The survivor's side ----

std::string Threats::looter_action() const {
    const std::string& s = looter_state;
    if (!looter_body() || looter_beaten) return {};
    return s == "walk" || s == "steal" || s == "fight" || s == "flee" || s == "snared" || s == "hunt" ? engine::tr_noop("HIT") : "";
}

void Threats::hit_looter() {
    engine::CharacterBody3D* l = looter_body();
    const std::string& s = looter_state;
    // On the raft or the ladder he cannot be struck, whatever called this.
    if (!main || !l || s.empty() || s == "row_in" || s == "climb" || s == "row_out") return;
    if (Haptics* h = service<Haptics>(this)) h->pulse("hit");
    if (FaceRig* face = looter_face.get()) face->wince();
    Survival* bag = main->survival;
    double dmg = 17.0;
    std::string with = engine::tr_noop("your fists");
    bool weapon = false;
    // The best weapon in the bag is used without asking: axe 50, either spear 34, fists 17, all
    // scaled by hit_mult. The one used also wears, and the plain spear goes before the fishing
    // spear.
    if (bag && bag->count("axe") > 0) {
        dmg = 50.0;
        with = engine::tr_noop("the axe");
        bag->wear("axe");
        weapon = true;
    } else if (bag && (bag->count("spear") > 0 || bag->count("fishing_spear") > 0)) {
        dmg = 34.0;
        with = engine::tr_noop("the spear");
        bag->wear(bag->count("spear") > 0 ? "spear" : "fishing_spear");
        weapon = true;
    }
    looter_hp -= dmg * hit_mult;
    const Vector3 lp = l->get_global_position();
    if (GameAudio* a = service<GameAudio>(this)) a->play_at(weapon ? "chop" : "punch", lp + Vector3(0.0f, 1.0f, 0.0f), -4.0, 30.0, 0.15);
    looter_stagger = 0.45;
    // A hit cancels a blow he was drawing back, and he stands dazed for 0.45 s, so well-timed hits
    // hold off his attacks.
    looter_wind = -1.0;
    // In a snare he keeps his place; otherwise he is pushed 0.35 m straight away from the
    // survivor.
    if (s != "snared" && main->player) {
        Vector3 away = flat(lp - main->player->get_global_position());
        away = glm::length(away) > 1e-4f ? glm::normalize(away) : Vector3(0.0f, 0.0f, 1.0f);
        l->teleport(lp + away * 0.35f);
    }
    // This comes before the check on his health because _drive_off sets the state to flee; in the
    // other order a beaten looter would turn back to fight.
    if (s != "fight" && s != "flee" && s != "snared") _confront();
    if (looter_hp <= 0.0) {
        _drive_off();
    } else {
        toast(*main, engine::tr_format("You hit him with %s", {engine::tr(with)}));
    }
}

void Threats::_drive_off() {
    engine::CharacterBody3D* l = looter_body();
    if (!main || !l || looter_beaten) return;  // a looter is driven off once
    looter_beaten = true;
    const Vector3 at = l->get_global_position();
    for (size_t i = 0; i < looter_bag.size(); ++i) {
        // Piles lie on a circle of 0.6 m, 2.1 rad apart, so three of them spread evenly round him.
        // A fourth, at 6.3 rad, lands almost on the first.
        const double a = 2.1 * double(i);
        drop_pile(*main, looter_bag[i].first, looter_bag[i].second,
                  at + Vector3(float(0.6 * std::cos(a)), 0.0f, float(0.6 * std::sin(a))));
    }
    looter_bag.clear();
    // This count is what allows the extra raid on day 6.
    ++looters_driven;
    if (engine::Node3D* v = looter_visual.get()) {
        // Stands him upright if he was beaten while tripped or struggling: the timers are cleared
        // just below, so _looter_traps will no longer undo the tilt.
        v->set_rotation({0.0f, float(looter_yaw), 0.0f});
        v->set_position(Vector3(0.0f));
    }
    trip_t = 0.0;
    if (main->traps && snared_by.get() && main->traps->holding.get() == snared_by.get()) main->traps->holding = {};
    snared_by = {};
    snare_t = 0.0;
    looter_wind = -1.0;
    looter_state = "flee";
    // A fresh clock gives him the full 14 s to reach the ladder, however long the raid has lasted.
    looter_t = 0.0;
    // He stays in the scene until he has rowed off, but from here on there is nothing to do to
    // him.
    std::erase_if(main->interactables, [l](const auto& r) { return !r.get() || r.get() == l; });
    if (main->hud) main->hud->banner(engine::tr("DRIVEN OFF"), engine::tr("He dropped what he was carrying"));
}

void register_looter_hooks() {
    // The first hook gives the action's label and the second carries it out. The second returns no
    // text because hit_looter shows its own messages.
    register_kind_hooks("looter", {[](Main& m, engine::Node3D&, const Player&) {
                                       return m.threats ? m.threats->looter_action() : std::string();
                                   },
                                   [](Main& m, engine::Node3D&, const std::string&) {
                                       if (m.threats) m.threats->hit_looter();
                                       return std::string();
                                   }});
}

}  // namespace game
