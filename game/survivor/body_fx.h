#pragma once
// BodyFx: three small effects round the survivor's body. Water drips from wet clothes (from the
// feet, from round the hips once soaked past them, from the hands once soaked to the chest), dark
// wet spots are left on the roof while dripping, and breath shows at night, in the cold and in
// storms. It reads the survivor every frame and writes nothing back; both particle effects are off
// at LOW and never run in the water.
#include <array>
#include <map>
#include <string>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace engine {
class MultiMeshInstance3D;
class Particles3D;
}  // namespace engine

namespace game {

class Main;
class Player;

class BodyFx : public engine::Node3D {
public:
    static constexpr int SPOTS = 40;
    static constexpr float SPOT_LIFE = 25.0f;  // s

    BodyFx() : engine::Node3D("BodyFx") {}
    const char* get_class() const override { return "BodyFx"; }

    Player* player = nullptr;
    Main* main = nullptr;

    engine::NodeRef<engine::Particles3D> drips;
    engine::NodeRef<engine::Particles3D> breath;
    engine::NodeRef<engine::MultiMeshInstance3D> _spots;
    std::array<float, SPOTS> _spot_age{};
    int _spot_i = 0;
    int _spots_used = 0;
    float _spot_t = 0.0f;
    int _head = -1;
    std::map<std::string, int> _bones;
    uint32_t _bones_gen = 0;  // the model generation the bone indices belong to

    bool drips_on = false, breath_on = false;

    // Drop life for a wetness: the same ten drops shed faster as the clothes get wetter.
    static float drip_life(float wet);
    // Time to the next wet spot for a wetness.
    static float spot_gap(float wet);
    // A spot's opacity at its age.
    static float spot_alpha(float age);

    void _build();
    void update(double delta);
    // The world points the drips fall from, by how high the body is soaked.
    std::vector<engine::Vector3> drip_points();

    void _ready() override;
    void _process(double delta) override { update(delta); }

private:
    int _bone(const std::string& game_name);
    void _add_spot();
    void _fade_spots(double delta);
};

}  // namespace game
