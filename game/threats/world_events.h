#pragma once
// WorldEvents: the building collapse and other world events. Until they land none happens; its part
// of the run save is an empty record.
#include "engine/scene/node.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class WorldEvents : public engine::Node, public SaveComponent {
public:
    WorldEvents() { set_name("WorldEvents"); }
    const char* get_class() const override { return "WorldEvents"; }

    Main* main = nullptr;
    void reset() {}
    // Whether the roof with this ground rectangle (x, z, w, d) has collapsed.
    bool is_collapsed(float /*x*/, float /*z*/, float /*w*/, float /*d*/) const { return false; }

    engine::Variant save_state() const override { return engine::Dictionary{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
