#pragma once
// The town data files as text: near_roofs.json (footprints, near roofs, enterable buildings, the
// data version) and facades.json (windows, doors, wall and roof units, tanks).
#include <string>

#include "tools/towngen/town.h"

namespace towngen {

std::string near_roofs_json(const Town& town);
std::string facades_json(const Town& town);

}  // namespace towngen
