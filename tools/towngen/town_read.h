#pragma once
// Reads the written town files back into the layout model, as the checks see them: footprints,
// near roofs, enterable buildings and facade fittings. Fields the game does not read (styles,
// fixtures) stay at their defaults. Wrong types count as missing, like the game's own readers.
#include <string>

#include <nlohmann/json.hpp>

#include "tools/towngen/town.h"

namespace towngen {

// False with a reason when either text is not the expected JSON shape.
bool read_town(const std::string& near_roofs_text, const std::string& facades_text, Town& out, std::string* error);
// The same from parsed documents.
bool read_town(const nlohmann::json& near_roofs, const nlohmann::json& facades, Town& out, std::string* error);

}  // namespace towngen
