#pragma once
// WorldEvents: the run's scripted world events. On day 5 one of three known buildings leans,
// shudders and sinks, carrying what stands on its roof and taking plank bridges at its edges; on
// days 6 and 7 a sea fog rolls in; and on days 6 and 7 a shark hunts a survivor who stays long in
// deep open water (shark.cpp), unless a spear jab drives it off. The collapse is saved with the run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"
#include "game/frame/save_component.h"

namespace engine {
class Particles3D;
class ShaderMaterial;
}  // namespace engine

namespace game {

class Main;

// One building that may come down: its mesh and collision nodes in the district, its roof and the
// transforms they were built with.
struct CollapseCandidate {
    engine::NodeRef<engine::Node3D> mesh;
    engine::NodeRef<engine::Node3D> body;
    GroundRect rect;
    float h = 0.0f;
    engine::Transform3D xf_mesh;
    engine::Transform3D xf_body;
    bool foamed = false;
};

class WorldEvents : public engine::Node, public SaveComponent {
public:
    WorldEvents() { set_name("WorldEvents"); }
    const char* get_class() const override { return "WorldEvents"; }

    // ---- Collapse and fog ----
    static constexpr int COLLAPSE_DAY = 5;
    // The RoofKeys of the buildings that may collapse.
    static constexpr std::array<const char*, 3> CANDIDATES = {"-25_30", "29_26", "-11_-62"};
    static constexpr double WARN_TIME = 20.0;  // s
    static constexpr double FALL_TIME = 6.0;   // s

    Main* main = nullptr;
    engine::Rng rng;  // seeded from the clock on entering the tree
    std::string collapse_key;
    double collapse_at = 0.3;
    std::string collapse_state;  // "", "warn", "fall", "done"
    double collapse_t = 0.0;
    // The RoofKeys of the buildings that have collapsed in this run. Change it through
    // set_collapsed, which counts every change in `collapsed_changes` (the roof list's cache key).
    std::vector<std::string> collapsed;
    int64_t collapsed_changes = 0;
    std::map<std::string, CollapseCandidate> candidates;
    std::vector<std::pair<engine::NodeRef<engine::Node3D>, engine::Vector3>> riders;
    engine::NodeRef<engine::Particles3D> dust;
    double next_dust = 0.0;
    double drop = 0.0;
    double fog_k = 0.0;
    bool forced = false;  // scripted runs: the shark comes any day, every roll succeeds, pauses ignored

    void set_collapsed(std::vector<std::string> keys) {
        collapsed = std::move(keys);
        ++collapsed_changes;
    }
    // Whether the roof with this ground rectangle (x, z, w, d) has collapsed.
    bool is_collapsed(float x, float z, float w, float d) const;
    static bool is_candidate(const std::string& key) {
        return std::any_of(CANDIDATES.begin(), CANDIDATES.end(), [&](const char* c) { return key == c; });
    }
    // Finds the candidates in the district and builds the dust and the shark (once the town is in;
    // `again` looks the candidates up anew).
    void _find_candidates(bool again = false);
    void start_collapse(const std::string& key = {});
    void reset();
    void update(double delta);
    // Poses candidate `key` for fall f, drop d and lean l (shudder only in the warning phase).
    void _pose(const std::string& key, double f, double d, double l);
    void _gather_riders(const std::string& key);
    engine::Vector3 _edge_point(const std::string& key);
    void _dust_burst(const std::string& key);
    static std::string compass_word(double dx, double dz);
    double fog_target() const;

    engine::Variant save_state() const override;
    void restore(const engine::Variant& part) override;

    // ---- Shark (shark.cpp) ----
    static constexpr std::array<int, 2> SHARK_DAYS = {6, 7};
    static constexpr double SHARK_NOTICE = 7.0;
    static constexpr double SHARK_CHANCE = 0.35;
    static constexpr int SHARK_VISITS = 2;
    static constexpr double SHARK_COOLDOWN = 90.0;
    static constexpr double SHARK_SCALE = 1.7;
    static constexpr double SHARK_DEPTH = 0.82;

    engine::NodeRef<engine::Node3D> shark;
    std::shared_ptr<engine::ShaderMaterial> shark_mat;
    std::string shark_state;  // "", "approach", "circle", "bump", "retreat", "bite", "leave"
    double shark_t = 0.0;
    double shark_ang = 0.0;
    double shark_r = 14.0;
    bool shark_bumped = false;
    engine::Vector3 charge_dir{0.0f};
    double charge_h = 0.0;
    double exposure = 0.0;
    double roll_t = 0.0;
    int visits = 0;
    int64_t visit_day = 0;
    double cooldown = 0.0;
    double ripple_t = 0.0;
    engine::Vector3 shark_vel{0.0f};
    double shark_speed_shown = 6.0;

    bool player_exposed() const;
    void start_shark();
    void _end_shark(bool instant = false);
    bool can_jab() const;
    void jab();
    void _build_shark();
    void _shark_update(double delta);

    void _enter_tree() override;
    void _process(double delta) override { update(delta); }

private:
    void _collapse_update(double delta);
    void _finish_fall();
    bool _found = false;
};

}  // namespace game
