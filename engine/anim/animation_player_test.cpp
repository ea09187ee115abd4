/*
 * Checks playback and clip processing by the values that arrive at bones and blend shapes. Most
 * player tests build a Rig, add small clips whose pose is easy to work out, step time by hand with
 * advance and read the hip's x back; the blend shape test lets a scene tree do the stepping. The
 * remaining tests call the clip functions directly, without any nodes.
 */
#include "engine/anim/animation_player.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/skeleton_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

// A model root holding a skeleton with one bone, a face mesh with one shape and a player.
struct Rig {
    // Owns the whole model until a test hands it to a tree. The raw pointers below refer to its
    // descendants and stay valid after that move, since only the owner changes.
    std::unique_ptr<Node3D> root = std::make_unique<Node3D>("Model");
    Skeleton3D* skel = nullptr;
    MeshInstance3D* face = nullptr;
    AnimationPlayer* player = nullptr;

    Rig() {
        skel = root->add_child(std::make_unique<Skeleton3D>("Skeleton3D"));
        skel->add_bone("Hip");
        face = root->add_child(std::make_unique<MeshInstance3D>("Face"));
        auto mesh = std::make_shared<Mesh>();
        SurfaceArrays a;
        a.positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
        mesh->add_surface(a);
        mesh->add_blend_shape("frown");
        mesh->add_blend_shape("smile");
        BlendShapeDeltas up;
        up.positions = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)};
        // Only shape 1, "smile", gets deltas. With "frown" at index 0, a lookup that ignored the
        // name would drive the wrong weight.
        mesh->surface_set_blend_shape(0, 1, up);
        face->mesh = mesh;
        player = root->add_child(std::make_unique<AnimationPlayer>());
    }
    float hip_x() const { return skel->get_bone_pose_position(0).x; }
};

// A clip holding the hip at x = `x` for one second (two equal keys).
std::shared_ptr<Animation> hold(float x, float length = 1.0f) {
    auto clip = std::make_shared<Animation>();
    clip->length = length;
    AnimationTrack& t = clip->add_track(TrackType::Position, "Skeleton3D", "Hip");
    // Because both keys are equal, the clip's own time has no effect on the result and the hip
    // shows the fade weight alone.
    t.times = {0.0f, length};
    t.values = {Vector4(x, 0, 0, 0), Vector4(x, 0, 0, 0)};
    return clip;
}

// The hip moving from x = 0 to x = 1 over one second.
std::shared_ptr<Animation> ramp() {
    auto clip = std::make_shared<Animation>();
    clip->length = 1.0f;
    AnimationTrack& t = clip->add_track(TrackType::Position, "Skeleton3D", "Hip");
    t.times = {0.0f, 1.0f};
    t.values = {Vector4(0.0f), Vector4(1, 0, 0, 0)};
    return clip;
}

TEST(AnimationPlayer, CrossFadeMixesByElapsedOverBlendTime) {
    Rig rig;
    rig.player->add_animation("idle", hold(0.0f));
    rig.player->add_animation("run", hold(1.0f));
    rig.player->play("idle");
    rig.player->advance(0.1);
    EXPECT_FLOAT_EQ(rig.hip_x(), 0.0f);
    rig.player->play("run", 0.25);
    // Fractions of a 0.25 s fade: each 0.0625 adds a quarter. The fourth step reaches weight 1 and
    // drops the old clip, and the fifth runs without a fade.
    const double steps[] = {0.0625, 0.0625, 0.0625, 0.0625, 0.1};
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (size_t i = 0; i < 5; ++i) {
        rig.player->advance(steps[i]);
        EXPECT_NEAR(rig.hip_x(), expected[i], 1e-5f) << "step " << i;
    }
    EXPECT_EQ(rig.player->get_current_animation(), "run");
    EXPECT_DOUBLE_EQ(rig.player->get_blend_weight(), 1.0);
}

TEST(AnimationPlayer, FadeTimeIgnoresSpeedScaleButClipTimeUsesIt) {
    Rig rig;
    rig.player->add_animation("idle", hold(0.0f));
    rig.player->add_animation("walk", ramp());
    rig.player->speed_scale = 2.0f;
    rig.player->play("idle");
    rig.player->play("walk", 0.5);
    rig.player->advance(0.25);
    EXPECT_NEAR(rig.player->get_blend_weight(), 0.5, 1e-9);
    EXPECT_NEAR(rig.player->get_current_animation_position(), 0.5, 1e-9);
    // The walk position is 0.25 * 2 = 0.5, where the ramp gives 0.5; at weight 0.25 / 0.5 = 0.5
    // against idle's 0 that leaves 0.25.
    EXPECT_NEAR(rig.hip_x(), 0.25f, 1e-5f);  // half of the ramp's 0.5
}

TEST(AnimationPlayer, LoopWrapsAndOneShotStopsAtItsEndOnce) {
    Rig rig;
    rig.player->add_animation("walk", ramp());
    rig.player->set_animation_loop("walk", true);
    rig.player->play("walk");
    rig.player->advance(1.25);
    EXPECT_NEAR(rig.player->get_current_animation_position(), 0.25, 1e-9);
    EXPECT_NEAR(rig.hip_x(), 0.25f, 1e-5f);

    int finished = 0;
    rig.player->animation_finished.connect([&](std::string name) {
        ++finished;
        EXPECT_EQ(name, "walk");
    });
    // Turning the loop off on the shared clip takes effect in mid-play: the next step goes from
    // 0.25 to 2.25, is held at 1.0 and ends the clip.
    rig.player->set_animation_loop("walk", false);
    rig.player->advance(2.0);
    // This step returns early because the clip has already ended, so the signal is not emitted a
    // second time.
    rig.player->advance(1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(rig.player->is_playing());
    EXPECT_NEAR(rig.hip_x(), 1.0f, 1e-6f);
}

TEST(AnimationPlayer, SeekPauseAndPlayFromOffset) {
    Rig rig;
    rig.player->add_animation("walk", ramp());
    rig.player->play_from("walk", 0.6);
    // play_from only sets the state; a step of zero seconds is what writes the pose at 0.6.
    rig.player->advance(0.0);
    EXPECT_NEAR(rig.hip_x(), 0.6f, 1e-5f);
    rig.player->pause();
    rig.player->advance(0.3);
    EXPECT_NEAR(rig.hip_x(), 0.6f, 1e-5f);
    rig.player->play("walk");  // resumes, does not restart
    EXPECT_TRUE(rig.player->is_playing());
    EXPECT_NEAR(rig.player->get_current_animation_position(), 0.6, 1e-9);
    // The seek writes the pose itself, so the hip can be checked without another advance.
    rig.player->seek(9.0);  // clamped to the length
    EXPECT_NEAR(rig.hip_x(), 1.0f, 1e-5f);
    // The name is looked up before any state changes, so a failed start leaves the current clip as
    // it was.
    rig.player->play("missing");  // ignored
    EXPECT_EQ(rig.player->get_current_animation(), "walk");
}

TEST(AnimationPlayer, DrivesBlendShapesByNameInsideTheTree) {
    SceneTree tree;
    Rig rig;
    auto clip = std::make_shared<Animation>();
    clip->length = 1.0f;
    AnimationTrack& t = clip->add_track(TrackType::BlendShape, "Face", "smile");
    t.times = {0.0f, 1.0f};
    t.values = {Vector4(0.0f), Vector4(1, 0, 0, 0)};
    rig.player->add_animation("grin", clip);
    // Playing works before the model is in a tree, as targets are resolved only when values are
    // first written.
    rig.player->play("grin");
    MeshInstance3D* face = rig.face;
    // Attaching the model registers the player's animation hook, which the frame below runs.
    tree.get_root()->add_child(std::move(rig.root));
    tree.process_frame(0.5);  // the tree's animation stage advances the player
    EXPECT_FLOAT_EQ(face->get_blend_shape_value(0), 0.0f);
    EXPECT_NEAR(face->get_blend_shape_value(face->find_blend_shape_by_name("smile")), 0.5f, 1e-5f);
    // The smile moves z by 1 at full weight, so half a second into the one-second ramp gives 0 + 1
    // * 0.5.
    EXPECT_NEAR(face->get_blended_arrays(0).positions[1].z, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(face->mesh->surface_get_arrays(0).positions[1].z, 0.0f);  // shared base untouched
}

TEST(Animation, StripRootTravelRemovesDriftOnceAndStoresTheSpeed) {
    auto clip = std::make_shared<Animation>();
    clip->length = 1.2f;
    AnimationTrack& root = clip->add_track(TrackType::Position, "Skeleton3D", "Pelvis");
    // The root's keys are filled in before the arm is added, because another add_track may
    // invalidate this reference.
    root.times = {0.0f, 0.5f, 1.0f};
    root.values = {Vector4(0, 1, 0, 0), Vector4(0, 1.1f, 1, 0), Vector4(0, 1, 2, 0)};
    AnimationTrack& arm = clip->add_track(TrackType::Position, "Skeleton3D", "Arm");
    arm.times = {0.0f, 0.1f, 0.2f, 0.3f};
    // Four keys with the first two equal, so one is removed. The root track has only three and is
    // below the limit for dropping a key.
    arm.values = {Vector4(1.0f), Vector4(1.0f), Vector4(2.0f), Vector4(3.0f)};

    // The root goes from z = 0 to z = 2 in 1 s, hence a speed of 2. The length was 1.2 and becomes
    // the last key's time, 1.0.
    EXPECT_NEAR(strip_root_travel(*clip, {"Pelvis", "Bip01"}, true), 2.0f, 1e-5f);
    EXPECT_NEAR(clip->tracks[0].values[1].z, 0.0f, 1e-5f);
    EXPECT_NEAR(clip->tracks[0].values[1].y, 1.1f, 1e-5f);  // the bob stays
    EXPECT_NEAR(clip->tracks[0].values[2].z, 0.0f, 1e-5f);
    EXPECT_EQ(clip->tracks[1].key_count(), 3u);
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    // A second pass (another instance of the same model) changes nothing.
    EXPECT_NEAR(strip_root_travel(*clip, {"Pelvis"}, true), 2.0f, 1e-5f);
    EXPECT_EQ(clip->tracks[1].key_count(), 3u);

    Animation still;
    // Without tracks there is no root, so the unmeasured -1 becomes 0.
    EXPECT_FLOAT_EQ(strip_root_travel(still, {"Pelvis"}, false), 0.0f);
}

TEST(AnimationTrack, SamplesClampStepAndShortArcRotation) {
    AnimationTrack t;
    t.times = {0.0f, 1.0f};
    t.values = {Vector4(0.0f), Vector4(2.0f)};
    EXPECT_FLOAT_EQ(t.sample(-1.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(t.sample(0.25f).x, 0.5f);
    EXPECT_FLOAT_EQ(t.sample(5.0f).x, 2.0f);
    t.step = true;
    // Interpolation would give 1.98 here; a step track holds the first key until the second one's
    // time.
    EXPECT_FLOAT_EQ(t.sample(0.99f).x, 0.0f);
    AnimationTrack r;
    r.type = TrackType::Rotation;
    r.times = {0.0f, 1.0f};
    // The same rotation written with opposite signs: the mix must not swing through 360 degrees.
    r.values = {Vector4(0, 0, 0, 1), Vector4(0, 0, 0, -1)};
    // Only the size of w is checked, since q and -q are the same rotation. Mixing the components
    // linearly would give w = 0 halfway.
    EXPECT_NEAR(std::fabs(r.sample(0.5f).w), 1.0f, 1e-5f);
    AnimationTrack empty;
    EXPECT_EQ(empty.sample(0.3f), Vector4(0.0f));
}

}  // namespace
}  // namespace engine
