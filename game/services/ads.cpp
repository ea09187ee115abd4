/*
 * Turns a bonus request into a telemetry event, a count and a reward handed to the scene tree's
 * deferred queue.
 */
#include "game/services/ads.h"

#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/services/platform.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"

namespace game {

void Ads::_enter_tree() {
    set_process_mode(engine::ProcessMode::Always);
    stage = Platform::get().is_android() ? engine::tr_noop("no AdMob plugin in this build") : engine::tr_noop("not started");
}

void Ads::show_rewarded(const std::string& placement, std::function<void()> on_reward,
                        std::function<void(const std::string&)> /*on_fail*/) {
    if (Telemetry* tel = service<Telemetry>(this)) {
        engine::Dictionary params;
        params.set("placement", placement);
        tel->event("rewarded_ad", params);
    }
    ++shown_count;
    // The event and the count come first, so a request without a reward is still recorded.
    if (!on_reward) return;
    if (engine::SceneTree* tree = get_tree()) {
        tree->call_deferred(this, std::move(on_reward));
    } else {
        // Outside a tree there is no queue, so the reward runs at once.
        on_reward();
    }
}

std::string Ads::status_text() const {
    // The status is stored untranslated and translated on each read, so it follows a change of
    // language.
    return engine::tr_format("Ads: %s", {engine::tr(Platform::get().is_android() ? stage : std::string(engine::tr_noop("no SDK here (rewards are free)")))});
}

}  // namespace game
