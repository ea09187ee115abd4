#pragma once
// The process's one offscreen window for the benchmarks that draw on the GL device (1280 x 720):
// made on the first call, null when no GL context can be had.
#include <memory>
#include <string>

#include "engine/platform/app.h"

namespace game {

inline engine::App* offscreen_app() {
    static std::unique_ptr<engine::App> app;
    static bool tried = false;
    if (!tried) {
        tried = true;
        engine::AppOptions o;
        o.offscreen = true;
        o.width = 1280;
        o.height = 720;
        app = std::make_unique<engine::App>(o);
        std::string error;
        if (!app->init(&error) || !app->has_gl_context()) app.reset();
    }
    return app.get();
}

}  // namespace game
