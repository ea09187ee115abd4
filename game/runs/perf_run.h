#pragma once
// PerfRun ("--perftest="): what drawing and updating the town costs. One of four modes, picked by
// the environment at every frame in this order:
//  - GOVTEST: the render-scale governor's rules and the default preset by GPU name and memory,
//    checked once and counted ("GOVTEST DONE 24/24 passed");
//  - PROFILE: every node's per-frame and physics update timed on its own, with counts of the
//    costly node kinds and of the visible geometry (PVIEW, PEXP, PFRAMES);
//  - DRAWSPLIT: the main node's children hidden one at a time, and the draw calls each one costs
//    (PVIEW, PRESETS), closed with its checks ("DRAWSPLIT DONE 3/3 passed");
//  - otherwise the table: per preset (PRESETS) and view (VIEWS) the means over six frames of the
//    3D view's colour and shadow calls, the 2D layer's calls, the objects, the colour and shadow
//    triangles, and the frame's CPU (updates, physics, building and sending the draws). The High
//    roof view is held to the call and triangle budget (BUDGET_CALLS, BUDGET_KTRIS) when measured.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace game {

class PerfRun : public ScenarioScript {
public:
    enum class Mode { Table, GovTest, Profile, DrawSplit };
    // The mode the environment asks for: GOVTEST wins over PROFILE, PROFILE over DRAWSPLIT.
    static Mode mode_from_env();

    static constexpr std::string_view VIEWS[] = {"roof", "city", "swim", "dive", "raft"};
    // Comma-separated preset indices ("0,1,2" when empty or unreadable; out-of-range ones dropped)
    // and view names (the five views when empty).
    static std::vector<int> parse_presets(std::string_view text);
    static std::vector<std::string> parse_views(std::string_view text);

    // Sets up one view: the camera rig switched on, the survivor still, then its place and the
    // rig's angles by view. A name outside the table only stills the survivor and switches the rig on.
    void setup_view(std::string_view view);

    struct Row {
        std::string preset, view;
        double calls = 0, shadow_calls = 0, ui_calls = 0, objects = 0, tris = 0, shadow_tris = 0;
        // The updates, the physics, building the draw list, and sending it (with the driver's own
        // work: on a software GL that is the drawing itself).
        double script_ms = 0, physics_ms = 0, list_ms = 0, submit_ms = 0;
        double frame_ms() const { return script_ms + physics_ms + list_ms + submit_ms; }
    };
    static std::string row_line(const Row& row);
    static constexpr const char* TABLE_HEADER = "PERF table: preset view calls shadow ui objects tris(k) shadow_tris(k) "
                                                "script_ms physics_ms list_ms submit_ms frame_ms";

    // ---- Governor checks ----
    void run_govtest();

    std::vector<Row> rows;

    // A profiled node's label: its path from the main node when under it, else its absolute path,
    // then "#" and its instance number modulo 1000.
    static std::string profile_label(const engine::Node* node, const engine::Node* main_node);

    void _physics_process(double delta) override;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _table(double delta);
    void _profile(double delta);
    void _drawsplit(double delta);

    // Table state.
    std::vector<int> _presets;
    std::vector<std::string> _views;
    size_t _pi = 0, _vi = 0;
    Row _sum;
    int _samples = 0;
    bool _gov_done = false;

    // Profiler state.
    struct Profiled {
        std::string label;
        engine::NodeRef<engine::Node> node;
        bool process = false, physics = false;
        double process_us = 0.0, physics_us = 0.0;
    };
    std::vector<Profiled> _prof;
    bool _prof_set = false, _exp_done = false;
    int _prof_frames = 0, _prof_ticks = 0;
    double _eng_process = 0.0, _eng_physics = 0.0;
    void _profile_setup();
    void _profile_experiment(const std::string& exp);
    void _profile_report();

    // Draw-split state.
    std::vector<engine::Node*> _split;
    int _si = -2;  // -2 before the setup, -1 while the base is measured
    double _split_t = 0.0, _split_sum = 0.0;
    int _split_n = 0, _base = 0;
    std::vector<std::pair<int, std::string>> _split_res;

};

}  // namespace game
