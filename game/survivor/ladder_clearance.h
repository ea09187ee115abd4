#pragma once
// How close a climbing survivor's drawn body comes to the ladder's steel: the flesh round the
// spine, thighs, calves and upper arms against the rungs and the rails. The hands and feet, which
// hold and stand on the rungs, are left out. Read off the skeleton as posed this frame.
#include <string>

#include "game/survivor/player_records.h"

namespace game {

class Player;

struct LadderClearance {
    static constexpr float NONE = 9.0f;  // nothing within reach
    float rungs = NONE;  // the least gap to a rung, m (negative: into it)
    float rails = NONE;  // the least gap to a rail, m
    std::string rung_part;  // the body part nearest a rung ("L Calf": the knee to the ankle)
    std::string rail_part;
};

LadderClearance ladder_clearance(const Player& p, const LadderRecord& l);

}  // namespace game
