#include "engine/audio/vorbis_decoder.h"

#include <climits>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {

namespace {

// The decoder trusts the lengths in the comment header; a damaged one makes it write far outside
// its memory. So the first two packets are put together from the Ogg pages here, and every length
// in the comment packet must fit inside it before the decoder sees the file.
bool comment_header_is_sane(std::span<const uint8_t> bytes) {
    constexpr size_t MAX_HEADER_BYTES = size_t{1} << 20;
    std::vector<uint8_t> packet;
    int packets_done = 0;
    size_t pos = 0;
    while (packets_done < 2) {
        if (pos + 27 > bytes.size() || std::memcmp(bytes.data() + pos, "OggS", 4) != 0) return false;
        const size_t segments = bytes[pos + 26];
        if (pos + 27 + segments > bytes.size()) return false;
        const uint8_t* table = bytes.data() + pos + 27;
        size_t body = pos + 27 + segments;
        for (size_t k = 0; k < segments && packets_done < 2; ++k) {
            if (body + table[k] > bytes.size()) return false;
            if (packets_done == 1) packet.insert(packet.end(), bytes.begin() + body, bytes.begin() + body + table[k]);
            if (packet.size() > MAX_HEADER_BYTES) return false;
            body += table[k];
            if (table[k] < 255) ++packets_done;  // a short segment ends a packet
        }
        pos = body;
    }
    size_t at = 7;  // packet type 3 and "vorbis"
    auto u32 = [&](uint32_t* out) {
        if (at + 4 > packet.size()) return false;
        *out = packet[at] | (packet[at + 1] << 8) | (packet[at + 2] << 16) | (uint32_t{packet[at + 3]} << 24);
        at += 4;
        return true;
    };
    uint32_t len = 0, count = 0;
    if (packet.size() < 7 || packet[0] != 3) return false;
    if (!u32(&len) || len > packet.size() - at) return false;
    at += len;
    if (!u32(&count) || count > (packet.size() - at) / 4) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!u32(&len) || len > packet.size() - at) return false;
        at += len;
    }
    return true;
}

constexpr size_t FIRST_BUFFER = size_t{256} << 10;  // enough for the files of this game
constexpr size_t LAST_BUFFER = size_t{32} << 20;    // a file that needs more is refused
}  // namespace

VorbisDecoder::~VorbisDecoder() {
    if (_vorbis) stb_vorbis_close(_vorbis);  // frees nothing: the memory is ours
}

bool VorbisDecoder::open(std::span<const uint8_t> bytes, int* error) {
    if (_vorbis) stb_vorbis_close(_vorbis);
    _vorbis = nullptr;
    int err = VORBIS__no_error;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX) || !comment_header_is_sane(bytes)) {
        if (error) *error = VORBIS_unexpected_eof;
        return false;
    }
    for (size_t size = FIRST_BUFFER; size <= LAST_BUFFER; size *= 4) {
        _memory.assign(size, 0);
        const stb_vorbis_alloc alloc{_memory.data(), static_cast<int>(size)};
        _vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, &alloc);
        if (_vorbis || err != VORBIS_outofmem) break;
    }
    if (!_vorbis) {
        _memory = {};
        if (error) *error = err;
        return false;
    }
    return true;
}

}  // namespace engine
