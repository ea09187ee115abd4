#pragma once
// Generation end to end: the layout model, the four files, and the checks on them.
#include <string>
#include <vector>

#include "tools/towngen/town.h"
#include "tools/towngen/validate.h"

namespace towngen {

// The four files of a town, in memory.
TownFiles generate_town_files(uint64_t seed = TOWN_SEED);

struct GenerateResult {
    std::string error;  // a file could not be written
    std::vector<Failure> failures;
    std::string summary;  // counts, for the build log
};

// Writes city/near_roofs.json, city/facades.json, city/district.glb and city/waterline.png under
// `asset_dir` (the city folder is made when missing), then checks them.
GenerateResult generate_files(const std::string& asset_dir, uint64_t seed = TOWN_SEED);

}  // namespace towngen
