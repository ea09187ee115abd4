#pragma once
// Renders the whole sound table to Ogg Vorbis files on worker threads and writes the manifest.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sfxgen/recipes.h"
#include "tools/sfxgen/sound_table.h"

namespace sfxgen {

constexpr uint64_t DEFAULT_SEED = 0x6272696e6566616cULL;

struct RenderedFile {
    std::vector<Buffer> channels;
    double seconds = 0.0;
    std::string error;     // empty when the render is usable
};

// The seed of one file: the same id, variant and base seed always give the same sound.
uint64_t file_seed(const std::string& id, int variant, uint64_t base_seed);

// Renders one file of the table: picks its length inside the table's bounds, runs the recipe,
// trims one-shots to that length with a short fade, and normalises the peak. Fails (error set)
// for an id without a recipe, non-finite samples or a loop whose length left the bounds.
RenderedFile render_file(const SoundSpec& spec, int variant, uint64_t base_seed);

// Encoded bytes of a rendered file (quality chosen by kind).
std::vector<uint8_t> encode_file(const SoundSpec& spec, int variant, uint64_t base_seed,
                                 const RenderedFile& file);

// Peak ceiling of every decoded file (dBFS), under the game's master limiter at -0.8 dB.
constexpr double CEILING_DB = -1.2;

// Peak of an encoded file after decoding (dBFS); 0 when it does not decode.
double decoded_peak_db(const std::vector<uint8_t>& ogg);

// Encodes and checks the decoded peak; when the codec's overshoot crosses CEILING_DB the
// samples are lowered by the excess and encoded again. Empty bytes when that does not settle.
std::vector<uint8_t> encode_under_ceiling(const SoundSpec& spec, int variant, uint64_t base_seed,
                                          RenderedFile& file, double& peak_db);

struct FileRecord {
    std::string path;      // below the asset root, e.g. "audio/step_2.ogg"
    double seconds = 0.0;
    double peak_db = -200.0;   // decoded peak
    size_t bytes = 0;
    std::string error;
};

struct GeneratorOptions {
    std::string asset_dir;             // files go to <asset_dir>/audio/...
    int threads = 8;
    uint64_t seed = DEFAULT_SEED;
    std::vector<std::string> only;     // ids to render; empty = all
    std::string wav_dir;               // when set, also writes a 16-bit WAV of each rendered file
    bool quiet = false;
};

// Renders every file, writes them and (when rendering the whole table) the manifest
// <asset_dir>/audio/manifest.json. Returns the records in table order.
std::vector<FileRecord> generate(const SoundTable& table, const GeneratorOptions& options);

// The manifest text: {"sample_rate": 44100, "sounds": [{"id", "kind", "bus", "loop", "files",
// "lengths"}, ...]} in table order; lengths in seconds, per file.
std::string manifest_json(const SoundTable& table, const std::vector<FileRecord>& records);

bool write_wav(const std::string& path, const std::vector<Buffer>& channels);

}  // namespace sfxgen
