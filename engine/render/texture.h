#pragma once
// Texture: an Image in memory plus the sampling settings the device uploads it with. The device
// keys its copy by rid() and re-uploads when version() changes (call changed() after editing the
// image in place).
#include <algorithm>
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

    // For images written a band of rows at a time (the glyph atlas pages): marks rows [y0, y1) as
    // written in place and the texture as changed. The device, when its copy is not older than the
    // first of these writes, sends only the band of rows written since it last took one.
    void rows_changed(int y0, int y1) {
        if (_rows_from == 0 || _rows_at != version()) {
            _rows_from = version();  // a band starts over the texture as it is now
            _row0 = y0;
            _row1 = y1;
        } else {
            _row0 = std::min(_row0, y0);
            _row1 = std::max(_row1, y1);
        }
        changed();
        _rows_at = version();
    }
    // The band [y0, y1) written since the last take, when only rows were written since a copy of
    // version `copy`; false when the whole image must be sent. Either way the band is taken.
    bool take_changed_rows(uint32_t copy, int& y0, int& y1) const {
        const bool band = _rows_from != 0 && _rows_at == version() && copy >= _rows_from;
        y0 = _row0;
        y1 = _row1;
        _rows_from = 0;
        return band;
    }

private:
    // Bookkeeping of the row band for the device (taken on upload, hence mutable).
    mutable uint32_t _rows_from = 0;  // the version the band's first write started from; 0: none
    uint32_t _rows_at = 0;            // the version the band's last write made
    int _row0 = 0, _row1 = 0;
};

}  // namespace engine
