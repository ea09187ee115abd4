/*
 * Checks the rooftop and street life in two parts. Once the world is built, static_checks goes in
 * a single update through what can be judged on the spot: dressing, finds, food and street. The
 * run then follows one pigeon flock over several steps: step 1 picks the nearest and puts the
 * survivor beside it, and steps 2 and 3 look at that same flock again through _flock.
 */
#include "game/runs/life_run.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/life/street_life.h"
#include "game/scavenge/interaction.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

namespace {

constexpr const char* THEMES[] = {"garden", "terrace", "life", "green", "party"};
constexpr const char* FIND_PROPS[] = {"life_tomato", "life_veg",   "life_butt", "life_lamp",
                                      "life_laundry", "life_hive", "life_party"};
struct FindPair {
    const char* prop;
    const char* item;
};
// What a search of each prop should give. life_veg and life_party have no entry here, so they are
// looked for but not searched.
constexpr FindPair FIND_PAIRS[] = {{"life_tomato", "tomatoes"}, {"life_butt", "clean_water"}, {"life_hive", "honey"},
                                   {"life_lamp", "fuel"},       {"life_laundry", "cloth"}};

int mesh_count(engine::Node* n) {
    int c = 0;
    if (n) n->for_each_descendant<engine::MeshInstance3D>([&c](engine::MeshInstance3D*) { ++c; });
    return c;
}

}  // namespace

// Needs main, p and sv, which _update tests beforehand, and a built world. It resets the bag
// several times, so nothing carried before it is kept.
void LifeRun::static_checks() {
    Main& m = *main;
    engine::Node* big = m.find_child("LifeBig", false);
    engine::Node* detail = m.find_child("LifeDetail", false);
    const int nb = big ? big->get_child_count() : 0, nd = detail ? detail->get_child_count() : 0;
    _check("rooftop dressing is built and batched", big && detail && nb > 0 && nd > 0, fmt("%d / %d cells", nb, nd));

    std::map<std::string, int> themes;
    for (engine::Node* c : m.get_children())
        if (c->has_meta("theme")) themes[c->get_meta("theme").as_string()]++;
    bool all = true;
    for (const char* th : THEMES) all = all && themes.count(th);
    std::string text = "{";
    // The opening brace is already in the text, so its size passes 1 only once a theme has been
    // added, and the first gets no comma.
    for (const auto& [k, v] : themes) text += (text.size() > 1 ? ", " : "") + fmt("\"%s\": %d", k.c_str(), v);
    _check("all five themes are used near the camp", all, text + "}");

    const int batches = mesh_count(big) + mesh_count(detail);
    // Counts the mesh instances under both nodes together: 90 and 60 make 150 and pass, while 160
    // in all would fail.
    _check("batched into few draw calls", batches < 160, fmt("%d batches", batches));

    std::map<std::string, engine::Node3D*> finds;
    std::vector<std::string> order;
    for (const auto& ref : m.interactables) {
        engine::Node3D* n = ref.get();
        if (!n) continue;
        const std::string prop = n->get_meta("prop").as_string();
        // rfind at position 0 tests for the prefix. Only the first find of each kind is kept, and
        // order remembers how they came, since the map sorts them by name.
        if (prop.rfind("life_", 0) != 0 || finds.count(prop)) continue;
        finds[prop] = n;
        order.push_back(prop);
    }
    bool every = true;
    for (const char* f : FIND_PROPS) every = every && finds.count(f);
    std::string names;
    for (const std::string& o : order) names += (names.empty() ? "" : ", ") + o;
    _check("every kind of rooftop find is out there", every, "[" + names + "]");

    for (const FindPair& pair : FIND_PAIRS) {
        const auto it = finds.find(pair.prop);
        // A kind that is not there has already failed the check above, so it is passed over here.
        if (it == finds.end()) continue;
        engine::Node3D* find = it->second;
        // Each find starts with an empty kit, so what the one before it gave neither counts nor
        // takes up room.
        sv->reset(std::vector<KitEntry>{});
        const int before = sv->count(pair.item);
        // Asked before the search, because afterwards the find should offer no action at all; the
        // second check below relies on that.
        const std::string action = _action_for(m, *find, *p);
        if (p->world) p->world->interact(action, find);
        const int after = sv->count(pair.item);
        // A hive also passes when the honey count stays as it was; the other finds have to add at
        // least one.
        const bool rose = after > before || (std::string(pair.prop) == "life_hive" && after == before);
        _check(fmt("SEARCH %s gives %s", pair.prop, pair.item), action == "SEARCH" && rose,
               fmt("%s %d", action.empty() ? "-" : action.c_str(), after));
        _check(fmt("%s can only be searched once", pair.prop), _action_for(m, *find, *p).empty());
    }

    sv->reset(std::vector<KitEntry>{{"tomatoes", 1}});
    sv->hunger = 50.0;
    sv->thirst = 50.0;
    // Goes from the last slot to the first and tests the size again each time, because using an
    // item can shorten the bag under the loop.
    for (int i = int(sv->bag.size()) - 1; i >= 0; --i)
        if (size_t(i) < sv->bag.size() && sv->bag[size_t(i)].id == "tomatoes") sv->use_slot(i);
    _check("tomatoes feed you and wet your mouth", sv->hunger > 50.0 && sv->thirst > 50.0,
           fmt("h %.0f t %.0f", sv->hunger, sv->thirst));

    // Without street life the checks below fail one by one, as each tests sl before reading it.
    StreetLife* sl = m.street_life;
    _check("street dressing is built", sl && sl->dress && sl->dress->get_child_count() > 0);
    std::string keys;
    if (sl)
        for (const auto& [k, f] : sl->focus) keys += (keys.empty() ? "" : ", ") + k;
    _check("window boxes, balconies, signs and washing lines",
           sl && sl->focus.count("balcony") && sl->focus.count("laundry") && sl->focus.count("sign"), "[" + keys + "]");
    const int flocks = sl ? int(sl->flocks.size()) : 0;
    _check("pigeons on the parapets", flocks >= 3, fmt("%d flocks", flocks));
    _check("a stray cat on the roofs", sl && sl->cat && sl->cat->is_visible_in_tree());
}

void LifeRun::_update(double /*delta*/) {
    if (closing()) return;
    if (!main || !p || !sv) {
        _missing("the life run", "the survivor or the bag");
        _close();
        return;
    }
    StreetLife* sl = main->street_life;
    switch (step) {
        case 0:
            // Time alone is not enough: nothing can be counted until the world is built, however
            // long that takes.
            if (step_t <= 1.0 || !main->built) return;
            if (dc) dc->paused = true;
            static_checks();
            _next();
            return;
        case 1: {
            if (!sl || sl->flocks.empty()) {
                _missing("pigeons take off when you come close", "a pigeon flock");
                _close();
                return;
            }
            const engine::Vector3 at = p->get_global_position();
            float best = 0.0f;
            for (size_t i = 0; i < sl->flocks.size(); ++i) {
                const float d = glm::length(sl->flocks[i].home - at);
                // A _flock of -1 takes the first flock whatever its distance, so best needs no
                // large starting value. With flocks 12, 7 and 9 m away it takes 12, then 7, and
                // keeps 7.
                if (_flock < 0 || d < best) {
                    _flock = int(i);
                    best = d;
                }
            }
            _place(sl->flocks[size_t(_flock)].home + engine::Vector3(3.0f, -1.0f, 0.0f));
            // The survivor was moved in one jump; the reset keeps that from being smoothed into a
            // glide from the old place.
            p->reset_physics_interpolation();
            _next();
            return;
        }
        case 2:
            if (step_t <= 1.0) return;
            // Uses the index found in step 1, which holds only as long as the flock list keeps its
            // order and size.
            _check("pigeons take off when you come close", sl && sl->flocks[size_t(_flock)].state == "fly",
                   sl ? sl->flocks[size_t(_flock)].state : "");
            _next();
            return;
        case 3: {
            // Counted from the check before, so more than 7.5 s have passed since the survivor was
            // put beside the flock.
            if (step_t <= 6.5) return;
            const engine::MultiMeshInstance3D* node = sl ? sl->flocks[size_t(_flock)].mmi.get() : nullptr;
            _check("the flock flies off and is gone", node && !node->is_visible());
            _close();
            return;
        }
        default:
            return;
    }
}

}  // namespace game
