#pragma once
// Radiance HDR (.hdr, RGBE) files in memory to RGBAF Images (alpha 1). The reader walks the bytes it
// was given and nothing more: a cut or damaged file gives nullopt and a reason, never a hang or an
// overread. Reads the "-Y height +X width" orientation (the one every writer makes), flat scanlines
// and the run-length ones of widths 8..32767. A side over IMAGE_DECODE_MAX_SIDE, more than 4096 x 4096
// pixels, or fewer bytes than the picture's size needs is refused before anything is allocated.
// Safe on worker threads.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/render/image.h"

namespace engine {

// The file starts with a Radiance signature ("#?RADIANCE" or "#?RGBE" and a line end).
bool is_radiance_hdr(std::span<const uint8_t> bytes);
std::optional<Image> decode_radiance_hdr(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace engine
