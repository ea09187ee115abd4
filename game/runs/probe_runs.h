#pragma once
// Runs that look at the built world and report, for tools outside the game or for CI:
//  - GuardProbe ("--guardprobe=" + file): what the graphics crash guard decided at this launch, as
//    one JSON object, once the main menu is up. The file must lie inside the working folder or the
//    user-data folder; it is written whole or not at all. GUARD_HANG keeps the game running after.
//    Its folder starts from copies of the player's guard state, renderer override and settings
//    (carried_user_files), so it reports what the player's next launch decides.
//  - BalanceProbe ("--balprobe=" + file): the water table, the roofs, the dive buildings and every
//    interactable with what it gives, as one compact JSON object, 3 s after the world is built.
//  - RoofCheck ("--roofcheck="): horizontal triangles of the built world that lie within 3 cm of
//    each other, face the same way and overlap on the ground plane (surfaces that would flicker).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "game/runs/scenario_script.h"

namespace engine {
class MeshInstance3D;
class Node3D;
}

namespace game {

// Writes a probe's report as JSON to `path` when GuardProbe::report_path_allowed lets it (inside
// the working or user-data folder); false, and a line on the error stream naming `probe`, when the
// path is refused or the write fails, leaving any file there as it was.
bool write_probe_report(const char* probe, const std::string& path, const engine::Dictionary& report);

class GuardProbe : public ScenarioScript {
public:
    static constexpr int MENU_WAIT_FRAMES = 300;
    // Whether `path` (relative ones against `work_dir`) lies inside `work_dir` or `user_dir`, after
    // ".." and symbolic links are resolved. A path naming one of the folders itself is refused.
    static bool report_path_allowed(const std::filesystem::path& path, const std::filesystem::path& work_dir,
                                    const std::filesystem::path& user_dir);
    engine::Dictionary report() const;
    // Writes the report where it was asked for; false (and a line on the error stream) when the
    // path is refused or the write fails, leaving any file there as it was.
    bool write_report();
    std::string report_path;  // the text after "=": a file, never made as a folder

    void _ready() override;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    int _frames = 0;
    bool _done = false;
};

class BalanceProbe : public ScenarioScript {
public:
    static constexpr double WAIT_S = 3.0;
    engine::Dictionary report() const;
    // One interactable as the report lists it (see the header comment's kinds).
    static engine::Dictionary thing(const engine::Node3D& node);

protected:
    void _update(double delta) override;

private:
    double _timer = 0.0;
    bool _done = false;
};

class RoofCheck : public ScenarioScript {
public:
    struct Tri {
        double y = 0.0;  // mean height
        double x0 = 0, x1 = 0, z0 = 0, z1 = 0;
        std::string key;  // node path + "#" + surface index
        int facing = 1;   // +1 up, -1 down
        double nx = 0, ny = 1, nz = 0;  // the unit normal ...
        double plane = 0.0;             // ... and the plane's offset along it
        double cx = 0, cz = 0;          // the centre on the ground plane
        double px[3] = {}, pz[3] = {};  // the corners on the ground plane
    };
    // The ground-plane region two triangles share: its bounds and its area. Two triangles whose
    // bounds overlap may still only touch along an edge (one roof split at a cell seam); that
    // region has no area and is not an overlap.
    struct Shared {
        double x0 = 0, x1 = 0, z0 = 0, z1 = 0, area = 0;
    };
    static Shared shared(const Tri& a, const Tri& b);
    // Whether two triangles lie in one flat surface of one mesh: the same key and the same plane.
    // Level faces are told by their height alone; a face tipped out of level (a piece rolling on
    // the water) has its triangles' mean heights a millimetre or two apart and is still one face.
    static bool one_surface(const Tri& a, const Tri& b);
    struct Hit {
        std::string key;
        double x = 0, z = 0, w = 0, d = 0;  // the overlap on the ground plane
    };
    // The kept horizontal triangles of one mesh node's surfaces, in world space.
    static void collect(const engine::MeshInstance3D& mesh, const std::string& path, std::vector<Tri>& out);
    // The overlapping pairs among the triangles (sorted by height in place), first overlap per key.
    static std::vector<Hit> overlaps(std::vector<Tri>& tris);

protected:
    void _update(double delta) override;

private:
    bool _done = false;
};

}  // namespace game
