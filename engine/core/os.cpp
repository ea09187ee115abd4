/*
 * Wraps the environment, command line, clocks and device facts in static calls that mostly fall
 * back to a plain value when the system gives none. The numeric environment readers go through the
 * two prefix parsers, and the integer one also reads the memory total. The ticks clocks measure
 * from one shared start time. The argument getters return empty results until set_cmdline() has
 * run.
 */
#include "engine/core/os.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <thread>

namespace engine {

namespace {

// Direct comparisons keep the parse independent of the C locale and accept negative char values,
// which std::isspace does not.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_blanks(std::string_view t, size_t i) {
    while (i < t.size() && is_blank(t[i])) ++i;
    return i;
}

// Returns `i` itself when no digit stands there, which is how parse_real_prefix() detects missing
// digits.
size_t skip_digits(std::string_view t, size_t i) {
    while (i < t.size() && is_digit(t[i])) ++i;
    return i;
}

using Clock = std::chrono::steady_clock;

Clock::time_point process_start() {
    static const Clock::time_point start = Clock::now();
    return start;
}
// Take the start time during static initialisation rather than at the first clock read.
[[maybe_unused]] const Clock::time_point g_start_anchor = process_start();

struct CmdLine {
    std::string executable;
    std::vector<std::string> engine;
    std::vector<std::string> user;
};

CmdLine& cmdline() {
    static CmdLine c;
    return c;
}

std::string format_local(const char* pattern) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&now, &tm) == nullptr) return {};
    char buf[32];
    // strftime answers 0 when the text does not fit, which yields an empty string. The longest
    // pattern used here gives 19 characters for a four-digit year.
    const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

}  // namespace

int64_t parse_int_prefix(std::string_view t) {
    size_t i = skip_blanks(t, 0);
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // Accumulate as a negative number: its range is one larger, so INT64_MIN reads exactly.
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool clamped = false;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        const int d = t[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. The division truncates
        // toward zero: with value at -922337203685477580, a digit 8 passes and gives exactly
        // INT64_MIN, while a digit 9 moves the bound to -922337203685477579 and clamps.
        if (value < (MIN + d) / 10) {
            clamped = true;
            break;
        }
        value = value * 10 - d;
    }
    if (clamped) return negative ? MIN : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // INT64_MIN has no positive counterpart, so negating it would overflow; "9223372036854775808"
    // without a minus ends up here.
    return value == MIN ? std::numeric_limits<int64_t>::max() : -value;
}

// Measures the numeric prefix by hand, then gives from_chars just that range: for "1.5m", the
// first three characters. The sign is taken off first and put back at the end because from_chars
// accepts no leading '+'.
double parse_real_prefix(std::string_view t) {
    size_t i = skip_blanks(t, 0);
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const size_t begin = i;
    const size_t int_end = skip_digits(t, i);
    size_t end = int_end;
    size_t frac_digits = 0;
    if (end < t.size() && t[end] == '.') {
        const size_t frac_end = skip_digits(t, end + 1);
        frac_digits = frac_end - (end + 1);
        end = frac_end;
    }
    // This also turns away "inf" and "nan", which from_chars itself would read.
    if (int_end == begin && frac_digits == 0) return 0.0;  // no digits at all: "-", ".", "abc"
    bool exp_negative = false;
    if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
        size_t j = end + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp_negative = t[j++] == '-';
        const size_t exp_end = skip_digits(t, j);
        if (exp_end > j) end = exp_end;  // "2e" reads as 2: the exponent needs digits
        else exp_negative = false;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(t.data() + begin, t.data() + end, value, std::chars_format::general);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the magnitude of the leading digits.
        bool all_zero = true;
        for (size_t k = begin; k < int_end; ++k) all_zero = all_zero && t[k] == '0';
        value = (exp_negative || all_zero) ? 0.0 : std::numeric_limits<double>::max();
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::string OS::get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

bool OS::has_env(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

bool OS::env_nonempty(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v && *v;
}

int64_t OS::env_int(const std::string& name, int64_t def) {
    return env_nonempty(name) ? parse_int_prefix(get_env(name)) : def;
}

double OS::env_float(const std::string& name, double def) {
    return env_nonempty(name) ? parse_real_prefix(get_env(name)) : def;
}

void OS::set_cmdline(int argc, char** argv) {
    std::vector<std::string> args;
    // A null argv skips the loop, and a null entry becomes an empty argument so that later ones
    // keep their positions.
    for (int i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    set_cmdline(args);
}

// Fills a local CmdLine and moves it in at the end, so `args` may itself be one of the stored
// lists. References from the getters stay bound to the same vectors but then show the new
// contents.
void OS::set_cmdline(const std::vector<std::string>& args) {
    CmdLine c;
    bool user = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == 0) {
            c.executable = args[0];
        } else if (!user && args[i] == "--") {
            user = true;  // only the first lone "--" splits; a later one is a user argument
        } else {
            (user ? c.user : c.engine).push_back(args[i]);
        }
    }
    cmdline() = std::move(c);
}

const std::string& OS::executable() { return cmdline().executable; }
const std::vector<std::string>& OS::engine_args() { return cmdline().engine; }
const std::vector<std::string>& OS::user_args() { return cmdline().user; }

int64_t OS::ticks_msec() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - process_start()).count();
}

uint64_t OS::ticks_usec() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - process_start()).count());
}

double OS::ticks_sec() { return std::chrono::duration<double>(Clock::now() - process_start()).count(); }

// Subtract two readings taken on the same thread to get a cost. A failed clock read gives 0.0.
double OS::thread_cpu_sec() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0.0;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double OS::unix_time() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string OS::local_datetime_iso() { return format_local("%Y-%m-%dT%H:%M:%S"); }
std::string OS::local_hour_minute() { return format_local("%H:%M"); }

void OS::sleep_usec(uint64_t usec) { std::this_thread::sleep_for(std::chrono::microseconds(usec)); }

std::string OS::preferred_locale() {
    // POSIX precedence for message language: LC_ALL, then LC_MESSAGES, then LANG.
    std::string raw;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        raw = get_env(var);
        if (!raw.empty()) break;
    }
    // Cut the suffix before comparing, so that "C.UTF-8" becomes "C" and reads as "en". With
    // neither mark present, find_first_of gives npos and the whole string stays.
    raw = raw.substr(0, raw.find_first_of(".@"));
    if (raw.empty() || raw == "C" || raw == "POSIX") return "en";
    return raw;
}

int OS::processor_count() {
    // hardware_concurrency() may answer 0 when the count cannot be determined.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

std::string OS::device_model() { return "desktop"; }

std::string OS::app_version() {
#ifdef BF_APP_VERSION
    return BF_APP_VERSION;
#else
    return "?";
#endif
}

bool OS::is_debug_build() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

// The kernel reports the figure in units of 1024 bytes, so "MemTotal: 2048 kB" gives 2097152. If
// the file cannot be opened, the loop never runs and the answer is 0.
uint64_t OS::ram_bytes() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) == 0) {
            // 9 is the length of "MemTotal:"; the parser skips the padding and stops before the
            // unit.
            const int64_t kib = parse_int_prefix(std::string_view(line).substr(9));
            return kib > 0 ? static_cast<uint64_t>(kib) * 1024u : 0;
        }
    }
    return 0;
}

}  // namespace engine
