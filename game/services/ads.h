#pragma once
// Ads: the service through which the game grants its three rewarded bonuses (a revive after death,
// doubled Supplies on the summary, a new draw of the boon cards). No video is shown and no ad
// service is reached: each request sends its analytics event and the reward follows at the end of
// the frame. It keeps running while the game is paused.
#include <functional>
#include <string>

#include "engine/scene/node.h"

namespace game {

class Ads : public engine::Node {
public:
    Ads() { set_name("Ads"); }
    const char* get_class() const override { return "Ads"; }

    int shown_count = 0;        // bonuses granted since start
    const bool native = false;  // never an ad service of the platform
    std::string stage;          // the debug line's status
    // The request waiting for a video: always empty, so the revive offer's countdown never holds.
    std::string _pending;
    int start_calls = 0;

    // Placement "revive", "double" or "reroll": the "rewarded_ad" event, one more shown, and the
    // reward at the end of the current frame (never inside the call). `on_fail` is never called.
    void show_rewarded(const std::string& placement, std::function<void()> on_reward,
                       std::function<void(const std::string&)> on_fail = {});
    const bool needs_ad = true;  // the bonus buttons keep their "AD" mark
    void start() { ++start_calls; }  // the loading screen's call: nothing to start
    const bool privacy_options_required = false;  // the settings panel hides "Ad privacy choices"
    void show_privacy_options() {}
    std::string status_text() const;

    void _enter_tree() override;
};

}  // namespace game
