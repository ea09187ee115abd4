#pragma once
// LifeBatch: folds the thousands of small primitive meshes of the roof gardens and the street
// dressing into a few large meshes, one per square map cell, material family and shadow setting.
// What would otherwise need a material of its own (a card's pin and sway, a cloth's colour, a flat
// colour and its roughness, a texture's tiling) is written into the vertex colours and texture
// coordinates, so one shared material draws the whole family. Every merged solid piece gets a box
// collider, so the merged dressing can still be walked on and bumped into.
//
//     LifeBatch::merge(source, dest, 60.0f, false);   // any number of times into one destination
//     ...                                             // other work may run in between
//     LifeBatch::flush(dest);                         // builds the batch meshes
//
// The destination sits at the world origin without rotation or scale; every merge into it uses the
// same cell size (the first one's). Main thread only, during the world build.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math_types.h"

namespace engine {
class Material;
class MeshInstance3D;
class Node;
class StaticBody3D;
}  // namespace engine

namespace game {

// One card texture's place in the foliage atlas, in pixels.
struct AtlasRect {
    std::string_view file;
    int x = 0, y = 0, w = 0, h = 0;
};

class LifeBatch {
public:
    static constexpr const char* ATLAS_TEX = "assets/fx/roof_life/foliage_atlas.png";
    static constexpr int ATLAS_SIZE = 2048;
    static constexpr std::array<AtlasRect, 12> ATLAS = {{
        {"ivy_card.png", 0, 0, 256, 1024},
        {"tree_card.png", 256, 0, 512, 1024},
        {"tree_column.png", 768, 0, 256, 1024},
        {"tree_olive.png", 1024, 0, 512, 1024},
        {"tree_fig.png", 1536, 0, 512, 1024},
        {"tree_storm.png", 0, 1024, 512, 1024},
        {"vine_mat.png", 512, 1024, 512, 512},
        {"tomato_card.png", 1024, 1024, 512, 512},
        {"veg_card.png", 1536, 1024, 512, 512},
        {"shrub_card.png", 512, 1536, 512, 512},
        {"shrub_flower.png", 1024, 1536, 512, 512},
        {"tuft_card.png", 1536, 1536, 256, 256},
    }};
    // The shaders of the shared families, read as "scripts/NAME.glsl".
    static constexpr const char* VCOL_SHADER = "scripts/life_vcol.glsl";
    static constexpr const char* FOLIAGE_SHADER = "scripts/foliage_card.glsl";
    static constexpr const char* CLOTH_SHADER = "scripts/cloth_sway.glsl";
    static constexpr const char* GRIME_TEX = "assets/textures/grime_diff.png";

    // The atlas rectangle of a card texture by file name (a path's last part counts), or null.
    static const AtlasRect* atlas_rect(std::string_view file);

    enum class UvMode { None, Atlas, Tile };
    // What classifying one material yields.
    struct Family {
        std::string key;
        std::shared_ptr<engine::Material> material;  // what the merged mesh draws with
        UvMode mode = UvMode::None;
        engine::Color color{1, 1, 1, 1};
        AtlasRect rect;
        engine::Vector2 tile_scale{1.0f};
        engine::Vector2 tile_offset{0.0f};
    };
    static Family _family(const std::shared_ptr<engine::Material>& material);

    // Moves every eligible mesh under `source` into the destination's pending groups, gives the
    // solid ones colliders and frees the source meshes. Nothing is drawn anew until `flush`.
    static void merge(engine::Node* source, engine::Node* dest, float cell_size, bool shadows);
    // Builds the batch meshes of all pending groups of `dest` and forgets them.
    static void flush(engine::Node* dest);
    // Folds the flushed batches of every cell holder under `dest` into its first holder, one batch per
    // material and shadow setting, each vertex where it stood. For a destination whose pieces all
    // move together (one building's dressing, carried by its collapse): there the cells would only
    // cost draws. The colliders stay as they are. Returns the batches left.
    static int join_cells(engine::Node* dest);

    // The box collider of a merged solid piece, under the destination's "Col_%d_%d" body of the
    // cell of its world box's centre; null for thin or low pieces.
    static engine::StaticBody3D* _solid(engine::MeshInstance3D* mesh, engine::Node* dest, float cell_size);

    // The cell of a world position (floor of x / size and z / size) and a cell's centre.
    static engine::Vector2i cell_of(const engine::Vector3& p, float cell_size);
    static engine::Vector3 cell_centre(const engine::Vector2i& cell, float cell_size);
    // The colour variation of a card standing at p: 0 for about 60 % of cards, up to 0.55.
    static float card_variation(const engine::Vector3& p);

    // The batch shaders (flat colour, cards, cloth) fade their own pixels out by screen-door dither,
    // as `dither_out` fades the standard materials: fully drawn nearer than end - 12 m, gone beyond
    // end - 1 m. Every drawable under `root` whose material (override, else each surface's) runs one
    // of them draws a copy made once per source material and tag; a later call with the same tag
    // moves that copy's fade. Other materials are left as they are.
    static void fade_out(engine::Node* root, float end, const std::string& tag);
    static std::shared_ptr<engine::Material> _fade_copy(const std::shared_ptr<engine::Material>& material, float end,
                                                        const std::string& tag);

    // Pending merges not yet flushed, over every destination.
    static size_t pending_count();
    // Forgets pending merges, the shared family materials and the faded copies (tests only).
    static void _reset_for_tests();
};

}  // namespace game
