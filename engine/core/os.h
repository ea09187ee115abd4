#pragma once
// OS: the engine's one door to the environment, the command line, clocks and device facts.
// Everything is static; nothing here throws.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Leading blanks, an optional sign, then the leading digits: "2x" -> 2, " 7" -> 7, "abc" -> 0,
// "" -> 0. Values beyond the int64 range clamp to its ends.
int64_t parse_int_prefix(std::string_view text);
// Like parse_int_prefix, with an optional fraction and exponent: "1.5m" -> 1.5, ".5" -> 0.5,
// "1e3" -> 1000, "-" -> 0. "inf" and "nan" are not numbers here (0); overflow clamps to the
// largest finite double, underflow gives 0. Independent of the C locale.
double parse_real_prefix(std::string_view text);

class OS {
public:
    // Environment. A switch counts as on when its variable is set and non-empty (env_flag); a
    // number reads through the prefix parse when the variable is non-empty, else takes `def`.
    static std::string get_env(const std::string& name);
    static bool has_env(const std::string& name);
    static bool env_nonempty(const std::string& name);
    static bool env_flag(const std::string& name) { return env_nonempty(name); }
    static int64_t env_int(const std::string& name, int64_t def);
    static double env_float(const std::string& name, double def);

    // Command line. Arguments before a lone "--" belong to the engine, those after it to the game,
    // in order. The program name is kept apart.
    static void set_cmdline(int argc, char** argv);
    static void set_cmdline(const std::vector<std::string>& args);  // args[0] = program name
    static const std::string& executable();
    static const std::vector<std::string>& engine_args();
    static const std::vector<std::string>& user_args();

    // Clocks. ticks_* count from process start on a monotonic clock.
    static int64_t ticks_msec();
    static uint64_t ticks_usec();
    static double ticks_sec();
    static double unix_time();                  // seconds since 1970, wall clock
    // CPU seconds the calling thread has run: the cost of work on a machine shared with other
    // programs, which a wall clock would charge with their time too.
    static double thread_cpu_sec();
    static std::string local_datetime_iso();    // "YYYY-MM-DDTHH:MM:SS", local time, no zone
    static std::string local_hour_minute();     // "HH:MM", local time
    static void sleep_usec(uint64_t usec);

    // Device facts.
    static std::string preferred_locale();      // "en_US.UTF-8" -> "en_US"; "en" when unknown
    static int processor_count();               // at least 1
    static std::string device_model();          // "desktop" off phones
    static std::string app_version();           // the build's version, "?" when not stamped
    static bool is_debug_build();
    static bool is_android() { return false; }
    static bool is_mobile() { return false; }
    static uint64_t ram_bytes();                // 0 = unknown
};

}  // namespace engine
