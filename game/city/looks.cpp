/*
 * Turns the LOOK setting into an index into LOOKS and builds the lookup texture for a colour-grade
 * curve number. Nothing is kept between calls: the environment is read afresh each time and each
 * curve request makes a new texture.
 */
#include "game/city/looks.h"

#include <algorithm>

#include "engine/core/os.h"
#include "engine/render/image_gen.h"
#include "engine/render/texture.h"

namespace game {

int look_from_text(bool set, const std::string& value) {
    if (!set || value.empty()) return DEFAULT_LOOK;
    // The clamp runs in 64 bits before the cast to int, so a large number cannot wrap round to a
    // valid index. With three looks, "7" gives 2 and "-3" gives 0.
    return int(std::clamp<int64_t>(engine::parse_int_prefix(value), 0, int64_t(LOOKS.size()) - 1));
}

int look_from_env() { return look_from_text(engine::OS::env_flag("LOOK"), engine::OS::get_env("LOOK")); }

std::shared_ptr<engine::Texture> _grade_curve(int kind) {
    // Curve 0 cools the shadows and warms the highlights; curve 1 keeps the shadows neutral.
    const engine::Gradient g = kind == 1 ? engine::Gradient{{0.0f, {0.0f, 0.0f, 0.0f}},
                                                            {0.18f, {0.15f, 0.15f, 0.145f}},
                                                            {0.5f, {0.5f, 0.495f, 0.48f}},
                                                            {0.82f, {0.85f, 0.83f, 0.79f}},
                                                            {1.0f, {1.0f, 0.97f, 0.92f}}}
                                         : engine::Gradient{{0.0f, {0.0f, 0.012f, 0.02f}},
                                                            {0.18f, {0.13f, 0.165f, 0.18f}},
                                                            {0.5f, {0.5f, 0.505f, 0.5f}},
                                                            {0.82f, {0.86f, 0.845f, 0.82f}},
                                                            {1.0f, {1.0f, 0.98f, 0.95f}}};
    auto tex = engine::Texture::from_image(engine::make_gradient_lut(256, g));
    // Without wrapping, a lookup at the bright end does not blend with the dark texel at the other
    // end.
    tex->repeat = false;
    tex->mipmaps = false;
    tex->force_linear = true;
    return tex;
}

}  // namespace game
