#pragma once
// CharShotRun ("--charshots="): walks the fixed shot table SHOTS, stages each row in the live game,
// waits for the picture to settle, saves it as <index>_<name>.png (the walk, run and swim sequences
// as <name>_NN.png, one every second frame) and quits after the last row. The rows cover the
// survivor's poses and faces, the interface screens, the town and its landmarks by day, dusk, dawn,
// storm and moonlight, facade details, shop interiors, ladders, the dawn surge, people close up,
// store icons, the loading pictures and held action poses.
//
// Switches it reads for itself: ONLY (comma-separated row names), STORE (no banners, hints or
// toasts; the plan card folded), POSTCARD (no HUD at all), MODEL (a survivor id), COND (cold, hurt,
// winded), WEATHER (any value: a dry day; "moon": a clear moonlit night as well), PROBE (the
// sequences print a trace line a frame), PLANMODE, PLANTAB, FEATDEMO (the plan-card rows), INTDBG
// (sun0, amb0: the interior rows without sun or ambient light), LOADART (the assets' ui folder: the
// build draws the game's own pictures so; the loading rows of the loading screen's four pictures are
// saved there as well, as loading/rescue.jpg, dusk.jpg, raft.jpg and camp.jpg, and the pass goes on
// past the table with the build's rows BUILD_SHOTS: the menu's four backdrops loading/menu_*.jpg, the
// six intro cards story/s1..s6.jpg and the four landmark postcards postcards/<id>.jpg at their own
// size; the rows that ONLY leaves out are passed over in one frame), PICKAT ("x,y" in viewport pixels:
// each picture is followed by the pick probe's listing of the drawables under that point, see
// pick_probe.h) and PICKALL (the listing takes drawables of any size).
//
// Lines: "DRAWS name: n draw calls, n objects, n primitives" and "shot name" for each picture;
// headless, "pose name state n pos (x, y, z)" instead (with two grip lines for the raft rows). A row
// whose staging needs something the world lacks (a ladder, a stranded survivor, a plank bundle, a
// roof-life roof, a water tank, a facade detail) is skipped with one "SKIP name: no ..." line. A
// save that fails prints "SHOT FAILED " + name. No closing line.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/math_types.h"
#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Camera3D;
class MeshInstance3D;
class Node3D;
class OmniLight3D;
}  // namespace engine

namespace game {

struct ShotRow {
    std::string_view name;
    std::string_view kind;  // idle walk run swim dive raft torch face climb ui game view
    float amount = 0.0f;    // stick deflection, a view's day, or seconds into an action
    engine::Vector3 offset{0.0f};
    float look = 0.0f;
};

class FaceRig;

class CharShotRun : public ScenarioScript {
public:
    static constexpr int ROWS = 168;
    static const std::array<ShotRow, ROWS>& SHOTS();
    // The rows of the build's pictures, taken after the table when LOADART is set.
    static constexpr int BUILD_ROWS = 14;
    static const std::array<ShotRow, BUILD_ROWS>& BUILD_SHOTS();
    // The file a row's picture is saved as under LOADART ("loading/menu_raft.jpg"), and the size
    // it is saved at (0 x 0: the frame's own); "" for a row that saves none.
    static std::string build_picture(std::string_view row);
    static std::pair<int, int> build_picture_size(std::string_view row);
    // The row's index in SHOTS, or -1.
    static int row_index(std::string_view name);
    // The settling time of a kind, in seconds.
    static double settle_time(std::string_view kind);
    // The picture's name for a taken row ("0_front") and for a sequence frame ("walk_seq_03").
    static std::string picture_name(int index, std::string_view row);
    static std::string sequence_name(std::string_view row, int frame);
    // A comma-separated list as names ("" gives none).
    static std::vector<std::string> split_list(std::string_view text);

    int n = 0;  // the current row
    engine::Vector3 home{0.0f};

protected:
    void _start() override;
    void _update(double delta) override;

private:
    // Switches, read at the start.
    std::vector<std::string> _only;
    bool _store = false, _postcard = false, _probe = false;
    std::string _cond, _weather, _planmode, _plantab, _intdbg, _loadart;
    bool _featdemo = false;
    double _day_at = -1.0;  // DAYAT: the day fraction of the town-look rows (below 0: their name's)
    std::optional<engine::Vector2> _pick_at;  // PICKAT's point; none without a good value
    bool _pick_all = false;

    std::map<std::string, engine::Vector3, std::less<>> _points;  // remembered points ("str_cam", ...)
    engine::OmniLight3D* _ico_light = nullptr;
    engine::MeshInstance3D* _beam = nullptr;
    engine::Node3D* _act_target = nullptr;
    engine::NodeRef<engine::Node3D> _view_heli;
    engine::NodeRef<engine::MeshInstance3D> _storm_bolt;  // the storm row's held bolt
    std::string _con_first;
    engine::NodeRef<engine::Node3D> _npc_vis;  // the person of a head close-up
    FaceRig* _npc_face = nullptr;  // the face of that person
    // The town has camps for three of the four stranded situations: a close-up of the fourth is
    // staged on a camp lent for its row (its index and its own kind, put back at the next row).
    std::optional<std::pair<size_t, std::string>> _lent_camp;

    const ShotRow& row() const { return n < ROWS ? SHOTS()[size_t(n)] : BUILD_SHOTS()[size_t(n - ROWS)]; }
    int _row_count() const { return ROWS + (_loadart.empty() ? 0 : BUILD_ROWS); }
    bool _chosen() const;
    // With LOADART, the frames that no picture is taken from are drawn without the 3D view: each
    // costs seconds of software GL, and the build's pictures are taken from the last frame of a
    // row's settling time only. `taken_next`: the frame about to be drawn is the one taken.
    void _draw_3d_for_take(bool taken_next);
    engine::Camera3D* cam() const;
    void _cam(const engine::Vector3& from, const engine::Vector3& to);
    void _fov(float degrees);
    // The camera turned about the up axis where it stands, to its left by `left` radians.
    void _turn_camera(float left);
    void _hide_hud();
    void _rig_running(bool on);
    void _set_day_stopped(int day, double fraction);
    bool _once(const std::string& tag);
    void _skip(std::string_view what);
    void _take();
    void _save_build_picture();
    void _headless_lines();
    void _store_clean();
    void _conditions();
    // A dry day with no rain on it (and a clear moonlit night): the WEATHER switch, and the rows
    // that need fair weather whatever the day's weather is.
    void _fair_weather(bool moon);
    // A running storm stopped, with its effects, and none starting later this day.
    void _end_storm();

    // ---- Staging (step 1) and the camera of step 2, by family ----
    // Each returns false (after one SKIP line) when the row cannot be staged.
    bool _stage();
    void _frame_camera(double delta);
    bool _stage_pose();
    void _pose_camera();
    bool _sequence_frame();
    void _climb_press();
    void _view_start();
    bool _stage_ui();
    void _stage_plan_card();
    void _stage_tip();
    bool _stage_view();
    void _view_camera();
    // Town and landmark views.
    bool _stage_town();
    void _town_camera();
    // Facade effects, interiors, ladders, surge, camp previews.
    bool _stage_fx();
    void _fx_camera();
    // People close-ups.
    bool _stage_people();
    void _return_lent_camp();
    void _people_camera();
    // The menu spot: store icons, loading pictures, action poses.
    bool _stage_menu_spot();
    void _ico_view();
    void _ld_view();
    void _act_view();
    engine::OmniLight3D* _accent_light();
    engine::MeshInstance3D* _ico_beam();
    void _stretch_beam(const engine::Vector3& from, const engine::Vector3& to);
    engine::Vector3 _menu_spot() const;
    // The intro story cards.
    bool _stage_story();
    void _story_camera();
    engine::MeshInstance3D* _story_radio();
    engine::NodeRef<engine::Node3D> _radio;
};

}  // namespace game
