/*
 * Encodes mono or stereo float samples to Ogg Vorbis in memory and puts byte buffers on disk
 * through a temporary file. Samples go to libvorbis in chunks; after each one the finished blocks
 * become packets, the packets become Ogg pages, and the pages are appended to the output. The
 * codec state lives in one object whose destructor frees whatever was set up, so the encoder can
 * return early. A rejected input or failed setup gives an empty result.
 */
#include "tools/sfxgen/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sfxgen {

namespace {

// Copies at once, because the page only points into the stream's own buffers, which later libogg
// calls reuse.
void _append_page(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Owns the libvorbis state for one encode and releases it in the right order.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Record how far the setup got, so that the destructor clears only what was initialised;
    // dsp_ready covers the block as well.
    bool dsp_ready = false;
    bool stream_ready = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    // Goes from dependent to owner: the block before the dsp state it belongs to, and the info
    // last because the dsp state refers to it.
    ~Encoder() {
        if (stream_ready) ogg_stream_clear(&stream);
        if (dsp_ready) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }

    // Takes out what is ready and leaves the rest inside the codec for the next call. Only full
    // pages come out here, so a final flush is needed for the last one.
    void drain(std::vector<uint8_t>& out) {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) _append_page(out, page);
            }
        }
    }
};

}  // namespace

std::vector<uint8_t> encode_ogg(const std::vector<Buffer>& channels, double quality,
                                uint32_t serial, const std::string& title) {
    std::vector<uint8_t> out;
    if (channels.empty() || channels.size() > 2) return out;
    const size_t frames = channels[0].size();
    for (const Buffer& c : channels)
        if (c.size() != frames) return out;

    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, long(channels.size()), SAMPLE_RATE, float(quality)) != 0)
        return out;
    vorbis_comment_add_tag(&enc.comment, "TITLE", title.c_str());
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0) return out;
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.dsp_ready = true;
    // The mask keeps the serial non-negative as an int: 0x80000005 becomes 5.
    ogg_stream_init(&enc.stream, int(serial & 0x7fffffff));
    enc.stream_ready = true;

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &header_comment);
    ogg_stream_packetin(&enc.stream, &header_code);
    // The three headers must come first in the stream, and flushing them makes the audio start on
    // a fresh page, as Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&enc.stream, &page)) _append_page(out, page);

    constexpr size_t CHUNK = 4096;
    for (size_t pos = 0; pos < frames; pos += CHUNK) {
        size_t n = std::min(CHUNK, frames - pos);
        float** buf = vorbis_analysis_buffer(&enc.dsp, int(n));
        for (size_t c = 0; c < channels.size(); ++c)
            for (size_t i = 0; i < n; ++i) buf[c][i] = std::clamp(channels[c][pos + i], -1.0f, 1.0f);
        vorbis_analysis_wrote(&enc.dsp, int(n));
        enc.drain(out);
    }
    // A length of zero tells libvorbis that the input has ended, which releases the remaining
    // blocks and marks the last packet.
    vorbis_analysis_wrote(&enc.dsp, 0);
    enc.drain(out);
    while (ogg_stream_flush(&enc.stream, &page)) _append_page(out, page);
    return out;
}

bool write_file_atomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The temporary file sits beside the target, so the rename stays within one directory and
    // readers do not see a half-written target.
    std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands before "&& ok" so that it runs even after a failure; otherwise a short write
    // would leave the file open.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) fs::rename(tmp, target, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace sfxgen
