// A crowd's animation frame: 20 characters of 66 bones, each with a player cross-fading between
// two 50-track clips and one modifier, stepped by the tree's animation and post-process stages.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/animation_player.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

// TRACKS must stay at or below BONES, since track t drives bone t; bones 50 to 65 have no track.
constexpr int BONES = 66;
constexpr int TRACKS = 50;
constexpr int KEYS = 30;

// "b<i>"; built by appending (GCC 12 warns falsely about `"b" + std::to_string(i)`).
std::string bone(int i) {
    std::string s = "b";
    s += std::to_string(i);
    return s;
}

class Tilt : public SkeletonModifier3D {
public:
    void _process_modification(Skeleton3D& s, double) override {
        // Bone 5 is among the keyed bones, so the player rewrites its rotation each frame before
        // this turn of 0.2 rad is put in front of it.
        s.set_bone_pose_rotation(5, glm::angleAxis(0.2f, Vector3(1, 0, 0)) * s.get_bone_pose_rotation(5));
    }
};

std::shared_ptr<Animation> make_clip(float phase) {
    auto clip = std::make_shared<Animation>();
    clip->length = 1.0f;
    clip->loop = true;
    for (int t = 0; t < TRACKS; ++t) {
        // The reference points into the clip's track vector and is used only until the next
        // add_track, which may move the tracks.
        AnimationTrack& tr = clip->add_track(TrackType::Rotation, "Skeleton3D", bone(t));
        for (int k = 0; k < KEYS; ++k) {
            // Dividing by KEYS - 1 puts the last key at 29 / 29 = 1.0, exactly the clip's length.
            const float time = float(k) / float(KEYS - 1);
            const Quaternion q = glm::angleAxis(std::sin(time * 6.28f + phase + float(t)) * 0.5f, Vector3(0, 0, 1));
            tr.times.push_back(time);
            tr.values.emplace_back(q.x, q.y, q.z, q.w);
        }
    }
    return clip;
}

void BM_CrowdAnimationFrame(benchmark::State& state) {
    SceneTree tree;
    auto walk = make_clip(0.0f);
    auto run = make_clip(1.0f);
    std::vector<AnimationPlayer*> players;
    for (int c = 0; c < 20; ++c) {
        auto* root = tree.get_root()->add_child(std::make_unique<Node3D>("Char"));
        auto* skel = root->add_child(std::make_unique<Skeleton3D>("Skeleton3D"));
        // Builds a binary tree: bones 1 and 2 hang from 0, bones 3 and 4 from 1, and parents are
        // added before their children.
        for (int b = 0; b < BONES; ++b) skel->add_bone(bone(b), b == 0 ? -1 : (b - 1) / 2);
        skel->add_child(std::make_unique<Tilt>());
        auto* p = root->add_child(std::make_unique<AnimationPlayer>());
        p->add_animation("walk", walk);
        p->add_animation("run", run);
        p->play("walk");
        players.push_back(p);
    }
    int frame = 0;
    for (auto _ : state) {
        // A switch every 30 frames is one per 0.5 s, and each fade takes 0.25 s, so about half of
        // the frames after the first switch mix two clips.
        if (++frame % 30 == 0)
            for (AnimationPlayer* p : players) p->play(p->get_current_animation() == "walk" ? "run" : "walk", 0.25);
        tree.process_frame(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_CrowdAnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
