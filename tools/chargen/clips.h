#pragma once
// Clips authored in code. Each clip is a list of poses sampled at a fixed rate whose last frame
// repeats the first (for the travelling clips, one cycle of forward travel further on), so every
// clip loops without a seam. Feet are planted by solving the legs toward ankle paths.
#include <string>
#include <vector>

#include "tools/chargen/pose.h"
#include "tools/chargen/rig.h"

namespace chargen {

struct Clip {
    std::string name;
    float fps = 30.0f;
    std::vector<Pose> frames;  // frame i at time i / fps
    float length() const { return frames.empty() ? 0.0f : float(frames.size() - 1) / fps; }
};

// How a character carries itself; the clips read it.
struct Manner {
    float walk_speed = 1.15f;  // m/s of forward travel in "walk"
    float run_speed = 3.0f;
    float lean = 0.0f;         // extra forward lean of the chest, rad
    float arm_swing = 1.0f;    // scale of the arm swing
    float stride = 1.0f;       // scale of the step length at the same speed
};

// "idle", "walk", "run".
std::vector<Clip> make_loop_clips(const Rig& rig, const Manner& manner);
// The stranded survivors' eleven clips (their "idle" included).
std::vector<Clip> make_stranded_clips(const Rig& rig, const Manner& manner);

}  // namespace chargen
