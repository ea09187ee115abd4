#pragma once
// HairFix: gives the hair of a character model one fixed look (a shared copy of each hair material,
// glossier, cut out at a fixed alpha and drawn from both sides) or hides it. A hair material is a
// standard material whose name ends in "hair", exactly so. The copies and the hiding material live
// for the whole process; the model's own materials are never changed.
#include <map>
#include <memory>
#include <string>

namespace engine {
class Material;
class Node;
class StandardMaterial;
}  // namespace engine

namespace game {

struct HairFix {
    struct Fixed {
        std::shared_ptr<engine::Material> source;
        std::shared_ptr<engine::StandardMaterial> copy;
    };
    static std::map<const engine::Material*, Fixed>& _cache();
    static std::shared_ptr<engine::Material> _hidden();
    // Every hair surface under `root` takes the fixed copy, or the hiding material with `hide_short`.
    static void apply(engine::Node* root, bool hide_short = false);
    static bool is_hair(const std::string& material_name);
};

}  // namespace game
