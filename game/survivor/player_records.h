#pragma once
// The small records the survivor's moves keep and share: what the world offers around the body
// (an interaction, a roof edge to jump from, a ladder, a bridge gap, a roof to step onto from the
// raft) and what a scripted move under way keeps (the timed act, the leap, the climb, the raft hop).
// Each record is empty (`empty()` true) when there is none; the posing and the camera read them.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace game {

// The interaction the survivor may carry out now: its button label and the target node.
struct InteractionChoice {
    std::string action;
    engine::NodeRef<engine::Node3D> node;
    bool empty() const { return action.empty(); }
};

// A roof edge that can be jumped from: the landing point in the water, the edge's outward normal,
// the edge point and the height of the parapet top there.
struct JumpSpot {
    bool valid = false;
    engine::Vector3 land{0.0f};
    engine::Vector3 n{0.0f, 0.0f, 1.0f};
    engine::Vector3 edge{0.0f};
    float edge_y = 0.0f;
    bool empty() const { return !valid; }
};

// A wall ladder: the wall point at its foot, the outward normal and the along-the-wall tangent, the
// first rung's height and the rung spacing, the rail spacing, how far the rungs stand out from the
// wall, the foot height, the top height, and the point 1 m inside on the roof where a climb ends.
struct LadderRecord {
    bool valid = false;
    engine::Vector3 wall{0.0f};
    engine::Vector3 n{0.0f, 0.0f, 1.0f};
    engine::Vector3 tan{1.0f, 0.0f, 0.0f};
    float rung0 = 0.0f;
    float step = 0.3f;
    float rail = 0.4f;
    float out = 0.44f;
    float bottom = 0.0f;
    float top_y = 0.0f;
    engine::Vector3 inside{0.0f};
    bool has_lz = false;  // the ladder leads to the landing zone
    bool empty() const { return !valid; }
};

// How far the mount lifts a climber who grabs the ladder at height `from_y`: 0.35 m, give or take
// half a rung, so that the body ends where the first hand closes on a rung 1.1 m above it. A
// swimmer bobbing on the waves then always hangs on the rungs in the same pose.
inline float mount_rise(const LadderRecord& l, float from_y) {
    const float step = l.step > 0.05f ? l.step : 0.05f;
    const float hand = from_y + 0.35f + 1.1f - l.rung0;
    const float rungs = hand / step;
    const float whole = rungs < 0.0f ? -float(int(-rungs + 0.5f)) : float(int(rungs + 0.5f));
    return 0.35f + (whole - rungs) * step;
}

// A plank-bridge gap in front of the survivor, as the main node found it. `key` names the gap;
// `exists` marks a gap that already has a bridge. Points lie on the ground plane (height 0): `a` on
// the near roof's edge straight out from the survivor along the edge's outward normal `n`, `b`
// opposite on the far roof's facing edge; `tan` (n x up) runs across the bridge; `h1` and `h2` are
// the roofs' heights and `gap` the search distance at which the far roof was met.
struct BridgeSpot {
    bool valid = false;
    bool exists = false;
    std::string key;
    engine::Vector3 a{0.0f};
    engine::Vector3 b{0.0f};
    engine::Vector3 n{0.0f, 0.0f, 1.0f};
    engine::Vector3 tan{1.0f, 0.0f, 0.0f};
    float h1 = 0.0f;
    float h2 = 0.0f;
    float gap = 0.0f;
    bool empty() const { return !valid; }
};

// Where "STEP OFF" lands on a roof from the raft, and the top height of the hop.
struct RaftStepSpot {
    bool valid = false;
    engine::Vector3 to{0.0f};
    float peak = 0.0f;
    bool empty() const { return !valid; }
};

// The timed act under way ("SEARCH", "CHOP", "HIT").
struct TimedAction {
    std::string action;
    engine::NodeRef<engine::Node3D> node;
    double t = 0.0;
    double dur = 0.0;
    std::vector<double> hits;  // ascending
    std::vector<int> fired;    // indexes of the hits done
    bool empty() const { return action.empty(); }
};

// The roof-edge jump (kept after it ends until the next one).
struct LeapState {
    bool valid = false;
    engine::Vector3 n{0.0f, 0.0f, 1.0f};
    engine::Vector3 from{0.0f};
    float roof_y = 0.0f;
    float pt = 0.0f;     // take-off height, the parapet top
    float drop = 0.0f;   // pt above the water at the start
    bool head = false;   // head first
    engine::Vector3 front{0.0f};
    engine::Vector3 top{0.0f};
    float out = 0.0f;    // wanted horizontal travel from `top`
    float walk = 0.0f;   // walk-up length, s
    int ph = 0;          // phase 0 walk-up .. 7 rise
    float t = 0.0f;      // time in the phase
    float hoff = 0.95f;  // hip height over the body origin
    float pitch = 0.0f;
    float roll = 0.0f;
    float yaw = 0.0f;
    float head_y = 0.0f;
    engine::Vector3 v{0.0f};  // hip velocity
    engine::Vector3 H{0.0f};  // hip point
    float T = 0.0f;           // estimated flight time
    float sign = 1.0f;
    int style = 0;
    float seed = 0.0f;
    float vin = 0.0f;
    float W = 0.0f;
    float depth = 0.0f;
    bool arch = false;
    bool empty() const { return !valid; }
};

// The ladder climb (kept after it ends until the next one): a copy of the ladder and the progress.
struct ClimbState {
    LadderRecord ladder;
    engine::Vector3 from{0.0f};
    bool from_raft = false;
    int phase = 0;  // 0 mounting, 1 on the rungs, 2 over the top
    float mount = 0.0f;
    float rise = 0.35f;  // the mount's lift (mount_rise)
    float y0 = 0.0f;
    float cyc = 0.0f;
    engine::Vector3 xz{0.0f};
    engine::Vector3 over_from{0.0f};
    float over_t = 0.0f;
    float lean = 0.0f;
    // Written by the ladder posing: the starting rungs of the left and right hand and foot (once a
    // climb), and the last world targets of the hands and feet (left, right) for the way over the top.
    bool has_base = false;
    int base_hl = 0, base_hr = 0, base_fl = 0, base_fr = 0;
    bool has_limbs = false;
    engine::Vector3 hands_w[2]{engine::Vector3(0.0f), engine::Vector3(0.0f)};
    engine::Vector3 feet_w[2]{engine::Vector3(0.0f), engine::Vector3(0.0f)};
    bool empty() const { return !ladder.valid; }
};

// A hop between the raft and the world: "board_water", "board_roof", "step" or "off".
struct RaftHop {
    std::string kind;
    double t = 0.0;
    double dur = 0.0;
    engine::Vector3 from{0.0f};
    engine::Vector3 to{0.0f};
    float arc = 0.0f;
    bool has_side = false;
    engine::Vector3 side{0.0f};
    bool empty() const { return kind.empty(); }
};

}  // namespace game
