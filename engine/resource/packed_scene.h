#pragma once
// PackedScene: a scene as data, loaded once and instanced many times.
//
// The records describe nodes (parents before children, record 0 the root) with their transforms,
// tags and the shared data they draw or play: meshes and their materials, blend shapes, skins,
// bones, clips and collision shapes. instantiate() builds fresh nodes that share all of that data, so a change to a
// shared material (soaking, tinting) shows on every copy; a copy that needs its own material
// sets an override on its node instead. Building nodes is main-thread work; the records
// themselves are made on loader workers.
//
// Every instance root carries its source path (get_scene_source_path). A scene made by code
// (the main scene) is a PackedScene with a factory instead of records.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/skin.h"
#include "engine/core/math_types.h"
#include "engine/core/variant.h"
#include "engine/physics/physics_types.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/multimesh.h"
#include "engine/scene/node.h"

namespace engine {

enum class SceneNodeKind : uint8_t {
    Node,
    Node3D,
    MeshInstance3D,
    MultiMeshInstance3D,
    StaticBody3D,
    AnimatableBody3D,
    CollisionShape3D,
    Skeleton3D,
    BoneAttachment3D,
    AnimationPlayer,
    Label3D,
};

// The text of a Label3D record; the font by its file ("assets/..." for one of the game's own).
struct SceneLabelRecord {
    std::string text;
    std::string font_file;
    int font_size = 32;
    float pixel_size = 0.005f;
    Color modulate{1, 1, 1, 1};
    bool shaded = false;
    bool double_sided = true;
    BillboardMode billboard = BillboardMode::Disabled;
    float line_spacing = 0.0f;
    std::string fallback_text = "?";
};

struct SceneBoneRecord {
    std::string name;
    int parent = -1;
    Transform3D rest;
};

struct SceneNodeRecord {
    std::string name;
    int parent = -1;  // record index; -1 only for the root
    SceneNodeKind kind = SceneNodeKind::Node3D;
    Transform3D transform;
    bool visible = true;
    std::vector<std::pair<std::string, Variant>> tags;

    std::shared_ptr<Mesh> mesh;                   // MeshInstance3D (blend shapes live in the mesh)
    std::shared_ptr<MultiMesh> multimesh;         // MultiMeshInstance3D
    std::shared_ptr<Material> material_override;  // any drawable
    uint32_t layers = 1;                          // any drawable
    ShadowCasting cast_shadow = ShadowCasting::On;  // any drawable
    VisibilityRange visibility_range;               // any drawable
    SceneLabelRecord label;                         // Label3D
    uint32_t collision_layer = 1;                 // bodies
    uint32_t collision_mask = 1;
    ShapeDesc shape;  // CollisionShape3D
    bool shape_disabled = false;
    int skeleton = -1;  // skinned mesh: record of its Skeleton3D
    std::shared_ptr<Skin> skin;
    std::vector<SceneBoneRecord> bones;             // Skeleton3D
    std::string bone;                               // BoneAttachment3D
    std::vector<std::shared_ptr<Animation>> clips;  // AnimationPlayer, by their names
};

class PackedScene {
public:
    std::string path;
    std::vector<SceneNodeRecord> nodes;
    std::function<std::unique_ptr<Node>()> factory;

    bool can_instantiate() const { return factory || !nodes.empty(); }
    // Fresh nodes sharing this scene's data; null when there is nothing to build.
    std::unique_ptr<Node> instantiate() const;

    // The node path of record `index` from the root ("Armature/Skeleton3D"; "" for the root).
    std::string record_path(int index) const;
    // Every distinct mesh, material and clip the records share (for preloading and checks).
    std::vector<std::shared_ptr<Mesh>> get_meshes() const;
    std::vector<std::shared_ptr<Material>> get_materials() const;
    std::vector<std::shared_ptr<Animation>> get_clips() const;
};

// The tag an instance root carries: the path of the scene it was made from.
inline constexpr const char* SCENE_SOURCE_TAG = "scene_file_path";
std::string get_scene_source_path(const Node* node);
void set_scene_source_path(Node* node, const std::string& path);  // "" removes it

}  // namespace engine
