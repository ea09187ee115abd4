#pragma once
// Texture: an Image in memory plus the sampling settings the device uploads it with. The device
// keys its copy by rid() and re-uploads when version() changes (call changed() after editing the
// image in place).
#include <memory>

#include "engine/render/image.h"
#include "engine/render/resource.h"

namespace engine {

class Texture : public RenderResource {
public:
    Texture() = default;
    explicit Texture(std::shared_ptr<Image> img) : image(std::move(img)) {}

    std::shared_ptr<Image> image;
    bool mipmaps = true;
    bool repeat = true;
    bool filter = true;  // linear (false: nearest)
    // Colour textures are sampled as sRGB by the material slot that uses them (albedo, emission);
    // data textures (normal, roughness, ORM, look-up tables) stay linear. This forces linear
    // for a colour slot when set.
    bool force_linear = false;

    int get_width() const { return image ? image->get_width() : 0; }
    int get_height() const { return image ? image->get_height() : 0; }

    static std::shared_ptr<Texture> from_image(Image img) {
        return std::make_shared<Texture>(std::make_shared<Image>(std::move(img)));
    }
};

}  // namespace engine
