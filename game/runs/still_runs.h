#pragma once
// Two capture runs that pose the world for a fixed list of pictures, one PNG each, and quit.
//
// StoryStills ("--storyshots="): eight scenes framed by a camera of the run's own, with the HUD
// hidden; "STORY name" after each picture. SHOTS keeps only the named stills.
// FixedViews ("--viewtest="): the survivor and the game's own camera rig at seventeen fixed places;
// "SHOT name level=.. under=.. draws=.. prims=.." after each picture. VIEWS keeps only the named
// views. Both close with "STORYSHOTS DONE" / "VIEWTEST DONE"; a list that names nothing known
// closes at once.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Camera3D;
}

namespace game {

class StoryStills : public ScenarioScript {
public:
    enum Flag : unsigned {
        NONE = 0,
        STORM = 1,
        ABOVE_WATER = 2,  // the heights are above the water level
        HELI = 4,
        FIRE = 8,          // the camp fire lit; the camera relative to its pit
        SURVIVOR = 16,
        SHOULDER = 32,     // over the survivor's shoulder at the menu spot
    };
    struct Still {
        const char* name;
        int day;
        double fraction;
        engine::Vector3 cam, target;
        unsigned flags;
        engine::Vector3 heli{0.0f};
    };
    static const std::vector<Still>& STILLS();

    std::vector<Still> queue;
    size_t at = 0;
    double timer = 0.0;
    int frames = 0;
    engine::Camera3D* camera = nullptr;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _set_up();
};

class FixedViews : public ScenarioScript {
public:
    enum class Flag : unsigned char { None, Map, Heli, Raft, Storm };
    struct View {
        const char* name;
        int day;
        engine::Vector3 pos;
        int state;  // Player::LAND, SWIM or DIVE
        float yaw;
        float pitch_deg;
        bool above_water;
        Flag flag;
    };
    static const std::vector<View>& VIEWS();

    std::vector<View> queue;
    size_t at = 0;
    double timer = 0.0;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _set_up();
};

// A comma-separated list of names from an environment switch, or none when it is unset.
std::vector<std::string> names_from_env(const char* name, bool& set);

}  // namespace game
