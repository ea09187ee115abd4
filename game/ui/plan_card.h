#pragma once
// PlanCard: the escape plan always in view, in three sizes. A small round icon under the MAP
// button, a card at the top right with only the next step, and an open panel in the middle with two
// tabs: ESCAPE PLAN (every step, in three stages) and ACHIEVEMENTS (the live rescue score in three
// columns). Left alone it folds away; whenever the next step changes it pops out again. The HUD
// makes one and hands it the plan's steps every slow tick while it may show. Drawn in one routine,
// without child widgets.
#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/translation.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"

namespace engine {
class Font;
}

namespace game {

class Hud;

class PlanCard : public engine::Control {
public:
    static constexpr int ICON = 0, CARD = 1, OPEN = 2;
    static constexpr float W_SMALL = 372.0f;
    static constexpr float W_OPEN = 1040.0f;
    static constexpr float W_OPEN_MAX = 1200.0f;
    static constexpr float PAD = 18.0f;
    static constexpr float ICON_D = 52.0f;
    static constexpr double CARD_SECS = 9.0;
    static constexpr double OPEN_SECS = 40.0;
    static constexpr double TAP_GAP = 0.3;
    struct Stage {
        const char* name;
        int first, end;  // steps [first, end)
    };
    static constexpr Stage STAGES[3] = {{engine::tr_noop("THE RADIO"), 0, 3}, {engine::tr_noop("THE SIGNAL FLARE"), 3, 7}, {engine::tr_noop("THE RESCUE"), 7, 8}};
    static constexpr const char* GROUPS[3] = {engine::tr_noop("SURVIVOR"), engine::tr_noop("EXPLORER"), engine::tr_noop("RESCUE")};
    static constexpr engine::Color INK{0.95f, 0.94f, 0.9f, 1.0f};
    static constexpr engine::Color MUTE{0.78f, 0.82f, 0.82f, 0.78f};

    PlanCard();
    const char* get_class() const override { return "PlanCard"; }

    Hud* hud = nullptr;
    int mode = CARD;
    int tab = 0;
    std::vector<PlanStep> steps;
    LiveScore live;
    bool has_live = false;
    double idle = 0.0;
    double pop = 1.0;
    double t = 0.0;
    double _last_tap = -10.0;
    int _seen_next = -1;
    double _live_t = 0.0;
    double _rd_t = 0.0;
    std::string _key;
    float w_open = W_OPEN;
    float fit_k = 1.0f;

    bool open() const { return mode == OPEN; }
    // The index of the first step not done; the number of steps when all are done.
    static int next_of(const std::vector<PlanStep>& steps);

    void refresh(const std::vector<PlanStep>& s);
    void _set_mode(int m);
    void tap_at(engine::Vector2 local);
    void update(double dt);

    // ---- Layout ----
    // Lines of the greedy word wrap at single blanks (0 for an empty text).
    static std::vector<std::string> wrap(const engine::Font& f, const std::string& text, int px, float width);
    static float line_h(double size);
    float card_height(const engine::Font& f) const;
    float open_height(const engine::Font& f) const;
    engine::Rect2 tab_rect(const engine::Font& f, int which) const;
    void _layout();
    // The sub-line of an achievement row ("" for none).
    static std::string sub_line(const FeatEntry& e);

    void _process(double delta) override { update(delta); }
    void _draw() override;
    void _gui_input(const engine::InputEvent& e) override;

private:
    std::shared_ptr<engine::Font> _font() const;
    double _pulse() const;
    void _draw_icon(const engine::Font& f);
    // One 5 px segment per step across the inner width at `y`.
    void _progress(float y, float inner);
    void _draw_card(const engine::Font& f);
    void _draw_open(const engine::Font& f);
    void _draw_plan_tab(const engine::Font& f);
    void _draw_score_tab(const engine::Font& f);
    void _step_mark(const engine::Font& f, engine::Vector2 c, float r, int state, int number);
    void _feat_mark(engine::Vector2 c, const std::string& state);
    float _text(const engine::Font& f, engine::Vector2 at, const std::string& text, double size, float width,
                const engine::Color& c);
    void _sound(const char* id, double db);
};

}  // namespace game
