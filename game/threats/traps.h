#pragma once
// Traps: what the survivor sets against the looter. A tin-can tripwire throws him down, a nail
// board hurts and slows him, a rope snare holds him and a decoy stash draws him away. Traps tells
// the looter whether he stepped into one, springs them, lets the survivor set a sprung tripwire or
// snare again or pick an armed trap up for its whole recipe, and saves them with the run.
//
// A trap is a 3D node "Trap_<id less trap_>" under the main node with the tags built, kind
// ("trap"), trap (its id), armed and yaw.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"
#include "engine/ui/translation.h"
#include "game/frame/save_component.h"

namespace engine {
class Node3D;
class StandardMaterial;
}

namespace game {

class Main;

struct MapTag;  // the map's labelled places (game/ui/map_view.h)

class Traps : public engine::Node, public SaveComponent {
public:
    static constexpr std::array<const char*, 4> KINDS = {"trap_tripwire", "trap_nails", "trap_snare", "trap_decoy"};
    static constexpr std::array<const char*, 4> NAMES = {engine::tr_noop("Tin-can tripwire"), engine::tr_noop("Nail board"), engine::tr_noop("Rope snare"), engine::tr_noop("Decoy stash")};
    static constexpr std::array<const char*, 4> SHORT = {engine::tr_noop("TRIPWIRE"), engine::tr_noop("NAILS"), engine::tr_noop("SNARE"), engine::tr_noop("DECOY")};
    static constexpr double TRIP_HALF = 1.05;  // m, half the tripwire's line
    static constexpr double TRIP_R = 0.3;      // m from the line that trips
    static constexpr double HEIGHT_GAP = 0.6;  // m of height beyond which a trap is not stepped in

    Traps() { set_name("Traps"); }
    const char* get_class() const override { return "Traps"; }

    Main* main = nullptr;
    std::vector<engine::NodeRef<engine::Node3D>> list;  // in the order they were set

    static bool is_trap(std::string_view id) { return id.starts_with("trap_"); }
    static int kind_index(std::string_view id);  // -1 for an id that is no trap kind
    static bool reusable(std::string_view id) { return id == "trap_tripwire" || id == "trap_snare"; }
    static double step_r(std::string_view id);   // the step-on traps' trigger radius; 0 for the others

    // Built and tagged, not registered (build mode's preview). Null for an unknown id.
    engine::Node3D* build_node(const std::string& id, const engine::Vector3& pos, double yaw);
    // Built, registered as an interactable, listed, and "trap_set" sent.
    engine::Node3D* place(const std::string& id, const engine::Vector3& pos, double yaw);
    std::string _action_for(const engine::Node3D* trap) const;
    // "RESET TRAP" or "PICK UP"; the message for the survivor.
    std::string interact(const std::string& action, engine::Node3D* trap);
    void remove(engine::Node3D* trap);
    engine::Node3D* check(const engine::Vector3& at) const;
    void spring(engine::Node3D* trap);
    engine::Node3D* decoy_for(const engine::Vector3& at) const;
    void spend_decoy(engine::Node3D* trap);
    void set_armed(engine::Node3D* trap, bool armed);
    // Set by the looter while a snare holds him: that snare offers no action.
    engine::NodeRef<engine::Node3D> holding;

    void reset();
    // One map label per trap: its short name, amber while set, grey once sprung.
    std::vector<MapTag> map_tags() const;
    // Removes, without a word, every trap the water has risen over.
    void remove_flooded();
    // Registers "RESET TRAP" and "PICK UP" with the interactable choice.
    void _enter_tree() override;
    engine::Variant save_state() const override;
    void restore(const engine::Variant& part) override;

private:
    void _unlist(engine::Node3D* trap);
    void _build_look(engine::Node3D* trap, const std::string& id);
    void _pose(engine::Node3D* trap, bool armed);
    std::shared_ptr<engine::StandardMaterial> _mat(const std::string& key, const engine::Color& c, float rough, float metal = 0.0f);
    std::map<std::string, std::shared_ptr<engine::StandardMaterial>> _mats;
    std::shared_ptr<engine::StandardMaterial> _tarp_mat;
};

// Registers the traps' lifecycle routine with the main node (the flooded ones go at a surge).
void register_trap_routines();

}  // namespace game
