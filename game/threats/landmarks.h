#pragma once
// Landmarks: the town's landmarks to find. Until threats and rescue land it builds none; finding
// every landmark (counted in the meta save) earns the gold paddle and flare.
#include <array>
#include <string_view>

#include "engine/scene/node.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class Landmarks : public engine::Node, public SaveComponent {
public:
    Landmarks() { set_name("Landmarks"); }
    const char* get_class() const override { return "Landmarks"; }

    // The landmarks in build and journal order.
    static constexpr std::array<std::string_view, 4> ORDER = {"henge", "moai", "liberty", "tower"};

    Main* main = nullptr;
    int built = 0;
    bool gold = false;  // stands in for the meta save's count until the landmarks land

    void build() { ++built; }
    void reset() {}
    bool gold_unlocked() const { return gold; }

    engine::Variant save_state() const override { return engine::Array{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
