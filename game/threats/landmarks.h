#pragma once
// Landmarks: four sunken landmarks in the flooded streets south of camp (a mini-golf with stone
// heads, a toppled harbour statue, a leaning tower with a pizza oven and a stone circle on a
// roundabout). Each hides a find, marked by a glint, that gives its reward once a run; the first
// find ever of each adds 15 Supplies and its postcard to the journal (the meta save). Once all four
// have ever been found, the paddle and the signal flare turn gold. The stone circle's sundial
// compass points at the nearest thing left to find.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/frame/save_component.h"

namespace engine {
class Mesh;
}  // namespace engine

namespace game {

class Main;
class Player;

struct LandmarkReward {
    const char* item;
    int n;
};

struct LandmarkDef {
    const char* id;
    const char* name;
    engine::Vector3 pos;
    std::vector<LandmarkReward> reward;
    const char* find;
    const char* hint;
};

class Landmarks : public engine::Node, public SaveComponent {
public:
    static const std::vector<LandmarkDef>& LIST();
    static constexpr std::array<std::string_view, 4> ORDER = {"henge", "moai", "liberty", "tower"};
    static constexpr const char* MESH = "assets/landmarks/";
    static constexpr int SUPPLIES = 15;
    static const LandmarkDef* def(const std::string& id);

    Landmarks() { set_name("Landmarks"); }
    const char* get_class() const override { return "Landmarks"; }

    Main* main = nullptr;
    std::map<std::string, engine::NodeRef<engine::Node3D>> nodes;  // id -> its find
    std::map<std::string, engine::NodeRef<engine::Node3D>> roots;  // id -> its site
    int built = 0;

    // Builds the four sites in ORDER with their finds (once a launch).
    void build();
    // "SEARCH", or "" when claimed, or from the raft over a find more than 1.2 m under the water.
    std::string action_for(engine::Node3D& find, const Player& p) const;
    // The SEARCH on a find: the reward into the bag; the toast text.
    std::string claim(engine::Node3D& find);
    bool gold_unlocked() const;
    std::string use_compass();
    void reset();

    engine::Variant save_state() const override;
    void restore(const engine::Variant& part) override;

private:
    std::map<std::string, std::shared_ptr<engine::Mesh>> _meshes;
    std::shared_ptr<engine::Mesh> _mesh(const std::string& name);
    void _mark(engine::Node3D& find, bool claimed);
    engine::Vector3 _site(const std::string& id, engine::Node3D& root);
};

}  // namespace game
