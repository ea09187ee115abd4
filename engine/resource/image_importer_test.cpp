#include "engine/resource/image_importer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/user_files.h"

namespace engine {
namespace {

// The image fuzz target starts from these: each must be a whole, good image, or the fuzzer spends
// its time on headers again.
TEST(ImageImporter, EveryFuzzSeedIsAGoodImage) {
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(BF_FUZZ_SEEDS) / "image")) {
        const std::string bytes = read_file(e.path()).value_or("");
        std::string why;
        EXPECT_TRUE(decode_image({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &why))
            << e.path().filename() << ": " << why;
        ++seen;
    }
    EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace engine
