#pragma once
// StreetLife: the facades and streets near the camp, dressed once per launch, and a little animal
// life kept going in them. From the town's facade list it hangs window boxes, awnings, paper
// notices and blade signs on windows, furnishes balconies, mounts wall units with rust streaks and
// pins notices on doors, strings washing lines across the streets and lays the picnic tables; the
// static dressing is folded into per-cell batches whose draw distance follows the quality preset.
// Pigeon flocks perch on the parapets and a stray cat sits on a roof; both run every frame, are
// reset at every change of day number and at every new run.
//
// Every chance and random value comes from `rng` (seed 2929) in a fixed order, except two shuffles
// that use the process-wide generator: the balcony slots and the order of the washing-line
// candidates; every street-life draw is made after the washing lines.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"

namespace engine {
class Material;
class Mesh;
class MeshInstance3D;
class MultiMeshInstance3D;
class ShaderMaterial;
class SurfaceTool;
class Texture;
}  // namespace engine

namespace game {

class Main;

class StreetLife : public engine::Node3D {
public:
    StreetLife() { set_name("StreetLife"); }
    const char* get_class() const override { return "StreetLife"; }

    static constexpr const char* FX = "assets/fx/street_life/";
    static constexpr const char* FACADES = "assets/city/facades.json";
    // Draw distance of the batched dressing for LOW, MEDIUM and HIGH.
    static constexpr std::array<float, 3> RANGE = {45.0f, 75.0f, 110.0f};
    // The washing colours, shared with the roof gardens' washing lines.
    static constexpr std::array<engine::Color, 9> CLOTHES = {{
        {0.66f, 0.64f, 0.58f}, {0.28f, 0.33f, 0.45f}, {0.5f, 0.25f, 0.22f}, {0.66f, 0.62f, 0.42f}, {0.32f, 0.4f, 0.33f},
        {0.72f, 0.7f, 0.66f},  {0.45f, 0.38f, 0.44f}, {0.18f, 0.18f, 0.2f}, {0.62f, 0.48f, 0.48f},
    }};
    static constexpr int MAX_LINES = 22;

    Main* main = nullptr;
    engine::Rng rng;
    // During the build "Dress", which receives every piece; after batching "Cells".
    engine::Node3D* dress = nullptr;
    // The folded pieces on each building that may collapse ("StreetDress" under its "Bld_" node,
    // so they go down with it).
    std::vector<engine::NodeRef<engine::Node3D>> collapsing_dress;
    void _fold_collapsing_dress();
    std::map<std::string, std::shared_ptr<engine::Material>> mats;

    // The nearest candidate to the origin for each of "balcony", "sign", "ac" and "laundry".
    struct Focus {
        engine::Vector3 at{0.0f};
        engine::Vector3 dir{0.0f};
    };
    std::map<std::string, Focus> focus;
    void _focus(const std::string& key, const engine::Vector3& at, const engine::Vector3& dir);

    // ---- Pigeons ----
    struct PigeonFlock {
        engine::NodeRef<engine::MultiMeshInstance3D> mmi;
        engine::Vector3 home{0.0f};
        std::string state;  // "" idle, "fly", "gone"
        double t = 0.0;
        engine::Vector3 dir{0.0f};
        float h = 0.0f;
        std::shared_ptr<engine::ShaderMaterial> mat;
    };
    std::vector<PigeonFlock> flocks;
    double coo_t = 4.0;

    // ---- The stray cat ----
    engine::Node3D* cat = nullptr;  // "StrayCat", an interactable of kind "cat"; null without a spot
    engine::Node3D* cat_head = nullptr;
    std::vector<engine::Vector3> cat_spots;
    std::string cat_state;  // "" at rest, "off" running off
    double cat_t = 0.0;

    int last_day = -1;

    // ---- Building and quality ----
    void build(Main* m);
    void apply_quality(int preset);

    // ---- Driven from outside ----
    // Every idle, shown flock nearer than `radius` to `from` takes off away from it (thunder, a
    // collapse).
    void startle(const engine::Vector3& from, float radius);
    // A storm: every idle, shown flock flies off and a resting cat runs off without a sound.
    void shelter();
    // A new run: the flocks back on their perches, the cat placed anew.
    void reset();

    void _process(double delta) override;
    void _update(double delta);

    // ---- Piece routines ----
    static engine::Vector3 V2(const engine::Vector2& v) { return {v.x, 0.0f, v.y}; }
    std::shared_ptr<engine::Material> _mat(const std::string& key, const std::function<std::shared_ptr<engine::Material>()>& make);
    std::shared_ptr<engine::Material> _atlas_mat(const std::string& tex, int cols, int rows, int i);
    // The paper notices and the blade signs ("notices.png" over "signs.png") stacked into one
    // picture, made once per launch, so the merged dressing draws both with one material: the
    // picture and where a sheet lies in it (from v0, v_size tall). Any other file, or a sheet that
    // is missing or of another width, is its own picture from 0 to 1.
    struct SheetPlace {
        std::shared_ptr<engine::Texture> tex;
        float v0 = 0.0f, v_size = 1.0f;
    };
    static SheetPlace _sheet(const std::string& file);
    engine::MeshInstance3D* quad(const engine::Vector2& size, const engine::Vector3& pos, const engine::Vector3& normal,
                                 std::shared_ptr<engine::Material> mat, engine::Node* parent = nullptr);
    engine::MeshInstance3D* box(const engine::Vector3& size, const engine::Vector3& pos, std::shared_ptr<engine::Material> mat);
    engine::MeshInstance3D* beam(const engine::Vector3& a, const engine::Vector3& b, float thickness,
                                 std::shared_ptr<engine::Material> mat, engine::Node* parent = nullptr);
    engine::MeshInstance3D* card(const std::string& tex, const engine::Vector3& pos, float w, float hh, float yaw,
                                 float pin = 1.0f, float sway = 0.04f);
    engine::MeshInstance3D* cyl(float r, float height, int sides, const engine::Vector3& pos,
                                std::shared_ptr<engine::Material> mat, engine::Node* parent = nullptr);
    std::shared_ptr<engine::Material> cloth(const engine::Color& c, float amp = 0.1f);
    std::shared_ptr<engine::Material> flat(const engine::Color& c, float rough = 0.7f, float metal = 0.0f);

    // ---- Windows ----
    void _windows(const std::vector<FacadeEntry>& windows);
    void _window_box(const engine::Vector3& p, const engine::Vector3& t, const engine::Vector3& n, float w);
    void _awning(const engine::Vector3& p, const engine::Vector3& t, const engine::Vector3& n, float w, float wh);
    void _notice(const engine::Vector3& p, const engine::Vector3& t, const engine::Vector3& n, float w, float wh);
    void _blade_sign(const engine::Vector3& s, const engine::Vector3& t, const engine::Vector3& n);
    bool _by_ladder(const engine::Vector3& p, const engine::Vector3& n, float radius) const;

    // ---- Washing lines and picnic settings ----
    static float sag(float length, float u);
    void sagging_line(const engine::Vector3& a, const engine::Vector3& b, engine::Node* parent = nullptr);
    void hang_clothes(const engine::Vector3& a, const engine::Vector3& b, float fill = 0.85f, engine::Node* parent = nullptr);
    int _laundry_across(const std::vector<FacadeEntry>& windows);
    void _tables();

    // ---- Balconies, wall units, doors ----
    void _balcony_life(const engine::Vector3& floor, const engine::Vector3& t, const engine::Vector3& n, float w);
    void _bike(const engine::Vector3& c, const engine::Vector3& t);
    void _ac_units(const std::vector<FacadeEntry>& list);
    void _doors(const std::vector<FacadeEntry>& doors);

    // ---- Pigeons ----
    static void _ell(engine::SurfaceTool& st, const engine::Vector3& c, const engine::Vector3& r, const engine::Color& col,
                     bool weight_on_wing, float alpha = 0.0f);
    static std::shared_ptr<engine::Mesh> _pigeon_mesh();
    void _pigeons();
    void _update_pigeons(double delta);
    void _take_off(PigeonFlock& f, const engine::Vector3& from);
    void _reset_flocks();

    // ---- The cat ----
    static std::shared_ptr<engine::Mesh> _cat_mesh(bool head);
    void _cat();
    void _place_cat();
    void _update_cat(double delta);

    // The survivor's position, when there is one.
    bool _survivor_at(engine::Vector3& at) const;
    double _water_level() const;
};

}  // namespace game
