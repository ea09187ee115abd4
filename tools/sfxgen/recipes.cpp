/*
 * Finds a recipe by exact id, searching one-shots, then loops, then music, and makes the noise
 * period that loops can repeat.
 */
#include "tools/sfxgen/recipes.h"

namespace sfxgen {

Recipe find_recipe(const std::string& id) {
    for (const auto* list : {&oneshot_recipes(), &loop_recipes(), &music_recipes()})
        for (const RecipeEntry& e : *list)
            if (id == e.id) return e.recipe;
    return nullptr;
}

Buffer periodic_white(Rng& rng, size_t period) {
    Buffer b(period);
    for (float& x : b) x = rng.white();
    return b;
}

}  // namespace sfxgen
