#pragma once
// TrapIconRun ("--trapicons=FOLDER"): a development tool that draws a 192-pixel icon of each of
// the four trap models on a transparent background, in a 3D world of its own, and saves it as
// FOLDER/<trap id>.png (the bag and the craft wheel read item pictures from assets/ui/items, so
// that is the folder to give when the icons are to be used). It writes into the folder given and
// nowhere else; with no folder it writes nothing. It prints "ICON " + id for each icon saved and
// "ICON FAILED " + id for one that could not be (headless nothing is drawn), then quits. Testing
// mode stays off: the menu comes up behind it.
#include <memory>

#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Camera3D;
class Node3D;
class SubViewport;
}  // namespace engine

namespace game {

class TrapIconRun : public ScenarioScript {
public:
    static constexpr int SIZE = 192;
    static constexpr double START_WAIT = 1.0;  // s after the start hook
    static constexpr int SETTLE_FRAMES = 6;    // frames drawn before an icon is read

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _make_view();
    // Puts trap kind `k` into the view and frames it; false when it could not be built.
    bool _stage(size_t k);
    void _take(size_t k);
    engine::NodeRef<engine::SubViewport> _view;
    engine::NodeRef<engine::Camera3D> _cam;
    engine::NodeRef<engine::Node3D> _model;
    size_t _kind = 0;
    int _frames = 0;
    bool _done = false;
};

}  // namespace game
