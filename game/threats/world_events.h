#pragma once
// WorldEvents: the building collapse and other world events. Until they land none happens; its part
// of the run save is an empty record.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "game/city/town_data.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

class WorldEvents : public engine::Node, public SaveComponent {
public:
    WorldEvents() { set_name("WorldEvents"); }
    const char* get_class() const override { return "WorldEvents"; }

    // The RoofKeys of the buildings that may collapse.
    static constexpr std::array<const char*, 3> CANDIDATES = {"-25_30", "29_26", "-11_-62"};

    Main* main = nullptr;
    // The RoofKeys of the buildings that have collapsed in this run. Change it through
    // set_collapsed, which counts every change in `collapsed_changes` (the roof list's cache key).
    std::vector<std::string> collapsed;
    int64_t collapsed_changes = 0;
    void set_collapsed(std::vector<std::string> keys) {
        collapsed = std::move(keys);
        ++collapsed_changes;
    }
    void reset() {
        if (!collapsed.empty()) set_collapsed({});
    }
    // Whether the roof with this ground rectangle (x, z, w, d) has collapsed.
    bool is_collapsed(float x, float z, float /*w*/, float /*d*/) const {
        return std::find(collapsed.begin(), collapsed.end(), roof_key(x, z)) != collapsed.end();
    }
    static bool is_candidate(const std::string& key) {
        return std::any_of(CANDIDATES.begin(), CANDIDATES.end(), [&](const char* c) { return key == c; });
    }

    engine::Variant save_state() const override { return engine::Dictionary{}; }
    void restore(const engine::Variant& /*part*/) override {}
};

}  // namespace game
