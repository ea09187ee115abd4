#pragma once
// The game's ladder placement, run on the tool's own data: which roofs get ladders, on which wall
// and where along it. Rooftop fixtures, facade fittings and the validator all keep clear of the
// result, and the validator re-runs it on the written files to check the planned ladders stand.
#include <string>
#include <vector>

#include "tools/towngen/town.h"

namespace towngen {

inline const std::vector<std::string> COLLAPSE_CANDIDATES = {"-25_30", "29_26", "-11_-62"};
bool is_candidate(const std::string& key);

struct LadderPlan {
    std::vector<Ladder> ladders;
    std::vector<int> refused;  // near-roof indices that wanted a ladder and found no clear spot
};

// `facades` may be empty (no fitting blocks a ladder), as in the game without facades.json.
LadderPlan plan_ladders(const std::vector<Footprint>& all, const std::vector<NearRoof>& near, const Facades& facades);

}  // namespace towngen
