#pragma once
// What scavenging asks of parts of the game that land after it: the city's water effects (a splash
// and a ripple at a point), the raft's launch spot and launch, the traps' placing and the escape
// plan's radio. Each part sets its entry as it lands; until then scavenging shows no effect, finds
// no launch spot and sets no trap.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/math_types.h"

namespace game {

class Main;

struct WaterFx {
    std::function<void(Main&, const engine::Vector3& at, bool big)> splash;
    std::function<void(Main&, const engine::Vector3& at, float speed)> ripple;
};
WaterFx& water_fx();

struct LaunchSpot {
    engine::Vector3 pos{0.0f};
    float yaw = 0.0f;
};

struct BuildLinks {
    std::function<std::optional<LaunchSpot>(Main&)> raft_launch_spot;
    std::function<void(Main&, const engine::Vector3& pos, float yaw)> spawn_raft;  // removes any raft first
    std::function<void(Main&, const std::string& trap, const engine::Vector3& pos, float yaw)> place_trap;
    std::function<void(Main&)> radio_built;
};
BuildLinks& build_links();

}  // namespace game
