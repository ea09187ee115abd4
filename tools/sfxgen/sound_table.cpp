/*
 * Turns the text list of sounds into checked specs and derives each sound's bus, kind word and
 * file path from its spec. Loading reads the whole file into a string and hands it to the parser,
 * so file and in-memory text obey the same rules. A line is split into fields first and
 * range-checked afterwards. The first fault empties the list and sets the error, so a caller never
 * receives a partial table.
 */
#include "tools/sfxgen/sound_table.h"

#include <fstream>
#include <set>
#include <sstream>

namespace sfxgen {

// Ambience and emitters share the "Amb" bus, although they differ in channel count.
const char* SoundSpec::bus() const {
    switch (kind) {
        case SoundKind::ONESHOT: return "SFX";
        case SoundKind::MUSIC: return "Music";
        default: return "Amb";
    }
}

const char* SoundSpec::kind_name() const {
    switch (kind) {
        case SoundKind::ONESHOT: return "oneshot";
        case SoundKind::AMBIENCE: return "ambience";
        case SoundKind::EMITTER: return "emitter";
        case SoundKind::MUSIC: return "music";
    }
    // Reached only by a value outside the enum; the switch covers the four named kinds.
    return "oneshot";
}

std::string SoundSpec::file_path(int variant) const {
    if (files <= 1) return "audio/" + id + ".ogg";
    return "audio/" + id + "_" + std::to_string(variant) + ".ogg";
}

// Matches the whole word, case included. `out` is left untouched when nothing matches.
static bool _parse_kind(const std::string& word, SoundKind& out) {
    static const std::pair<const char*, SoundKind> KINDS[] = {
        {"oneshot", SoundKind::ONESHOT},
        {"ambience", SoundKind::AMBIENCE},
        {"emitter", SoundKind::EMITTER},
        {"music", SoundKind::MUSIC},
    };
    for (const auto& [name, kind] : KINDS) {
        if (word == name) {
            out = kind;
            return true;
        }
    }
    return false;
}

SoundTable parse_sound_table(const std::string& text) {
    SoundTable table;
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> seen;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        std::string kind_word, extra;
        SoundSpec spec;
        // Drops the sounds accepted so far and returns a copy of the table; each call site returns
        // that straight away.
        auto fail = [&](const char* why) {
            table.sounds.clear();
            table.error = "line " + std::to_string(number) + ": " + why;
            return table;
        };
        if (!(fields >> kind_word >> spec.id >> spec.files >> spec.min_seconds >> spec.max_seconds))
            return fail("expected: kind id files min_s max_s");
        // Succeeds only if a sixth word exists, so trailing spaces or a carriage return are
        // accepted.
        if (fields >> extra) return fail("unexpected text after the lengths");
        if (!_parse_kind(kind_word, spec.kind)) return fail("unknown kind");
        if (spec.files < 1 || spec.files > 99) return fail("file count out of range 1..99");
        // The first two comparisons are negated so that a NaN, which compares false with
        // everything, would be refused as well.
        if (!(spec.min_seconds > 0.0) || !(spec.max_seconds >= spec.min_seconds) || spec.max_seconds > 600.0)
            return fail("lengths must satisfy 0 < min_s <= max_s <= 600");
        if (spec.loops() && spec.files != 1) return fail("a loop has exactly one file");
        // insert reports false in `second` when the id was already present, so one call both tests
        // and records it.
        if (!seen.insert(spec.id).second) return fail("repeated id");
        table.sounds.push_back(spec);
    }
    if (table.sounds.empty() && table.error.empty()) table.error = "no sounds listed";
    return table;
}

SoundTable load_sound_table(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SoundTable t;
        t.error = "cannot read " + path;
        return t;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse_sound_table(ss.str());
}

}  // namespace sfxgen
