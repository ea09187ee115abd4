/*
 * Keeps a plain pointer to the platform's analytics glue, which start() fetches when the node
 * enters the tree. The forwarding calls test that pointer first, so one made before start() is
 * dropped, not queued. The static helpers only shape text and need no instance.
 */
#include "game/services/telemetry.h"

#include <cctype>

#include "engine/core/json.h"
#include "engine/core/os.h"
#include "game/services/game_audio.h"
#include "game/services/platform.h"
#include "game/services/service_lookup.h"

namespace game {

void Telemetry::_enter_tree() {
    set_process_mode(engine::ProcessMode::Always);
    start();
}

void Telemetry::start() {
    _backend = Platform::get().analytics();
    if (!_backend) return;
    const std::string build = engine::OS::app_version();
    _backend->set_crash_key("build", build == "?" ? std::string() : build);
    const GameAudio* settings = service<GameAudio>(this);
    // Without the settings service -1 stands in, which quality_property() turns into "auto".
    _backend->set_user_property("quality", quality_property(settings ? settings->quality : -1));
}

void Telemetry::event(const std::string& name, const engine::Dictionary& params) {
    if (!_backend) return;
    _backend->log_event(name, params);
    _backend->crash_log(name + " " + engine::to_json(engine::Variant(params)));
}

void Telemetry::crumb(const std::string& text) {
    if (_backend) _backend->crash_log(text);
}

void Telemetry::key(const std::string& name, const engine::Variant& value) {
    if (_backend) _backend->set_crash_key(name, key_text(value));
}

void Telemetry::error(const std::string& text) {
    if (_backend) _backend->record_error(text);
}

void Telemetry::test_crash() {
    if (_backend) _backend->test_crash();
}

std::string Telemetry::quality_property(int quality) {
    if (quality < 0) return "auto";
    if (quality == 0) return "low";
    if (quality == 1) return "medium";
    return "high";
}

std::string Telemetry::run_end_result(const std::string& title) {
    std::string s;
    size_t chars = 0;
    for (char c : title) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the count rises only at a
        // first byte and the cut never splits a character: "É" (C3 89) counts once.
        const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts_char && ++chars > RESULT_MAX) break;
        // tolower() is undefined for negative values, hence the cast of each byte.
        s.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return s;
}

std::string Telemetry::key_text(const engine::Variant& value) {
    if (value.is_string()) return value.as_string_ref();
    return engine::to_json(value);
}

}  // namespace game
