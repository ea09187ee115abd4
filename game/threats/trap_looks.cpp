// What each trap looks like: the tripwire's stakes, line and cans, the nail board with its nails,
// the snare's loop, block and spring arm, the decoy's crates under a tarp; and how a set and a
// sprung tripwire or snare differ.
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/frame/main_node.h"
#include "game/threats/traps.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

using engine::Vector3;

// The new node belongs to the parent, so the returned pointer is borrowed and must not be deleted.
// Names need not be unique: both stakes are called "Stake".
engine::MeshInstance3D* part(engine::Node3D* parent, const char* name, std::shared_ptr<engine::Mesh> mesh,
                             std::shared_ptr<engine::Material> mat, const Vector3& pos, const Vector3& rot = Vector3(0.0f)) {
    auto mi = std::make_unique<engine::MeshInstance3D>(name);
    mi->mesh = std::move(mesh);
    mi->material_override = std::move(mat);
    mi->set_position(pos);
    mi->set_rotation(rot);
    return parent->add_child(std::move(mi));
}
std::shared_ptr<engine::Mesh> cuboid(const Vector3& size) {
    engine::BoxParams p;
    p.size = size;
    return engine::BoxMesh::make(p);
}
// A negative top gives a straight cylinder with the base radius at both ends, while 0 draws the
// top to a point, as the nails need.
std::shared_ptr<engine::Mesh> cylinder(float r, float h, int sides, float top = -1.0f) {
    engine::CylinderParams p;
    p.top_radius = top < 0.0f ? r : top;
    p.bottom_radius = r;
    p.height = h;
    p.radial_segments = sides;
    return engine::CylinderMesh::make(p);
}

}  // namespace

// The key alone decides a hit, so colour, roughness and metal count only on the first call for a
// key. A new shade therefore needs a new key. Every trap using a key shares one material, and
// changing it in place would recolour them all.
std::shared_ptr<engine::StandardMaterial> Traps::_mat(const std::string& key, const engine::Color& c, float rough, float metal) {
    auto it = _mats.find(key);
    if (it != _mats.end()) return it->second;
    auto m = _flat(*main, c, rough, metal);
    _mats[key] = m;
    return m;
}

// Builds the look of a set trap, as build_node does not call _pose afterwards. The names "Line",
// "Cans", "Loop", "Arm" and "Rope" are looked up by _pose, and "Tarp" by spend_decoy. Renaming one
// here raises no error but stops that part from changing.
void Traps::_build_look(engine::Node3D* t, const std::string& id) {
    const auto wood = _mat("wood", engine::Color(0.45f, 0.33f, 0.2f, 1.0f), 0.85f);
    const auto rope = _mat("rope", engine::Color(0.7f, 0.6f, 0.42f, 1.0f), 0.95f);
    if (id == "trap_tripwire") {
        const auto rag = _mat("rag", engine::Color(0.72f, 0.12f, 0.1f, 1.0f), 0.9f);
        const auto tin = _mat("tin", engine::Color(0.72f, 0.74f, 0.76f, 1.0f), 0.35f, 0.8f);
        const auto rust = _mat("rust", engine::Color(0.5f, 0.27f, 0.14f, 1.0f), 0.8f, 0.3f);
        for (float sx : {-1.0f, 1.0f}) {
            // The stakes stand at x = -1.05 and 1.05, the same half length as TRIP_HALF, so the
            // drawn line is the line that check measures against.
            part(t, "Stake", cylinder(0.02f, 0.45f, 6), wood, {1.05f * sx, 0.22f, 0.0f});
            part(t, "Rag", cuboid({0.1f, 0.06f, 0.006f}), rag, {1.1f * sx, 0.4f, 0.0f}, {0.0f, 0.0f, -0.2f * sx});
        }
        part(t, "Line", cuboid({2.1f, 0.014f, 0.014f}), rope, {0.0f, 0.2f, 0.0f});
        // The cans and their strings hang under one node, so _pose can drop them all by moving
        // that node alone.
        engine::Node3D* cans = t->add_child(std::make_unique<engine::Node3D>("Cans"));
        for (int k = 0; k < 5; ++k) {
            // Five cans run from -0.76 to 0.76 around the middle; odd ones are rusty and lean the
            // other way.
            const float x = -0.76f + 0.38f * float(k);
            const float tilt = (k % 2 ? -0.22f : 0.22f);
            part(cans, "Can", cylinder(0.04f, 0.115f, 12), k % 2 ? rust : tin, {x, 0.09f, 0.0f}, {0.0f, 0.0f, tilt});
            // Centred at 0.172 and 0.05 tall, the string reaches from 0.147, the top of the can,
            // to 0.197, inside the line at 0.2.
            part(cans, "String", cuboid({0.004f, 0.05f, 0.004f}), rope, {x, 0.172f, 0.0f});
        }
    } else if (id == "trap_nails") {
        part(t, "Board", cuboid({0.95f, 0.04f, 0.28f}), _mat("board", engine::Color(0.52f, 0.4f, 0.26f, 1.0f), 0.85f),
             {0.0f, 0.02f, 0.0f});
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->mesh = cylinder(0.007f, 0.1f, 4, 0.0f);
        // The count must equal rows times columns, 3 x 9 = 27, because k below runs from 0 to 26
        // as the instance index.
        mm->set_instance_count(27);
        int k = 0;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 9; ++col, ++k) {
                // The middle row is shifted by about half the 0.105 spacing. Its last nail sits at
                // -0.42 + 0.84 + 0.05 = 0.47, just within the board's half length of 0.475, so a
                // larger shift would put it over the edge.
                const float x = -0.42f + 0.105f * float(col) + (row == 1 ? 0.05f : 0.0f);
                // The lean comes from the nail's index, not from a random number, so each board
                // looks the same whenever it is built. It stays within 0.15 radians on each axis.
                const Vector3 rot(float(0.15 * std::sin(2.3 * k)), 0.0f, float(0.15 * std::cos(1.7 * k)));
                mm->set_instance_transform(k, engine::Transform3D(engine::basis_from_euler_yxz(rot), {x, 0.09f, -0.09f + 0.09f * float(row)}));
            }
        }
        auto nails = std::make_unique<engine::MultiMeshInstance3D>("Nails");
        nails->multimesh = mm;
        nails->material_override = _mat("nail", engine::Color(0.55f, 0.56f, 0.58f, 1.0f), 0.4f, 0.9f);
        nails->cast_shadow = engine::ShadowCasting::Off;
        t->add_child(std::move(nails));
    } else if (id == "trap_snare") {
        engine::TorusParams tp;
        tp.inner_radius = 0.26f;
        tp.outer_radius = 0.285f;
        tp.rings = 24;
        part(t, "Loop", engine::TorusMesh::make(tp), rope, {0.0f, 0.014f, 0.0f});
        part(t, "Block", cuboid({0.39f, 0.19f, 0.19f}), _mat("block", engine::Color(0.6f, 0.6f, 0.58f, 1.0f), 0.95f),
             {0.0f, 0.095f, -1.25f});
        engine::Node3D* arm = t->add_child(std::make_unique<engine::Node3D>("Arm"));
        // The arm's origin is the top of the block, and the pole is raised by half its length, so
        // turning the arm swings the pole about its foot. At 0.75 the tip is near y = 1.43, z =
        // -0.09, where the rope's upper end meets it. Moving one of the three means moving the
        // others.
        arm->set_position({0.0f, 0.19f, -1.25f});
        arm->set_rotation({0.75f, 0.0f, 0.0f});
        part(arm, "Pole", cylinder(0.03f, 1.7f, 8), wood, {0.0f, 0.85f, 0.0f});
        part(t, "Rope", cuboid({0.014f, 1.42f, 0.014f}), rope, {0.0f, 0.72f, -0.05f}, {-0.06f, 0.0f, 0.0f});
    } else if (id == "trap_decoy") {
        engine::Node3D* g = t->add_child(std::make_unique<engine::Node3D>("Decoy"));
        g->set_rotation({0.0f, 0.3f, 0.0f});
        // Taken before the first prop call, so that entries appended while the decoy is built can
        // be cut off the end again.
        const size_t props_before = main->all_props.size();
        if (engine::Node3D* c = prop(*main, "wooden_crate_01", Vector3(0.0f), 0.0f, 1.0f, g)) c->set_name("Crate");
        prop(*main, "wooden_crate_01", {0.03f, 0.35f, 0.0f}, 0.06f, 1.0f, g);
        auto tarp = _tarp(*main, engine::Color(0.2f, 0.36f, 0.55f, 1.0f));
        // The normal map goes on a copy, leaving the material from _tarp as it was. The copy is
        // made once and shared by later decoys.
        if (!_tarp_mat) {
            _tarp_mat = std::static_pointer_cast<engine::StandardMaterial>(tarp->duplicate());
            _tarp_mat->normal_texture = town_texture("assets/characters/nurse/jacket_normal.png");
            _tarp_mat->normal_scale = 0.8f;
        }
        engine::Node3D* cover = g->add_child(std::make_unique<engine::Node3D>("Tarp"));
        part(cover, "Top", cuboid({0.98f, 0.02f, 0.56f}), _tarp_mat, {0.0f, 0.715f, 0.0f});
        for (float s : {-1.0f, 1.0f}) part(cover, "Side", cuboid({0.94f, 0.5f, 0.02f}), _tarp_mat, {0.0f, 0.47f, 0.29f * s}, {0.12f * s, 0.0f, 0.0f});
        part(cover, "End", cuboid({0.02f, 0.34f, 0.5f}), _tarp_mat, {0.5f, 0.55f, 0.0f}, {0.0f, 0.0f, -0.15f});
        prop(*main, "canned", {0.62f, 0.0f, 0.32f}, 0.4f, 1.0f, g);
        // The decoy's crates are its own, not the town's props.
        if (main->all_props.size() > props_before) main->all_props.resize(props_before);
    }
}

// Sets fixed values instead of adding to the current ones, so repeating a call changes nothing.
// The set values repeat those in _build_look and must be kept equal to them. Nail boards and
// decoys pass through untouched; spring and spend_decoy change their look.
void Traps::_pose(engine::Node3D* t, bool on) {
    const std::string id = t->get_meta("trap", std::string()).as_string();
    if (id == "trap_tripwire") {
        if (auto* line = dynamic_cast<engine::Node3D*>(t->find_child("Line", false))) line->set_visible(on);
        if (auto* cans = dynamic_cast<engine::Node3D*>(t->find_child("Cans", false)))
            cans->set_position(on ? Vector3(0.0f) : Vector3(0.0f, -0.04f, 0.12f));
    } else if (id == "trap_snare") {
        if (auto* loop = dynamic_cast<engine::Node3D*>(t->find_child("Loop", false))) {
            // Sprung, the loop shrinks across but keeps its thickness: 0.285 x 0.3 leaves an outer
            // radius of about 0.09.
            loop->set_scale(on ? Vector3(1.0f) : Vector3(0.3f, 1.0f, 0.3f));
            loop->set_position({0.0f, on ? 0.014f : 0.35f, 0.0f});
        }
        if (auto* arm = dynamic_cast<engine::Node3D*>(t->find_child("Arm", false))) arm->set_rotation({on ? 0.75f : 0.05f, 0.0f, 0.0f});
        if (auto* rope = dynamic_cast<engine::Node3D*>(t->find_child("Rope", false))) rope->set_visible(on);
    }
}

std::vector<MapTag> Traps::map_tags() const {
    std::vector<MapTag> out;
    for (const auto& ref : list) {
        const engine::Node3D* t = ref.get();
        if (!t) continue;
        const int k = kind_index(t->get_meta("trap", std::string()).as_string());
        // Must come before SHORT is indexed, since -1 cast to size_t would be a huge index.
        if (k < 0) continue;
        const Vector3 p = t->get_global_position();
        const bool on = t->get_meta("armed", false).as_bool();
        out.push_back({SHORT[size_t(k)], {p.x, p.z}, on ? engine::Color(0.86f, 0.7f, 0.5f, 1.0f) : engine::Color(0.6f, 0.6f, 0.6f, 1.0f)});
    }
    return out;
}

}  // namespace game
