// Feeds arbitrary bytes to the image file reader (PNG and JPEG through libpng and libjpeg-turbo,
// HDR): it must give an image of the size it says or nothing, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "engine/resource/image_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<engine::Image> img = engine::decode_image(std::span<const uint8_t>(data, size));
    if (img && img->get_data().size() != size_t(img->get_width()) * size_t(img->get_height()) *
                                             size_t(engine::image_format_pixel_size(img->get_format()))) {
        std::fprintf(stderr, "decoded image of the wrong size\n");
        std::abort();
    }
    return 0;
}
