/*
 * Cuts the drawing cost of small props by switching off shadows, marking meshes for distance
 * culling, and fading materials out before a cut-off. _cull_small_meshes walks the whole scene
 * under Main, while dither_out and _vis_range work on one subtree for a given distance. The
 * dithered material copies are shared through a cache on Main, so one copy can serve many meshes.
 */
#include "game/city/small_mesh_culling.h"

#include <algorithm>

#include "engine/anim/skeleton_3d.h"
#include "engine/physics/character_body_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/ui/canvas_layer.h"
#include "game/frame/main_node.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

// The main node's child that holds `n` (n itself when it is one), or null.
engine::Node* top_child(Main& m, engine::Node* n) {
    while (n && n->get_parent() != &m) n = n->get_parent();
    return n;
}

// Checks the node itself and then its parents up to Main, so anything hung on a character, a
// skeleton, the camera rig or a canvas layer is spared.
bool under_character(Main& m, engine::Node* n) {
    for (; n && n != &m; n = n->get_parent()) {
        if (n == m.player || n == m.rig) return true;
        if (dynamic_cast<engine::CharacterBody3D*>(n) || dynamic_cast<engine::Skeleton3D*>(n) ||
            dynamic_cast<engine::CanvasLayer*>(n)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int _cull_small_meshes(Main& m) {
    for (const char* name : {"DiveInterior", "FloatingJunk", "StreetProps"}) {
        if (engine::Node* holder = m.find_child(name, false)) {
            holder->for_each_descendant<engine::GeometryInstance3D>(
                [](engine::GeometryInstance3D* g) { g->cast_shadow = engine::ShadowCasting::Off; });
        }
    }
    int count = 0;
    m.for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->mesh || !mi->is_visible()) return;
        // Meshes placed directly under Main are left alone; only those inside some holder are
        // handled.
        if (mi->get_parent() == &m) return;
        engine::Node* top = top_child(m, mi);
        if (top && std::find(_NO_CULL.begin(), _NO_CULL.end(), top->get_name()) != _NO_CULL.end()) return;
        if (under_character(m, mi)) return;
        // Measured in world space, so the scale of the parents counts. A 1 m prop loses its shadow
        // and gets factor 1.0, a 2 m one keeps its shadow and gets 1.6, and a 5 m one is skipped.
        const float size = mi->get_world_aabb().get_longest_axis_size();
        if (size > 4.0f) return;
        if (size < 1.25f) mi->cast_shadow = engine::ShadowCasting::Off;
        // A range set earlier wins: such a mesh may lose its shadow above but is neither marked
        // nor counted.
        if (mi->visibility_range.end > 0.0f) return;
        // The end of the range stays at zero here; the mesh carries only its factor, its group,
        // the margin and the fade.
        mi->set_meta(RANGE_K, size < 1.5f ? 1.0 : 1.6);
        mi->add_to_group(SMALL_MESH_GROUP);
        mi->visibility_range.end_margin = 5.0f;
        mi->visibility_range.fade = engine::VisibilityFade::Self;
        ++count;
    });
    return count;
}

// Materials of other kinds come back unchanged. Copies are shared by source and tag, and each call
// rewrites the fade, so a tag should go with one distance: a second `end` would also move the fade
// of meshes already using that copy.
std::shared_ptr<engine::Material> _dither_copy(Main& m, const std::shared_ptr<engine::Material>& material, float end,
                                               const std::string& tag) {
    auto std_mat = std::dynamic_pointer_cast<engine::StandardMaterial>(material);
    if (!std_mat) return material;
    // A copy made here stands for its source, so dithering twice never copies a copy (copies differ
    // from their source only in the fade, which is set below).
    uint64_t source_rid = std_mat->rid();
    for (const auto& [key, copy] : m._dither_mats) {
        if (copy == std_mat) {
            source_rid = key.first;
            break;
        }
    }
    auto& slot = m._dither_mats[{source_rid, tag}];
    if (!slot) slot = std_mat->duplicate_standard();
    slot->distance_fade_mode = engine::DistanceFadeMode::PixelDither;
    // The minimum above the maximum turns the fade outward: for an end of 60 the mesh is solid up
    // to 48 and gone at 59, a metre before the cut-off.
    slot->distance_fade_min_distance = end - 1.0f;
    slot->distance_fade_max_distance = end - 12.0f;
    return slot;
}

void dither_out(Main& m, engine::Node* root, float end, const std::string& tag) {
    if (!root) return;
    root->for_each_descendant<engine::GeometryInstance3D>([&](engine::GeometryInstance3D* g) {
        // An override covers the whole mesh, so its surface materials need no copies.
        if (g->material_override) {
            g->material_override = _dither_copy(m, g->material_override, end, tag);
            return;
        }
        auto* mi = dynamic_cast<engine::MeshInstance3D*>(g);
        if (!mi || !mi->mesh) return;
        for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
            // The copy goes on the instance, which leaves the mesh resource and its other users
            // untouched.
            if (auto active = mi->get_active_material(i)) mi->set_surface_override_material(i, _dither_copy(m, active, end, tag));
        }
    });
}

// Sets the range on the node and on the meshes below it, replacing any range they had.
void _vis_range(engine::Node* node, float distance) {
    if (!node) return;
    auto apply = [distance](engine::MeshInstance3D* mi) {
        mi->visibility_range.end = distance;
        mi->visibility_range.end_margin = 4.0f;
        mi->visibility_range.fade = engine::VisibilityFade::Self;
    };
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(node)) apply(mi);
    node->for_each_descendant<engine::MeshInstance3D>(apply);
}

}  // namespace game
