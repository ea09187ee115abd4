/*
 * Keeps the traps of a run from placing to removal, with each trap's state held in tags on its
 * node and live traps gathered in one list. A trap enters through place, which also makes it known
 * to the main node's interactables and structures. Finding and triggering are separate: check and
 * decoy_for only name an armed trap, and the caller then passes it to spring or spend_decoy. The
 * survivor's choices arrive through hooks set up in _enter_tree, which lead to _action_for and
 * interact. Loading clears the list and sends the saved records through place again.
 */
#include "game/threats/traps.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/record.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"

namespace game {

namespace {

// A node without a text tag gives an empty id, which matches no kind, so callers need no separate
// test.
std::string id_of(const engine::Node3D* t) {
    const engine::Variant v = t->get_meta("trap");
    return v.is_string() ? v.as_string_ref() : std::string();
}
bool armed(const engine::Node3D* t) { return t->get_meta("armed", false).as_bool(); }

void sound(const engine::Node* from, const engine::Node3D* at, const char* id, double db, double reach) {
    if (GameAudio* a = service<GameAudio>(from)) a->play_at(id, at->get_global_position(), db, reach, 0.05);
}

}  // namespace

// The index also selects from NAMES and SHORT, so the three arrays must keep the same order.
// Callers must rule out -1 before using it.
int Traps::kind_index(std::string_view id) {
    for (size_t i = 0; i < KINDS.size(); ++i)
        if (id == KINDS[i]) return int(i);
    return -1;
}

// Zero tells check to skip the radius test: the tripwire is measured against its line, and a decoy
// is not stepped into.
double Traps::step_r(std::string_view id) {
    if (id == "trap_nails") return 0.55;
    if (id == "trap_snare") return 0.5;
    return 0.0;
}

engine::Node3D* Traps::build_node(const std::string& id, const engine::Vector3& pos, double yaw) {
    if (!main || kind_index(id) < 0) return nullptr;
    // substr throws on an id shorter than five characters; the kind test above has already ruled
    // that out.
    auto n = std::make_unique<engine::Node3D>("Trap_" + id.substr(5));
    n->set_meta("built", true);
    n->set_meta("kind", std::string("trap"));
    n->set_meta("trap", id);
    n->set_meta("armed", true);
    // Keeps the yaw as placed. save_state writes this tag and not the node's rotation, which
    // spring may alter.
    n->set_meta("yaw", yaw);
    // The node joins its parent first, because a world position only has meaning within the tree.
    engine::Node3D* node = main->add_child(std::move(n));
    node->set_global_position(pos);
    node->set_rotation(engine::Vector3(0.0f, float(yaw), 0.0f));
    _build_look(node, id);
    return node;
}

engine::Node3D* Traps::place(const std::string& id, const engine::Vector3& pos, double yaw) {
    engine::Node3D* t = build_node(id, pos, yaw);
    if (!t) return nullptr;
    engine::Dictionary data;
    data.set("range", 1.5);
    data.set("hy", 0.2);
    data.set("trap", id);
    // The kind "trap" must match the one given to register_kind_hooks in _enter_tree, or the trap
    // would find no hooks.
    _register(*main, t, "trap", data);
    main->structures.emplace_back(t);
    list.emplace_back(t);
    if (Telemetry* tel = service<Telemetry>(this)) {
        engine::Dictionary p;
        p.set("trap", id);
        tel->event("trap_set", p);
    }
    return t;
}

// An empty answer offers nothing. Sprung nail boards and spent decoys would reach "PICK UP" here,
// so spring and spend_decoy take them out of the interactables instead.
std::string Traps::_action_for(const engine::Node3D* trap) const {
    if (!trap || (holding.get() == trap)) return {};
    const std::string id = id_of(trap);
    if (!armed(trap) && reusable(id)) return engine::tr_noop("RESET TRAP");
    return engine::tr_noop("PICK UP");
}

// Actions are compared as untranslated keys; only the returned message is translated. An empty
// return means nothing was done.
std::string Traps::interact(const std::string& action, engine::Node3D* trap) {
    if (!trap || !main) return {};
    const std::string id = id_of(trap);
    const int k = kind_index(id);
    if (k < 0) return {};
    if (action == engine::tr_noop("RESET TRAP")) {
        set_armed(trap, true);
        sound(this, trap, "cloth", -4.0, 20.0);
        return engine::tr_format("%s set again", {engine::tr(NAMES[size_t(k)])});
    }
    if (action != engine::tr_noop("PICK UP")) return {};
    Survival* bag = main->survival;
    const RecipeDef* r = Items::find_recipe(id);
    if (!bag || !r) return {};
    // The whole recipe goes back or nothing does: what was added is taken back on a shortfall.
    std::vector<std::pair<std::string, int>> added;
    bool whole = true;
    for (const CostEntry& c : r->cost()) {
        const int got = bag->add(std::string(c.id), c.count, true);
        // Noted before the shortfall test, so a partial amount is taken back too. With room for
        // one rope but no scrap, the rope goes in, scrap gives 0 of 2, the rope comes out and the
        // trap stays.
        if (got > 0) added.emplace_back(std::string(c.id), got);
        if (got < c.count) {
            whole = false;
            break;
        }
    }
    if (!whole) {
        for (const auto& [item, n] : added) bag->remove(item, n);
        return engine::tr("Your bag is full");
    }
    sound(this, trap, "cloth", -4.0, 20.0);
    remove(trap);
    std::string name = engine::tr(NAMES[size_t(k)]);
    // The unsigned char parameter matters, as tolower is undefined for negative values other than
    // EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return engine::tr_format("Picked up the %s", {name});
}

void Traps::_unlist(engine::Node3D* trap) {
    auto drop = [trap](std::vector<engine::NodeRef<engine::Node3D>>& v) {
        std::erase_if(v, [trap](const engine::NodeRef<engine::Node3D>& r) { return !r.get() || r.get() == trap; });
    };
    drop(list);
    if (main) drop(main->interactables);
}

// Erases from list, so a caller looping over the traps must loop over a copy, as reset and
// remove_flooded do.
void Traps::remove(engine::Node3D* trap) {
    if (!trap) return;
    _unlist(trap);
    if (main)
        std::erase_if(main->structures, [trap](const engine::NodeRef<engine::Node3D>& r) { return !r.get() || r.get() == trap; });
    trap->queue_free();
}

// Distance is measured flat in x and z once the height is close enough. Where traps overlap, the
// one placed first wins.
engine::Node3D* Traps::check(const engine::Vector3& at) const {
    for (const auto& ref : list) {
        engine::Node3D* t = ref.get();
        if (!t || !armed(t)) continue;
        const engine::Vector3 c = t->get_global_position();
        if (std::abs(c.y - at.y) > HEIGHT_GAP) continue;
        const std::string id = id_of(t);
        const engine::Vector2 p(at.x, at.z);
        if (id == "trap_tripwire") {
            const engine::Transform3D xf = t->get_global_transform();
            // The ends go through the node's transform, so a line turned a quarter is tested along
            // z.
            const engine::Vector3 a3 = xf.xform(engine::Vector3(-float(TRIP_HALF), 0.0f, 0.0f));
            const engine::Vector3 b3 = xf.xform(engine::Vector3(float(TRIP_HALF), 0.0f, 0.0f));
            const engine::Vector2 a(a3.x, a3.z), b(b3.x, b3.z);
            const engine::Vector2 ab = b - a;
            // The floor avoids a division by zero should both ends coincide.
            const float len2 = std::max(glm::dot(ab, ab), 1e-12f);
            // Clamping holds the nearest point on the line. A step at x = 1.3 gives 2.35 / 2.1,
            // clamped to 1, which is 0.25 from the end and trips.
            const float u = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
            if (glm::length(p - (a + ab * u)) < TRIP_R) return t;
        } else if (const double r = step_r(id); r > 0.0) {
            if (glm::length(p - engine::Vector2(c.x, c.z)) < r) return t;
        }
    }
    return nullptr;
}

// Changes tag and look together; writing the tag alone would leave a sprung trap looking set.
void Traps::set_armed(engine::Node3D* trap, bool on) {
    if (!trap) return;
    trap->set_meta("armed", on);
    _pose(trap, on);
}

void Traps::remove_flooded() {
    if (!main || !main->day) return;
    const double level = main->day->level;
    const std::vector<engine::NodeRef<engine::Node3D>> all = list;
    // The trap must lie more than 0.05 under the surface: with the level at 12, one at 11.96 stays
    // and one at 11.94 goes.
    for (const auto& ref : all)
        if (engine::Node3D* t = ref.get(); t && double(t->get_global_position().y) < level - 0.05) remove(t);
}

void Traps::spring(engine::Node3D* trap) {
    if (!trap) return;
    const std::string id = id_of(trap);
    set_armed(trap, false);
    if (id == "trap_tripwire") {
        sound(this, trap, "cans_rattle", 2.0, 60.0);
    } else if (id == "trap_snare") {
        sound(this, trap, "snare_snap", 0.0, 40.0);
    } else if (id == "trap_nails") {
        sound(this, trap, "nail_board", 0.0, 30.0);
        // _pose has nothing for a nail board, so this turn is its sprung look. The board stays in
        // list and still shows on the map.
        trap->set_rotation(trap->get_rotation() + engine::Vector3(0.0f, 0.6f, 0.0f));
        if (main) std::erase_if(main->interactables, [trap](const auto& r) { return !r.get() || r.get() == trap; });
    }
}

// Measures in three dimensions without a limit, so the caller must judge whether the decoy is near
// enough. On a tie the earlier one is kept.
engine::Node3D* Traps::decoy_for(const engine::Vector3& at) const {
    engine::Node3D* best = nullptr;
    float best_d = 0.0f;
    for (const auto& ref : list) {
        engine::Node3D* t = ref.get();
        if (!t || !armed(t) || id_of(t) != "trap_decoy") continue;
        const float d = glm::length(t->get_global_position() - at);
        if (!best || d < best_d) {
            best = t;
            best_d = d;
        }
    }
    return best;
}

void Traps::spend_decoy(engine::Node3D* trap) {
    if (!trap) return;
    set_armed(trap, false);
    for (engine::Node* n : trap->find_children_by_prefix("Tarp", true))
        if (auto* n3 = dynamic_cast<engine::Node3D*>(n)) n3->set_visible(false);
    if (main) std::erase_if(main->interactables, [trap](const auto& r) { return !r.get() || r.get() == trap; });
}

void Traps::_enter_tree() {
    // The hooks look up m.traps when called and hold no pointer to this object.
    register_kind_hooks("trap", {[](Main& m, engine::Node3D& n, const Player&) {
                                     return m.traps ? m.traps->_action_for(&n) : std::string();
                                 },
                                 [](Main& m, engine::Node3D& n, const std::string& label) {
                                     return m.traps ? m.traps->interact(label, &n) : std::string();
                                 }});
    build_links().place_trap = [](Main& m, const std::string& id, const engine::Vector3& pos, float yaw) {
        if (m.traps) m.traps->place(id, pos, yaw);
    };
}

void Traps::reset() {
    const std::vector<engine::NodeRef<engine::Node3D>> all = list;
    for (const auto& ref : all) remove(ref.get());
    // remove ignores null, so references to nodes already gone are cleared here.
    list.clear();
    holding = {};
}

engine::Variant Traps::save_state() const {
    engine::Array out;
    for (const auto& ref : list) {
        const engine::Node3D* t = ref.get();
        if (!t) continue;
        engine::Dictionary r;
        r.set("id", id_of(t));
        r.set("pos", t->get_global_position());
        r.set("yaw", t->get_meta("yaw", 0.0).to_float());
        r.set("armed", armed(t));
        out.push_back(engine::Variant(std::move(r)));
    }
    return engine::Variant(std::move(out));
}

void Traps::restore(const engine::Variant& part) {
    reset();
    for (const engine::Variant& v : engine::var_array(part)) {
        const engine::Dictionary& r = engine::var_dict(v);
        const std::string id = engine::rec_string(r, "id");
        if (kind_index(id) < 0) continue;  // a record of no known trap kind is skipped
        engine::Node3D* t = place(id, engine::rec_vector3(r, "pos"), engine::rec_float(r, "yaw", 0.0));
        // place arms the trap, so only a record saved as sprung needs more work. A missing flag
        // counts as armed.
        if (!t || engine::rec_bool(r, "armed", true)) continue;
        if (reusable(id)) {
            set_armed(t, false);
        } else {
            remove(t);  // a sprung nail board or a spent decoy is not carried into a continued run
        }
    }
}

void register_trap_routines() {
    Main::register_routine(MainRoutine::RemoveFloodedTraps, [](Main& m, double) {
        if (m.traps) m.traps->remove_flooded();
    });
}

}  // namespace game
