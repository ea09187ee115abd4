#pragma once
// The survivor's movement on and off the roof edges, as check runs:
//  - LadderRun ("--laddertest="): in the water at a ladder, CLIMB, and the climb ends on the roof;
//    filmed from the side as numbered frames.
//  - JumpRun ("--jumptest="): JUMP IN from a roof edge at three water heights, each leap filmed
//    from the side and measured (air time, deepest point, time with the head under).
//  - StrideRun ("--autotest="): walks and runs from the spawn point, turns the camera, takes five
//    shots and prints how evenly the hips and the camera advanced from frame to frame.
#include <map>
#include <string>
#include <vector>

#include "game/runs/scenario_script.h"
#include "game/survivor/player_records.h"

namespace engine {
class Camera3D;
}

namespace game {

// A camera of the run's own, child of the main node, made current only when a side view is wanted.
engine::Camera3D* add_film_camera(Main& main, float fov, float far);

class LadderRun : public ScenarioScript {
public:
    std::string view = "side";  // LADDERVIEW
    bool at_lz = false;          // LADDERAT=lz: a ladder of the landing-zone tower on day 7
    LadderRecord lad;
    int frame = 0;
    double frame_t = 0.0;
    engine::Camera3D* cam = nullptr;

protected:
    void _start() override;
    void _update(double delta) override;
};

class JumpRun : public ScenarioScript {
public:
    struct Case {
        const char* name;
        int day;
        engine::Vector3 start;
        float edge_x;
    };
    static const Case CASES[3];

    std::string view = "side";  // JUMPVIEW
    std::string case_name;
    int frame = 0;
    double frame_t = 0.0;
    double air_t = 0.0, max_depth = 0.0, under_t = 0.0, swim_t = 0.0;
    int swim_ticks = 0;
    std::string before;
    engine::Camera3D* cam = nullptr;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    const Case& _case() const;
};

class StrideRun : public ScenarioScript {
public:
    struct Shot {
        double at;
        const char* name;
    };
    static const Shot SHOTS[5];

    size_t next_shot = 0;
    engine::Vector3 prev_hip{0.0f}, prev_cam{0.0f};
    bool have_prev = false;
    std::map<std::string, std::vector<double>> steps, cam_steps;

    // The advance of one frame along the survivor's horizontal velocity (0 standing still).
    static double advance(const engine::Vector3& from, const engine::Vector3& to, const engine::Vector3& velocity);
    struct Trace {
        int frames = 0;
        double mean = 0.0, worst_dev = 0.0;
        int backwards = 0;
    };
    static Trace trace(const std::vector<double>& advances);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    engine::Vector3 _hip() const;
    void _print_traces();
};

}  // namespace game
