/*
 * Checks the ambience at three depths. The pure functions are compared with levels worked out by
 * hand, the loops are then run through GameAudio and the audio server to measure the sound that
 * comes out, and last a real craft in a run scene must reach the craft feedback. The offline test
 * drives time itself in steps of 1/60 s, so its fades come out the same on each run.
 */
#include "game/services/world_ambience.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/test_user_dir.h"
#include "game/services/game_audio.h"
#include "game/services/services_test_support.h"

namespace game {
namespace {

TEST(WorldAmbience, LoopTargetsFromWorldState) {
    const double wind = 0.4, rain = 0.8;
    const double wind_out = 0.25 + 0.35 * wind;  // at the water's height
    // The inputs are given in the order of the struct: storm, height, diving, rain, indoor, wind.
    // A row lists only the loops it is about; the others go unchecked.
    struct Row {
        const char* what;
        AmbienceInputs in;
        std::vector<std::pair<const char*, double>> want;
        double indoor;
    };
    // The diving row has a full roof as well: its loops keep the factor 0.4, while the muffling it
    // expects is 0. At -3 m the height counts as 0, and only the 0.12 floor of "amb_water" is
    // left.
    const Row rows[] = {
        {"outdoors, clear",
         {0.0, 0.0, false, rain, 0.0, wind},
         {{"amb_rain", 0.75 * rain}, {"amb_storm", 0.0}, {"amb_wind", wind_out}, {"amb_water", 0.92}, {"amb_under", 0.0}},
         0.0},
        {"under a roof, clear",
         {0.0, 0.0, false, rain, 1.0, wind},
         {{"amb_rain", 0.75 * 0.4 * rain}, {"amb_wind", 0.4 * wind_out}, {"amb_water", 0.92}},
         1.0},
        {"diving in a storm",
         {0.5, -3.0, true, rain, 1.0, wind},
         {{"amb_rain", 0.25 * 0.75 * rain * 0.4},
          {"amb_storm", 0.5 * 0.3 * 0.4},
          {"amb_water", 0.12},
          {"amb_under", 0.9},
          {"bubbles_loop", 0.35}},
         0.0},
        {"30 m above the water",
         {0.0, 30.0, false, rain, 0.0, wind},
         {{"amb_water", 0.12}, {"amb_wind", 0.5 + 0.35 * wind}},
         0.0},
        {"storm of 0.6",
         {0.6, 4.5, false, rain, 0.0, wind},
         {{"amb_rain", 0.75 * 0.7 * rain},
          {"amb_storm", 0.54},
          {"amb_wind_storm", 0.36},
          {"amb_water", 0.5 * 0.8 + 0.12}},
         0.0},
    };
    for (const Row& r : rows) {
        const AmbienceMix m = ambience_mix(r.in);
        for (const auto& [id, level] : r.want) EXPECT_NEAR(m.level(id), level, 1e-9) << r.what << " " << id;
        EXPECT_DOUBLE_EQ(m.indoor, r.indoor) << r.what;
    }
}

TEST(WorldAmbience, TarpsFarSoundsAndCraftSequences) {
    // Rain and storm add up to 1.5, capped at 1, whose logarithm is 0: the loudest a tarp gets is
    // -9 dB.
    EXPECT_NEAR(tarp_volume_db(tarp_level(1.0, 0.5)), -9.0, 1e-9);
    EXPECT_NEAR(tarp_volume_db(tarp_level(0.0, 0.0)), -69.0, 1e-9);  // 0 counts as 0.001
    EXPECT_LT(tarp_level(0.01, 0.01), 0.03);                         // paused
    EXPECT_EQ(far_candidates(1, false), (std::vector<std::string>{"siren_far", "loudspeaker_far", "alarm_far"}));
    EXPECT_EQ(far_candidates(3, false), (std::vector<std::string>{"siren_far", "heli", "groan_far", "groan_far"}));
    // Day 5 would offer the helicopter, but one is already flying.
    EXPECT_EQ(far_candidates(5, true), (std::vector<std::string>{"groan_far", "groan_far"}));
    EXPECT_EQ(far_candidates(7, false), (std::vector<std::string>{"groan_far", "groan_far"}));
    EXPECT_EQ(craft_sounds("raft"), (std::vector<std::string>{"wood_hit", "hammer", "hammer", "wood_hit"}));
    EXPECT_EQ(craft_sounds("unknown_recipe"), (std::vector<std::string>{"hammer", "hammer", "hammer"}));
}

// The mix rendered offline: the loops reach the world's targets at their glide rate and are
// heard; once silenced they fade out, stop and the mix is quiet.
TEST(WorldAmbience, LevelsInTheOfflineMix) {
    TestUserDir dir;
    ScopedEnv env;
    env.set("BF_GPU_GUARD", nullptr);
    ScopedPlatform platform;
    engine::AudioServer server;
    engine::SceneTree tree;
    GameAudio* audio = tree.add_service(std::make_unique<GameAudio>());
    // One step moves the loop levels in the tree first, then updates the players, then flushes the
    // server, so a render afterwards hears the current levels.
    auto run = [&](double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            tree.process_frame(1.0 / 60);
            engine::AudioPlayerCore::update_players(tree, engine::Transform3D{});
            server.flush(1.0 / 60);
        }
    };
    // Root mean square of the rendered samples, one figure for how loud the mix is.
    auto rms = [&server] {
        const std::vector<float> out = server.render(4800);
        double sum = 0.0;
        for (float v : out) sum += double(v) * v;
        return std::sqrt(sum / double(out.size()));
    };
    // An outdoor storm 2 m above the water: "amb_storm" aims at 0.8 * 0.9 = 0.72, and the highest
    // target is "amb_water" at about 0.74.
    const AmbienceMix storm = ambience_mix({0.8, 2.0, false, 1.0, 0.0, 0.6});
    for (const auto& [id, level] : storm.loops) audio->ambience(id, level);
    run(0.5);
    // Half a second at that rate gives 0.3, still short of 0.72, so this catches the loop in
    // mid-glide.
    EXPECT_NEAR(audio->loops["amb_storm"].cur, 0.3, 1e-9);  // 0.6 per second
    // At 0.6 per second the highest target takes about 1.24 s, so 2.5 s in all is enough for every
    // loop to arrive.
    run(2.0);
    for (const auto& [id, level] : storm.loops) {
        const GameAudio::Loop& loop = audio->loops[id];
        EXPECT_NEAR(loop.cur, level, 1e-9) << id;
        // The two diving loops have a target of 0 here and must not be playing.
        EXPECT_EQ(loop.player->is_playing(), level > 0.001) << id;
        if (level > 0.001) { EXPECT_NEAR(loop.player->volume_db, 20.0 * std::log10(level), 1e-3) << id; }
    }
    const double loud = rms();
    EXPECT_GT(loud, 0.01);
    audio->silence_ambience();
    run(2.0);
    for (const auto& [id, loop] : audio->loops) EXPECT_FALSE(loop.player->is_playing()) << id;
    // Compared with the loud mix, not with zero: below one hundredth is more than 40 dB down.
    EXPECT_LT(rms(), loud * 0.01);
}

}  // namespace
}  // namespace game

#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/crafting.h"

namespace game {
namespace {

// A craft that goes through sounds (the "craft" pulse starts the recipe's sound sequence); one
// refused for want of materials stays silent.
TEST(WorldAmbience, CraftingPlaysTheCraftSoundOnlyWhenItCrafts) {
    test::RunScene s;
    s.new_run();
    Main& m = *s.m;
    m.survival->bag.clear();
    // Cleared after the run has started, so any kind seen below comes from the crafting calls.
    s.haptics->last_kind.clear();
    craft(m, "torch");
    EXPECT_EQ(s.haptics->last_kind, "") << "nothing to craft it from";
    for (const char* id : {"plank", "cloth", "fuel"}) m.survival->add(id, 1, true);
    craft(m, "torch");
    // _craft_sound() pulses before it looks for the audio service, so this shows that the routine
    // was reached; the sounds themselves are not checked here.
    EXPECT_EQ(s.haptics->last_kind, "craft");
    EXPECT_EQ(m.survival->count("torch"), 1);
}

}  // namespace
}  // namespace game
