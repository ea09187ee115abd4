/*
 * Tests the WAV and Ogg readers on files built in memory, plus the fuzz seeds on disk. make_wav
 * and make_ogg produce good files from known signals, and the tests either compare what is read
 * back with the signal or damage a copy at known byte offsets and expect null. Several tests go on
 * to play the result through an AudioServer, so streamed and decoded sound can be compared sample
 * by sample. The offsets used for damage depend on the exact layout the two builders write, so a
 * change to a builder has to be carried into those tests.
 */
#include "engine/audio/audio_decode.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_signals.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"

namespace engine {
namespace {

using namespace audio_test;

// ---- Test files, made here so the tests need no assets ------------------------------------------

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    // Lowest byte first, as WAV stores its numbers: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_tag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A WAV file of `frames` frames: sample i of channel c is value(i, c) in [-1, 1].
template <typename F>
std::vector<uint8_t> make_wav(int channels, int rate, int bits, bool is_float, int frames, F value) {
    // The samples are built first because both the RIFF size and the data chunk's size depend on
    // their length.
    std::vector<uint8_t> data;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double v = value(i, c);
            if (is_float) {
                const float f = static_cast<float>(v);
                uint32_t u;
                std::memcpy(&u, &f, 4);
                put_u32(data, u);
            } else if (bits == 8) {
                // Centred on 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255, so the full range
                // fits a byte.
                data.push_back(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
            } else if (bits == 16) {
                // Scaled by 32767 so that 1.0 fits, while the reader divides by 32768. A value of
                // 0.8 is stored as 26214 and comes back as about 0.80002, which the test's
                // tolerance has to allow.
                put_u16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
            } else if (bits == 24) {
                const int32_t s = static_cast<int32_t>(std::lround(v * 8388607.0));
                for (int k = 0; k < 3; ++k) data.push_back(static_cast<uint8_t>(s >> (8 * k)));
            }
        }
    }
    std::vector<uint8_t> b;
    put_tag(b, "RIFF");
    // Counts all that follows this field: the WAVE tag, the 16-byte format chunk and the 4-byte
    // LIST chunk with their headers, the data header and the samples. That is 48 plus the data;
    // the whole file is 8 bytes longer.
    put_u32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + 4 + 8 + data.size()));
    put_tag(b, "WAVE");
    put_tag(b, "LIST");  // an unknown chunk first: readers must skip it
    put_u32(b, 4);
    put_tag(b, "INFO");
    put_tag(b, "fmt ");
    put_u32(b, 16);
    put_u16(b, is_float ? 3 : 1);
    put_u16(b, static_cast<uint16_t>(channels));
    put_u32(b, static_cast<uint32_t>(rate));
    put_u32(b, static_cast<uint32_t>(rate * channels * bits / 8));
    // Bytes per frame, which the reader uses as its step: 4 for 16-bit stereo.
    put_u16(b, static_cast<uint16_t>(channels * bits / 8));
    put_u16(b, static_cast<uint16_t>(bits));
    put_tag(b, "data");
    put_u32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Encodes interleaved float samples as Ogg Vorbis in memory.
std::vector<uint8_t> make_ogg(const std::vector<float>& interleaved, int channels, int rate) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // An empty result means that the encoder refused the settings.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The number is the stream's serial; with a single stream in the file its value doesn't
    // matter.
    ogg_stream_init(&os, 7);
    ogg_page og;
    ogg_packet op, oc, ocode;
    auto write_page = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    // A Vorbis stream opens with three header packets: identification, comments and setup. The
    // flush after them forces them out at once, so that audio starts on a fresh page as the format
    // requires.
    vorbis_analysis_headerout(&vd, &vc, &op, &oc, &ocode);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &oc);
    ogg_stream_packetin(&os, &ocode);
    while (ogg_stream_flush(&os, &og) != 0) write_page();
    const int frames = static_cast<int>(interleaved.size()) / channels;
    // The condition includes pos == frames so that a last pass runs with n = 0, which tells the
    // encoder that the input is over. For 2500 frames the passes take 1024, 1024, 452 and 0.
    for (int pos = 0; pos <= frames;) {
        const int n = std::min(1024, frames - pos);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = interleaved[(pos + i) * channels + c];
        }
        vorbis_analysis_wrote(&vd, n);  // 0 ends the stream
        // One write can complete several blocks or none, and each block can yield several packets,
        // so every stage is drained before more samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) write_page();
            }
        }
        if (n == 0) break;
        pos += n;
    }
    while (ogg_stream_flush(&os, &og) != 0) write_page();
    // The encoder state points into vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// ---- WAV -----------------------------------------------------------------------------------------

TEST(AudioDecode, WavFormatsReadBackTheirSamples) {
    struct Row { int channels, bits; bool is_float; double tolerance; };
    // The tolerances follow the step size of each format: 8 bits have steps of 1/128, about 0.008,
    // while float samples lose only the rounding from double.
    const Row rows[] = {{1, 8, false, 1.0 / 50}, {1, 16, false, 1e-4}, {2, 16, false, 1e-4},
                        {2, 24, false, 1e-6},     {1, 32, true, 1e-7},  {2, 32, true, 1e-7}};
    // The channel number shifts the phase, so swapped or mixed-up channels would fail the
    // comparison.
    auto value = [](int i, int c) { return std::sin(i * 0.05 + c) * 0.8; };
    for (const Row& r : rows) {
        const std::vector<uint8_t> file = make_wav(r.channels, 22050, r.bits, r.is_float, 300, value);
        std::string error;
        const std::shared_ptr<AudioSample> s = decode_wav(file, &error);
        ASSERT_NE(s, nullptr) << r.bits << " bits: " << error;
        EXPECT_EQ(s->channels(), r.channels);
        EXPECT_EQ(s->sample_rate(), 22050);
        ASSERT_EQ(s->length_frames(), 300);
        for (int i = 0; i < 300; ++i)
            for (int c = 0; c < r.channels; ++c)
                ASSERT_NEAR(s->data()[i * r.channels + c], value(i, c), r.tolerance) << r.bits << " bits, frame " << i;
    }
}

TEST(AudioDecode, DamagedWavFilesGiveNullWithAReason) {
    auto value = [](int, int) { return 0.25; };
    const std::vector<uint8_t> good = make_wav(1, 8000, 16, false, 100, value);
    std::vector<uint8_t> no_riff = good;
    no_riff[0] = 'X';
    std::vector<uint8_t> adpcm = good;
    // Skips the 12-byte RIFF header, the 12-byte LIST chunk and the 8-byte header of the format
    // chunk, landing on byte 32, the low byte of the format tag.
    adpcm[12 + 12 + 8] = 2;  // format tag 2
    std::vector<uint8_t> zero_block = good;
    // Twelve bytes into the format body lies the block size. It is 2 for 16-bit mono, so clearing
    // its low byte makes it 0.
    zero_block[12 + 12 + 8 + 12] = 0;
    // Only the RIFF header remains, so the chunk walk finds nothing.
    const std::vector<uint8_t> header_only(good.begin(), good.begin() + 12);
    const std::vector<uint8_t> tiny = {'R', 'I', 'F'};
    for (const std::vector<uint8_t>& bad : {no_riff, adpcm, zero_block, header_only, tiny}) {
        std::string error;
        EXPECT_EQ(decode_wav(bad, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(AudioDecode, TruncatedWavKeepsTheFramesItHas) {
    auto value = [](int i, int) { return (i % 10) / 10.0; };
    std::vector<uint8_t> file = make_wav(2, 8000, 16, false, 100, value);
    // The data shrinks from 400 bytes to 239 while its header still says 400. At 4 bytes a frame
    // that leaves 59 whole frames and 3 spare bytes, which are dropped.
    file.resize(file.size() - 4 * 40 - 1);  // 40 frames and one byte cut off
    const std::shared_ptr<AudioSample> s = decode_wav(file);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length_frames(), 59);
    // A file with a header and no frames reads as nothing (the sanitizer build sees no null copy).
    for (const int channels : {1, 2}) {
        // Null and an empty sample are both accepted here; a sample that is returned must read
        // zero frames.
        const std::shared_ptr<AudioSample> empty = decode_wav(make_wav(channels, 8000, 16, false, 0, value));
        if (!empty) continue;
        float buf[64];
        EXPECT_EQ(empty->instantiate()->read(buf, 32), 0) << channels;
    }
}

// ---- Ogg Vorbis ----------------------------------------------------------------------------------

TEST(AudioDecode, OggDecodesToTheEncodedToneAndLength) {
    for (int channels : {1, 2}) {
        const std::vector<float> pcm = sine(1000.0f, RATE / 2, 0.5f, RATE, channels);
        const std::vector<uint8_t> file = make_ogg(pcm, channels, RATE);
        ASSERT_FALSE(file.empty());
        std::string error;
        const std::shared_ptr<AudioSample> s = decode_ogg(file, &error);
        ASSERT_NE(s, nullptr) << error;
        EXPECT_EQ(s->channels(), channels);
        EXPECT_EQ(s->sample_rate(), RATE);
        // Vorbis codes in blocks, so an exact frame count shows that the padding at the end was
        // not kept.
        EXPECT_EQ(s->length_frames(), RATE / 2);

        // Played through the mixer: a clean 1 kHz tone on both sides.
        AudioServer audio;
        const VoiceId v = audio.create_voice();
        audio.voice_set_stream(v, s);
        audio.voice_play(v);
        const std::vector<float> out = audio.render(RATE / 2);
        // Measured from an eighth of a second in, clear of the start. Both output sides are
        // checked even for the mono file, which has to reach each at full level.
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(tone_amplitude(out, RATE / 8, RATE * 3 / 8, 1000.0f, c), 0.5, 0.02);
    }
}

TEST(AudioDecode, StreamedOggPlaysLikeTheDecodedOneAndLoops) {
    // A quarter second of 500 Hz holds 125 whole cycles, so the end joins the start without a jump
    // and the tone keeps its level over the loop.
    const std::vector<uint8_t> file = make_ogg(sine(500.0f, RATE / 4, 0.5f), 1, RATE);
    const std::shared_ptr<AudioSample> decoded = decode_ogg(file);
    const std::shared_ptr<AudioStreamOgg> streamed = AudioStreamOgg::from_bytes(file);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->length_frames(), decoded->length_frames());
    EXPECT_NEAR(streamed->get_length(), 0.25, 1e-9);

    AudioServer a, b;
    const VoiceId va = a.create_voice(), vb = b.create_voice();
    a.voice_set_stream(va, decoded);
    b.voice_set_stream(vb, streamed);
    // Each voice id goes with the server that made it, hence the pairs.
    for (auto [srv, v] : {std::pair{&a, va}, {&b, vb}}) {
        srv->voice_set_loop(v, true);
        srv->voice_play(v, 0.1);
    }
    const std::vector<float> oa = a.render(RATE), ob = b.render(RATE);  // four rounds of the loop
    // Compares every sample, including those around each loop point, where a streamed decoder has
    // to go back to the start.
    for (size_t i = 0; i < oa.size(); ++i) ASSERT_NEAR(oa[i], ob[i], 1e-4) << "sample " << i;
    EXPECT_TRUE(b.voice_is_playing(vb));
    EXPECT_NEAR(tone_amplitude(ob, 0, RATE, 500.0f), 0.5, 0.02);
}

// On the null device a streamed Ogg is not decoded while it plays: its one-shot ends on the frame
// a rendered one ends, and a loop rendered after a while unheard gives the samples of one rendered
// all along (the decoder goes to the skipped-to place as it is heard again).
TEST(AudioDecode, StreamedOggOnTheNullDeviceEndsAndResumesWhereARenderedOneDoes) {
    const std::shared_ptr<AudioStreamOgg> streamed = AudioStreamOgg::from_bytes(make_ogg(sine(500.0f, RATE / 4, 0.5f), 1, RATE));
    ASSERT_NE(streamed, nullptr);
    AudioServer unheard, heard;
    // Index 0 belongs to the unheard server and index 1 to the heard one, as in sides.
    VoiceId shot[2], loop[2];
    AudioServer* sides[2] = {&unheard, &heard};
    for (int k = 0; k < 2; ++k) {
        shot[k] = sides[k]->create_voice();
        loop[k] = sides[k]->create_voice();
        sides[k]->voice_set_stream(shot[k], streamed);
        sides[k]->voice_set_stream(loop[k], streamed);
        // Pitches other than 1 make the play position fall between source frames, so a rounding
        // difference between the two ways of advancing would show. At 0.83 one round of the loop
        // takes about 0.3 s.
        sides[k]->voice_set_pitch(shot[k], 1.21f);
        sides[k]->voice_set_loop(loop[k], true);
        sides[k]->voice_set_pitch(loop[k], 0.83f);
        sides[k]->voice_play(shot[k], 0.05);
        sides[k]->voice_play(loop[k]);
    }
    int ended_unheard = -1, ended_heard = -1;
    for (int n = 0; n < 50; ++n) {  // past two rounds of the loop
        // Both servers move on by a sixtieth of a second, but only the second is asked for
        // samples.
        unheard.flush(1.0 / 60.0);
        heard.render(RATE / 60);
        if (ended_unheard < 0 && !unheard.voice_is_playing(shot[0])) ended_unheard = n;
        if (ended_heard < 0 && !heard.voice_is_playing(shot[1])) ended_heard = n;
        ASSERT_EQ(unheard.voice_is_playing(loop[0]), heard.voice_is_playing(loop[1]));
    }
    // Rules out the case where neither shot ends: both values would stay -1 and the comparison
    // below would pass.
    EXPECT_GE(ended_heard, 5);
    EXPECT_EQ(ended_unheard, ended_heard);
    // The first samples asked of the unheard server, after 50 steps of only flushing.
    const std::vector<float> late = unheard.render(RATE / 10), along = heard.render(RATE / 10);
    for (size_t i = 0; i < late.size(); ++i) ASSERT_NEAR(late[i], along[i], 1e-4) << "sample " << i;
    // Pitch scales the frequency, so the tone is looked for at 415 Hz.
    EXPECT_NEAR(tone_amplitude(along, 0, RATE / 10, 500.0f * 0.83f), 0.5, 0.05);
}

// The fuzz target starts from these (a real Ogg the sound generator made, a small WAV): each must
// still decode whole, or the fuzzer spends its time on headers again.
TEST(AudioDecode, EveryFuzzSeedIsAGoodSound) {
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(BF_FUZZ_SEEDS) / "audio_decode")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        const bool ogg = e.path().extension() == ".ogg";
        // The extension picks the reader here, so the seeds must be named for what they hold.
        const std::shared_ptr<AudioSample> s = ogg ? decode_ogg(bytes, &why) : decode_wav(bytes, &why);
        ASSERT_TRUE(s) << e.path().filename() << ": " << why;
        EXPECT_GT(s->length_frames(), 100) << e.path().filename();
        ++seen;
    }
    // An exact count, so a lost seed fails the test; adding one means raising this number.
    EXPECT_EQ(seen, 2);
}

TEST(AudioDecode, DamagedOggGivesNull) {
    std::vector<uint8_t> file = make_ogg(sine(500.0f, 4800), 1, RATE);
    // The first page has a 28-byte header and a 30-byte identification packet, so 40 bytes end
    // inside that packet.
    const std::vector<uint8_t> header_cut(file.begin(), file.begin() + 40);
    // Begins like an Ogg page, with nothing valid after the first four bytes.
    std::vector<uint8_t> garbage(4000, 0x5A);
    std::memcpy(garbage.data(), "OggS", 4);
    // A comment count far past the packet's end once made the decoder write outside its memory.
    std::vector<uint8_t> huge_comments = file;
    // The comment header starts with packet type 3 and the word vorbis. After these 7 bytes come
    // the vendor string's length in 4 bytes, the string itself, then the number of comments.
    const uint8_t tag[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto at = std::search(huge_comments.begin(), huge_comments.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, huge_comments.end());
    const size_t vendor = static_cast<size_t>(at - huge_comments.begin()) + 7;
    // Two of the four length bytes are enough for the encoder's short vendor string.
    const uint32_t vendor_len = huge_comments[vendor] | (huge_comments[vendor + 1] << 8);
    const size_t count = vendor + 4 + vendor_len;
    // Writes FF FF FF 7F, lowest byte first, which reads as 2147483647 comments.
    for (int k = 0; k < 4; ++k) huge_comments[count + k] = k == 3 ? 0x7F : 0xFF;
    for (const std::vector<uint8_t>& bad : {header_cut, garbage, huge_comments}) {
        EXPECT_EQ(decode_ogg(bad), nullptr);
        EXPECT_EQ(AudioStreamOgg::from_bytes(bad), nullptr);
    }
    EXPECT_EQ(decode_ogg({}), nullptr);
}

// The Ogg page checksum (polynomial 0x04c11db7, no reflection), so a test can damage a page's
// contents and still have the decoder read them.
uint32_t ogg_crc(const uint8_t* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each byte enters at the top of the register and bits leave from there, which is what an
        // unreflected checksum means. The register starts at 0 and is returned without a final
        // inversion, as Ogg has it.
        crc ^= uint32_t(p[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Damage inside the setup header (the codebooks and floors) behind a valid page checksum reaches
// the decoder's table builders; the old decoder hit undefined behaviour there (a float-to-int
// overflow on a codebook's values). Every damaged copy decodes or gives null; run under the
// sanitizers too.
TEST(AudioDecode, DamagedCodebooksBehindAValidChecksum) {
    const std::vector<uint8_t> file = make_ogg(sine(500.0f, 4800), 1, RATE);
    // Packet type 5 marks the setup header.
    const uint8_t tag[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    const size_t setup = size_t(std::search(file.begin(), file.end(), std::begin(tag), std::end(tag)) - file.begin());
    ASSERT_LT(setup, file.size());
    // The page holding it: the last "OggS" before the tag.
    size_t page = setup;
    while (page > 0 && std::memcmp(&file[page], "OggS", 4) != 0) --page;
    // An Ogg page header has 27 fixed bytes, the last of which counts the segments. A table with
    // one length byte per segment follows, and the lengths add up to the body's size.
    const size_t segments = file[page + 26];
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += file[page + 27 + k];
    const size_t page_end = page + 27 + segments + body;
    ASSERT_LE(page_end, file.size());
    {
        // First checks ogg_crc on the undamaged page against the checksum the library wrote. If
        // they differed, the damaged pages below would be turned away for their checksum and the
        // tables would never be tested.
        std::vector<uint8_t> same = file;
        // The checksum is computed with its own field, bytes 22 to 25, set to zero.
        std::memset(&same[page + 22], 0, 4);
        const uint32_t crc = ogg_crc(&same[page], page_end - page);
        ASSERT_EQ(crc, uint32_t(file[page + 22]) | uint32_t(file[page + 23]) << 8 | uint32_t(file[page + 24]) << 16 |
                           uint32_t(file[page + 25]) << 24);
    }
    // A fixed seed repeats the same damage on each run, so a failing round can be found again.
    Rng rng(11);
    int decoded = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bad = file;
        // Damages one to four places per round, past the 7-byte tag so that the packet is still
        // taken for a setup header. The XOR value is never 0, so each hit changes its byte.
        for (int k = 0; k < 1 + round % 4; ++k)
            bad[size_t(rng.randi_range(int64_t(setup + 7), int64_t(page_end - 1)))] ^= uint8_t(rng.randi_range(1, 255));
        std::memset(&bad[page + 22], 0, 4);
        const uint32_t crc = ogg_crc(&bad[page], page_end - page);
        // Stored lowest byte first, the order in which the check above read it.
        for (int k = 0; k < 4; ++k) bad[page + 22 + size_t(k)] = uint8_t(crc >> (8 * k));
        if (decode_ogg(bad)) ++decoded;
        // Opening as a stream is a separate way in, so it gets the same bytes. When it opens, it
        // is read until a short read ends it.
        if (auto stream = AudioStreamOgg::from_bytes(bad)) {
            if (auto p = stream->instantiate()) {
                float buf[512];
                while (p->read(buf, 256) == 256) {}
            }
        }
    }
    EXPECT_LT(decoded, 400);  // the damage really reached the decoder
}

TEST(AudioDecode, LoadAudioFileChoosesByContentAndWarnsOnce) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bf_audio_decode_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    const std::string ogg_named_wav = write("misnamed.wav", make_ogg(sine(500.0f, 4800), 1, RATE));
    const std::string wav = write("tone.wav", make_wav(1, 8000, 16, false, 50, [](int, int) { return 0.1; }));
    const std::string junk = write("junk.ogg", std::vector<uint8_t>(64, 7));

    // The type of the result shows which reader ran: a sample for decoded sound, AudioStreamOgg
    // for streamed. The WAV file gives a sample even when streaming is asked for.
    EXPECT_NE(std::dynamic_pointer_cast<AudioSample>(load_audio_file(ogg_named_wav)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AudioStreamOgg>(load_audio_file(ogg_named_wav, AudioLoadMode::Stream)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AudioSample>(load_audio_file(wav, AudioLoadMode::Stream)), nullptr);

    LogCapture log;
    // The two failures take different ways out: junk.ogg opens but matches neither signature,
    // while missing.ogg can't be opened. Each must log its own single warning.
    EXPECT_EQ(load_audio_file(junk), nullptr);
    EXPECT_EQ(load_audio_file((dir / "missing.ogg").string()), nullptr);
    EXPECT_EQ(log.count(LogLevel::Warning, "junk.ogg"), 1u);
    EXPECT_EQ(log.count(LogLevel::Warning, "missing.ogg"), 1u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
