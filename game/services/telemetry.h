#pragma once
// Telemetry: the analytics and crash-report service. Without the analytics backend it keeps the
// most recent events, errors and keys in memory (for checks and the scripted runs) and sends
// nothing.
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace game {

class Telemetry : public engine::Node {
public:
    static constexpr size_t KEEP = 64;  // entries kept of each kind

    Telemetry() { set_name("Telemetry"); }
    const char* get_class() const override { return "Telemetry"; }

    void event(const std::string& name, const engine::Dictionary& params = {}) {
        events.emplace_back(name, params);
        if (events.size() > KEEP) events.pop_front();
    }
    void error(const std::string& text) {
        errors.push_back(text);
        if (errors.size() > KEEP) errors.pop_front();
    }
    void key(const std::string& name, const engine::Variant& value) { keys[name] = value; }

    std::deque<std::pair<std::string, engine::Dictionary>> events;
    std::deque<std::string> errors;
    std::map<std::string, engine::Variant> keys;
};

}  // namespace game
