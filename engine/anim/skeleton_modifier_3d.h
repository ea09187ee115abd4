#pragma once
// SkeletonModifier3D: a child of a Skeleton3D that adjusts its pose after the clips every frame
// (IK, hand grips, face rigs, overlays). Modifiers run in child order, which is the order they were
// added unless moved. Each frame the skeleton first keeps the pose the clips and game code left
// (the base pose), then calls _pre_modification on every modifier, then _process_modification on
// the active ones; what is drawn is the result, and afterwards the base pose is put back. So a
// modifier that turns a bone by a relative amount turns it from the base pose every frame; the
// turn never accumulates.
#include "engine/scene/node.h"

namespace engine {

class Skeleton3D;

class SkeletonModifier3D : public Node {
public:
    SkeletonModifier3D() = default;
    explicit SkeletonModifier3D(std::string name) : Node(std::move(name)) {}
    const char* get_class() const override { return "SkeletonModifier3D"; }

    bool active = true;  // off: skipped (its pre hook still runs)

    // The skeleton this modifier is a child of, or null.
    Skeleton3D* get_skeleton() const;

    // Called on every modifier (active or not) before any modification of the frame.
    virtual void _pre_modification(Skeleton3D& /*skeleton*/, double /*delta*/) {}
    // Reads and writes the skeleton's poses; `delta` is the frame's scaled delta (the skeleton's
    // DETACHED_DELTA when the stage is run outside a tree).
    virtual void _process_modification(Skeleton3D& skeleton, double delta) = 0;
};

}  // namespace engine
