// Feeds arbitrary bytes to the readers of the small records in the user folder, as a damaged or
// hostile file would reach them: the loading screen's picture index, the GPU guard's state, the
// queue of pending achievements and the settings. The first byte picks the record, the rest is the
// file. Each must start to a value in its range, never crash or overflow.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/user_files.h"
#include "game/frame/loader_rules.h"
#include "game/services/gpu_guard.h"
#include "game/services/play_games.h"
#include "game/services/quality.h"
#include "game/services/settings_record.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A user folder of the run's own (in memory where the machine has one), the guard on.
void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / ("bf_records_fuzz_" + std::to_string(::getpid()));
    setenv("BF_USER_DATA_DIR", dir.c_str(), 1);
    setenv("BF_GPU_GUARD", "1", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    set_up();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            const game::ScreenChoice c = game::choose_screen(std::nullopt, text, 4);
            if (c.index < 0 || c.index >= 4) fail("a picture index outside the table");
            break;
        }
        case 1: {
            engine::UserFiles::write_atomic(game::GpuGuard::STATE_PATH, text);
            engine::UserFiles::remove(game::GpuGuard::OVERRIDE_PATH);
            game::GpuGuard::reset_for_tests();
            game::SettingsRecord s;
            game::GpuGuard::boot(s, nullptr);
            if (s.quality < -1 || s.quality > game::Quality::HIGH) fail("a quality outside the table");
            if (s.frame_cap != 30 && s.frame_cap != 60) fail("a frame cap that is neither 30 nor 60");
            break;
        }
        case 2: {
            engine::UserFiles::write_atomic(game::PlayGames::PENDING_PATH, text);
            game::PlayGames pg;
            pg._load_queue();
            for (const auto& [key, steps] : pg.pending)
                if (steps < 0 || steps > game::PlayGames::VETERAN_STEPS) fail("achievement steps out of range");
            break;
        }
        case 3: {
            engine::UserFiles::write_atomic(game::SETTINGS_PATH, text);
            game::SettingsRecord s;
            game::read_settings_file(s);
            // What is read writes back and reads again to the same record.
            game::SettingsRecord again;
            again.read_from(s.to_dict());
            if (again.to_dict() != s.to_dict()) fail("the settings read back differently");
            break;
        }
    }
    return 0;
}
