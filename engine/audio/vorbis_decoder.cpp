/*
 * Decodes Ogg Vorbis from a block of memory by giving libvorbisfile file-like callbacks over a
 * Cursor. Opening stores the stream's channels, rate and length in File, so later queries only
 * read fields, while read and seek move the library's own position. The library keeps a pointer to
 * the cursor, so cursor and decoder state share one heap object whose address stays fixed.
 */
#include "engine/audio/vorbis_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace engine {

namespace {

// A damaged stream can hold a run of unreadable packets; past this many in a row, reading stops.
constexpr int MAX_HOLES_IN_A_ROW = 64;

struct Cursor {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

// Works like fread and counts whole items: with 10 bytes left and items of 4 it copies 8 and
// returns 2. The subtraction cannot wrap, because neither this function nor cursor_seek lets the
// position pass the end.
size_t cursor_read(void* out, size_t size, size_t count, void* source) {
    auto* c = static_cast<Cursor*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (c->bytes.size() - c->at) / size);
    if (n > 0) std::memcpy(out, c->bytes.data() + c->at, n * size);
    c->at += n * size;
    return n;
}

int cursor_seek(void* source, ogg_int64_t offset, int whence) {
    auto* c = static_cast<Cursor*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(c->at) : int64_t(c->bytes.size());
    // The offset is compared with both ends before it is added, so the sum cannot overflow.
    // Landing exactly on the end is allowed; the library seeks there to learn the stream's size.
    if (offset < -base || offset > int64_t(c->bytes.size()) - base) return -1;
    c->at = size_t(base + offset);
    return 0;
}

long cursor_tell(void* source) { return long(static_cast<Cursor*>(source)->at); }

const char* reason(int code) {
    switch (code) {
        case OV_EREAD: return "read error";
        case OV_ENOTVORBIS: return "not Vorbis data";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_EBADHEADER: return "damaged Vorbis header";
        case OV_EFAULT: return "decoder fault";
        default: return "not an Ogg Vorbis stream";
    }
}

}  // namespace

struct VorbisDecoder::File {
    Cursor cursor;
    OggVorbis_File vf{};
    bool open = false;
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;
};

VorbisDecoder::VorbisDecoder() : _file(std::make_unique<File>()) {}

VorbisDecoder::~VorbisDecoder() {
    if (_file->open) ov_clear(&_file->vf);
}

bool VorbisDecoder::open(std::span<const uint8_t> bytes, std::string* error) {
    // The old stream must be cleared before File is overwritten, or the library's allocations
    // would leak.
    if (_file->open) ov_clear(&_file->vf);
    *_file = File{};
    _file->cursor.bytes = bytes;
    // The null entry is the close callback: the bytes belong to the caller, so there is nothing to
    // close.
    const ov_callbacks callbacks{cursor_read, cursor_seek, nullptr, cursor_tell};
    const int code = ov_open_callbacks(&_file->cursor, &_file->vf, nullptr, 0, callbacks);
    if (code != 0) {
        if (error) *error = reason(code);
        return false;  // a failed open frees what it set up
    }
    _file->open = true;
    const vorbis_info* info = ov_info(&_file->vf, -1);
    const ogg_int64_t total = ov_pcm_total(&_file->vf, -1);
    _file->channels = info ? info->channels : 0;
    _file->rate = info && info->rate > 0 && info->rate <= 1'000'000 ? int(info->rate) : 0;
    _file->frames = total > 0 ? int64_t(total) : 0;
    return true;
}

bool VorbisDecoder::is_open() const { return _file->open; }
int VorbisDecoder::channels() const { return _file->channels; }
int VorbisDecoder::rate() const { return _file->rate; }
int64_t VorbisDecoder::length_frames() const { return _file->frames; }

int VorbisDecoder::read(float* out, int channels, int frames) {
    if (!_file->open || channels < 1 || channels > 2) return 0;
    int done = 0;
    int holes = 0;
    while (done < frames) {
        float** pcm = nullptr;
        int link = 0;
        const long got = ov_read_float(&_file->vf, &pcm, frames - done, &link);
        if (got == OV_HOLE && ++holes <= MAX_HOLES_IN_A_ROW) continue;  // a gap in damaged data
        if (got <= 0 || got > frames - done) break;
        // Only holes in a row count towards the limit; any decoded block starts the count again.
        holes = 0;
        // A chained stream may change its channel count between links, so the layout is looked up
        // for the link this block came from.
        const vorbis_info* info = ov_info(&_file->vf, link);
        const int have = info ? info->channels : 0;
        if (have < 1) break;
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c) out[size_t(done + i) * size_t(channels) + size_t(c)] = pcm[c < have ? c : 0][i];
        done += int(got);
    }
    return done;
}

bool VorbisDecoder::seek(int64_t frame) {
    if (!_file->open) return false;
    return ov_pcm_seek(&_file->vf, ogg_int64_t(std::max<int64_t>(frame, 0))) == 0;
}

}  // namespace engine
