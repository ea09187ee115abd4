#pragma once
// TrailerRun ("--trailershots="): fifteen short shots rendered as numbered JPEG frames on a fixed
// 30-frames-a-second clock, each in a folder of its own: the water rising over the seven days,
// running, swimming, a storm, diving, the raft, a fight with the looter, the shark, and the ending
// with the flare and the helicopter. Every shot poses 30 warm-up frames before its first saved
// one; frame timing is the frame number over 30, never the real frame rate. ONLY keeps the named
// shots; EVERY n saves every n-th frame. Lines "TRAILER shot name" and "TRAILER done name"; no
// closing line. The survivor's health and hunger are held full throughout.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Node3D;
}

namespace game {

class TrailerRun : public ScenarioScript {
public:
    static constexpr int WARM = 30;
    static constexpr double FPS = 30.0;
    struct Shot {
        std::string_view name;
        int frames;
    };
    static const std::vector<Shot>& ORDER();

    std::deque<Shot> queue;
    std::string current;  // empty between shots
    int length = 0;
    int f = 0;
    int every = 1;
    engine::Vector3 home{0.0f};
    engine::Vector3 remembered{0.0f};
    bool booted = false;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    engine::Node3D* _target = nullptr;
    void _set_up();
    void _pose(int fi, double s);
    void _follow(const engine::Vector3& o, float fov);
    void _cam(const engine::Vector3& from, const engine::Vector3& to, float fov);
};

}  // namespace game
