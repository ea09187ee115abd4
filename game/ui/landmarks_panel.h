#pragma once
// LandmarksPanel: the journal page of postcards, one card for each of the four landmarks: its
// postcard, name and what was found once it has ever been found, a blank with a hint otherwise,
// under a line that counts the finds and names the gold unlock. It reads only the meta save (what
// was ever found), never this run's finds. The in-run settings open it; it does not pause the game.
#include "engine/ui/container.h"
#include "engine/ui/label.h"

namespace game {

class Hud;
class Main;

class LandmarksPanel : public engine::PanelContainer {
public:
    static constexpr engine::Color INKC{0.88f, 0.87f, 0.83f, 1.0f};
    static inline const engine::Vector2 CARD{236.0f, 208.0f};
    static constexpr const char* POSTCARDS = "assets/ui/postcards/";

    LandmarksPanel();
    const char* get_class() const override { return "LandmarksPanel"; }

    Hud* hud = nullptr;
    Main* main = nullptr;
    engine::GridContainer* grid = nullptr;
    engine::Label* progress = nullptr;

    void open();
    void refresh();
    void _ready() override;
    void _process(double delta) override;

private:
    void _build();
};

}  // namespace game
