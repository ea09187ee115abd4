#pragma once
// Player: the survivor's body. Until the survivor lands this is its interface: the fields and calls
// the run frame reads and writes, with no movement of its own. The survivor replaces this header
// keeping these names.
#include <string>

#include "engine/core/math_types.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body_3d.h"

namespace game {

class Main;
class Survival;
class CameraRig;

class Player : public engine::CharacterBody3D {
public:
    // Movement states.
    enum State { LAND = 0, WADE = 1, SWIM = 2, LEAP = 3, CLIMB = 4, DROWN = 5, DIVE = 6, RAFT = 7 };
    static constexpr double BREATH_MAX = 45.0;   // s
    static constexpr double STAMINA_MAX = 100.0;

    Player() : engine::CharacterBody3D("Player") {}
    const char* get_class() const override { return "Player"; }

    int state = LAND;
    Main* world = nullptr;
    CameraRig* rig = nullptr;
    Survival* survival = nullptr;
    double water_y = 6.0;             // water height at the player; written by the main loop
    engine::Vector3 current{0.0f};    // street current while swimming
    engine::Vector3 spawn_point{0.0f};
    double facing = 3.14159265358979;  // heading (rad); forward is (sin, 0, cos)
    bool frozen = false;
    bool auto_respawn = true;
    double wet = 0.0;                 // 0..1
    double stamina = STAMINA_MAX;
    double breath = BREATH_MAX;
    double breath_max = BREATH_MAX;
    double swim_drain_mult = 1.0;
    double swim_mult = 1.0;
    double land_mult = 1.0;
    std::string model;                // the character model in use
    engine::Node3D* paddle = nullptr; // the raft paddle's root, when the model has one

    engine::Signal<> drowned;

    void set_model(const std::string& path) { model = path; }
    // Stops the body where it died: in water it starts to drown; frozen either way.
    void die() {
        if (state == SWIM || state == DIVE || state == WADE) state = DROWN;
        frozen = true;
    }
    // Standing on land at the spawn point, full stamina and breath, unfrozen.
    void respawn() {
        state = LAND;
        stamina = STAMINA_MAX;
        breath = breath_max;
        frozen = false;
        teleport(spawn_point);
    }
};

}  // namespace game
