/*
 * Runs GPU names and memory sizes straight through the two preset rules, then checks the default
 * and the stored index against a fake platform. Those last two tests create a ScopedPlatform
 * first, because default_preset takes its inputs from Platform::get(), and its destructor restores
 * the plain platform for the next test.
 */
#include "game/services/quality.h"

#include <gtest/gtest.h>

#include "game/services/services_test_support.h"

namespace game {
namespace {

// "Mali" and "Adreno" without digits yield number 0 and end in LOW, while a name of no listed
// family, like the llvmpipe one, falls through to MEDIUM.
TEST(Quality, PresetByGpuName) {
    const std::pair<const char*, int> cases[] = {
        {"Adreno (TM) 660", Quality::HIGH},     {"Mali-G78", Quality::HIGH},
        {"Adreno (TM) 619", Quality::MEDIUM},   {"Mali-G57 MC2", Quality::LOW},
        {"Adreno (TM) 610", Quality::LOW},      {"Mali-G52 MC2", Quality::LOW},
        {"Adreno (TM) 740", Quality::HIGH},     {"Samsung Xclipse 920", Quality::HIGH},
        {"Mali-G68 MP4", Quality::LOW},         {"Mali-G76 MC4", Quality::MEDIUM},
        {"PowerVR Rogue GM9446", Quality::LOW}, {"Adreno (TM) 640", Quality::HIGH},
        {"Adreno (TM) 642", Quality::MEDIUM},   {"Adreno (TM) 725", Quality::HIGH},
        {"Mali-G710 MC10", Quality::HIGH},      {"Mali-G610 MC6", Quality::MEDIUM},
        {"Immortalis-G715", Quality::HIGH},     {"Adreno", Quality::LOW},
        {"Mali", Quality::LOW},                 {"llvmpipe (LLVM 15.0.6, 256 bits)", Quality::MEDIUM},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(Quality::preset_for_gpu(name), expected) << name;
}

// The 4 GB row is 4294967296 - 200000000 = 4094967296 bytes, about 3.81 after the division and so
// below 5.0; the other two give about 5.81 and 7.81.
TEST(Quality, PresetByMemory) {
    const uint64_t gb = 1024ull * 1024 * 1024;
    const uint64_t less = 200000000ull;
    const std::pair<uint64_t, int> cases[] = {
        {4 * gb - less, Quality::LOW}, {6 * gb - less, Quality::MEDIUM}, {8 * gb - less, Quality::HIGH}, {0, Quality::HIGH},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(Quality::preset_for_memory(bytes), expected) << bytes;
}

// The GPU alone rates HIGH and the memory alone LOW, so the result shows which of the two decided.
TEST(Quality, DefaultPresetTakesTheLowerOnPhonesOnly) {
    ScopedPlatform platform;
    platform.fake->gpu = "Adreno (TM) 740";
    platform.fake->ram = 4ull * 1024 * 1024 * 1024 - 200000000ull;
    EXPECT_EQ(Quality::default_preset(), Quality::HIGH);  // a desktop
    platform.fake->mobile = true;
    EXPECT_EQ(Quality::default_preset(), Quality::LOW);
}

TEST(Quality, StoredIndexNeverIndexesPastTheTable) {
    ScopedPlatform platform;
    EXPECT_EQ(Quality::preset_for(7), Quality::HIGH);
    EXPECT_EQ(Quality::preset_for(-5), Quality::default_preset());
    EXPECT_FLOAT_EQ(Quality::preset(9).render_scale, 1.0f);
    EXPECT_STREQ(Quality::name(-3), "Low");
}

}  // namespace
}  // namespace game
