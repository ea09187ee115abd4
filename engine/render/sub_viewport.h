#pragma once
// SubViewport: an offscreen view with its own 3D world. Every drawable, light and camera below
// it belongs to that world (not to the main view), is lit by its lights and seen by its camera.
// The renderer draws it into an image of `size` pixels before the main frame; read it with
// get_image() (RGBA, top row first). Headless the image stays empty.
#include <cstdint>

#include "engine/render/image.h"
#include "engine/render/render_list.h"
#include "engine/render/render_registry.h"
#include "engine/scene/node.h"

namespace engine {

enum class SubViewportUpdate : uint8_t { Disabled, Once, Always };

class SubViewport : public Node {
public:
    explicit SubViewport(std::string name = "SubViewport") : Node(std::move(name)) {}
    ~SubViewport() override;
    const char* get_class() const override { return "SubViewport"; }

    Vector2i size{512, 512};
    bool transparent_bg = false;  // clear to alpha 0 (icons over UI)
    int msaa = 0;                 // samples: 0, 2 or 4
    SubViewportUpdate update_mode = SubViewportUpdate::Always;  // Once falls back to Disabled after a draw
    EnvironmentData environment;  // this world's background, ambient and fog

    const Image& get_image() const { return _image; }
    // Frames this viewport has been drawn in.
    uint64_t get_draw_count() const { return _draws; }

    // For the renderer.
    void _store_image(Image img) {
        _image = std::move(img);
        ++_draws;
    }

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    Image _image;
    uint64_t _draws = 0;
    size_t _registry_slot = NodeRegistry<SubViewport>::NONE;
};

// The SubViewport whose world `node` belongs to (its nearest SubViewport ancestor), or null for
// the main world.
const SubViewport* world_owner_of(const Node* node);

}  // namespace engine
