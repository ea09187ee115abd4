/*
 * Turns the sound table into encoded files and a manifest. generate() expands the table into one
 * job per variant, and worker threads render each job through its recipe, encode it, check the
 * decoded peak and write the file. Errors travel as text in RenderedFile and then FileRecord, so
 * one bad sound does not stop the others. The audio depends on the id, variant and base seed, not
 * on which thread runs the job. Records keep table order throughout, and manifest_json() relies on
 * that.
 */
#include "tools/sfxgen/generator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tools/sfxgen/ogg_writer.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace sfxgen {

// Using variant + 1 makes variant 0 alter the hash too. Since only the id, variant and base seed
// count, a file rendered alone gets the same seed as in a full run.
uint64_t file_seed(const std::string& id, int variant, uint64_t base_seed) {
    uint64_t h = hash_text(id.c_str(), base_seed ^ 0xcbf29ce484222325ULL);
    return h ^ (uint64_t(variant + 1) * 0x9e3779b97f4a7c15ULL);
}

// Picks a length, runs the recipe, then checks and levels the result. Any failure sets `error` and
// returns with no channels, so callers must test `error` first.
RenderedFile render_file(const SoundSpec& spec, int variant, uint64_t base_seed) {
    RenderedFile out;
    Recipe recipe = find_recipe(spec.id);
    if (!recipe) {
        out.error = "no recipe for " + spec.id;
        return out;
    }
    Rng rng(file_seed(spec.id, variant, base_seed));
    // Keep clear of the bounds so trimming and encoding never push a file outside them.
    double span = spec.max_seconds - spec.min_seconds;
    // Stays a fifth of the span inside each bound: limits of 1 and 2 s give 1.2 to 1.8 s. This is
    // the first draw from rng, so the recipe's draws follow it.
    double seconds = rng.range(spec.min_seconds + 0.2 * span, spec.max_seconds - 0.2 * span);
    // Rounds to a whole number of samples, so the recipe is asked for a length that a buffer can
    // have exactly.
    seconds = double(samples(seconds)) / SAMPLE_RATE;

    Sound snd = recipe(rng, seconds, variant);
    if (snd.channels.empty() || int(snd.channels.size()) != spec.channels()) {
        out.error = "recipe of " + spec.id + " gave the wrong channel count";
        return out;
    }
    // One-shots are cut or padded to the chosen length and faded over 30 ms or 12% of it,
    // whichever is shorter: a 0.1 s sound fades for 12 ms. Loops are left alone, as a fade would
    // leave a dip at the seam.
    if (!spec.loops()) {
        size_t n = samples(seconds);
        for (Buffer& c : snd.channels) {
            c.resize(n, 0.0f);
            fade(c, 0.0, std::min(0.03, seconds * 0.12));
        }
    }
    size_t n = snd.channels[0].size();
    double peak = 0.0;
    for (const Buffer& c : snd.channels) {
        if (c.size() != n) {
            out.error = "recipe of " + spec.id + " gave channels of different lengths";
            return out;
        }
        for (float x : c) {
            // This has to come before the peak is taken, because std::max in peak_of would pass
            // over a NaN and let it reach the encoder.
            if (!std::isfinite(x)) {
                out.error = "recipe of " + spec.id + " produced a non-finite sample";
                return out;
            }
        }
        peak = std::max(peak, peak_of(c));
    }
    if (peak < 1e-7) {
        out.error = "recipe of " + spec.id + " is silent";
        return out;
    }
    // One gain, taken from the loudest channel, is used for all of them, which keeps the stereo
    // balance.
    for (Buffer& c : snd.channels) scale(c, db_to_gain(snd.peak_db) / peak);
    out.seconds = double(n) / SAMPLE_RATE;
    // The small tolerance absorbs rounding. It mainly guards loops, whose length is whatever the
    // recipe returned.
    if (out.seconds < spec.min_seconds - 1e-6 || out.seconds > spec.max_seconds + 1e-6) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s is %.3f s, outside %.3f..%.3f s", spec.id.c_str(), out.seconds,
                      spec.min_seconds, spec.max_seconds);
        out.error = buf;
        return out;
    }
    out.channels = std::move(snd.channels);
    return out;
}

std::vector<uint8_t> encode_file(const SoundSpec& spec, int variant, uint64_t base_seed,
                                 const RenderedFile& file) {
    double quality = spec.kind == SoundKind::MUSIC ? 0.4 : spec.loops() ? 0.3 : 0.4;
    // The encoder gets the low 32 bits of the file seed, so a repeated run passes it the same
    // number.
    return encode_ogg(file.channels, quality, uint32_t(file_seed(spec.id, variant, base_seed)), spec.id);
}

// Writes 16-bit PCM, building each number byte by byte in little-endian order whatever the host
// uses. The frame count comes from the first channel, so the others must be at least as long.
bool write_wav(const std::string& path, const std::vector<Buffer>& channels) {
    if (channels.empty()) return false;
    const uint32_t frames = uint32_t(channels[0].size());
    const uint16_t nch = uint16_t(channels.size());
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(t[k]));
    };
    uint32_t data_size = frames * nch * 2;
    bytes.reserve(44 + size_t(data_size));
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 gives 36, plus the
    // samples.
    u32(36 + data_size);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(nch);
    u32(SAMPLE_RATE);
    u32(SAMPLE_RATE * nch * 2);
    u16(uint16_t(nch * 2));
    u16(16);
    tag("data");
    u32(data_size);
    for (uint32_t i = 0; i < frames; ++i)
        for (const Buffer& c : channels) u16(uint16_t(int16_t(std::clamp(c[i], -1.0f, 1.0f) * 32767.0f)));
    return write_file_atomic(path, bytes);
}

double decoded_peak_db(const std::vector<uint8_t>& ogg) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = stb_vorbis_decode_memory(ogg.data(), int(ogg.size()), &channels, &rate, &out);
    // A failed decode reports 0 dB, the same as full scale.
    if (frames <= 0 || !out) return 0.0;
    int peak = 0;
    // `frames` counts samples per channel, so the interleaved array holds frames * channels
    // values.
    for (long i = 0; i < long(frames) * channels; ++i) peak = std::max(peak, std::abs(int(out[i])));
    std::free(out);
    // Treating a silent file's peak as 1 avoids the logarithm of 0 and gives about -90 dB.
    return 20.0 * std::log10(std::max(peak, 1) / 32768.0);
}

// Tries up to four times and returns an empty result if the encoder fails or the peak stays too
// high. It lowers `file` in place, so the caller's channels end up at the level last set here.
std::vector<uint8_t> encode_under_ceiling(const SoundSpec& spec, int variant, uint64_t base_seed,
                                          RenderedFile& file, double& peak_db) {
    std::vector<uint8_t> bytes;
    for (int attempt = 0; attempt < 4; ++attempt) {
        bytes = encode_file(spec, variant, base_seed, file);
        if (bytes.empty()) return bytes;
        peak_db = decoded_peak_db(bytes);
        if (peak_db <= CEILING_DB) return bytes;
        // Lossy coding overshoots sharp low transients; lower the level by the excess and retry.
        for (Buffer& c : file.channels) scale(c, db_to_gain(CEILING_DB - 0.3 - peak_db));
    }
    return {};
}

namespace {

// `spec` points into the table, which must outlive the jobs. `record` is an index into the
// results, so sorting the jobs does not disturb the order of the records.
struct Job {
    const SoundSpec* spec;
    int variant;
    size_t record;
};

}  // namespace

std::vector<FileRecord> generate(const SoundTable& table, const GeneratorOptions& options) {
    std::vector<Job> jobs;
    std::vector<FileRecord> records;
    for (const SoundSpec& spec : table.sounds) {
        if (!options.only.empty() && std::find(options.only.begin(), options.only.end(), spec.id) == options.only.end())
            continue;
        for (int v = 0; v < spec.files; ++v) {
            jobs.push_back({&spec, v, records.size()});
            records.push_back({spec.file_path(v)});
        }
    }
    // Longest first, so the long loops and music do not finish last on one thread.
    std::vector<Job> order = jobs;
    // Cost is estimated as maximum length times channels, so a 10 s stereo sound ranks ahead of a
    // 15 s mono one.
    std::stable_sort(order.begin(), order.end(), [](const Job& a, const Job& b) {
        return a.spec->max_seconds * a.spec->channels() > b.spec->max_seconds * b.spec->channels();
    });

    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::mutex print_lock;
    auto worker = [&]() {
        while (true) {
            // fetch_add hands each index to one worker only. Each job writes only its own record,
            // and `records` is not resized once the threads start, so no lock is needed for it.
            size_t k = next.fetch_add(1);
            if (k >= order.size()) return;
            const Job& job = order[k];
            FileRecord& rec = records[job.record];
            RenderedFile file = render_file(*job.spec, job.variant, options.seed);
            if (file.error.empty()) {
                std::vector<uint8_t> bytes = encode_under_ceiling(*job.spec, job.variant, options.seed, file, rec.peak_db);
                rec.seconds = file.seconds;
                rec.bytes = bytes.size();
                if (bytes.empty())
                    rec.error = "encoding failed or stayed above the ceiling";
                else if (!write_file_atomic(options.asset_dir + "/" + rec.path, bytes))
                    rec.error = "cannot write " + options.asset_dir + "/" + rec.path;
                if (!options.wav_dir.empty()) {
                    // Drops everything up to the first slash and the four-character extension, so
                    // "audio/step.ogg" becomes "step.wav" in wav_dir. The samples written are
                    // those left after any lowering for the ceiling.
                    std::string wav = rec.path.substr(rec.path.find('/') + 1);
                    wav = options.wav_dir + "/" + wav.substr(0, wav.size() - 4) + ".wav";
                    write_wav(wav, file.channels);
                }
            } else {
                rec.error = file.error;
            }
            // Counts finished jobs, so the progress numbers follow completion and not the order of
            // the table.
            size_t count = ++done;
            if (!options.quiet || !rec.error.empty()) {
                std::lock_guard<std::mutex> lock(print_lock);
                if (rec.error.empty())
                    std::printf("sfxgen [%zu/%zu] %s  %.2f s  peak %.1f dB  %zu bytes\n", count, order.size(),
                                rec.path.c_str(), rec.seconds, rec.peak_db, rec.bytes);
                else
                    std::fprintf(stderr, "sfxgen: %s: %s\n", rec.path.c_str(), rec.error.c_str());
                std::fflush(stdout);
            }
        }
    };
    // A thread count of zero or less, such as from unreadable text, still gives one worker.
    int threads = std::clamp(options.threads, 1, 64);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    // All workers must end before the records are read below.
    for (std::thread& t : pool) t.join();

    bool all_ok = std::all_of(records.begin(), records.end(), [](const FileRecord& r) { return r.error.empty(); });
    // A run limited by `only`, or one with failures, leaves any existing manifest untouched, so it
    // never describes a partial set.
    if (options.only.empty() && all_ok) {
        std::string text = manifest_json(table, records);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        if (!write_file_atomic(options.asset_dir + "/audio/manifest.json", bytes))
            std::fprintf(stderr, "sfxgen: cannot write the manifest\n");
    }
    return records;
}

// Pairs records with sounds purely by position: if the first sound has 3 files it takes records 0
// to 2 and the next starts at 3. `records` must therefore come from the whole table, in table
// order.
std::string manifest_json(const SoundTable& table, const std::vector<FileRecord>& records) {
    nlohmann::ordered_json sounds = nlohmann::ordered_json::array();
    size_t r = 0;
    for (const SoundSpec& spec : table.sounds) {
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        nlohmann::ordered_json lengths = nlohmann::ordered_json::array();
        for (int v = 0; v < spec.files && r < records.size(); ++v, ++r) {
            files.push_back(records[r].path);
            // Lengths are rounded to four decimals, so 1.23456 is stored as 1.2346.
            lengths.push_back(std::round(records[r].seconds * 1e4) / 1e4);
        }
        nlohmann::ordered_json s;
        s["id"] = spec.id;
        s["kind"] = spec.kind_name();
        s["bus"] = spec.bus();
        s["loop"] = spec.loops();
        s["files"] = files;
        s["lengths"] = lengths;
        sounds.push_back(s);
    }
    nlohmann::ordered_json root;
    root["sample_rate"] = SAMPLE_RATE;
    root["sounds"] = sounds;
    return root.dump(1) + "\n";
}

}  // namespace sfxgen
