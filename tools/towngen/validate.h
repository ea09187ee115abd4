#pragma once
// The checks on the written town: every rule the game's builders, threats and scripted runs rely
// on, run on the files themselves (not on the model that wrote them), so a fault in the writers is
// caught as well as a fault in the layout. Each failure names its rule.
#include <cstdint>
#include <string>
#include <vector>

namespace towngen {

struct TownFiles {
    std::string near_roofs;          // city/near_roofs.json
    std::string facades;             // city/facades.json
    std::vector<uint8_t> district;   // city/district.glb
    std::vector<uint8_t> waterline;  // city/waterline.png
};

struct Failure {
    std::string rule;
    std::string detail;
};

// The names of every rule, in the order they run.
const std::vector<std::string>& rule_names();

// All failures; empty when the town holds every rule. A file that cannot be read fails the rule
// "files readable" and the rules that need it are skipped.
// `only`, when not empty, runs just the rules of those names (the files are still read whole).
std::vector<Failure> validate(const TownFiles& files, const std::vector<std::string>& only = {});

}  // namespace towngen
