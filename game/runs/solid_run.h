#pragma once
// SolidRun ("--solidtest="): the town's collision. Everything standing on a roof is solid, every
// ladder top is clear to step onto, no ladder runs through a building, a balcony or a wall unit,
// the rooftop clutter has colliders, and the survivor cannot walk through six of those clutter
// boxes. A lean-to, a rain collector and a campfire are built on the camp roof first, so built
// structures are audited too. No pictures.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Node;
}

namespace game {

class SolidRun : public ScenarioScript {
public:
    static constexpr float ROOF_INSET = 0.35f;
    static constexpr int WALKED_BOXES = 6;
    // A walk starts START_OFF metres off the box's face and passes only once the survivor has come
    // within REACH of the face without going through it (or has gone round or onto the box): a
    // survivor that never moved is not "held".
    static constexpr float START_OFF = 1.2f;
    static constexpr float REACH = 0.7f;
    static_assert(START_OFF > REACH, "a walk starts short of the line it must reach");

    struct Box {
        engine::Vector3 base{0.0f};
        float hw = 0.0f;
    };

    // The height of the first near roof whose rect, shrunk by ROOF_INSET, holds the point.
    std::optional<float> roof_under(const engine::Vector3& at) const;
    // Whether any body other than the survivor overlaps the box; the first hit's node path in `hit`.
    bool solid_at(const engine::Vector3& centre, const engine::Vector3& half, std::string* hit = nullptr) const;
    bool solid_at(const engine::Transform3D& xform, const engine::Vector3& half, std::string* hit) const;
    // Whether the mesh audit leaves this node out (by its ancestors' names, kind or role).
    bool left_out(const engine::Node* node) const;

    void mesh_audit();
    void ladder_tops();
    void ladder_runs();
    void clutter_boxes();

    std::vector<Box> walk;
    size_t wi = 0;

protected:
    void _update(double delta) override;

private:
    bool _built = false;
};

}  // namespace game
