#pragma once
// The desktop backend of Platform: the GPU name, rendering method, GPU time and render scale of
// the game's renderer; the system's memory and language from the engine; vibration through a
// haptic device or game controller when one is plugged in; the analytics glue is a local one that
// keeps the crash log and writes a test crash's report into the user data folder.
#include <functional>

#include "game/services/desktop_analytics.h"
#include "game/services/games_backend.h"
#include "game/services/platform.h"

namespace engine {
class Renderer;
class Rumble;
}

namespace game {

class DesktopPlatform : public Platform {
public:
    // `rumble`: the vibration motor of a haptic device or game controller (none: no vibration).
    // `close_game`: how a test crash closes the game once its report is written.
    explicit DesktopPlatform(engine::Renderer* renderer, engine::Rumble* rumble = nullptr,
                             std::function<void()> close_game = {})
        : _renderer(renderer), _rumble(rumble) {
        _analytics.close_game = std::move(close_game);
    }

    std::string gpu_name() const override;
    std::string render_method() const override;
    bool is_compat() const override;
    double gpu_ms() const override;
    void set_render_scale(float scale) override;
    float render_scale() const override;
    int draw_calls() const override;
    int objects_drawn() const override;
    double render_cpu_ms() const override;
    uint64_t primitives() const override;
    engine::RenderStats render_stats() const override;
    double video_memory_mb() const override;
    bool draws_frames() const override;
    void capture_next_frame(std::function<void(const engine::Image&)> done) override;
    void set_draw_3d(bool on) override;
    bool can_vibrate() const override;
    void vibrate(int ms, double amplitude) override;
    AnalyticsBackend* analytics() override { return &_analytics; }
    GamesBackend* games() override { return &_games; }  // answers that there is none

private:
    engine::Renderer* _renderer;
    engine::Rumble* _rumble;
    DesktopGames _games;
    DesktopAnalytics _analytics;
};

}  // namespace game
