#pragma once
// Props: every ready-made model that dresses the town is placed through `prop`, which loads each
// model once, soaks its materials the first time the name is used, gives each placement a colour
// variation through the weathering shader (game/city/prop_weather.glsl) and lists the prop in
// `all_props`. The routines after it work on that list: colliders fitted to the props and soft
// contact shadows under them.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class Material;
class Node;
class Mesh;
class MeshInstance3D;
class Node3D;
class ShaderMaterial;
class StandardMaterial;
}  // namespace engine

namespace game {

class Main;
struct GroundRect;

inline constexpr const char* PROP_WEATHER_SHADER = "scripts/prop_weather.glsl";

// Soaking by the first rule whose text the prop name contains.
struct SoakRule {
    std::array<std::string_view, 4> names;
    float color = 1.0f;
    float rough = 0.72f;
};
inline constexpr std::array<SoakRule, 5> SOAK_RULES = {{
    {{"cardboard"}, 0.55f, 0.85f},
    {{"wood", "picnic", "planter", "crate_0"}, 0.72f, 0.7f},
    {{"trashbag"}, 1.0f, 0.9f},
    {{"aircon"}, 0.72f, 1.1f},
    {{"monobloc"}, 0.7f, 1.15f},
}};
inline constexpr SoakRule SOAK_DEFAULT = {{}, 1.0f, 0.72f};
const SoakRule& soak_rule(std::string_view name);

// Colour palettes by name text, tried in order: (hue turn in radians, saturation factor, value
// factor, a number 0..4 passed to the shader).
struct PropPalette {
    std::string_view name;
    std::vector<engine::Vector4> entries;
};
extern const std::array<PropPalette, 5> PROP_PALETTES;
const PropPalette* palette_for(std::string_view name);

// Places one prop (a resource path, or the base name of a model in Main::PROPS) at `pos` with its
// yaw and uniform scale under `parent` (the main node when null); vis_end > 0 limits how far it is
// drawn. A missing model shows as a grey half-metre box.
engine::Node3D* prop(Main& m, const std::string& name, const engine::Vector3& pos, float yaw = 0.0f, float scale = 1.0f,
                     engine::Node* parent = nullptr, float vis_end = 0.0f);
void _wet_prop(Main& m, const std::string& name, engine::Node* copy);
void _vary_prop(Main& m, const std::string& name, engine::Node* node, bool far);
// The weathering material of one source material and far flag, made on first use.
std::shared_ptr<engine::ShaderMaterial> _weather_material(Main& m, const std::string& name,
                                                          const std::shared_ptr<engine::StandardMaterial>& source, bool far);

// The bounds of every mesh under `node`, in the node's own frame.
engine::AABB _visual_aabb(engine::Node3D* node);
// A static box collider of `size` whose bottom face is centred at the node's origin + offset.
void _solid(Main& m, engine::Node3D* node, const engine::Vector3& size, const engine::Vector3& offset = engine::Vector3(0.0f));
// A collider fitted to the node's meshes (85 % across); none under 0.15 m tall.
void _solid_from_mesh(Main& m, engine::Node3D* node);
// Moves a prop standing on a roof deck off the colliders it stands in (a roof unit, a skylight and
// the curb round it, a parapet): the nearest free place on rings round it that stays on `roof`, or
// where it was when there is none. No random draw, so what is placed after it is unchanged.
// Moves at most `farthest` metres; `body` (the prop when null) is what must stand clear. Whether it
// was moved.
bool _clear_of_fixtures(Main& m, engine::Node3D* prop, const GroundRect& roof, float farthest = 2.5f,
                        engine::Node3D* body = nullptr);
// Gives every listed prop in the scene without a static body child a fitted collider; returns how
// many it gave one.
int _solidify_roof_props(Main& m);
// Soft shadows under the props placed since the last call; returns how many it made.
int _contact_shadows(Main& m);
// The contact shadows' material and their flat 1 m square facing up, made once.
std::shared_ptr<engine::StandardMaterial> contact_shadow_material(Main& m);
std::shared_ptr<engine::Mesh> contact_shadow_quad(Main& m);
// A soft contact shadow for a character standing on `at`'s origin (its feet): a square of `size`
// metres, 1.2 cm over the ground, casting no shadow, named "ContactShadow". The caller adds it
// where it follows the character (the character's own root).
std::unique_ptr<engine::MeshInstance3D> character_shadow(Main& m, float size);
// Shows or hides a prop's movable contact shadow (scaled to nothing when off); nothing for a prop
// without one.
void _cshadow_set(Main& m, engine::Node3D* node, bool on);

}  // namespace game
