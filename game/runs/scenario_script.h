#pragma once
// ScenarioScript: one scripted run attached to the main node for a command-line switch. The main
// node sets `main` and the output folder (or file) before it adds the run; the start hook runs as
// the run joins the tree, and the step machine every frame after that.
//
// What every run shares lives here: the step machine (`step`, `step_t`, `_next`), the check and
// shot lines, the closing line, and the drives that play the game the way the touch controls do
// (placing the survivor, the stick, the two buttons, the day). A run of a name the game has no
// class for attaches as this plain node and does nothing.
//
// Output: one line per call on standard output, flushed at once (callers read the lines as they
// come). A shot is saved only when the folder is not empty and a display draws the frames; a save
// that fails prints "SHOT FAILED " + name instead of the shot line. A non-empty folder is made,
// parents and all, as the run starts. The program's exit is a normal one whatever the outcome.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node.h"

namespace engine {
class Control;
class Image;
}

namespace game {

class Main;
class Player;
class CameraRig;
class Survival;
class DayCycle;

class ScenarioScript : public engine::Node {
public:
    ScenarioScript() { set_name("ScenarioScript"); }
    const char* get_class() const override { return "ScenarioScript"; }

    Main* main = nullptr;
    std::string run;       // the scripted run's name ("feeltest", "balprobe" ...)
    std::string out_dir;   // output folder from the argument; may be empty
    std::string out_path;  // output file, for the balance probe

    // ---- Step machine ----
    int step = 0;
    double step_t = 0.0;  // seconds of game time in the current step
    double t = 0.0;       // seconds of game time since the start
    struct Result {
        std::string name;
        bool ok = false;
    };
    std::vector<Result> results;
    std::map<std::string, double, std::less<>> mark;  // once-only flags and remembered values
    std::set<std::string, std::less<>> shots_taken;

    // ---- Shortcuts, taken at the start ----
    Player* p = nullptr;
    CameraRig* rig = nullptr;
    Survival* sv = nullptr;
    DayCycle* dc = nullptr;

    // ---- Variants ----
    enum class ShotRule : unsigned char {
        OnceOnly,  // a name is saved once per run
        Every,     // every call saves and prints
        Silent,    // saves, prints no line
        Capture,   // every call saves and prints `shot_prefix` + name (the capture runs, which check nothing)
    };
    ShotRule shot_rule = ShotRule::OnceOnly;
    std::string shot_prefix = "shot ";  // the capture shots' line
    bool shots_need_folder = true;  // false: only the display is tested; an empty folder's shots fail, saved nowhere
    bool jpeg_shots = false;        // shots saved as name.jpg at quality 94 instead of PNG

    // The closing line's name, in capitals ("SWIMTEST"); the run's name when empty.
    std::string closing_name;
    bool closing_counts = true;  // false: the closing line is the name and " DONE" only
    bool closing_line = true;    // false: the run quits after its last shot without a closing line

    // ---- Routines every run shares ----
    // Records and prints "PASS name" / "FAIL name" (+ "  (detail)" when the detail is not empty).
    bool _check(std::string_view name, bool ok, std::string_view detail = {});
    // A check that could not be made because what it looks at is not there: "FAIL name  (missing what)".
    void _missing(std::string_view name, std::string_view what);
    // Saves the main viewport's frame as last drawn as out_dir/name.png (see the header comment);
    // `fields` follow the name on the shot line (" state=Land pos=..."). True when it was saved.
    bool _shot(std::string_view name, std::string_view fields = {});
    void _next();
    // Prints the closing line ("SWIMTEST DONE 3/4 passed") on the next frame and quits the
    // program. Safe to call every frame: the first call counts.
    void _close();
    // One diagnostic line, as it is.
    static void say(std::string_view line);

    int passed() const;
    bool closing() const { return _closing; }

    // ---- Drives ----
    // Places the survivor: position written, velocity zero, no blend from the old place.
    void _place(const engine::Vector3& at);
    void _place(const engine::Vector3& at, float rig_yaw);
    void _stick(engine::Vector2 v);
    const std::string& ctx() const;
    const std::string& alt() const;
    void press_main();
    void press_second();
    const char* state_name() const;

    // ---- For the runs' own use ----
    // Keeps updating while the game is paused (a run that opens a pausing screen and waits).
    void exempt_from_pausing();
    // The runs round the meta screens start alike: updating under pausing screens, every shot
    // saved, no automatic restart (the summary and offers come as in a played game), the meta
    // record wiped and a fresh run of the game.
    void _fresh_run_without_restart();
    // Whether frames are drawn (false headless or with the null device).
    static bool has_display();
    // The frame as last drawn while shots may be taken (null before the first, or headless).
    const engine::Image* last_frame() const { return _last.get(); }

    // Where a shot of `name` goes: empty when the folder's text is empty (never "/name.png").
    static std::filesystem::path shot_file(std::string_view folder, std::string_view name,
                                           std::string_view ext = ".png");
    // Makes a non-empty output folder with its parents; false (and a line saying so) when it fails.
    static bool make_out_dir(const std::string& folder);

    void _ready() override;
    void _process(double delta) override;

protected:
    // The run's start hook, once, when it joins the tree (main and out_dir are set).
    virtual void _start() {}
    // The run's work for this frame; `step_t` and `t` already advanced by delta.
    virtual void _update(double /*delta*/) {}

private:
    bool _closing = false;
    bool _closed = false;
    double _close_wait = 0.0;
    std::shared_ptr<engine::Image> _last;  // the frame drawn last, while shots may be taken
    double _wall_start = 0.0;
};

// Formatting shared by the runs: numbers snapped to a step, vectors as "(x, y, z)".
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vec_text(const engine::Vector3& v, double step = 0.01);
// Whether a control is shown (it and its parents visible); false for none.
bool shown(const engine::Control* c);
// "[a, b, c]".
std::string list_text(const std::vector<std::string>& items);
// The last frame's figures as the platform counts them: " draws=%d prims=%d objs=%d vram_mb=%s",
// the video memory in MB snapped to 0.1 and written as the engine writes numbers ("41.3", "12").
std::string frame_figures();

}  // namespace game
