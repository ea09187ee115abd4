#pragma once
// Test-only: a HUD in a headless tree with a made-up survivor, camera rig, needs and day clock.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/ui/hud.h"

namespace game::test {

class FakePlayer : public engine::Node3D, public HudPlayer {
public:
    BodyReading reading;
    engine::Vector2 move{0.0f};
    // Counts repeated pushes of the same vector too, which move alone would not show.
    int moves_pushed = 0;
    int contexts = 0;
    int alts = 0;
    BodyReading hud_reading() const override { return reading; }
    void set_move_input(engine::Vector2 v) override {
        move = v;
        ++moves_pushed;
    }
    void do_context() override { ++contexts; }
    void do_alt() override { ++alts; }
};

class FakeRig : public engine::Node, public HudRig {
public:
    // One entry per add_look call, in order, with the drag and its sensitivity kept apart so that
    // a test can check each.
    std::vector<std::pair<engine::Vector2, double>> looks;
    double shake = 0.0;
    bool has_camera = true;
    ViewPoint view;  // where every point lands
    void add_look(engine::Vector2 px, double sens) override { looks.emplace_back(px, sens); }
    double get_shake() const override { return shake; }
    void set_shake(double s) override { shake = s; }
    // Ignores the point asked for. out is written even when has_camera is false, so only the
    // return value reports a missing camera.
    bool project(const engine::Vector3&, ViewPoint& out) const override {
        out = view;
        return has_camera;
    }
};

struct HudScene {
    engine::SceneTree tree;
    engine::Gui* gui = nullptr;
    GameAudio* audio = nullptr;
    Haptics* haptics = nullptr;
    std::unique_ptr<Main> main = std::make_unique<Main>();  // never enters the tree: no world build
    engine::Node* world = nullptr;
    FakePlayer* player = nullptr;
    FakeRig* rig = nullptr;
    Survival* survival = nullptr;
    DayCycle* day = nullptr;
    Hud* hud = nullptr;

    explicit HudScene(engine::Vector2i window = {1280, 720}) {
        gui = tree.add_service(std::make_unique<engine::Gui>());
        gui->set_window_size(window);
        audio = tree.add_service(std::make_unique<GameAudio>());
        haptics = tree.add_service(std::make_unique<Haptics>());
        world = tree.get_root()->add_child(std::make_unique<engine::Node>());
        player = world->add_child(std::make_unique<FakePlayer>());
        rig = world->add_child(std::make_unique<FakeRig>());
        survival = world->add_child(std::make_unique<Survival>());
        // With processing off here and on the day clock, frames do not advance the needs or the
        // time, so the values a test writes hold.
        survival->set_process(false);
        survival->reset({});
        day = world->add_child(std::make_unique<DayCycle>());
        day->set_process(false);
        main->survival = survival;
        main->day = day;
        // The HUD reaches the survivor and the rig through its own links (player, rig), not main's.
        auto h = std::make_unique<Hud>();
        h->main = main.get();
        h->player = player;
        h->rig = rig;
        hud = world->add_child(std::move(h));
        frame();
    }
    // This body runs before the members are destroyed, so main lets go of the tree's nodes while
    // both still exist. The constructor leaves main->hud alone, but a test may have set it.
    ~HudScene() {
        if (main) {
            main->survival = nullptr;
            main->hud = nullptr;
            main->day = nullptr;
        }
    }
    void frame(double dt = 1.0 / 60.0) { tree.process_frame(dt); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    void send(const engine::InputEvent& e) { tree.push_input(e); }
};

inline engine::InputEvent touch(bool pressed, engine::Vector2 at, int index = 0) {
    engine::InputEvent e;
    e.type = engine::InputType::TouchPress;
    e.pressed = pressed;
    e.position = at;
    e.index = index;
    return e;
}

// at and rel are independent: the stick reads the position and the look drag reads the relative
// part. A finger going from x 200 to 400 needs both at.x 400 and rel.x 200.
inline engine::InputEvent drag(engine::Vector2 at, engine::Vector2 rel, int index = 0) {
    engine::InputEvent e;
    e.type = engine::InputType::TouchDrag;
    e.position = at;
    e.relative = rel;
    e.index = index;
    return e;
}

inline engine::InputEvent mouse(bool pressed, engine::Vector2 at, bool emulated) {
    engine::InputEvent e;
    e.type = engine::InputType::MouseButton;
    e.button = engine::MouseButton::Left;
    e.pressed = pressed;
    e.position = at;
    e.emulated = emulated;
    return e;
}

}  // namespace game::test
