/*
 * Builds live node trees from a packed scene and answers questions about its records.
 * instantiate() either calls the scene's factory or walks the flat record list: make_node creates
 * each node with the data of its kind, shared settings follow, and the node is hung under its
 * parent. Skins are bound in a second pass, and the root is tagged with the scene's path. Meshes
 * and clips are shared between instances by pointer, not copied.
 */
#include "engine/resource/packed_scene.h"

#include <algorithm>
#include <map>

#include "engine/anim/animation_player.h"
#include "engine/anim/bone_attachment_3d.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/resource/resource_loader.h"

namespace engine {

namespace {

// The fonts of instanced labels by file, shared while any label uses them.
std::shared_ptr<SdfFont> label_font(const std::string& file) {
    if (file.empty()) return nullptr;
    // Weak entries let a font go with its last user; the next request loads it again. A failed
    // load is stored as an empty entry, so it is tried again each time.
    static std::map<std::string, std::weak_ptr<SdfFont>> cache;
    if (std::shared_ptr<SdfFont> f = cache[file].lock()) return f;
    std::shared_ptr<SdfFont> f = SdfFont::load(ResourceLoader::globalize_path(file).string());
    cache[file] = f;
    return f;
}

// Fills in only what belongs to the node's kind. Tags, transform, visibility and geometry settings
// are left to instantiate(), which applies them to all kinds alike.
std::unique_ptr<Node> make_node(const SceneNodeRecord& r) {
    switch (r.kind) {
        case SceneNodeKind::Node: return std::make_unique<Node>(r.name);
        case SceneNodeKind::Node3D: return std::make_unique<Node3D>(r.name);
        case SceneNodeKind::MeshInstance3D: {
            auto n = std::make_unique<MeshInstance3D>(r.name);
            n->mesh = r.mesh;
            return n;
        }
        case SceneNodeKind::StaticBody3D:
        case SceneNodeKind::AnimatableBody3D: {
            // Held as the common base so that both kinds of body get their layer and mask from the
            // same lines.
            std::unique_ptr<CollisionObject3D> n;
            if (r.kind == SceneNodeKind::StaticBody3D)
                n = std::make_unique<StaticBody3D>(r.name);
            else
                n = std::make_unique<AnimatableBody3D>(r.name);
            n->set_collision_layer(r.collision_layer);
            n->set_collision_mask(r.collision_mask);
            return n;
        }
        case SceneNodeKind::CollisionShape3D: {
            auto n = std::make_unique<CollisionShape3D>(r.shape, r.name);
            if (r.shape_disabled) n->set_disabled(true);
            return n;
        }
        case SceneNodeKind::MultiMeshInstance3D: {
            auto n = std::make_unique<MultiMeshInstance3D>(r.name);
            n->multimesh = r.multimesh;
            return n;
        }
        case SceneNodeKind::Skeleton3D: {
            auto n = std::make_unique<Skeleton3D>(r.name);
            for (const SceneBoneRecord& b : r.bones) n->add_bone(b.name, b.parent, b.rest);
            return n;
        }
        case SceneNodeKind::BoneAttachment3D: return std::make_unique<BoneAttachment3D>(r.name, r.bone);
        case SceneNodeKind::Label3D: {
            auto n = std::make_unique<Label3D>(r.name);
            const SceneLabelRecord& l = r.label;
            n->text = l.text;
            n->font = label_font(l.font_file);
            n->font_size = l.font_size;
            n->pixel_size = l.pixel_size;
            n->modulate = l.modulate;
            n->shaded = l.shaded;
            n->double_sided = l.double_sided;
            n->billboard = l.billboard;
            n->line_spacing = l.line_spacing;
            n->fallback_text = l.fallback_text;
            return n;
        }
        case SceneNodeKind::AnimationPlayer: {
            auto n = std::make_unique<AnimationPlayer>(r.name);
            // Clips are registered under their own names, so the records must not hold null clips.
            for (const auto& clip : r.clips) n->add_animation(clip->name, clip);
            return n;
        }
    }
    // A kind that the switch does not handle still gives a plain node, so its children have a
    // parent to hang from.
    return std::make_unique<Node>(r.name);
}

}  // namespace

// The caller owns the returned root, and the tree below hangs from it. Null comes back when the
// factory yields nothing or there are no records.
std::unique_ptr<Node> PackedScene::instantiate() const {
    // A factory takes precedence; the records are then not looked at.
    if (factory) {
        std::unique_ptr<Node> n = factory();
        if (n) set_scene_source_path(n.get(), path);
        return n;
    }
    if (nodes.empty()) return nullptr;
    // Non-owning pointers, with built[i] made from nodes[i], so that parent and skeleton indices
    // can be looked up directly.
    std::vector<Node*> built(nodes.size(), nullptr);
    std::unique_ptr<Node> root;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SceneNodeRecord& r = nodes[i];
        std::unique_ptr<Node> n = make_node(r);
        for (const auto& [key, value] : r.tags) n->set_meta(key, value);
        // Kinds that are not Node3D have no transform or visibility, so those record fields are
        // ignored for them.
        if (auto* n3 = dynamic_cast<Node3D*>(n.get())) {
            n3->set_transform(r.transform);
            if (!r.visible) n3->set_visible(false);
        }
        if (auto* g = dynamic_cast<GeometryInstance3D*>(n.get())) {
            g->material_override = r.material_override;
            g->layers = r.layers;
            g->cast_shadow = r.cast_shadow;
            g->visibility_range = r.visibility_range;
        }
        // The first record becomes the root, and its parent field is ignored.
        if (i == 0) {
            built[0] = n.get();
            root = std::move(n);
            continue;
        }
        // Records come parents first; a bad parent index hangs the node under the root.
        const int p = r.parent >= 0 && size_t(r.parent) < i ? r.parent : 0;
        // For record 3 a parent of 1 is used as it is, while -1, 3 or 7 becomes 0; built[p] is
        // therefore filled already. Ownership moves to the parent, so the returned pointer is the
        // one to keep.
        built[i] = built[size_t(p)]->add_child(std::move(n));
    }
    // Needs the finished tree, since a mesh's skeleton may come later in the list than the mesh.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SceneNodeRecord& r = nodes[i];
        if (r.skeleton < 0 || size_t(r.skeleton) >= nodes.size() || !r.skin) continue;
        auto* skel = dynamic_cast<Skeleton3D*>(built[size_t(r.skeleton)]);
        auto* mesh = dynamic_cast<MeshInstance3D*>(built[i]);
        // A skeleton index that leads to another kind of node is skipped silently, leaving the
        // mesh unbound.
        if (skel && mesh) skel->bind_skin(mesh, r.skin);
    }
    // Done after the tags are applied, so a record tag with the same key cannot override the
    // root's source path.
    set_scene_source_path(root.get(), path);
    return root;
}

// The root's name is left out: with "arm" under the root and "hand" under "arm", the path of
// "hand" is "arm/hand". Index 0 or one out of range gives an empty string. Parent links must lead
// back to the root for the walk to end there.
std::string PackedScene::record_path(int index) const {
    std::vector<const std::string*> parts;
    for (int i = index; i > 0 && size_t(i) < nodes.size(); i = nodes[size_t(i)].parent)
        parts.push_back(&nodes[size_t(i)].name);
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += **it;
    }
    return out;
}

// Lists each mesh once, in order of first use, comparing pointers rather than contents. Meshes
// drawn through a multimesh count too.
std::vector<std::shared_ptr<Mesh>> PackedScene::get_meshes() const {
    std::vector<std::shared_ptr<Mesh>> out;
    auto add = [&](const std::shared_ptr<Mesh>& m) {
        if (m && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    };
    for (const SceneNodeRecord& r : nodes) {
        add(r.mesh);
        if (r.multimesh) add(r.multimesh->mesh);
    }
    return out;
}

// Surface materials come first, then the overrides, with no nulls or repeats. get_meshes() has
// already dropped null meshes, so m can be used unchecked.
std::vector<std::shared_ptr<Material>> PackedScene::get_materials() const {
    std::vector<std::shared_ptr<Material>> out;
    auto add = [&](const std::shared_ptr<Material>& m) {
        if (m && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    };
    for (const std::shared_ptr<Mesh>& m : get_meshes()) {
        for (int s = 0; s < m->get_surface_count(); ++s) add(m->surface_get_material(s));
    }
    for (const SceneNodeRecord& r : nodes) add(r.material_override);
    return out;
}

// Unlike the lists above, repeats are kept: a clip held by two players appears twice.
std::vector<std::shared_ptr<Animation>> PackedScene::get_clips() const {
    std::vector<std::shared_ptr<Animation>> out;
    for (const SceneNodeRecord& r : nodes) out.insert(out.end(), r.clips.begin(), r.clips.end());
    return out;
}

std::string get_scene_source_path(const Node* node) {
    return node ? node->get_meta(SCENE_SOURCE_TAG).as_string() : std::string();
}

void set_scene_source_path(Node* node, const std::string& path) {
    if (!node) return;
    // An empty path removes the tag instead of storing an empty one.
    if (path.empty()) {
        node->remove_meta(SCENE_SOURCE_TAG);
    } else {
        node->set_meta(SCENE_SOURCE_TAG, path);
    }
}

}  // namespace engine
