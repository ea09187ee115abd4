#pragma once
// The town's fields on the main node: what the city's builders fill in and the rest of the game
// reads by name (main.near_roofs, main.water_plane, main.mat_cache ...). The main node inherits
// them; the routines that fill them live in game/city.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"
#include "game/city/water_look_fields.h"
#include "game/survivor/player_records.h"

namespace engine {
class AudioPlayer3D;
class DirectionalLight3D;
class Environment;
class Material;
class MeshInstance3D;
class MultiMeshInstance3D;
class OmniLight3D;
class Particles3D;
class Node3D;
class PackedScene;
class RenderResource;
class ShaderMaterial;
class StandardMaterial;
class TextureRect;
class WorldEnvironment;
}  // namespace engine

namespace game {

// A movable prop's contact shadow: its instance set, its index there and its transform.
struct ContactShadow {
    engine::NodeRef<engine::MultiMeshInstance3D> set;
    int index = 0;
    engine::Transform3D xform;
};

struct TownFields : WaterLookFields {
    // ---- Looks and water ----
    int look = 1;  // the look in use (LOOK), 0..2
    std::shared_ptr<engine::Environment> env;
    engine::NodeRef<engine::WorldEnvironment> world_env;
    engine::NodeRef<engine::DirectionalLight3D> sun;
    // The sea: the per-frame loop moves it to the water surface (set_water_height in
    // game/city/environment_builder.h).
    engine::NodeRef<engine::MeshInstance3D> water_plane;
    engine::NodeRef<engine::TextureRect> vignette;

    // ---- Town data ----
    std::vector<RoofRow> rects;              // every footprint, file order
    std::vector<NearRoof> near_roofs;        // the walkable roofs, file order
    std::optional<DiveBuilding> dive_info;   // the older single form; none when the file has none
    std::vector<DiveBuilding> dives;         // the enterable buildings

    // ---- Props and materials ----
    std::map<std::string, std::shared_ptr<engine::PackedScene>> prop_cache;
    // Materials and generated meshes by text key, made on first request.
    std::unordered_map<std::string, std::shared_ptr<engine::RenderResource>> mat_cache;
    std::vector<engine::NodeRef<engine::Node3D>> all_props;  // every prop placed, in order
    std::set<std::string> _wetted;
    std::set<uint64_t> _wet_materials;  // the source materials soaked so far (by rid), each once
    int prop_var_level = 3;  // 0 or less: no weathering shader
    std::map<std::pair<uint64_t, bool>, std::shared_ptr<engine::ShaderMaterial>> _pw_mats;  // (source rid, far)
    int _pw_count = 0;
    size_t _contact_done = 0;
    std::unordered_map<engine::ObjectId, ContactShadow> _cshadow;
    std::vector<engine::NodeRef<engine::AudioPlayer3D>> _tarps;  // every rain-on-tarp sound, for the ambience
    engine::NodeRef<engine::Particles3D> rain;  // the rain, carried by the camera rig

    // ---- Skyline ----
    std::shared_ptr<engine::ShaderMaterial> beacon_mat;  // `day` is set by the per-frame loop

    // ---- Camp ----
    engine::NodeRef<engine::OmniLight3D> fire_light;     // the camp fire's light
    engine::NodeRef<engine::OmniLight3D> lantern_light;  // flickered by the per-frame loop
    engine::NodeRef<engine::Node3D> stash_node;          // the stash barrel

    // ---- Sleep ----
    static constexpr double SLEEP_SPEED = 15.0;  // day clock and survival time while asleep
    bool camp_cosy = false;  // written by the structures update: by a lean-to and a lit fire
    bool sleeping = false;

    // ---- Floating things ----
    struct FloatedProp {
        engine::NodeRef<engine::Node3D> node;
        engine::Transform3D xform;  // its world transform before it floated
        std::string kind;           // its `kind` before it floated, "" when it had none
    };
    std::vector<FloatedProp> floated;
    std::vector<engine::NodeRef<engine::Node3D>> washed;  // washed up in this run
    engine::NodeRef<engine::Node3D> _supply;               // the supply crate while it exists
    int _crate_state = 0;  // 0 not launched this run, 1 drifting, 2 over for this run
    engine::NodeRef<engine::MultiMeshInstance3D> flotsam;

    // ---- Ladders and jump spots ----
    static constexpr float LADDER_OUT = 0.44f;  // the rungs' distance from the wall face
    std::vector<LadderRecord> ladders;          // in build order; the camp's east and south first
    engine::NodeRef<engine::Node3D> ladder_holder;
    std::vector<engine::Transform3D> ladder_rungs;
    std::vector<FacadeEntry> _facade_cache;
    bool _facades_read = false;
    std::vector<RoofRow> _roofs_cache;  // the standing near roofs
    int64_t _roofs_cache_key = -1;      // the collapse count the cache was made at
    std::vector<GroundRect> shallows;   // shallow water: jumps need more depth over these

    // ---- Culling ----
    std::map<std::pair<uint64_t, std::string>, std::shared_ptr<engine::StandardMaterial>> _dither_mats;
};

}  // namespace game
