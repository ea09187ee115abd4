#pragma once
// Building on the roofs, as check runs:
//  - BridgeRun ("--bridgetest="): the plank bridge from the camp roof north to the apartments:
//    offered on the second button only, a preview first, PLACE BRIDGE for 2 planks, walked across
//    and back and run across at an angle, not offered twice, kept on day 4 and lost when the camp
//    roof floods on day 7.
//  - BuildPreviewRun ("--buildtest="): the build preview: a green spot and a red one with its
//    reason, PLACE and its materials, no ghost left behind, two taps of ROTATE, CANCEL, the raft's
//    preview on the water below a roof edge, and the preview's end once the survivor is swimming.
#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Node3D;
}

namespace game {

// The bridges still standing, and the newest structure (null when none).
int standing_bridges(const Main& m);
engine::Node3D* newest_structure(const Main& m);
int structure_total(const Main& m);
// Children of the main node named "BuildGhost".
int ghost_count(const Main& m);
// `a` − `b` wrapped to −π..π.
float angle_diff(float a, float b);

class BridgeRun : public ScenarioScript {
public:
    std::string alt_seen;  // the second button's label, remembered early in the first step

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _walk_line();
    void _go(int to);
};

class BuildPreviewRun : public ScenarioScript {
public:
    engine::Vector3 home{0.0f};
    engine::Vector3 spot{0.0f};
    float green_yaw = -1.0f;
    int structures_before = 0;

    // LAND, placed with velocity and stick zero, rig yaw given and pitch −22°.
    void _stand(const engine::Vector3& at, float yaw);
    // The first of 16 rig yaws round the circle whose spot is valid (`want_green`) or refused;
    // −1 when none. The rig is left at the yaw found. `notes` gets "k:reason" per yaw tried.
    float _search(bool want_green, std::vector<std::string>* notes = nullptr);
    // Whether the ghost's first mesh is drawn with `mat`.
    bool _ghost_drawn_with(bool ok) const;

protected:
    void _start() override;
    void _update(double delta) override;
};

}  // namespace game
