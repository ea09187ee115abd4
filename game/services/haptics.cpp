/*
 * Decides whether a vibration request may play and spreads its steps over the following frames.
 * pulse checks the request, fills the queue with scaled steps and starts the first at once;
 * _process then counts wait down and starts the next step when it runs out. Queue and wait are the
 * whole playback state, so replacing the queue is enough to change patterns.
 */
#include "game/services/haptics.h"

#include <algorithm>

#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "game/services/game_audio.h"
#include "game/services/platform.h"
#include "game/services/service_lookup.h"

namespace game {

Haptics::Haptics() {
    set_name("Haptics");
    clock = [] { return static_cast<double>(engine::OS::ticks_msec()) / 1000.0; };
    if (engine::OS::env_flag("HAPTICS")) level = static_cast<int>(engine::OS::env_int("HAPTICS", 3));
}

// Steps are milliseconds and amplitude. The cooldown runs from the accepted pulse, not from the
// pattern's end: "shock" lasts 270 ms and may play again after 1 s. The transparent comparator
// lets a string_view be looked up without building a string.
const std::map<std::string, HapticPattern, std::less<>>& Haptics::patterns() {
    static const std::map<std::string, HapticPattern, std::less<>> table = {
        {"hurt", {1, {{55, 0.75}}, 0.35}},
        {"shock", {1, {{40, 1.0}, {60, 0.0}, {40, 1.0}, {60, 0.0}, {70, 1.0}}, 1.0}},
        {"thunder", {1, {{110, 0.9}, {80, 0.0}, {50, 0.5}}, 0.8}},
        {"heartbeat", {1, {{28, 0.6}, {110, 0.0}, {22, 0.4}}, 0.5}},
        {"surge", {2, {{60, 0.3}, {120, 0.0}, {90, 0.5}, {150, 0.0}, {140, 0.7}}, 2.0}},
        {"heli", {2, {{16, 0.28}}, 0.12}},
        {"hit", {2, {{45, 0.65}}, 0.2}},
        {"danger", {1, {{80, 0.35}, {260, 0.0}, {80, 0.35}}, 3.0}},
        {"collapse", {2, {{220, 1.0}, {90, 0.0}, {120, 0.6}}, 2.0}},
        {"tap", {3, {{8, 0.25}}, 0.05}},
        {"craft", {3, {{25, 0.45}}, 0.2}},
        {"pickup", {3, {{14, 0.3}}, 0.1}},
        {"achievement", {3, {{22, 0.5}, {70, 0.0}, {22, 0.5}}, 0.5}},
    };
    return table;
}

void Haptics::_ready() {
    native = Platform::get().can_vibrate();
    if (const GameAudio* settings = service<GameAudio>(this)) strength = settings->vibration;
    if (engine::SceneTree* tree = get_tree()) {
        // Buttons are connected as they enter the tree, so this service has to be ready before
        // them.
        tree->node_added.connect(*this, [this](engine::Node* node) {
            if (auto* b = dynamic_cast<engine::Button*>(node)) b->pressed.connect(*this, [this] { pulse("tap"); });
        });
    }
}

void Haptics::pulse(std::string_view kind, double factor) {
    last_kind = std::string(kind);
    last_strength = factor;
    ++pulses;
    // The refusals from here on return before _cool is written, so a refused pulse neither starts
    // nor extends a cooldown.
    if (strength <= 0) return;
    const auto& table = patterns();
    auto it = table.find(kind);
    if (it == table.end()) return;
    const HapticPattern& p = it->second;
    if (p.tier > level) return;
    const double now = clock ? clock() : 0.0;
    auto cool = _cool.find(kind);
    if (cool != _cool.end() && now < cool->second) return;
    _cool[std::string(kind)] = now + p.cooldown;
    fired.emplace_back(kind);
    while (fired.size() > FIRED_KEEP) fired.pop_front();
    // At the light setting a factor of 0.5 gives 0.55 * 0.5 = 0.275, so the 0.65 of "hit" becomes
    // about 0.18.
    const double scale = (strength == 1 ? LIGHT_SCALE : 1.0) * std::clamp(factor, 0.2, 1.0);
    queue.clear();
    for (const HapticStep& s : p.steps) queue.push_back({s.ms, s.amplitude * scale});
    _start_step();
}

void Haptics::_start_step() {
    if (queue.empty()) {
        wait = 0.0;
        return;
    }
    const HapticStep step = queue.front();
    queue.pop_front();
    if (step.amplitude > 0.0) {
        // A faint step is raised to 0.05: "tap" at the light setting and the lowest factor would
        // be 0.0275. Pauses were sorted out above, so they are not raised.
        const double amp = std::clamp(step.amplitude, 0.05, 1.0);
        sent.push_back({step.ms, amp});
        while (sent.size() > FIRED_KEEP) sent.pop_front();
        if (native) Platform::get().vibrate(step.ms, amp);
    }
    wait = step.ms / 1000.0;
}

void Haptics::_process(double delta) {
    if (wait <= 0.0 && queue.empty()) return;
    // A frame starts at most one step, and time beyond a step's end is not carried over, as
    // _start_step sets wait afresh.
    wait -= delta;
    if (wait <= 0.0) _start_step();
}

}  // namespace game
