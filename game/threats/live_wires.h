#pragma once
// LiveWires: the standby generator on the roof across the street from the camp. Day 3's storm
// starts it, and two of its cables, hanging off the roof edges into the flood, make the water round
// their ends live through day 4: a survivor in it is shocked, hurt and drained of stamina. It dies
// when day 5 comes, when its roof floods, or when the survivor climbs over and switches it off
// (which also drains two fuel from it). Whether it was switched off is saved with the run.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"
#include "game/frame/save_component.h"

namespace engine {
class AudioPlayer3D;
class MeshInstance3D;
class OmniLight3D;
class Particles3D;
class StandardMaterial;
}  // namespace engine

namespace game {

class Main;
class Player;

struct CableRecord {
    engine::Vector3 edge{0.0f};
    engine::Vector3 out{0.0f};
    double radius = 4.0;
    double next = 0.5;
    double flash = 0.0;
    engine::NodeRef<engine::MeshInstance3D> mesh;
    engine::NodeRef<engine::Node3D> fx;
    engine::NodeRef<engine::OmniLight3D> light;
    engine::NodeRef<engine::MeshInstance3D> glow;
    engine::NodeRef<engine::Particles3D> sparks;
    engine::NodeRef<engine::Particles3D> fizz;
    engine::NodeRef<engine::MeshInstance3D> zone;
    engine::NodeRef<engine::AudioPlayer3D> snd;
};

class LiveWires : public engine::Node, public SaveComponent {
public:
    LiveWires() { set_name("LiveWires"); }
    const char* get_class() const override { return "LiveWires"; }

    static constexpr int START_DAY = 3;
    static constexpr int END_DAY = 5;
    static constexpr double SHOCK_DMG = 14.0;      // health a second in live water
    static constexpr double SHOCK_STAMINA = 22.0;  // stamina a second in live water
    static constexpr double WARN_EXTRA = 6.0;      // m beyond a zone's edge that warns
    static constexpr int FUEL_DRAINED = 2;

    Main* main = nullptr;
    engine::Rng rng;
    bool has_roof = false;
    GroundRect roof_rect;
    float roof_h = 0.0f;
    engine::NodeRef<engine::Node3D> gen;
    engine::NodeRef<engine::AudioPlayer3D> gen_snd;
    std::vector<CableRecord> cables;
    bool running = false;
    bool switched_off = false;
    bool forced = false;  // scripted runs: live whatever the day, roof or pause (never once switched off)
    bool warned = false;
    double zap_t = 0.0;
    double toast_t = 0.0;
    double shaped_level = -100.0;

    // Finds the roof and builds the generator and the cables (once the town is in).
    void setup();
    engine::Vector3 end_point(const CableRecord& c) const;
    // How far inside the nearest live zone the survivor is (negative outside); -1 when not live or
    // not in the water.
    double live_depth(const Player& p) const;
    bool is_live() const { return running; }
    bool live_test() const;
    std::string switch_off();
    void _set_effects(bool on);
    void _shape_cables();
    void update(double delta);
    static bool in_water(const Player& p);

    void reset();
    engine::Variant save_state() const override;
    void restore(const engine::Variant& part) override;

    void _enter_tree() override;
    void _process(double delta) override { update(delta); }

private:
    void _build_generator();
    void _build_cable(const engine::Vector3& edge, const engine::Vector3& out, double radius);
    void _cable_fx(CableRecord& c, double delta, double t);
    void _shock(double delta);
    bool _set_up = false;
    double _clock = 0.0;
    std::shared_ptr<engine::StandardMaterial> _spark_mat;
};

}  // namespace game
