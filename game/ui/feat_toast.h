#pragma once
// FeatToast: the achievement pill at the top centre. Feats that come together wait in a queue and
// show one after another, 3.4 s each. While the player is busy on another screen (a panel, the
// menu, the summary, the map or the plan card) the pill hides and neither the queue nor the
// pill's clock moves, so a held pill resumes where it stopped.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/ui/control.h"

namespace game {

class Hud;

class FeatToast : public engine::Control {
public:
    static constexpr double SHOW = 3.4;

    struct Entry {
        std::string text;
        int points = 0;
        bool on_escape = false;
    };

    FeatToast();
    const char* get_class() const override { return "FeatToast"; }

    Hud* hud = nullptr;
    std::deque<Entry> queue;
    std::optional<Entry> cur;
    double t = 0.0;
    int sounds_played = 0;  // "ui_boon" plays, one per pill

    void push(const std::string& text, int points, bool on_escape);
    // True while another screen holds the pill back.
    bool held() const;
    void update(double dt);
    void _process(double delta) override { update(delta); }
    void _draw() override;

    // The pill's opacity and slide offset at time t.
    static double alpha_at(double t);
    static double slide_at(double t);
    std::string points_text() const;
};

}  // namespace game
