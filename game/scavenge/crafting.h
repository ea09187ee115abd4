#pragma once
// Crafting and placement: item recipes made at once into the bag, structures built in front of the
// survivor (`craft`) or at the spot build mode chose (`place_built`), the raft launched. Nothing is
// paid before every test has passed; every refusal is one toast.
#include <string>

#include "engine/core/math_types.h"

namespace game {

class Main;
struct RecipeDef;

const RecipeDef* _recipe(const std::string& id);
void craft(Main& m, const std::string& id);
void place_built(Main& m, const std::string& id, const engine::Vector3& point, float yaw);
// The spot 1.5 m ahead on a dry roof with room for a structure; infinite components when none.
engine::Vector3 _build_spot(Main& m);

}  // namespace game
