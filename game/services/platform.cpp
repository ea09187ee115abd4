/*
 * Default answers of the platform interface, taken from the engine, and the one slot that holds
 * the backend in use. get() hands out what set() last installed.
 */
#include "game/services/platform.h"

#include "engine/core/os.h"
#include "engine/platform/app.h"
#include "engine/render/image.h"

namespace game {

namespace {

// Built at the first use, so get() has a plain Platform to return even before any set().
std::unique_ptr<Platform>& slot() {
    static std::unique_ptr<Platform> p = std::make_unique<Platform>();
    return p;
}

}  // namespace

bool Platform::is_mobile() const { return engine::OS::is_mobile(); }
bool Platform::is_android() const { return engine::OS::is_android(); }
bool Platform::has_touch_screen() const {
    if (is_mobile()) return true;
    const engine::App* app = engine::App::current();
    return app && app->has_touch_screen();
}
uint64_t Platform::ram_bytes() const { return engine::OS::ram_bytes(); }

std::string Platform::language_code() const {
    // "pt_BR" -> "pt"
    std::string code = engine::OS::preferred_locale();
    // Cuts at the first separator, so "zh_Hant_TW" gives "zh"; a locale without one is returned
    // whole.
    const size_t cut = code.find_first_of("_-.@");
    if (cut != std::string::npos) code.resize(cut);
    return code;
}

void Platform::capture_next_frame(std::function<void(const engine::Image&)> done) {
    // Nothing is drawn here, so the callback runs at once, before this call returns.
    if (done) done(engine::Image());
}

Platform& Platform::get() { return *slot(); }

void Platform::set(std::unique_ptr<Platform> platform) {
    slot() = platform ? std::move(platform) : std::make_unique<Platform>();
}

}  // namespace game
