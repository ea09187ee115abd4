// Tests of the sound generator: the table against the game's sound tables, the manifest and the
// files the build wrote (decoded with stb_vorbis: lengths, levels, loop seams), and determinism.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tools/sfxgen/generator.h"
#include "tools/sfxgen/ogg_writer.h"
#include "tools/sfxgen/sound_table.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace sfxgen {
namespace {

// Root that asset paths are joined to. Paths from the table and the manifest already begin with
// "audio/", so the tests add just a slash between the two.
const std::string ASSETS = BF_ASSET_DIR;

// `channels` stays 0 when a file could not be opened. frames() then returns 0 instead of dividing
// by zero, so a test can assert on either value before it touches the samples.
struct Decoded {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;   // interleaved
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// Reads the whole file into memory. An unreadable file gives back a default Decoded instead of an
// exception, which leaves it to the caller's first assertion to report it.
Decoded decode(const std::string& path) {
    Decoded d;
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &err, nullptr);
    if (!v) return d;
    stb_vorbis_info info = stb_vorbis_get_info(v);
    d.channels = info.channels;
    d.rate = int(info.sample_rate);
    // Room for 4096 frames per read: 4096 floats in mono, 8192 in stereo.
    std::vector<float> chunk(4096 * size_t(d.channels));
    while (true) {
        // The decoder takes the buffer size in floats but returns the count per channel. A stereo
        // read that returns 4096 has therefore filled 8192 floats, which is why the insert below
        // multiplies by the channel count. Zero marks the end of the stream.
        int n = stb_vorbis_get_samples_float_interleaved(v, d.channels, chunk.data(), int(chunk.size()));
        if (n <= 0) break;
        d.samples.insert(d.samples.end(), chunk.begin(), chunk.begin() + n * d.channels);
    }
    stb_vorbis_close(v);
    return d;
}

// Highest absolute sample over all channels, in decibels relative to 1.0, so a peak of 0.5 gives
// about -6 dB. The 1e-10 floor makes silence or an empty decode come out as -200 dB instead of the
// logarithm of zero.
double peak_db(const Decoded& d) {
    double p = 0.0;
    for (float x : d.samples) p = std::max(p, double(std::fabs(x)));
    return 20.0 * std::log10(std::max(p, 1e-10));
}

// How far the jump from the last sample back to the first stands out from the file's own
// sample-to-sample steps: the jump divided by the 99.9th percentile step (worst channel).
// `frames` limits the file to its first frames (used to show a cut loop is caught).
double seam_ratio(const Decoded& d, size_t frames) {
    // `frames` must be at least 2 and no more than d.frames(), because the steps need a pair of
    // samples and the jump reads index frames - 1.
    double worst = 0.0;
    for (int c = 0; c < d.channels; ++c) {
        auto at = [&](size_t i) { return d.samples[i * size_t(d.channels) + size_t(c)]; };
        std::vector<float> steps;
        for (size_t i = 0; i + 1 < frames; ++i) steps.push_back(std::fabs(at(i + 1) - at(i)));
        // With 10,000 steps k is 9,990, which leaves nine larger steps above it. A few sharp
        // transients therefore cannot raise the typical step and hide a bad seam.
        size_t k = steps.size() * 999 / 1000;
        // Only the k-th value has to land in its sorted place, so a partial ordering is enough and
        // a full sort of a long loop is avoided.
        std::nth_element(steps.begin(), steps.begin() + long(k), steps.end());
        // The floor keeps a silent or constant channel from dividing by zero; its jump of 0 then
        // gives a ratio of 0.
        double typical = std::max(double(steps[k]), 1e-4);
        worst = std::max(worst, std::fabs(at(frames - 1) - at(0)) / typical);
    }
    return worst;
}

// A table that cannot be read or parsed comes back with its `error` text set and no sounds;
// nothing is thrown for it.
SoundTable game_table() { return load_sound_table(BF_SOUND_TABLE); }

// A file that cannot be opened gives a null value, and malformed JSON gives a discarded one
// because exceptions are turned off. Both fail is_object(), so the tests assert that before they
// index into the result.
nlohmann::json manifest() {
    std::ifstream in(ASSETS + "/audio/manifest.json");
    if (!in) return nlohmann::json();
    return nlohmann::json::parse(in, nullptr, false);
}

// ---- the table ---------------------------------------------------------------------------

TEST(SfxTable, MalformedLinesAreRefusedWithTheirLine) {
    struct Row {
        const char* text;
        const char* error;   // expected start of the error, empty = parses
    };
    const Row ROWS[] = {
        {"oneshot step 4 0.08 0.25\n", ""},
        {"# comment\n\n  \noneshot step 4 0.08 0.25\n", ""},
        {"oneshot step 4 0.08\n", "line 1: expected"},
        {"\noneshot step x 0.1 0.2\n", "line 2: expected"},
        {"sting step 1 0.1 0.2\n", "line 1: unknown kind"},
        {"oneshot step 0 0.1 0.2\n", "line 1: file count"},
        {"oneshot step 100 0.1 0.2\n", "line 1: file count"},
        {"oneshot step 1 0.3 0.2\n", "line 1: lengths"},
        {"oneshot step 1 0 0.2\n", "line 1: lengths"},
        {"oneshot step 1 0.1 nan\n", "line 1: expected"},
        {"ambience amb_rain 2 20 30\n", "line 1: a loop has exactly one file"},
        {"oneshot step 1 0.1 0.2\noneshot step 1 0.1 0.2\n", "line 2: repeated id"},
        {"oneshot step 1 0.1 0.2 extra\n", "line 1: unexpected text"},
        {"", "no sounds listed"},
    };
    for (const Row& row : ROWS) {
        SoundTable t = parse_sound_table(row.text);
        if (row.error[0] == '\0') {
            EXPECT_EQ(t.error, "") << row.text;
            EXPECT_EQ(t.sounds.size(), 1u) << row.text;
        } else {
            // rfind with position 0 can match only at the very start, so this is a starts-with
            // test and the rest of the message is free to change.
            EXPECT_EQ(t.error.rfind(row.error, 0), 0u) << row.text << " gave '" << t.error << "'";
            // The repeated id row matters most here: its first line is valid and was already
            // stored, so the parser has to drop it again when the second line fails.
            EXPECT_TRUE(t.sounds.empty()) << row.text;
        }
    }
}

TEST(SfxTable, FilePathsNumberVariantsOnlyWhenThereAreSeveral) {
    // These initialisers follow the member order of SoundSpec: kind, id, files, shortest and
    // longest length. Reordering the struct would change what they mean.
    SoundSpec one{SoundKind::ONESHOT, "zap", 1, 0.2, 0.4};
    SoundSpec many{SoundKind::ONESHOT, "thunder", 2, 3.0, 8.0};
    EXPECT_EQ(one.file_path(0), "audio/zap.ogg");
    EXPECT_EQ(many.file_path(0), "audio/thunder_0.ogg");
    EXPECT_EQ(many.file_path(1), "audio/thunder_1.ogg");
}

// The game's tables, written out independently of sounds.txt.
TEST(SfxTable, MatchesTheGamesSoundTables) {
    // Keyed by the number of files each id must have, so moving an id to another row changes its
    // expected variant count.
    const std::map<int, std::vector<std::string>> ONESHOTS = {
        {5, {"splash_big", "punch"}},
        {4, {"wave_slap", "step", "cloth", "hammer"}},
        {3, {"splash_small", "bubble", "step_wet", "wood_hit", "chop", "rung", "spark", "raft_creak", "gull",
             "pigeon_coo", "paddle", "cans_rattle", "drip"}},
        {2, {"thunder", "cat_meow", "gasp", "shark_bite"}},
        {1, {"splash_jump", "wood_crack", "flare_launch", "fire_light", "items", "drown", "heartbeat", "surge", "eat",
             "zap", "siren_far", "strobe_tick", "wing_flap", "alarm_far", "groan_far", "snare_snap", "nail_board",
             "shark_drone", "loudspeaker_far", "ui_click", "ui_open", "ui_close", "ui_confirm", "ui_error", "ui_boon",
             "ui_select"}},
    };
    const std::set<std::string> AMBIENCE = {"amb_rain", "amb_storm", "amb_wind", "amb_wind_storm",
                                            "amb_water", "amb_under", "bubbles_loop", "radio_static"};
    const std::set<std::string> EMITTERS = {"amb_fire", "drain_pour", "tarp_rain",
                                            "heli_loop", "generator_loop", "wire_buzz"};
    const std::set<std::string> MUSIC = {"music_menu", "music_calm"};

    SoundTable t = game_table();
    ASSERT_EQ(t.error, "");
    std::map<std::string, const SoundSpec*> by_id;
    // The pointers refer to elements of t.sounds and stay valid because the table is not changed
    // after this loop.
    for (const SoundSpec& s : t.sounds) by_id[s.id] = &s;

    int oneshot_ids = 0, oneshot_files = 0;
    for (const auto& [count, ids] : ONESHOTS) {
        for (const std::string& id : ids) {
            // This has to stop the test before the lookups below: operator[] on a missing id would
            // insert a null pointer, which the next line would dereference.
            ASSERT_TRUE(by_id.count(id)) << id;
            EXPECT_EQ(by_id[id]->kind, SoundKind::ONESHOT) << id;
            EXPECT_EQ(by_id[id]->files, count) << id;
            ++oneshot_ids;
            oneshot_files += count;
        }
    }
    // These two totals check the handwritten lists themselves: 2 + 4 + 13 + 4 + 26 ids, and 2*5 +
    // 4*4 + 13*3 + 4*2 + 26*1 = 99 files.
    EXPECT_EQ(oneshot_ids, 49);
    EXPECT_EQ(oneshot_files, 99);
    // A failed ASSERT inside a lambda returns from the lambda alone, so a missing id ends the
    // check of its own set while the other sets are still compared.
    auto expect_kind = [&](const std::set<std::string>& ids, SoundKind kind) {
        for (const std::string& id : ids) {
            ASSERT_TRUE(by_id.count(id)) << id;
            EXPECT_EQ(by_id[id]->kind, kind) << id;
        }
    };
    expect_kind(AMBIENCE, SoundKind::AMBIENCE);
    expect_kind(EMITTERS, SoundKind::EMITTER);
    expect_kind(MUSIC, SoundKind::MUSIC);
    // The sum is 49 + 8 + 6 + 2 = 65. Since the listed ids were all found above, an equal size
    // means that the table holds no sound absent from these lists.
    EXPECT_EQ(t.sounds.size(), 49u + AMBIENCE.size() + EMITTERS.size() + MUSIC.size());
    for (const SoundSpec& s : t.sounds) EXPECT_NE(find_recipe(s.id), nullptr) << s.id << " has no recipe";
}

// ---- the files the build wrote -----------------------------------------------------------

TEST(SfxFiles, ManifestListsEveryFileWithItsLengthInsideTheLimits) {
    SoundTable t = game_table();
    nlohmann::json m = manifest();
    ASSERT_TRUE(m.is_object()) << "no readable " << ASSETS << "/audio/manifest.json";
    // On a non-const object operator[] inserts null for a missing key, so a manifest without
    // "sounds" fails this check cleanly.
    ASSERT_TRUE(m["sounds"].is_array());
    ASSERT_EQ(m["sounds"].size(), t.sounds.size());
    // Limits the game relies on beyond the table's own bounds.
    const std::map<std::string, std::pair<double, double>> HARD = {
        {"heartbeat", {0.0, 0.3999}}, {"strobe_tick", {0.0, 0.0799}}, {"ui_click", {0.0, 0.05}},
        {"amb_fire", {20.0, 600.0}}, {"drain_pour", {4.0, 600.0}}, {"music_menu", {60.0, 180.0}},
        {"music_calm", {60.0, 180.0}},
    };
    int total_files = 0;
    // Table and manifest are walked by the same index, so the manifest has to keep the order of
    // the table as well as its contents.
    for (size_t i = 0; i < t.sounds.size(); ++i) {
        const SoundSpec& spec = t.sounds[i];
        const nlohmann::json& e = m["sounds"][i];
        EXPECT_EQ(e.value("id", ""), spec.id);
        // The fallback is the opposite of the expected value, so an entry with no "loop" field
        // fails instead of passing by default.
        EXPECT_EQ(e.value("loop", !spec.loops()), spec.loops()) << spec.id;
        EXPECT_EQ(e.value("bus", ""), spec.bus()) << spec.id;
        // Both arrays are asserted to have the right size before the inner loop indexes them by
        // variant.
        ASSERT_EQ(e["files"].size(), size_t(spec.files)) << spec.id;
        ASSERT_EQ(e["lengths"].size(), size_t(spec.files)) << spec.id;
        for (int v = 0; v < spec.files; ++v) {
            std::string path = e["files"][size_t(v)].get<std::string>();
            EXPECT_EQ(path, spec.file_path(v));
            EXPECT_TRUE(std::filesystem::is_regular_file(ASSETS + "/" + path)) << path;
            double len = e["lengths"][size_t(v)].get<double>();
            // The table's bounds get a millisecond of slack at each end, so a maximum of 0.25 s
            // accepts up to 0.251 s.
            EXPECT_GE(len, spec.min_seconds - 1e-3) << path;
            EXPECT_LE(len, spec.max_seconds + 1e-3) << path;
            if (spec.loops()) {
                EXPECT_GT(len, 1.0) << path;
            }
            // The limits in HARD have no slack and apply on top of the table's range. A heartbeat
            // of 0.4 s fails here even if its table entry allows it.
            auto hard = HARD.find(spec.id);
            if (hard != HARD.end()) {
                EXPECT_GE(len, hard->second.first) << path;
                EXPECT_LE(len, hard->second.second) << path;
            }
            ++total_files;
        }
    }
    // 99 one-shot files plus 16 loops with one file each.
    EXPECT_EQ(total_files, 115);
}

TEST(SfxFiles, NoOneShotClipsAndEachDecodesToItsManifestLength) {
    SoundTable t = game_table();
    nlohmann::json m = manifest();
    ASSERT_TRUE(m.is_object());
    for (size_t i = 0; i < t.sounds.size(); ++i) {
        const SoundSpec& spec = t.sounds[i];
        if (spec.loops()) continue;
        for (int v = 0; v < spec.files; ++v) {
            std::string path = spec.file_path(v);
            Decoded d = decode(ASSETS + "/" + path);
            // A file that could not be decoded has 0 channels and rate 0, so the test must stop
            // here before it divides by the rate.
            ASSERT_EQ(d.channels, 1) << path;
            EXPECT_EQ(d.rate, SAMPLE_RATE) << path;
            double len = m["sounds"][i]["lengths"][size_t(v)].get<double>();
            // Compares the decoded frame count with the manifest to within 0.2 ms: a listed length
            // of 0.2500 s accepts 0.2498 to 0.2502 s.
            EXPECT_NEAR(double(d.frames()) / d.rate, len, 2e-4) << path;
            // As sample values, the accepted peaks lie between 0.1 (-20 dB) and about 0.89 (-1 dB)
            // of full scale.
            EXPECT_LE(peak_db(d), -1.0) << path;     // under the master limiter's ceiling
            EXPECT_GT(peak_db(d), -20.0) << path;    // and not left near silent
        }
    }
}

TEST(SfxFiles, LoopsAreSeamlessAndUnderTheCeiling) {
    SoundTable t = game_table();
    for (const SoundSpec& spec : t.sounds) {
        // One-shots never wrap round, and music has its own test below with limits on its length.
        if (!spec.loops() || spec.kind == SoundKind::MUSIC) continue;
        Decoded d = decode(ASSETS + "/" + spec.file_path(0));
        ASSERT_EQ(d.channels, spec.channels()) << spec.id;
        // More than a second of audio also guarantees that seam_ratio has steps to measure.
        ASSERT_GT(d.frames(), size_t(SAMPLE_RATE)) << spec.id;
        EXPECT_LE(peak_db(d), -1.0) << spec.id;
        // The wrap may jump less than twice the file's own large steps. With a typical step of
        // 0.02, a jump of 0.03 gives 1.5 and passes, while 0.05 gives 2.5 and fails.
        EXPECT_LT(seam_ratio(d, d.frames()), 2.0) << spec.id << ": the loop point clicks";
    }
}

TEST(SfxFiles, MusicLoopsAreSeamless) {
    for (const char* id : {"music_menu", "music_calm"}) {
        Decoded d = decode(ASSETS + "/audio/" + std::string(id) + ".ogg");
        ASSERT_EQ(d.channels, 2) << id;
        double seconds = double(d.frames()) / SAMPLE_RATE;
        EXPECT_GE(seconds, 60.0) << id;
        // Tighter than the 180 s that the manifest test allows for the same two ids.
        EXPECT_LE(seconds, 120.0) << id;
        EXPECT_LE(peak_db(d), -1.0) << id;
        EXPECT_LT(seam_ratio(d, d.frames()), 2.0) << id;
    }
}

// The seam measure must catch a loop point that does not join: cut a smooth bed short and the
// jump from its new end to its start stands out.
TEST(SfxFiles, SeamMeasureCatchesACutLoop) {
    Decoded d = decode(ASSETS + "/audio/amb_under.ogg");
    // With over four seconds available, even the shortest cut, 0.37 of the file, leaves about 1.5
    // s to measure.
    ASSERT_GT(d.frames(), size_t(SAMPLE_RATE * 4));
    int caught = 0;
    // Each comparison adds 1 when the shortened loop is caught. Only the end point moves; the
    // start is the file's first sample in all four cases.
    for (double cut : {0.37, 0.52, 0.61, 0.83}) caught += seam_ratio(d, size_t(double(d.frames()) * cut)) > 2.0;
    // One miss is allowed, because a cut can happen to land on a sample close in value to the
    // first one.
    EXPECT_GE(caught, 3);
}

// The loop mechanism itself: a stateful filter over periodic noise, rendered by render_periodic,
// is already in its steady state — a third period continues it sample for sample, so the seam
// from the last sample back to the first is just another step of the filter.
TEST(SfxLoops, PeriodicRenderIsTheSteadyState) {
    // The fixed seed gives the same noise on each run, so the tolerances below are compared
    // against repeatable numbers.
    Rng rng(7);
    const size_t period = 4410;
    Buffer w = periodic_white(rng, period);
    // Feeds the same period through one filter several times. The filter state carries over
    // between passes while `last` is overwritten, so the result is the final pass alone.
    auto run = [&](int periods) {
        Biquad lp;
        lp.lowpass(300.0, 2.0);
        Buffer last(period);
        for (int p = 0; p < periods; ++p)
            for (size_t i = 0; i < period; ++i) last[i] = lp.process(w[i]);
        return last;
    };
    // Declared outside the callback so that its state survives from one sample to the next. A
    // filter created inside would restart at each call and never settle.
    Biquad lp;
    lp.lowpass(300.0, 2.0);
    auto loop = render_periodic(period, 1, [&](size_t i, float* out) { out[0] = lp.process(w[i]); })[0];
    Buffer third = run(3);
    double worst = 0.0;
    for (size_t i = 0; i < period; ++i) worst = std::max(worst, double(std::fabs(loop[i] - third[i])));
    // Ten times stricter than the difference required below, so a render that still held the
    // start-up could not satisfy both checks.
    EXPECT_LT(worst, 1e-5);
    // One period alone still carries the filter's start-up and would click at the seam.
    Buffer first = run(1);
    // A fresh filter has no history, so the difference from the settled one already shows in the
    // first two samples.
    EXPECT_GT(std::fabs(first[0] - third[0]) + std::fabs(first[1] - third[1]), 1e-4);
}

// ---- determinism -------------------------------------------------------------------------

TEST(SfxGenerator, SameSeedGivesTheSameBytesAndVariantsDiffer) {
    SoundTable t = game_table();
    // Returns a copy. The id must be in the table, because the search result is dereferenced
    // without a check.
    auto spec_of = [&](const std::string& id) {
        return *std::find_if(t.sounds.begin(), t.sounds.end(), [&](const SoundSpec& s) { return s.id == id; });
    };
    // Two one-shots and a loop, so both ways of rendering are covered.
    for (const char* id : {"step", "gull", "drain_pour"}) {
        SoundSpec spec = spec_of(id);
        RenderedFile a = render_file(spec, 0, DEFAULT_SEED), b = render_file(spec, 0, DEFAULT_SEED);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.channels, b.channels) << id;
        // Compares encoded bytes as well as samples, so the encoding step has to be repeatable
        // too.
        EXPECT_EQ(encode_file(spec, 0, DEFAULT_SEED, a), encode_file(spec, 0, DEFAULT_SEED, b)) << id;
        // A neighbouring seed must change the samples, which shows that the seed really reaches
        // the recipe.
        RenderedFile other_seed = render_file(spec, 0, DEFAULT_SEED + 1);
        EXPECT_NE(a.channels, other_seed.channels) << id;
    }
    SoundSpec step = spec_of("step");
    // With the seed held fixed, the variant number alone must change the sound; otherwise the
    // numbered files would be copies of each other.
    EXPECT_NE(render_file(step, 0, DEFAULT_SEED).channels, render_file(step, 1, DEFAULT_SEED).channels);
}

TEST(SfxGenerator, UnknownIdAndBadChannelsFailCleanly) {
    // The specs in this test are built by hand and skip the parser, so they reach render_file with
    // combinations the table would not normally supply.
    RenderedFile r = render_file(SoundSpec{SoundKind::ONESHOT, "no_such_sound", 1, 0.1, 0.2}, 0, DEFAULT_SEED);
    EXPECT_NE(r.error.find("no recipe"), std::string::npos);
    EXPECT_TRUE(r.channels.empty());
    // A mono recipe listed as ambience (stereo) is refused rather than written wrongly.
    RenderedFile s = render_file(SoundSpec{SoundKind::AMBIENCE, "step", 1, 0.1, 0.2}, 0, DEFAULT_SEED);
    EXPECT_NE(s.error.find("channel count"), std::string::npos);
    // Lengths outside the bounds are refused (a loop keeps the recipe's own length).
    RenderedFile l = render_file(SoundSpec{SoundKind::MUSIC, "music_calm", 1, 1.0, 2.0}, 0, DEFAULT_SEED);
    // The recipe keeps its own length, which is far longer than the 2 s allowed here, so the
    // refusal comes from the length check.
    EXPECT_NE(l.error.find("outside"), std::string::npos);
}

TEST(SfxGenerator, EncodeRefusesMismatchedChannels) {
    // Channels of 100 and 99 samples cannot be interleaved into whole frames. Refusal is reported
    // as an empty byte vector.
    EXPECT_TRUE(encode_ogg({Buffer(100), Buffer(99)}, 0.4, 1, "x").empty());
    EXPECT_TRUE(encode_ogg({}, 0.4, 1, "x").empty());
    // The valid counterpart: it shows that the empty results above come from refusing the input,
    // not from an encoder that returns nothing for any input.
    EXPECT_FALSE(encode_ogg({Buffer(1000, 0.1f)}, 0.4, 1, "x").empty());
}

}  // namespace
}  // namespace sfxgen
