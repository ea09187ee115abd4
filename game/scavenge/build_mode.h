#pragma once
// BuildMode: the placement preview for everything built into the world (campfire, rain collector,
// lean-to, raft and the four traps). The craft wheel starts it with `begin`; while it runs a
// translucent ghost of the real object stands where it would go, green when the spot is valid and
// red with a reason when not. ROTATE turns it in 45-degree steps, PLACE (`confirm`) hands the id,
// spot and yaw to `place_built`; nothing is used up before that. Ghosts are never tagged `built`,
// registered or listed.
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/math_types.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace engine {
class StandardMaterial;
}  // namespace engine

namespace game {

class Main;

class BuildMode : public engine::Node {
public:
    static constexpr float NONE = std::numeric_limits<float>::infinity();

    BuildMode();
    ~BuildMode() override;
    const char* get_class() const override { return "BuildMode"; }

    // Recipes build mode places: the three camp structures, the raft and every trap.
    static bool is_placeable(const std::string& rid);
    // Metres ahead of the survivor where the spot is sought, the footprint radius, the shown name.
    static float dist_of(const std::string& rid);
    static float radius_of(const std::string& rid);
    static std::string name_of(const std::string& rid);

    Main* main = nullptr;
    bool active = false;
    std::string id;
    float rot = 0.0f;  // the player's extra turn, in steps of 45 degrees, within [-pi, pi)
    engine::NodeRef<engine::Node3D> ghost;
    engine::Vector3 spot{NONE};
    float yaw = 0.0f;
    std::string reason;  // why the spot is refused; empty: valid
    std::string warn;    // a warning that does not block placing
    std::shared_ptr<engine::StandardMaterial> mat_ok, mat_bad;
    bool _ok_last = true;
    int cancels = 0;  // how often placing was left (for the tests of its callers)

    bool spot_set() const { return spot.x != NONE; }

    // Starts placing `rid` (refused with a message without materials, or for a second raft).
    void begin(const std::string& rid);
    // Stops placing; says "Building cancelled" unless silent or it was not placing.
    void cancel(bool silent = false);
    void rotate_step();
    // Places when the spot is valid; else says why and keeps placing.
    void confirm();
    // The text over the ghost and whether it is fine: none while not placing or without a shown ghost.
    std::optional<std::pair<std::string, bool>> label() const;
    // Tests the spot where the survivor aims and moves the ghost there.
    void update();

    void _ready() override;
    void _process(double delta) override;

private:
    void _make_materials();
    engine::Node3D* _make_ghost();
    void _structure_test(const engine::Vector3& f);
    void _raft_test(const engine::Vector3& f);
};

}  // namespace game
