#pragma once
// The list of sounds the generator writes, read from sounds.txt (the build passes its path), so
// the build's file list and the tool agree on one source.

#include <string>
#include <vector>

namespace sfxgen {

enum class SoundKind { ONESHOT, AMBIENCE, EMITTER, MUSIC };

struct SoundSpec {
    SoundKind kind = SoundKind::ONESHOT;
    std::string id;
    int files = 1;
    double min_seconds = 0.0;
    double max_seconds = 0.0;

    bool loops() const { return kind != SoundKind::ONESHOT; }
    int channels() const { return kind == SoundKind::AMBIENCE || kind == SoundKind::MUSIC ? 2 : 1; }
    const char* bus() const;
    const char* kind_name() const;
    // Path below the asset root: "audio/<id>.ogg", or "audio/<id>_<n>.ogg" for several files.
    std::string file_path(int variant) const;
};

struct SoundTable {
    std::vector<SoundSpec> sounds;
    std::string error;    // empty when the table parsed; else the first fault, with its line
};

// Parses the table text. Blank lines and lines starting with '#' are skipped. A malformed line
// (unknown kind, missing field, count below 1, lengths not positive or in the wrong order, a
// repeated id) stops the parse with an error naming the line.
SoundTable parse_sound_table(const std::string& text);
SoundTable load_sound_table(const std::string& path);

}  // namespace sfxgen
