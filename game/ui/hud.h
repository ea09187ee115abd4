#pragma once
// Hud: the play screen. Until the interface lands it keeps the last toast and banner it was asked
// to show.
#include <string>

#include "engine/scene/node.h"

namespace game {

class Main;

class Hud : public engine::Node {
public:
    Hud() { set_name("Hud"); }
    const char* get_class() const override { return "Hud"; }

    Main* main = nullptr;
    engine::Node* rig = nullptr;
    engine::Node* player = nullptr;
    std::string last_toast;
    std::string last_banner;
    std::string last_banner_line;

    void toast(const std::string& text) { last_toast = text; }
    void banner(const std::string& title, const std::string& line) {
        last_banner = title;
        last_banner_line = line;
    }
};

}  // namespace game
