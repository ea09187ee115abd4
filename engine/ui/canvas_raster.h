#pragma once
// A software rasteriser for canvas draw lists: draws a frame's 2D data into an RGBA8 Image with
// source-over blending, texture sampling (bilinear, clamped) and clip rects. It is the reference the
// GL 2D pass must match, and gives headless captures of UI screens.
#include "engine/render/image.h"
#include "engine/ui/draw_list.h"

namespace engine {

// Draws `list` over `target` (which must be RGBA8; other formats are left alone and false returned).
bool rasterize_canvas(const CanvasDrawList& list, Image& target);

}  // namespace engine
