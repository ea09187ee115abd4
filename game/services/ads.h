#pragma once
// Ads: the rewarded-video service. The ad path is switched off in this build: start() only notes
// that it was asked, and every rewarded request is granted at the end of the frame it was made in
// (the failure routine is never called). Each request sends the analytics event "rewarded_ad".
#include <functional>
#include <string>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/services/telemetry.h"

namespace game {

class Ads : public engine::Node {
public:
    Ads() { set_name("Ads"); }
    const char* get_class() const override { return "Ads"; }

    void start() { ++start_calls; }

    // Asks for a rewarded bonus ("revive", "double", "reroll"); `on_reward` runs at the end of
    // the frame (at once outside a tree).
    void show_rewarded(const std::string& placement, std::function<void()> on_reward,
                       std::function<void(const std::string&)> /*on_fail*/) {
        ++rewarded_asked;
        engine::SceneTree* tree = get_tree();
        if (Telemetry* tel = tree ? tree->get_service<Telemetry>() : nullptr) {
            engine::Dictionary params;
            params.set("placement", placement);
            tel->event("rewarded_ad", params);
        }
        if (!on_reward) return;
        if (tree) {
            tree->call_deferred(std::move(on_reward));
        } else {
            on_reward();
        }
    }
    // The request waiting for an ad: always empty, since every request is granted at once.
    std::string _pending;
    bool needs_ad = true;                   // the reward buttons carry the "AD" pill
    bool privacy_options_required = false;  // the consent service asks for no privacy entry
    void show_privacy_options() {}
    std::string status_text() const { return "Ads: switched off (rewards granted at once)"; }

    int start_calls = 0;
    int rewarded_asked = 0;
};

}  // namespace game
