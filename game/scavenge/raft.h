#pragma once
// Raft: the player's raft, a floating body named "PlayerRaft" under the main node that collides
// with the town (layer 1) and the raft blockers of the dive buildings (layer 2). It turns toward and
// speeds along `drive` (what the survivor's paddling asks), bobs on the waves, and drifts with the
// storm wind (and the street current while someone is aboard). The survivor sets `occupied`,
// `drive` and `stroke` and calls `step` from its own physics step while aboard; an empty raft steps
// itself. Its drawn "Visual" rocks apart from the body, whose rotation is the heading alone.
#include "engine/core/math_types.h"
#include "engine/physics/character_body_3d.h"

namespace game {

class Main;

class Raft : public engine::CharacterBody3D {
public:
    static constexpr float SPEED = 1.9f;       // m/s, top paddling speed
    static constexpr float ACCEL = 0.9f;       // m/s^2 toward the wanted speed (times the stroke pulse)
    static constexpr float DRAG = 0.55f;       // m/s^2 forward slow-down when not driven
    static constexpr float TURN = 1.6f;        // rad/s, base turn rate
    static constexpr float SIDE_DRAG = 2.6f;   // m/s^2 sideways slow-down
    static constexpr float DECK = 0.42f;       // m, deck over the body origin (the water line)
    // The drawn deck: seven planks across, their outer edges DECK_HALF_W from the middle, on three
    // cross beams whose ends stand out to BEAM_HALF_W with their undersides BEAM_DEPTH below the
    // deck's top; the planks run DECK_HALF_L fore and aft at most.
    static constexpr float PLANK_W = 0.19f;
    static constexpr float DECK_HALF_W = 0.6f + 0.5f * PLANK_W;
    static constexpr float BEAM_HALF_W = 0.73f;
    static constexpr float BEAM_DEPTH = 0.11f;
    static constexpr float DECK_HALF_L = 1.2f;
    static inline const engine::Vector3 SIZE{1.4f, 0.6f, 2.3f};  // collision box, centred DECK - 0.3 up
    static constexpr uint32_t MASK = 1u | 2u;  // the town and the raft blockers

    Raft();
    const char* get_class() const override { return "Raft"; }

    Main* main = nullptr;
    float level = 3.0f;              // water surface at the last step (kept when there is no day cycle)
    float stroke = 0.0f;             // paddle cycle phase, set by the survivor
    engine::Vector3 drive{0.0f};     // wanted heading x strength 0..1, set by the survivor
    bool occupied = false;
    float yaw = 0.0f;
    float bob_t = 0.0f;
    engine::Node3D* visual = nullptr;  // "Visual", child of the raft

    engine::Vector3 deck_point() const { return get_global_position() + engine::Vector3(0.0f, DECK, 0.0f); }
    engine::Vector3 forward() const;

    // One motion step (see the class comment).
    void step(double delta);
    // The drift of this step: half the storm wind, plus 0.8 x the street current while occupied.
    engine::Vector3 drift() const;

    void _ready() override;
    void _physics_process(double delta) override;

private:
    void _build_mesh();
};

}  // namespace game
