/*
 * Turns PNG and JPEG bytes into Images through two C libraries that report failure by longjmp. A
 * public function fills a DecodeJob, sets up the library's state and calls png_decode or
 * jpeg_decode, which set the jump target and do the reading. The library state is then destroyed
 * on success and failure alike, and finish makes an Image or an error text from the job. Inside a
 * decode the order is fixed: header, size check, channel count, layout check, buffer, rows.
 * Decodes share no changing state.
 */
#include "engine/render/image_decode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace engine {

namespace {

// Indexed by channel count minus one, so the order matters: 3 channels read entry 2, RGB8.
constexpr ImageFormat BY_CHANNELS[] = {ImageFormat::R8, ImageFormat::RG8, ImageFormat::RGB8, ImageFormat::RGBA8};
// A real progressive JPEG has about ten scans; a damaged one can ask for thousands, each a pass
// over the whole image.
constexpr int JPEG_MAX_SCANS = 256;
// 512L << 20 is 536870912, which still fits where long has 32 bits.
constexpr long JPEG_MAX_MEMORY = 512L << 20;      // the decoder's working buffers
constexpr png_alloc_size_t PNG_MAX_CHUNK = 8u << 20;  // text, colour profiles and other side chunks

// What a decode works on. Both libraries report errors by jumping back to the function that set
// the jump, so everything that changes during a decode lives here, outside that function's frame.
struct DecodeJob {
    // A view, not a copy: the caller's bytes must stay alive until the decode returns.
    std::span<const uint8_t> bytes;
    size_t at = 0;  // PNG read position
    // Set by the error callbacks or by a failed check; if it is still empty on failure, finish
    // puts in a general text.
    std::string error;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
    // Start of each row inside pixels, so pixels must not be resized while these are in use.
    std::vector<uint8_t*> rows;
};

// Takes 64-bit sizes so that the product cannot wrap: by the time it is formed, both sides are at
// most 16384. 16384 x 4096 is exactly the pixel limit and passes, 16384 x 4097 fails. The job's
// size is set only on success.
bool size_allowed(DecodeJob& job, uint64_t w, uint64_t h) {
    if (w == 0 || h == 0 || w > uint64_t(IMAGE_DECODE_MAX_SIDE) || h > uint64_t(IMAGE_DECODE_MAX_SIDE) ||
        w * h > uint64_t(IMAGE_DECODE_MAX_PIXELS)) {
        job.error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    job.width = int(w);
    job.height = int(h);
    return true;
}

// Needs width, height and channels set. Rows are packed without padding: 5 pixels of 3 channels
// make a stride of 15, so row 2 starts at byte 30.
void alloc_rows(DecodeJob& job) {
    const size_t stride = size_t(job.width) * size_t(job.channels);
    job.pixels.assign(stride * size_t(job.height), 0);
    job.rows.resize(size_t(job.height));
    for (size_t y = 0; y < job.rows.size(); ++y) job.rows[y] = job.pixels.data() + y * stride;
}

// ---- PNG ----

void png_read_bytes(png_structp png, png_bytep out, size_t n) {
    auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding n to the position, which could overflow. The
    // position never passes the end, so the subtraction cannot wrap, and png_error does not
    // return.
    if (n > job->bytes.size() - job->at) png_error(png, "file cut short");
    std::memcpy(out, job->bytes.data() + job->at, n);
    job->at += n;
}

// libpng requires that an error handler never returns. The text is stored in the job first,
// because the jump abandons the frames in between.
[[noreturn]] void png_on_error(png_structp png, png_const_charp msg) {
    static_cast<DecodeJob*>(png_get_error_ptr(png))->error = msg ? msg : "damaged file";
    png_longjmp(png, 1);
}

// Passing no handler would make libpng print its warnings to stderr.
void png_on_warning(png_structp, png_const_charp) {}

// Every libpng call of a decode; an error jumps back here and returns false.
bool png_decode(DecodeJob& job, png_structp png, png_infop info) {
    // Must come before the other libpng calls here, since an error in one of them jumps to this
    // point.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &job, png_read_bytes);
    png_set_user_limits(png, png_uint_32(IMAGE_DECODE_MAX_SIDE), png_uint_32(IMAGE_DECODE_MAX_SIDE));
    png_set_chunk_malloc_max(png, PNG_MAX_CHUNK);
    png_read_info(png, info);
    if (!size_allowed(job, png_get_image_width(png, info), png_get_image_height(png, info))) return false;
    const int color = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    switch (color) {
        case PNG_COLOR_TYPE_GRAY: job.channels = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: job.channels = 2; break;
        case PNG_COLOR_TYPE_RGB: job.channels = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: job.channels = 4; break;
        case PNG_COLOR_TYPE_PALETTE: job.channels = png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3; break;
        default: job.error = "unknown colour type"; return false;
    }
    // A palette becomes colour (with alpha from the transparency chunk); a transparency colour of
    // a grey or colour image adds no channel.
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Scales as well as unpacks: a 2-bit sample of 1 becomes 85, and 3 becomes 255.
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (depth == 16) png_set_strip_16(png);
    // Lets png_read_image run all passes of an interlaced file over the same rows. Like the
    // conversions above, it has to be requested before png_read_update_info.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes whole rows through bare pointers, so its row size after the conversions must
    // equal the stride alloc_rows is about to use.
    if (int(png_get_channels(png, info)) != job.channels ||
        png_get_rowbytes(png, info) != size_t(job.width) * size_t(job.channels)) {
        job.error = "unexpected pixel layout";
        return false;
    }
    alloc_rows(job);
    png_read_image(png, job.rows.data());
    return true;
}

// ---- JPEG ----

struct JpegReader {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    // The callbacks get from client_data to this reader, and from here to the job's error text.
    DecodeJob* job = nullptr;
};

// Stands in for libjpeg's default handler, which ends the process. The text is built in a plain
// array, so the jump skips no destructor in this frame.
[[noreturn]] void jpeg_on_error(j_common_ptr c) {
    auto* r = static_cast<JpegReader*>(c->client_data);
    char text[JMSG_LENGTH_MAX] = {};
    (*c->err->format_message)(c, text);
    r->job->error = text;
    std::longjmp(r->jump, 1);
}

// The default handler would print. Decoding goes on after a warning, so a damaged JPEG can still
// give an image.
void jpeg_on_message(j_common_ptr, int) {}  // warnings about recoverable damage

// libjpeg calls this repeatedly while it works, which allows a stop in the middle of a decode.
// Scan 256 is still accepted, scan 257 leaves by the same jump as an error.
void jpeg_on_progress(j_common_ptr c) {
    auto* r = static_cast<JpegReader*>(c->client_data);
    if (r->cinfo.input_scan_number > JPEG_MAX_SCANS) {
        r->job->error = "too many scans";
        std::longjmp(r->jump, 1);
    }
}

// Every libjpeg call of a decode; an error jumps back here and returns false.
bool jpeg_decode(JpegReader& r) {
    DecodeJob& job = *r.job;
    if (setjmp(r.jump)) return false;
    jpeg_create_decompress(&r.cinfo);
    // Set only now because jpeg_create_decompress clears the struct, keeping just err and
    // client_data; the memory manager used on the next line is also created there.
    r.cinfo.progress = &r.progress;
    r.cinfo.mem->max_memory_to_use = JPEG_MAX_MEMORY;
    jpeg_mem_src(&r.cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&r.cinfo, TRUE);
    if (!size_allowed(job, r.cinfo.image_width, r.cinfo.image_height)) return false;
    if (r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK) {
        job.error = "CMYK images are not supported";
        return false;
    }
    const bool grey = r.cinfo.num_components == 1;
    r.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    job.channels = grey ? 1 : 3;
    jpeg_start_decompress(&r.cinfo);
    // The output fields are filled in by jpeg_start_decompress, so this cannot be checked sooner.
    // It guards the row buffer against a layout it was not sized for.
    if (r.cinfo.output_components != job.channels || int(r.cinfo.output_width) != job.width ||
        int(r.cinfo.output_height) != job.height) {
        job.error = "unexpected pixel layout";
        return false;
    }
    alloc_rows(job);
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        // libjpeg advances output_scanline itself, so the target row is looked up afresh each time
        // round.
        JSAMPROW row = job.rows[r.cinfo.output_scanline];
        if (jpeg_read_scanlines(&r.cinfo, &row, 1) != 1) {
            job.error = "no more rows";
            return false;
        }
    }
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

// Common end of both decoders. On success an old text in error is cleared and the pixels are
// moved, not copied, into the Image; on failure the text gets the kind in front, as in "PNG: file
// cut short". A null error is allowed.
std::optional<Image> finish(DecodeJob& job, bool ok, const char* kind, std::string* error) {
    if (!ok) {
        if (error) *error = std::string(kind) + ": " + (job.error.empty() ? "damaged file" : job.error);
        return std::nullopt;
    }
    if (error) error->clear();
    return Image(job.width, job.height, BY_CHANNELS[job.channels - 1], std::move(job.pixels));
}

}  // namespace

bool is_png(std::span<const uint8_t> bytes) {
    static constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= sizeof(SIGNATURE) && std::memcmp(bytes.data(), SIGNATURE, sizeof(SIGNATURE)) == 0;
}

// The start-of-image marker ff d8 and the ff that opens the next marker.
bool is_jpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

std::optional<Image> decode_png(std::span<const uint8_t> bytes, std::string* error) {
    DecodeJob job;
    job.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, png_on_error, png_on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // If either create call returned null, png_decode is skipped and the failure is reported as
    // "damaged file". The destroy call below accepts null pointers.
    const bool ok = info && png_decode(job, png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return finish(job, ok, "PNG", error);
}

std::optional<Image> decode_jpeg(std::span<const uint8_t> bytes, std::string* error) {
    DecodeJob job;
    job.bytes = bytes;
    JpegReader r;
    r.job = &job;
    // The error manager must be in place before jpeg_create_decompress, which can already fail.
    // jpeg_std_error fills in every handler, so the replacements come after it.
    r.cinfo.err = jpeg_std_error(&r.err);
    r.err.error_exit = jpeg_on_error;
    r.err.emit_message = jpeg_on_message;
    r.cinfo.client_data = &r;
    r.progress.progress_monitor = jpeg_on_progress;
    const bool ok = jpeg_decode(r);
    jpeg_destroy_decompress(&r.cinfo);
    return finish(job, ok, "JPEG", error);
}

std::optional<Image> decode_png_or_jpeg(std::span<const uint8_t> bytes, std::string* error) {
    if (is_png(bytes)) return decode_png(bytes, error);
    if (is_jpeg(bytes)) return decode_jpeg(bytes, error);
    if (error) *error = "neither PNG nor JPEG";
    return std::nullopt;
}

}  // namespace engine
