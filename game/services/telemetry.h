#pragma once
// Telemetry: the front of the analytics and crash-report service. It forwards analytics events,
// crash-log lines, crash keys, the "quality" user property and non-fatal errors to the platform's
// analytics glue; where the platform has none, every call does nothing (the desktop's glue keeps the
// crash log on the machine, see DesktopAnalytics). It keeps running while the game is paused.
#include <string>

#include "engine/core/variant.h"
#include "engine/scene/node.h"

namespace game {

class AnalyticsBackend;

class Telemetry : public engine::Node {
public:
    static constexpr size_t RESULT_MAX = 36;  // characters of a run end's "result"

    Telemetry() { set_name("Telemetry"); }
    const char* get_class() const override { return "Telemetry"; }

    // Takes the platform's analytics glue, when it has one, and sets the crash key "build" and
    // the user property "quality" (from the settings' `quality`). Runs when the service enters
    // the tree; safe to call again.
    void start();

    // The event, and its crash-log line: the name, a blank and the parameters as JSON.
    void event(const std::string& name, const engine::Dictionary& params = {});
    void crumb(const std::string& text);
    void key(const std::string& name, const engine::Variant& value);  // the value's text form
    void error(const std::string& text);
    void test_crash();
    bool available() const { return _backend != nullptr; }

    // "low", "medium", "high" for 0, 1, 2 (higher counts as "high"), "auto" below 0.
    static std::string quality_property(int quality);
    // A run end's "result": the end title in lower case, cut to its first 36 characters.
    static std::string run_end_result(const std::string& title);
    // A crash key's text: texts as they are, whole numbers without a fraction, the rest as JSON.
    static std::string key_text(const engine::Variant& value);

    void _enter_tree() override;

private:
    AnalyticsBackend* _backend = nullptr;
};

}  // namespace game
