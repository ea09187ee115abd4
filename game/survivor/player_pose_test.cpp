#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/anim/animation.h"
#include "engine/anim/animation_player.h"
#include "engine/render/material.h"
#include "game/frame/survival.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/ladder_clearance.h"
#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector3;
using test::PlayerWorldFixture;

// A chained rig of the first family: pelvis at 1 m, spine up to the neck and head, each arm
// hanging from its shoulder (upper arm, forearm, hand), each leg from its hip (thigh, calf, foot,
// toe), every bone's rest a pure offset from its parent. Its clips "idle", "walk" and "run" move
// the pelvis forward by 0, 1.2 and 3.0 m a second.
void register_chain_rig(const std::string& path, bool family_a = false) {
    auto scene = std::make_shared<engine::PackedScene>();
    scene->path = path;
    // One set of clips for every instance, as a loaded model shares its clips.
    std::vector<std::pair<std::string, std::shared_ptr<engine::Animation>>> clips;
    const std::string pel = rig::bone_name("Pelvis", family_a);
    for (const auto& [name, speed] : {std::pair<const char*, float>{"idle", 0.0f}, {"walk", 1.2f}, {"run", 3.0f}}) {
        auto clip = std::make_shared<engine::Animation>();
        clip->name = name;
        clip->length = 1.0f;
        auto& t = clip->add_track(engine::TrackType::Position, "Skeleton3D", pel);
        for (int k = 0; k <= 4; ++k) {
            t.times.push_back(0.25f * float(k));
            t.values.emplace_back(0.0f, 1.0f + 0.02f * float(k % 2), speed * 0.25f * float(k), 0.0f);
        }
        clips.emplace_back(name, clip);
    }
    scene->factory = [family_a, clips]() -> std::unique_ptr<engine::Node> {
        auto root = std::make_unique<engine::Node3D>("Character");
        auto* s = root->add_child(std::make_unique<engine::Skeleton3D>("Skeleton3D"));
        const auto add = [&](const char* game, int parent, const Vector3& off) {
            return s->add_bone(rig::bone_name(game, family_a), parent, {engine::Basis(1.0f), off});
        };
        const int pelvis = add("Pelvis", -1, {0, 1.0f, 0});
        const int sp1 = add("Spine1", pelvis, {0, 0.15f, 0});
        const int sp2 = add("Spine2", sp1, {0, 0.2f, 0});
        const int neck = add("Neck", sp2, {0, 0.2f, 0});
        add("Head", neck, {0, 0.15f, 0});
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? 1.0f : -1.0f;  // +x is the character's left
            const bool l = side == 0;
            const int ua = add(l ? "L UpperArm" : "R UpperArm", sp2, {0.2f * x, 0.15f, 0});
            const int fa = add(l ? "L Forearm" : "R Forearm", ua, {0, -0.28f, 0});
            add(l ? "L Hand" : "R Hand", fa, {0, -0.25f, 0});
            const int th = add(l ? "L Thigh" : "R Thigh", pelvis, {0.1f * x, -0.05f, 0});
            const int ca = add(l ? "L Calf" : "R Calf", th, {0, -0.42f, 0});
            const int ft = add(l ? "L Foot" : "R Foot", ca, {0, -0.43f, 0});
            add(l ? "L Toe0" : "R Toe0", ft, {0, -0.05f, 0.12f});
            // Fingers hanging from the hand: the thumb in front, index to pinky from front to back.
            const int hand = s->find_bone(rig::bone_name(l ? "L Hand" : "R Hand", family_a));
            const char sc = l ? 'L' : 'R';
            for (int f = 0; f < 5; ++f) {  // the "Bip01" numbering: 0 thumb .. 4 pinky
                const bool thumb = f == 0;
                Vector3 off = thumb ? Vector3(0.0f, -0.03f, 0.04f) : Vector3(0.0f, -0.08f, 0.03f - 0.02f * float(f - 1));
                int parent = hand;
                const int joints = family_a ? rig::AS_FINGER_JOINTS : rig::BIP_FINGER_JOINTS;
                for (int j = 0; j < joints; ++j) {
                    const std::string name = family_a ? rig::as_finger_bone(thumb ? 4 : f - 1, j + 1, sc) : rig::bip_finger_bone(f, j, sc);
                    parent = s->add_bone(name, parent, {engine::Basis(1.0f), off});
                    off = thumb ? Vector3(0.0f, -0.025f, 0.02f) : Vector3(0.0f, -0.03f, 0.0f);
                }
            }
        }
        auto* ap = root->add_child(std::make_unique<engine::AnimationPlayer>("AnimationPlayer"));
        for (const auto& [name, clip] : clips) ap->add_animation(name, clip);
        return root;
    };
    engine::ResourceLoader::register_resource(path, scene);
}

// The world direction from one bone's joint to another's, as drawn.
Vector3 seg(const Player& p, std::string_view from, std::string_view to) {
    const Vector3 a = p.skel->get_bone_world_transform(p.find_game_bone(from)).origin;
    const Vector3 b = p.skel->get_bone_world_transform(p.find_game_bone(to)).origin;
    return glm::normalize(b - a);
}

struct PosedRig : PlayerWorldFixture {
    explicit PosedRig(bool family_a = false) : PlayerWorldFixture({0, 0.05f, 0}) {
        const std::string path = family_a ? "test://chain_rig_a" : "test://chain_rig";
        static std::set<std::string> registered;
        if (registered.insert(path).second) register_chain_rig(path, family_a);
        floor(0.0f);
        EXPECT_TRUE(player->set_model(path));
        player->facing = 0.0f;
        player->vis_yaw = 0.0f;
        steps(2);
    }
    // The body frame's directions in the world, with the pivot's current rotation.
    Vector3 world_dir(const Vector3& body) const {
        return glm::normalize(player->skel->get_global_transform().basis * (player->body_to_skel * body));
    }
};

TEST(PlayerPose, WetnessByStateDepthAndDrying) {
    struct Row {
        const char* what;
        int state;
        float depth;
        int style;
        float wet0, soak0, floor, dry_mult, seconds;
        float wet, soak;
    };
    for (const Row& r : std::vector<Row>{
             {"swimming soaks all over", Player::SWIM, 3.0f, 3, 0.2f, 0.0f, 0.15f, 1.0f, 0.1f, 1.0f, 2.0f},
             {"deep wading soaks all over", Player::WADE, 1.0f, 3, 0.2f, 0.0f, 0.15f, 1.0f, 0.1f, 1.0f, 2.0f},
             {"shallow wading keeps the higher soak", Player::WADE, 0.4f, 3, 1.0f, 2.0f, 0.15f, 1.0f, 1.0f, 1.0f, 2.0f},
             {"shallow wading soaks to the water", Player::WADE, 0.4f, 3, 0.2f, 0.0f, 0.15f, 1.0f, 0.1f, 1.0f, 0.48f},
             {"old style: shallow wading dries", Player::WADE, 0.4f, 1, 0.5f, 0.3f, 0.15f, 1.0f, 18.0f, 0.4f, 0.3f},
             {"the default never dries below its floor", Player::LAND, 0.0f, 3, 0.15f, 0.0f, 0.15f, 1.0f, 60.0f, 0.15f, 0.0f},
             {"with no floor it is dry in 27 s", Player::LAND, 0.0f, 3, 0.15f, 0.0f, 0.0f, 1.0f, 27.1f, 0.0f, 0.0f},
             {"no drying at a factor of 0", Player::LAND, 0.0f, 3, 0.8f, 2.0f, 0.15f, 0.0f, 30.0f, 0.8f, 2.0f},
             {"the soak stays until 0.16", Player::LAND, 0.0f, 3, 1.0f, 2.0f, 0.15f, 1.0f, 150.0f, 1.0f - 150.0f / 180.0f, 2.0f},
             {"and goes at 0.16", Player::LAND, 0.0f, 3, 1.0f, 2.0f, 0.15f, 1.0f, 152.0f, 1.0f - 152.0f / 180.0f, 0.0f},
             {"below the floor it stays", Player::LAND, 0.0f, 3, 0.05f, 0.0f, 0.15f, 1.0f, 30.0f, 0.05f, 0.0f}}) {
        Player p;
        p.load_default_model = false;
        p.state = r.state;
        p.depth = r.depth;
        p.wet_style = r.style;
        p.wet = r.wet0;
        p.soak_h = r.soak0;
        p.wet_floor = r.floor;
        p.dry_mult = r.dry_mult;
        const int n = int(std::lround(r.seconds * 60.0f));
        for (int i = 0; i < n; ++i) p._update_wet(1.0 / 60);
        EXPECT_NEAR(p.wet, r.wet, 0.004f) << r.what;
        EXPECT_NEAR(p.soak_h, r.soak, 1e-4f) << r.what;
    }
}

// The shadow at the feet shows only while standing or walking on a roof: in the water, on the
// ladder, the raft or in a jump it would lie on the roof under the body, or on nothing.
TEST(PlayerPose, ContactShadowOnlyOnLand) {
    Player p;
    p.load_default_model = false;
    p.set_contact_shadow(std::make_unique<engine::Node3D>("ContactShadow"));
    ASSERT_NE(p.contact_shadow, nullptr);
    EXPECT_EQ(p.contact_shadow->get_parent(), &p);
    struct Case { int state; bool shown; };
    for (const Case c : {Case{Player::LAND, true}, Case{Player::WADE, false}, Case{Player::SWIM, false}, Case{Player::LEAP, false},
                         Case{Player::CLIMB, false}, Case{Player::DROWN, false}, Case{Player::DIVE, false},
                         Case{Player::RAFT, false}, Case{Player::LAND, true}}) {
        p.state = c.state;
        p._update_contact_shadow();
        EXPECT_EQ(p.contact_shadow->is_visible(), c.shown) << Player::STATE_NAMES[size_t(c.state)];
    }
}

TEST(PlayerPose, WetDarkensTheColourButKeepsItsAlpha) {
    Player p;
    p.load_default_model = false;
    auto hair = std::make_shared<engine::StandardMaterial>();
    hair->albedo_color = engine::Color(0.5f, 0.4f, 0.3f, 1.0f);
    auto lash = std::make_shared<engine::StandardMaterial>();
    lash->albedo_color = engine::Color(0.2f, 0.2f, 0.2f, 0.6f);
    p.wet_tints.push_back({hair, hair->albedo_color, 0.9f, 0.5f, 0.58f});
    p.wet_tints.push_back({lash, lash->albedo_color, 0.8f, 0.4f, 0.5f});
    p.state = Player::SWIM;
    p._update_wet(1.0 / 60);
    EXPECT_FLOAT_EQ(hair->albedo_color.a, 1.0f);
    EXPECT_FLOAT_EQ(lash->albedo_color.a, 0.6f);
    EXPECT_NEAR(hair->albedo_color.r, 0.5f * 0.58f, 1e-5f);
    EXPECT_NEAR(lash->albedo_color.g, 0.2f * 0.5f, 1e-5f);
    EXPECT_NEAR(hair->roughness, 0.5f, 1e-5f);
    // Small changes wait: a change under 0.02 without wet-look shaders writes nothing.
    p.state = Player::LAND;
    p.wet_floor = 0.0f;
    p._update_wet(1.0);
    EXPECT_NEAR(p.wet, 1.0f - 1.0f / 180.0f, 1e-5f);
    EXPECT_NEAR(hair->albedo_color.r, 0.5f * 0.58f, 1e-5f);
}

TEST(PlayerPose, SplinePassesItsKeysAndTheArmsAndHeadTrail) {
    const TimedKeys keys = Player::_windup_keys(true, 0.0f);
    // A leap without a walk-up: the first two rows share time 0; the first record stands there.
    const PoseRecord at0 = Player::_spline_pose(keys, 0.0f);
    const PoseRecord stand = Player::_jp_stand();
    for (const auto& [k, d] : stand.keys) EXPECT_NEAR(glm::length(*at0.find(k) - d), 0.0f, 1e-5f) << k;
    // Every later row is met at its time (directions normalised; the last row is returned as it is).
    for (size_t i = 2; i < keys.size(); ++i) {
        const PoseRecord p = Player::_spline_pose(keys, keys[i].first);
        const bool last = i + 1 == keys.size();
        for (const auto& [k, d] : keys[i].second.keys)
            EXPECT_NEAR(glm::length(*p.find(k) - (last ? d : glm::normalize(d))), 0.0f, 1e-4f) << "row " << i << " " << k;
    }
    EXPECT_GT(glm::length(*Player::_spline_pose(keys, 0.01f).find("th_r") - *stand.find("th_r")), 1e-4f)
        << "just after time 0 the pose leaves the stand toward the step";
    // Overlap: arms 0.05 s and the head 0.08 s behind the legs.
    const float t = 0.5f;
    const PoseRecord o = Player::_spline_overlap(keys, t);
    const auto near = [](const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-5f; };
    EXPECT_TRUE(near(*o.find("th_l"), *Player::_spline_pose(keys, t).find("th_l")));
    EXPECT_TRUE(near(*o.find("ua_l"), *Player::_spline_pose(keys, t - 0.05f).find("ua_l")));
    EXPECT_TRUE(near(*o.find("fa_r"), *Player::_spline_pose(keys, t - 0.05f).find("fa_r")));
    EXPECT_TRUE(near(*o.find("neck"), *Player::_spline_pose(keys, t - 0.08f).find("neck")));
    // The key order of the mirrored records, which the jitter reads.
    std::vector<std::string_view> order;
    for (const auto& [k, d] : o.keys) order.push_back(k);
    EXPECT_EQ(order, (std::vector<std::string_view>{"neck", "ua_l", "fa_l", "th_l", "ca_l", "ft_l", "ua_r", "fa_r", "th_r",
                                                   "ca_r", "ft_r"}));
}

TEST(PlayerPose, StrokeTablesAtTheirPhasesAndMirrored) {
    Player p;
    p.load_default_model = false;
    for (const auto* table : {&Player::BREAST_KEYS, &Player::DIVE_KEYS}) {
        for (size_t i = 0; i + 1 < table->size(); ++i) {
            const Player::StrokeKey& row = (*table)[i];
            p.stroke = 3.0f + row.phase;  // whole cycles do not matter
            const PoseRecord r = p._pose_breast(*table);
            EXPECT_NEAR(glm::length(*r.find("ua_l") - row.ua), 0.0f, 1e-4f) << row.phase;
            EXPECT_NEAR(glm::length(*r.find("ca_l") - row.ca), 0.0f, 1e-4f) << row.phase;
            EXPECT_NEAR(glm::length(*r.find("fa_r") - Vector3(-row.fa.x, row.fa.y, row.fa.z)), 0.0f, 1e-4f) << row.phase;
        }
        p.stroke = 0.999f;
        EXPECT_NEAR(glm::length(*p._pose_breast(*table).find("ua_l") - (*table)[0].ua), 0.0f, 1e-3f);
    }
    // Treading follows the wall clock only.
    p.clock_override = 12.5;
    p.stroke = 0.1f;
    const PoseRecord a = p._pose_tread();
    p.stroke = 0.7f;
    EXPECT_NEAR(glm::length(*p._pose_tread().find("th_l") - *a.find("th_l")), 0.0f, 1e-6f);
}

TEST(PlayerPose, FlightStylesAndTheFeetFirstEntry) {
    // Style 1 raises the forearm across toward the face on the right for sign +1, on the left for -1.
    for (const float sgn : {1.0f, -1.0f}) {
        const PoseRecord p = Player::_jp_flight(5.0f, 1.0f, sgn, 1, 2.0f);  // late: the arms have settled
        const Vector3 raised_l = *p.find("fa_l"), raised_r = *p.find("fa_r");
        EXPECT_EQ(raised_r.y > 0.5f, sgn > 0.0f) << sgn;
        EXPECT_EQ(raised_l.y > 0.5f, sgn < 0.0f) << sgn;
    }
    Player pl;
    pl.load_default_model = false;
    pl.leap.valid = true;
    pl.leap.ph = 6;
    pl.leap.t = 1.0f;
    pl.leap.head = false;
    pl.leap.vin = 10.0f;
    const Vector3 spread = glm::normalize(*Player::_jp_spread().find("ua_l"));
    const Vector3 thrown = glm::normalize(*Player::_jp_thrown().find("ua_l"));
    pl.leap.v = {0, -6.0f, 0};  // still 60 % of the entry speed: thrown
    EXPECT_NEAR(glm::length(*pl._pose_leap().find("ua_l") - thrown), 0.0f, 1e-4f);
    pl.leap.v = {0, -1.0f, 0};  // 10 %: spread
    EXPECT_NEAR(glm::length(*pl._pose_leap().find("ua_l") - spread), 0.0f, 1e-4f);
}

TEST(PlayerPose, AppliedPosesPointTheLimbsAndSkipMissingBones) {
    PosedRig w;
    Player& p = *w.player;
    ASSERT_NE(p.skel, nullptr);
    // Treading water: every chain of the record points where the record says, in the world.
    p.water_y = 1.2f;
    p._set_state(Player::SWIM);
    w.steps(3);
    ASSERT_GT(p.poses_applied, 0);
    const PoseRecord rec = p._state_pose();
    for (const Player::Chain& c : Player::CHAINS) {
        const Vector3* d = rec.find(c.key);
        ASSERT_NE(d, nullptr) << c.key;
        EXPECT_GT(glm::dot(seg(p, c.bone, c.child), w.world_dir(*d)), 0.995f) << c.key;
    }
    // A zero direction and a missing bone leave the bone at rest; the others still turn.
    const int ua = p.find_game_bone("L UpperArm");
    const engine::Basis rest = p.skel->get_bone_global_rest(ua).basis;
    p.skel->reset_bone_poses();
    p._aim(ua, p.find_game_bone("L Forearm"), Vector3(0.0f));
    p._aim(-1, p.find_game_bone("L Forearm"), Vector3(1, 0, 0));
    p._aim(ua, 999, Vector3(1, 0, 0));
    EXPECT_NEAR(glm::length(p.skel->get_bone_global_pose(ua).basis[0] - rest[0]), 0.0f, 1e-6f);
    // Back on land the clips take over and the pivot stands at 0.95 again.
    p._set_state(Player::LAND);
    const int before = p.poses_applied;
    w.steps(2);
    EXPECT_EQ(p.poses_applied, before);
    EXPECT_NEAR(p.pivot->get_position().y, Player::PIVOT_H, 1e-6f);
}

TEST(PlayerPose, HipHeightAndPitchByState) {
    PosedRig w;
    Player& p = *w.player;
    // The leap sets the hips directly from its record.
    p._set_state(Player::LEAP);
    p.leap.valid = true;
    p.leap.hoff = 0.7f;
    p.leap.pitch = 0.5f;
    p._pose_frame(1.0 / 60);
    EXPECT_NEAR(p.pivot->get_position().y, 0.7f, 1e-5f);
    // Treading water: the hips 0.48 m under the surface, whatever the body origin does.
    p.teleport({0, 2.0f, 0});
    p.water_y = 3.0f;
    p._set_state(Player::SWIM);
    p.velocity = Vector3(0.0f);
    for (int i = 0; i < 120; ++i) p._pose_frame(1.0 / 60);
    EXPECT_NEAR(p.get_global_position().y + p.pivot->get_position().y, 3.0f - 0.48f, 0.01f);
    EXPECT_NEAR(p.shown_pitch, 0.22f, 0.01f);
    // Drowning sinks the stroke at least 0.5 a second even while moving.
    p.swim_blend = 1.0f;
    p._set_state(Player::DROWN);
    p.velocity = {1.2f, 0, 0};
    for (int i = 0; i < 60; ++i) p._pose_frame(1.0 / 60);
    EXPECT_LE(p.swim_blend, 0.5f + 1e-4f);
}

TEST(PlayerPose, WalkAndRunWithAGapBetweenThemAndStrippedClips) {
    PosedRig w;
    Player& p = *w.player;
    ASSERT_NE(p.anim, nullptr);
    EXPECT_NEAR(p.natural_walk, 1.2f, 1e-3f);
    EXPECT_NEAR(p.natural_run, 3.0f, 1e-3f);
    struct Row {
        float speed;
        const char* clip;
    };
    // Up past 2.4 to run; it takes 2.1 or less to walk again.
    for (const Row& r : std::vector<Row>{{0.1f, "idle"}, {1.0f, "walk"}, {2.3f, "walk"}, {2.5f, "run"}, {2.2f, "run"},
                                         {2.1f, "walk"}, {0.1f, "idle"}}) {
        p._choose_clip(r.speed);
        EXPECT_EQ(p.current_anim, r.clip) << r.speed;
    }
    p._choose_clip(2.5f);
    EXPECT_NEAR(p.anim->speed_scale, 2.5f / 3.0f, 1e-5f) << "the run's feet match the ground";
    p._choose_clip(2.2f);
    EXPECT_NEAR(p.anim->speed_scale, 0.8f, 1e-5f) << "run clamped to 0.8..1.5";
    p._choose_clip(0.5f);
    EXPECT_NEAR(p.anim->speed_scale, 0.6f, 1e-5f) << "walk clamped to 0.6..1.8";
    // The clips are shared: a second model of the same scene reads the stored speed.
    auto clip = p.anim->get_animation("walk");
    const float stored = clip->natural_speed;
    PosedRig w2;
    EXPECT_NEAR(w2.player->natural_walk, 1.2f, 1e-3f);
    EXPECT_EQ(w2.player->anim->get_animation("walk")->natural_speed, stored);
}

TEST(PlayerPose, TheSecondRigFamilyStripsItsOwnPelvis) {
    PosedRig w(true);
    ASSERT_TRUE(w.player->rig_as);
    EXPECT_NEAR(w.player->natural_run, 3.0f, 1e-3f);
}

TEST(PlayerReach, TwoBoneSolveReachesBendsByThePoleAndStretchesTowardFarTargets) {
    PosedRig w;
    Player& p = *w.player;
    engine::Skeleton3D& s = *p.skel;
    const std::array<int, 3> arm = p._arm(1);
    const auto pos = [&](int b) { return s.get_bone_global_pose(b).origin; };
    struct Row {
        const char* what;
        Vector3 target, pole;
        bool in_reach;
    };
    for (const Row& r : std::vector<Row>{{"in front", {0.3f, 1.3f, 0.35f}, {0, -1, -0.3f}, true},
                                         {"overhead", {0.25f, 1.75f, 0.1f}, {0, 0, -1}, true},
                                         {"low to the side", {0.45f, 1.1f, 0.1f}, {0, 0, -1}, true},
                                         {"too far", {1.5f, 1.3f, 0.8f}, {0, -1, 0}, false}}) {
        s.reset_bone_poses();
        const Vector3 sh = pos(arm[0]);
        p._ik(arm[0], arm[1], arm[2], r.target, r.pole);
        if (r.in_reach) {
            EXPECT_LT(glm::length(pos(arm[2]) - r.target), 1e-3f) << r.what;
            // The elbow lies on the pole's side of the shoulder-to-hand line.
            const Vector3 line = glm::normalize(r.target - sh);
            const Vector3 bend = pos(arm[1]) - sh - line * glm::dot(pos(arm[1]) - sh, line);
            EXPECT_GT(glm::dot(bend, r.pole - line * glm::dot(r.pole, line)), 0.0f) << r.what;
        } else {
            const Vector3 hand = pos(arm[2]) - sh;
            EXPECT_GT(glm::dot(glm::normalize(hand), glm::normalize(r.target - sh)), 0.9999f) << r.what;
            EXPECT_NEAR(glm::length(hand), 0.999f * 0.53f, 2e-3f) << "99.9 % straight";
        }
    }
    // A pole along the limb's line bends the elbow toward skeleton-space up.
    s.reset_bone_poses();
    const Vector3 sh = pos(arm[0]);
    const Vector3 target = sh + Vector3(0.4f, 0.0f, 0.0f);
    p._ik(arm[0], arm[1], arm[2], target, Vector3(1, 0, 0));
    EXPECT_GT(pos(arm[1]).y, sh.y + 0.05f);
    EXPECT_LT(glm::length(pos(arm[2]) - target), 1e-3f);
}

TEST(PlayerReach, FingersCurlToTheirGripAndTheWristTurnsAtMostItsLimit) {
    PosedRig w;
    Player& p = *w.player;
    ASSERT_NE(p.hand_grip, nullptr);
    HandGrip& g = *p.hand_grip;
    ASSERT_TRUE(g.ready_ok);
    EXPECT_TRUE(g.rb);
    engine::Skeleton3D& s = *p.skel;
    // Eased toward the target at rate 14: after a second the curl is there.
    g.grip_l = 0.3f;
    g.grip_r = 1.0f;
    for (int i = 0; i < 60; ++i) g._process_modification(s, 1.0 / 60);
    const auto turned = [&](const char* name) {
        const int b = s.find_bone(name);
        const engine::Quaternion d = glm::inverse(engine::quat_from_basis(s.get_bone_rest(b).basis)) * s.get_bone_pose_rotation(b);
        return 2.0f * std::acos(engine::clampf(std::abs(d.w), 0.0f, 1.0f));
    };
    EXPECT_NEAR(turned("Bip01 L Finger1"), 0.3f * 1.25f, 1e-3f);
    EXPECT_NEAR(turned("Bip01 L Finger11"), 0.3f * 1.6f, 1e-3f);
    EXPECT_NEAR(turned("Bip01 L Finger12"), 0.3f * 1.1f, 1e-3f);
    EXPECT_NEAR(turned("Bip01 R Finger41"), 1.6f * 1.08f, 1e-3f) << "the pinky's second joint at a fist";
    // The fingers fold toward the palm's side (the thumb's side).
    // The wrist: a bar 90 degrees off the knuckles turns the hand 1.3 rad; a reversed bar not at all.
    s.reset_bone_poses();
    const int hand = p.bone("L Hand");
    const Vector3 k = g.knuckle_axis(s, 0);
    const Vector3 perp = engine::safe_normalize(glm::cross(k, Vector3(0, 1, 0)));
    p._align_wrist(0, hand, perp);
    EXPECT_NEAR(std::acos(engine::clampf(glm::dot(g.knuckle_axis(s, 0), k), -1.0f, 1.0f)), 1.3f, 1e-3f);
    s.reset_bone_poses();
    p._align_wrist(0, hand, -k);
    EXPECT_NEAR(glm::dot(g.knuckle_axis(s, 0), k), 1.0f, 1e-5f);
    // The grip solve puts the grip point, not the wrist, on the target.
    s.reset_bone_poses();
    const Vector3 target_w = p.skel->get_global_transform().xform(Vector3(0.3f, 1.3f, 0.35f));
    p._grip_ik(1, target_w, Vector3(1, 0, 0), Vector3(0, -1, 0));
    EXPECT_LT(glm::length(p.grip_world(1) - target_w), 0.02f) << "two passes bring the palm within 2 cm";
    const Vector3 wrist = p.skel->get_global_transform().xform(s.get_bone_global_pose(hand).origin);
    EXPECT_GT(glm::length(wrist - target_w), 0.05f) << "the wrist stays short of the bar";
}

TEST(PlayerReach, OverlayLayersFollowWarmthHealthAndBreath) {
    PosedRig w;
    Player& p = *w.player;
    Survival needs;
    p.survival = &needs;
    struct Row {
        double warmth, health;
        float cold, hurt;
    };
    for (const Row& r : std::vector<Row>{{38, 38, 0, 0}, {16, 100, 1, 0}, {27, 100, 0.5f, 0}, {100, 15, 0, 1}}) {
        needs.warmth = r.warmth;
        needs.health = r.health;
        p._cold_k = p._hurt_k = 0.0f;
        for (int i = 0; i < 180; ++i) p._land_overlay();  // 3 s at 60 Hz: 0.8 a second reaches any target
        EXPECT_NEAR(p._cold_k, r.cold, 1e-4f) << r.warmth;
        EXPECT_NEAR(p._hurt_k, r.hurt, 1e-4f) << r.health;
    }
    needs.warmth = needs.health = 100;
    // Winded below 20 stamina, until it climbs above 65; hands to the knees only when still on land.
    const auto run = [&](float stamina, int frames) {
        p.stamina = stamina;
        for (int i = 0; i < frames; ++i) p._land_overlay();
    };
    run(19.0f, 60);
    EXPECT_TRUE(p._winded);
    EXPECT_NEAR(p._wind_k, 1.0f, 1e-4f);
    run(60.0f, 1);
    EXPECT_TRUE(p._winded) << "stays winded while stamina refills to 65";
    p.velocity = {0.5f, 0, 0};
    run(60.0f, 60);
    EXPECT_NEAR(p._wind_k, 0.0f, 1e-4f) << "walking does not bend to the knees";
    p.velocity = Vector3(0.0f);
    run(66.0f, 1);
    EXPECT_FALSE(p._winded);
    // Out of land and wading water every layer is off at once.
    needs.warmth = 0;
    run(50.0f, 120);
    EXPECT_GT(p._cold_k, 0.9f);
    p._set_state(Player::SWIM);
    p._land_overlay();
    EXPECT_EQ(p._cold_k, 0.0f);
    p.survival = nullptr;
}

TEST(PlayerSounds, FootfallsByDistanceWithoutFeetAndTheHeartbeatByBreath) {
    // No model: footfalls every 0.75 m below 2 m/s, every 1.05 m above (the count restarts at each
    // step, so a step takes whole frames); none at 0.35 m/s or less.
    struct Row {
        float speed;
        double seconds;
        int steps;
    };
    for (const Row& r : std::vector<Row>{{1.5f, 3.2, 6}, {3.0f, 2.4, 6}, {0.35f, 3.0, 0}}) {
        PlayerWorldFixture w;
        w.floor();
        w.steps(30);
        Player& p = *w.player;
        ASSERT_TRUE(p.is_on_floor());
        p.steps_heard = 0;
        p.velocity = {r.speed, 0.0f, 0.0f};
        const int n = int(std::lround(r.seconds * 60.0));
        for (int i = 0; i < n; ++i) p._sounds(1.0 / 60);
        EXPECT_EQ(p.steps_heard, r.steps) << r.speed;
    }
    // The heartbeat: with 4 s of air a beat every 0.82 s, with none every 0.4 s; the first at once.
    for (const auto& [air, every] : {std::pair<float, double>{4.0f, 0.82}, {0.0f, 0.4}}) {
        Player p;
        p.load_default_model = false;
        p.state = Player::DIVE;
        p.breath = air;
        p._sounds(1.0 / 60);
        EXPECT_EQ(p.beats_heard, 1) << "at once";
        const int n = int(std::lround(every * 10.0 * 60.0));
        for (int i = 0; i < n; ++i) p._sounds(1.0 / 60);
        EXPECT_NEAR(p.beats_heard, 11, 1) << air;
        p.state = Player::SWIM;
        p._sounds(1.0 / 60);
        EXPECT_EQ(p._snd_beat, 0.0f);
    }
}

TEST(PlayerSounds, AFootTouchingDownIsHeardOnceUntilItLiftsAgain) {
    PosedRig w;
    Player& p = *w.player;
    engine::Skeleton3D& s = *p.skel;
    const int lf = p.find_game_bone("L Foot");
    const Vector3 rest = s.get_bone_pose_position(lf);
    const auto foot_at = [&](float dy) {
        s.set_bone_pose_position(lf, rest + Vector3(0.0f, dy, 0.0f));
        return p._foot_down();
    };
    // Settle the floor estimate on the resting foot, then lift and lower it.
    for (int i = 0; i < 10; ++i) foot_at(0.0f);
    EXPECT_EQ(foot_at(0.1f), 0);
    EXPECT_EQ(foot_at(0.0f), 1);
    EXPECT_EQ(p.last_foot, 0);
    EXPECT_EQ(foot_at(0.03f), 0) << "hovering between 12 and 45 mm neither lands nor lifts";
    EXPECT_EQ(foot_at(0.0f), 0);
    EXPECT_EQ(foot_at(0.05f), 0);
    EXPECT_EQ(foot_at(0.0f), 1);
}

TEST(PlayerSounds, TheTorchIsHeldOnlyWhereTheHoldRunsAndOnlyOnLandOrWading) {
    // {named-joint rig with fingers, Bip01 with fingers, Bip01 without} x {LAND, WADE, SWIM}: the
    // survivor places the holder itself on foot on every rig with a hand grip; in the water, and on
    // a model without fingers, `torch_held` stays false, so the torch's own update keeps placing it.
    struct Rig {
        const char* path;
        bool family_a, fingers;
    };
    test::register_rig("test/rigs/no_fingers", test::full_body(), false, 0);
    for (const Rig& r : std::vector<Rig>{{"test://chain_rig_a", true, true}, {"test://chain_rig", false, true},
                                         {"test/rigs/no_fingers", false, false}}) {
        for (int st : {Player::LAND, Player::WADE, Player::SWIM}) {
            PosedRig w(r.family_a);
            Player& p = *w.player;
            if (std::string(r.path) == "test/rigs/no_fingers") { ASSERT_TRUE(p.set_model(r.path)); }
            auto holder = std::make_unique<engine::Node3D>("Holder");
            holder->set_top_level(true);
            engine::Node3D* h = w.root->add_child(std::move(holder));
            w.world.torch = 30.0;
            w.world.holder = h;
            if (st == Player::SWIM) {
                p.water_y = 3.0f;
                p.teleport({0, 3.0f - Player::SWIM_ORIGIN, 0});
            }
            p._set_state(st);
            p.torch_held = false;
            h->set_global_position({0, -50, 0});
            w.tree.process_frame(1.0 / 60);
            const bool want = r.fingers && st != Player::SWIM;
            EXPECT_EQ(p.torch_held, want) << r.path << " state " << st;
            if (want) {
                EXPECT_NEAR(glm::length(h->get_global_position() - p.get_global_position()), 1.4f, 0.5f) << "in front of the shoulder";
            } else {
                EXPECT_EQ(h->get_global_position().y, -50.0f) << r.path << " state " << st;
            }
        }
    }
}

// The drawn grip point of a hand (1 left, -1 right): where the skeleton is drawn this frame.
Vector3 drawn_grip(const Player& p, int side) {
    return p.skel->get_global_transform_interpolated().xform(p.hand_grip->grip_point(*p.skel, side > 0 ? 0 : 1, true));
}

// Frames of 1.25 physics steps: the body is drawn a quarter, a half, three quarters and none of
// the way between two steps in turn.
constexpr double UNEVEN_FRAME = engine::SceneTree::PHYSICS_STEP * 1.25;

TEST(PlayerHeld, TheTorchStaysInTheDrawnHandOnEveryRigFamily) {
    // Walking with a lit torch: the stick is held 0.42 m below its flame end, and that point is the
    // drawn right hand's grip on both rig families in every frame, between physics steps too.
    for (bool family_a : {true, false}) {
        PosedRig w(family_a);
        Player& p = *w.player;
        engine::Node3D* h = w.root->add_child(std::make_unique<engine::Node3D>("Holder"));
        h->set_top_level(true);
        h->set_physics_interpolation(false);
        w.world.torch = 30.0;
        w.world.holder = h;
        p.move_input = {0.0f, -1.0f};
        float worst = 0.0f;
        int held = 0;
        for (int i = 0; i < 40; ++i) {
            w.tree.process_frame(UNEVEN_FRAME);
            if (i < 8 || !p.torch_held) continue;
            ++held;
            const engine::Transform3D t = h->get_global_transform();
            const Vector3 in_hand = t.origin - glm::normalize(t.basis[1]) * 0.42f;
            worst = std::max(worst, glm::length(in_hand - drawn_grip(p, -1)));
        }
        const Vector3 v = p.get_real_velocity();
        EXPECT_GT(std::hypot(v.x, v.z), 1.0f) << "walking";
        EXPECT_EQ(held, 32) << "family a " << family_a;
        EXPECT_LT(worst, 0.003f) << "family a " << family_a;
    }
}

TEST(PlayerHeld, ThePaddleStaysInTheDrawnHandsAndClearOfTheDeck) {
    // Kneeling on a raft under way, paddling, on both rig families: the paddle's shaft runs through
    // both drawn grips in every frame; where it comes down past the deck it is outside the outermost
    // plank and the cross beams' ends by the shaft's radius; the legs stay on top of the deck.
    for (bool family_a : {true, false}) {
        PosedRig w(family_a);
        Player& p = *w.player;
        auto r = std::make_unique<Raft>();
        r->level = 0.0f;
        Raft* raft = w.root->add_child(std::move(r));
        raft->set_global_position({0.0f, 0.0f, 0.0f});
        w.world.the_raft = raft;
        p.water_y = 0.0f;
        p.teleport(raft->deck_point());
        p._set_state(Player::RAFT);
        p.move_input = {0.0f, -1.0f};
        float off_lower = 0.0f, off_upper = 0.0f, deck_gap = 1.0f, beam_gap = 1.0f, leg_low = 1.0f;
        for (int i = 0; i < 150; ++i) {
            w.tree.process_frame(UNEVEN_FRAME);
            if (i < 30) continue;
            ASSERT_TRUE(p.paddle->is_visible());
            const engine::Transform3D t = p.paddle->get_global_transform();
            const Vector3 axis = glm::normalize(t.basis[1]);
            const auto off_shaft = [&](const Vector3& q) { return glm::length(glm::cross(q - t.origin, axis)); };
            off_lower = std::max(off_lower, off_shaft(drawn_grip(p, -1)));
            off_upper = std::max(off_upper, off_shaft(drawn_grip(p, 1)));
            // The shaft in the raft's frame as drawn, where it passes the deck's top and the beams' undersides.
            const engine::Transform3D inv = raft->get_global_transform_interpolated().affine_inverse();
            const Vector3 o = inv.xform(t.origin), a = glm::normalize(inv.basis * axis);
            const auto across_at = [&](float y) { return std::abs(o.x + a.x * (y - o.y) / a.y); };
            deck_gap = std::min(deck_gap, across_at(Raft::DECK) - Raft::DECK_HALF_W - 0.02f);
            beam_gap = std::min(beam_gap, across_at(Raft::DECK - Raft::BEAM_DEPTH) - Raft::BEAM_HALF_W - 0.02f);
            const engine::Transform3D at_step = raft->get_global_transform().affine_inverse();
            for (const char* b : {"L Calf", "R Calf", "L Foot", "R Foot", "L Toe0", "R Toe0"})
                leg_low = std::min(leg_low, at_step.xform(p.skel->get_bone_world_transform(p.find_game_bone(b)).origin).y - Raft::DECK);
        }
        EXPECT_GT(raft->get_real_velocity().z * raft->get_real_velocity().z + raft->get_real_velocity().x * raft->get_real_velocity().x, 0.5f)
            << "under way";
        EXPECT_NEAR(p.paddle_k, 1.0f, 1e-3f);
        EXPECT_LT(off_lower, 0.003f) << "family a " << family_a;
        EXPECT_LT(off_upper, 0.02f) << "family a " << family_a;
        EXPECT_GT(deck_gap, 0.0f) << "family a " << family_a;
        EXPECT_GT(beam_gap, 0.0f) << "family a " << family_a;
        EXPECT_GT(leg_low, 0.0f) << "family a " << family_a;
    }
}

TEST(PlayerHeld, TheClimbingBodyStaysClearOfTheRungsAndRails) {
    // Up a wall ladder from the water and over the top, on both rig families: the flesh round the
    // spine, thighs, calves and upper arms never reaches into a rung or a rail (the hands and feet
    // hold and stand on them).
    for (bool family_a : {true, false}) {
        PosedRig w(family_a);
        Player& p = *w.player;
        w.box({0, 5.0f, -10.0f}, {20, 10, 20});  // the building's wall faces +z at z = 0, roof at 10
        p.water_y = 3.0f;
        LadderRecord& l = w.world.ladder;
        l.valid = true;
        l.wall = {0, 0, 0};
        l.n = {0, 0, 1};
        l.tan = {1, 0, 0};
        l.rung0 = -0.85f;
        l.step = 0.3f;
        l.rail = 0.26f;
        l.out = 0.44f;
        l.bottom = 0.0f;
        l.top_y = 11.25f;
        l.inside = {0, 10.0f, -1.0f};
        p.teleport({0, 3.0f - Player::SWIM_ORIGIN, 1.0f});
        p._set_state(Player::SWIM);
        w.steps(2);
        p._ladder = l;
        p._start_climb();
        ASSERT_EQ(p.state, Player::CLIMB);
        float rungs = LadderClearance::NONE, rails = LadderClearance::NONE;
        std::string rung_part, rail_part;
        int frames = 0;
        for (; p.state == Player::CLIMB && frames < 3000; ++frames) {
            w.tree.process_frame(UNEVEN_FRAME);
            if (p.climb.phase == 0) continue;  // still reaching for the ladder from the water
            const LadderClearance c = ladder_clearance(p, l);
            if (c.rungs < rungs) rungs = c.rungs, rung_part = c.rung_part;
            if (c.rails < rails) rails = c.rails, rail_part = c.rail_part;
        }
        EXPECT_EQ(p.state, Player::LAND) << "family a " << family_a << " over the top in " << frames << " frames";
        EXPECT_GT(rungs, 0.0f) << "family a " << family_a << ", nearest " << rung_part;
        EXPECT_GT(rails, 0.0f) << "family a " << family_a << ", nearest " << rail_part;
    }
}

}  // namespace
}  // namespace game
