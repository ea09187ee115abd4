#pragma once
// RoofLife: the lived-in roofs around the camp. `dress_city` picks the roofs, gives each a theme by
// a fixed cycle (garden, terrace, life, green, party, or the light dressing), dresses each one and
// folds all of it into two batched holders, "LifeBig" (the far-seen pieces, 120 m cells) and
// "LifeDetail" (the near pieces, 60 m cells), whose draw distances follow the quality preset.
//
// One RoofLife object dresses one roof (`build`): it knows the roof's rectangle and height, owns a
// generator with the roof's seed, keeps the ground already taken, and gives the pieces and theme
// recipes their tools: points as fractions of the roof, a spiral search for free ground with a
// physics probe, scavenge hooks, cached materials and a few mesh primitives. Each roof gets a holder
// "RoofLife_" + theme under the main node with a far-seen part "Big" and a near part "Detail"; the
// holder and its parts sit at the world origin, so every position here is a world position. The
// dresser is thrown away after the build; only its nodes remain. Every choice comes from fixed
// seeds, so the town looks the same at every start.
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"

namespace engine {
class Material;
class Mesh;
class MeshInstance3D;
class Node3D;
class ShaderMaterial;
class StandardMaterial;
}  // namespace engine

namespace game {

class Main;

class RoofLife {
public:
    // ---- The city ----
    static constexpr float NEAR = 85.0f;  // m: roofs nearer the origin than this get a theme
    static constexpr float FAR = 230.0f;  // m: the outer limit of the light dressing on far roofs
    // The theme cycle; an empty entry means the light theme.
    static constexpr std::array<const char*, 14> CYCLE = {"garden", "life",    "party", "terrace", "green",
                                                          "life",   "garden",  "",      "terrace", "life",
                                                          "green",  "garden",  "",      "party"};
    static constexpr std::array<float, 3> BIG_RANGE = {70.0f, 120.0f, 170.0f};    // LOW, MEDIUM, HIGH
    static constexpr std::array<float, 3> DETAIL_RANGE = {45.0f, 65.0f, 90.0f};
    static constexpr const char* FX = "assets/fx/roof_life/";

    struct Dressed {
        engine::NodeRef<engine::Node3D> big;
        engine::NodeRef<engine::Node3D> detail;
        float h = 0.0f;
    };
    // The dressed roofs; after the merge the single entry of "LifeBig" and "LifeDetail" (h 999).
    static inline std::vector<Dressed> roofs;
    static inline int dress_calls = 0;  // dress_city calls in this process
    static inline Main* _main = nullptr;  // known once a roof was dressed

    // Dresses the near and far roofs, leaving out the camp roof, the helipads, the collapse
    // candidates and the rescue towers; once per launch, in the build step "Planting the rooftop
    // gardens".
    static void dress_city(Main& main);
    // Sets the distance limits of the dressing for a preset (0 LOW .. 2 HIGH).
    static void apply_quality(int preset);
    // Every frame with the day's water level: the batched dressing never moves with the water.
    static void update_flood(Main& /*main*/, double /*level*/) {}

    // A near roof as the theme cycle sees it, nearest first.
    struct NearPick {
        GroundRect rect;
        float h = 0.0f;
        float d = 0.0f;
        bool enterable = false;  // has a building type under it
    };
    struct Themed {
        std::string theme;
        int seed = 0;
    };
    // The themes and seeds of the sorted near list by the cycle and the party rule.
    static std::vector<Themed> theme_roofs(const std::vector<NearPick>& sorted);
    // The near list: standing roofs within NEAR, nearest first, without the camp roof (returned in
    // `hero`), the helipads, the collapse candidates and the towers.
    static std::vector<NearPick> near_list(const Main& m, std::optional<GroundRect>* hero = nullptr);
    struct FarPick {
        GroundRect rect;
        float h = 0.0f;
        int seed = 0;
    };
    // The far roofs to dress light: the 0.45 draw is made for every roof in the band, whatever
    // else leaves it out, so switches never shift which later roofs are chosen.
    static std::vector<FarPick> far_list(const Main& m, const std::vector<NearPick>& near,
                                         const std::optional<GroundRect>& hero, bool nolite);
    // The avoid points of a roof: props standing on it and the landing strips of its ladders.
    static std::vector<engine::Vector3> avoid_points(const Main& m, const GroundRect& r);

    // The flat layers the dressing lays over a deck (the green roof's mat and gravel, the terrace's
    // and the party's decks): what is set on a dressed roof later stands on their tops, not on the
    // deck under them. Filled as the roofs are dressed; emptied by `dress_city`.
    struct Layer {
        float x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // the ground the layer covers
        float y0 = 0, top = 0;                 // its underside and its top
    };
    static inline std::vector<Layer> layers;
    // The ground under the square of half side `half` round (x, z) on a deck at `deck`: the top of
    // the highest layer lying on that deck that the square meets (else the deck), and whether a
    // layer covers only part of the square (a thing set there would hang over the layer's edge).
    struct Ground {
        float top = 0.0f;
        bool straddles = false;
    };
    static Ground ground_under(float x, float z, float half, float deck);

    // ---- One roof ----
    Main* main = nullptr;
    GroundRect rect;
    float h = 0.0f;  // roof height
    float y = 0.0f;  // the dressing's base height
    engine::Rng rng;
    struct Taken {
        float x0, z0, x1, z1;
    };
    std::vector<Taken> taken;
    engine::Node3D* holder = nullptr;
    engine::Node3D* big_root = nullptr;
    engine::Node3D* detail_root = nullptr;
    engine::Node3D* root = nullptr;  // where pieces go now
    std::string theme;

    static inline const engine::Vector3 NOWHERE{std::numeric_limits<float>::infinity()};
    static bool found(const engine::Vector3& p) { return std::isfinite(p.x); }

    // Dresses one roof and returns its holder.
    static engine::Node3D* build(Main& main, const GroundRect& rect, float h, const std::string& theme, int seed = 1,
                                 const std::vector<engine::Vector3>& avoid = {});

    engine::Vector3 P(float fx, float fz, float dy = 0.0f) const;
    bool is_free(const engine::Vector3& c, const engine::Vector2& half, float margin = 0.9f) const;
    engine::Vector3 place(float fx, float fz, const engine::Vector2& half, float clearance = 0.35f);
    engine::Node3D* put(const std::string& model, float fx, float fz, const engine::Vector2& half, float yaw = 0.0f,
                        float scale = 1.0f, float dy = 0.0f);
    engine::Node3D* hook(const engine::Vector3& pos, const std::string& key);

    // ---- Materials (cached for the process) ----
    std::shared_ptr<engine::Material> _card_mat(const std::string& tex, float pin, float sway,
                                                const engine::Color& tint = engine::Color(1, 1, 1, 1));
    std::shared_ptr<engine::Material> _cloth_mat(const engine::Color& c, const std::string& tex = "", float amp = 0.12f);
    std::shared_ptr<engine::Material> _shader_mat(const std::string& shader);
    std::shared_ptr<engine::Material> _wood();
    std::shared_ptr<engine::Material> _soil();
    std::shared_ptr<engine::Material> _glass();
    std::shared_ptr<engine::Material> flat(const engine::Color& c, float rough = 0.85f, float metal = 0.0f);
    std::shared_ptr<engine::Material> tex(const std::string& name, float scale, const engine::Color& tint,
                                          float rough = 0.9f);
    std::shared_ptr<engine::Material> tarp(const engine::Color& c);

    // ---- Primitives (all under `root`) ----
    engine::Node3D* prop(const std::string& model, const engine::Vector3& pos, float yaw = 0.0f, float scale = 1.0f,
                         float vis_end = 80.0f);
    engine::MeshInstance3D* mesh(std::shared_ptr<engine::Mesh> m, const engine::Transform3D& xf,
                                 std::shared_ptr<engine::Material> mat, bool shadow = true);
    engine::MeshInstance3D* box(const engine::Vector3& size, const engine::Vector3& pos, std::shared_ptr<engine::Material> mat,
                                bool collide = false, const engine::Basis& basis = engine::Basis(1.0f));
    // A level box laid on the deck as one of the roof's `layers` (its underside at `bottom`).
    engine::MeshInstance3D* layer(const engine::Vector3& size, const engine::Vector3& centre, float bottom,
                                  std::shared_ptr<engine::Material> mat);
    engine::MeshInstance3D* cyl(float r_top, float r_bottom, float height, int sides, const engine::Vector3& pos,
                                std::shared_ptr<engine::Material> mat, const engine::Basis& basis = engine::Basis(1.0f),
                                bool cap_bottom = true);
    engine::MeshInstance3D* beam(const engine::Vector3& a, const engine::Vector3& b, float thickness,
                                 std::shared_ptr<engine::Material> mat);
    engine::MeshInstance3D* quad_v(const engine::Vector2& size, const engine::Vector3& pos, const engine::Vector3& normal,
                                   std::shared_ptr<engine::Material> mat);
    engine::MeshInstance3D* card(const std::string& tex, const engine::Vector3& pos, float width, float height, float yaw,
                                 float pin = 1.0f, float sway = 0.05f, const engine::Color& tint = engine::Color(1, 1, 1, 1));
    void crossed(const std::string& tex, const engine::Vector3& pos, float width, float height, float sway = 0.05f,
                 const engine::Color& tint = engine::Color(1, 1, 1, 1));
    void tuft(const engine::Vector3& pos, float height);
    engine::MeshInstance3D* flat_card(const std::string& tex, const engine::Vector3& pos, const engine::Vector2& size,
                                      float yaw);
    // A cloth quad: size along its local x and down its local y, hanging from its top edge centre.
    engine::MeshInstance3D* cloth_quad(const engine::Vector2& size, int subdiv, const engine::Transform3D& top,
                                       std::shared_ptr<engine::Material> mat);

    float rand(float a, float b) { return float(rng.randf_range(a, b)); }
    int pick(int n) { return int(rng.pick(size_t(n))); }
    bool chance(float p) { return rng.randf() < p; }

    // ---- Planting pieces ----
    void ivy(const std::string& side, float along, float w, float drop = -1.0f);
    void raised_bed(const engine::Vector3& c, float length, float width, float yaw, const std::string& crop);
    void bed(float fx, float fz, float length, float width, bool along_x, const std::string& crop);
    void cold_frame(const engine::Vector3& c, float yaw);
    void water_butt(const engine::Vector3& p);
    void pergola(const engine::Vector3& c, float W, float D, float yaw);
    void tree_planter(float fx, float fz);
    void pot_plant(float fx, float fz);
    void _pot(const engine::Vector3& c, float r);
    void pot_row(const std::string& side, float a0, float a1, int n);
    void sedum(const GroundRect& r);

    // ---- Gear pieces ----
    void parasol(const engine::Vector3& p, const engine::Color& c, bool open = true);
    void festoon(const engine::Vector3& a, const engine::Vector3& b);
    void kettle_bbq(const engine::Vector3& p);
    void washing_line(const engine::Vector3& a, const engine::Vector3& b);
    void dish(const engine::Vector3& p, float yaw);
    void aerial(const engine::Vector3& p);
    void pigeon_loft(const engine::Vector3& c, float yaw);
    void paddling_pool(const engine::Vector3& p);
    void banner(const std::string& side, float along, const std::string& tex, float w = 3.2f, float height = 1.6f);
    void solar_row(const engine::Vector3& c, int n, float yaw);
    void beehive(const engine::Vector3& p, float yaw, const engine::Color& c);
    void bench(const engine::Vector3& p, float yaw);
    void candle_jar(const engine::Vector3& p);

    // ---- Theme recipes ----
    void _garden();
    void _terrace();
    void _life();
    void _green();
    void _lite();
    void _party();

    int hooks = 0;  // scavenge hooks placed on this roof

private:
    // Runs `fn` with `root` on the far-seen part, then puts it back.
    template <class F>
    void far(F&& fn) {
        engine::Node3D* was = root;
        root = big_root;
        fn();
        root = was;
    }
    void _focus(engine::Node3D* part, const engine::Vector3& at);
    static void _stats_report(Main& m, int dressed);
};

}  // namespace game
