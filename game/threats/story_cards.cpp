#include "game/threats/story_cards.h"

#include "game/frame/main_node.h"

namespace game {

void StoryCards::play(bool then_start) {
    visible = true;
    playing = true;
    _then_start = then_start;
    ++plays;
}

void StoryCards::_process(double /*delta*/) {
    if (!playing) return;
    playing = false;
    visible = false;
    if (main) main->intro_finished(_then_start);
}

}  // namespace game
