#pragma once
// PaddleTrace ("--paddletest="): the survivor paddles a raft straight ahead for two seconds, then
// eight lines 0.15 s apart say where the hands and the paddle are, in the raft's orientation about
// the body pivot, with the stroke phase and the water and deck heights, for tuning the paddling
// pose. No checks, no pictures, no closing line: the program ends after the eighth line.
#include <string>

#include "game/runs/scenario_script.h"

namespace game {

class PaddleTrace : public ScenarioScript {
public:
    static constexpr int SAMPLES = 8;
    static constexpr double SAMPLE_EVERY = 0.15;
    // One sample line (see the header comment); empty without a raft.
    std::string sample_line() const;

protected:
    void _update(double delta) override;

private:
    int _samples = 0;
};

}  // namespace game
