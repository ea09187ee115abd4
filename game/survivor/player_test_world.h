#pragma once
// Test fixtures for the survivor: a tree with a physics space, a few static boxes, the Player and
// its camera rig, and a fake world that records what the survivor asked of it.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/input_state.h"
#include "game/content/rig_bones.h"
#include "game/scavenge/raft.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game::test {

using engine::Vector3;

// A world that offers what the test puts in it and counts the calls the survivor makes.
struct FakeWorld : PlayerWorld {
    InteractionChoice interaction;
    std::string alt;
    JumpSpot jump;
    LadderRecord ladder;
    BridgeSpot bridge;
    RaftStepSpot step_spot;
    bool in_bridge_mode = false;
    std::string mode_key;
    bool build = false, build_on = false;
    bool threats = false, flare = false, events = false, jab_ok = false;
    bool hud = true;
    bool footprints_everywhere = false;  // inside_building answers true everywhere
    Raft* the_raft = nullptr;
    double torch = 0.0;
    engine::Node3D* holder = nullptr;

    std::vector<std::string> interacts;  // labels passed to interact
    std::vector<std::string> toasts;
    int confirms = 0, jabs = 0, bridge_exits = 0, bridges_placed = 0, alts = 0, ripples = 0;

    InteractionChoice best_interaction(const Player&) override { return interaction; }
    std::string alt_action_for(const Player&) override { return alt; }
    JumpSpot jump_spot(const Vector3&) override { return jump; }
    LadderRecord nearest_ladder(const Vector3&, float) override { return ladder; }
    BridgeSpot bridge_spot(const Vector3&, float) override { return bridge; }
    RaftStepSpot raft_step_spot(const Vector3&) override { return step_spot; }
    bool inside_building(const Vector3&, float) override { return footprints_everywhere; }
    void interact(const std::string& label, engine::Node3D*) override { interacts.push_back(label); }
    void alt_interact(const std::string&, Player&) override { ++alts; }
    bool bridge_mode() const override { return in_bridge_mode; }
    std::string bridge_mode_key() const override { return mode_key; }
    bool place_bridge(const BridgeSpot&) override { return ++bridges_placed, true; }
    void exit_bridge_mode() override { in_bridge_mode = false, ++bridge_exits; }
    bool has_build_mode() const override { return build; }
    bool build_active() const override { return build_on; }
    void build_confirm() override { ++confirms; }
    bool has_threats() const override { return threats; }
    bool can_fire_flare() override { return flare; }
    std::string fire_flare() override { return "Flare away!"; }
    bool has_events() const override { return events; }
    bool can_jab() override { return jab_ok; }
    void jab() override { ++jabs; }
    bool toast(const std::string& t) override {
        if (hud) toasts.push_back(t);
        return hud;
    }
    Raft* raft() override { return the_raft; }
    double torch_left() const override { return torch; }
    engine::Node3D* torch_holder() override { return holder; }
    void ripple(const Vector3&, float) override { ++ripples; }
};

// A tree with a physics space, static boxes and one survivor (no model unless a test sets one).
struct PlayerWorldFixture {
    engine::SceneTree tree;
    engine::PhysicsSpace* space = tree.add_service(std::make_unique<engine::PhysicsSpace>());
    engine::Node3D* root = nullptr;
    FakeWorld world;
    Player* player = nullptr;
    CameraRig* rig = nullptr;

    explicit PlayerWorldFixture(const Vector3& at = {0, 0.05f, 0}, bool with_rig = true) {
        engine::InputState::get().clear();
        auto r = std::make_unique<engine::Node3D>("Main");
        root = r.get();
        auto p = std::make_unique<Player>();
        p->load_default_model = false;
        p->world = &world;
        p->water_y = -50.0f;  // dry unless a test floods it
        p->clock_override = 0.0;
        player = root->add_child(std::move(p));
        if (with_rig) {
            auto cr = std::make_unique<CameraRig>();
            cr->target = player;
            rig = root->add_child(std::move(cr));
            player->rig = rig;
        }
        tree.set_current_scene(std::move(r));
        player->teleport(at);
    }

    // A static box with its centre and full size.
    engine::StaticBody3D* box(const Vector3& centre, const Vector3& size, const engine::Basis& basis = engine::Basis(1.0f)) {
        auto* b = root->add_child(std::make_unique<engine::StaticBody3D>("Box"));
        b->set_transform({basis, centre});
        b->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f)));
        return b;
    }
    // A floor whose top is at `top`, 60 m square.
    engine::StaticBody3D* floor(float top = 0.0f) { return box({0, top - 0.5f, 0}, {60, 1, 60}); }

    void steps(int n) {
        for (int i = 0; i < n; ++i) tree.process_frame(engine::SceneTree::PHYSICS_STEP);
    }
    void teleport_to(const Vector3& at) { player->teleport(at); }
    Vector3 pos() const { return player->get_global_position(); }
    float hspeed() const {
        const Vector3 v = player->velocity;
        return std::hypot(v.x, v.z);
    }
};

// A code-made character scene registered under `path`: a root, a skeleton named "Skeleton3D" with
// the given game bones (named for the family), and `extra` plain bones first so that bone counts
// and indices differ between rigs.
inline void register_rig(const std::string& path, const std::vector<std::string>& game_bones, bool family_a, int extra = 0) {
    auto scene = std::make_shared<engine::PackedScene>();
    scene->path = path;
    scene->factory = [game_bones, family_a, extra]() -> std::unique_ptr<engine::Node> {
        auto root = std::make_unique<engine::Node3D>("Character");
        auto* s = root->add_child(std::make_unique<engine::Skeleton3D>("Skeleton3D"));
        const int top = s->add_bone(family_a ? std::string(rig::AS_ROOT) : std::string(rig::BIP_ROOT));
        for (int i = 0; i < extra; ++i) s->add_bone("Extra" + std::to_string(i), top);
        // Rest places in skeleton space: pelvis 1 m up, head 1.7 m, shoulders 0.2 m to each side.
        const auto place = [](const std::string& g) -> Vector3 {
            if (g == "Pelvis") return {0, 1.0f, 0};
            if (g == "Head") return {0, 1.7f, 0};
            if (g == "L UpperArm") return {0.2f, 1.45f, 0};
            if (g == "R UpperArm") return {-0.2f, 1.45f, 0};
            if (g == "L Foot") return {0.1f, 0.08f, 0};
            if (g == "R Foot") return {-0.1f, 0.08f, 0};
            return {0, 1.2f, 0};
        };
        for (const std::string& g : game_bones) {
            const std::string name = rig::bone_name(g, family_a);
            if (family_a && name == std::string(rig::AS_ROOT)) continue;  // the family's root is the pelvis
            s->add_bone(name, top, {engine::Basis(1.0f), place(g)});
        }
        if (family_a) s->set_bone_rest(top, {engine::Basis(1.0f), place("Pelvis")});
        return root;
    };
    engine::ResourceLoader::register_resource(path, scene);
}

inline std::vector<std::string> full_body() {
    std::vector<std::string> out;
    for (auto b : rig::GAME_BONES) out.emplace_back(b);
    return out;
}

}  // namespace game::test
