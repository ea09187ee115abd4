#pragma once
// The desktop backend of Platform: the GPU name, rendering method, GPU time and render scale of
// the game's renderer; the system's memory and language from the engine.
#include "game/services/games_backend.h"
#include "game/services/platform.h"

namespace engine {
class Renderer;
}

namespace game {

class DesktopPlatform : public Platform {
public:
    explicit DesktopPlatform(engine::Renderer* renderer) : _renderer(renderer) {}

    std::string gpu_name() const override;
    std::string render_method() const override;
    bool is_compat() const override;
    double gpu_ms() const override;
    void set_render_scale(float scale) override;
    float render_scale() const override;
    GamesBackend* games() override { return &_games; }  // answers that there is none

private:
    engine::Renderer* _renderer;
    DesktopGames _games;
};

}  // namespace game
