/*
 * Walks the survivor through the landmarks in timed steps: heights against the water, one search
 * per find, the totals, a fresh run, then the Landmarks page. Step 1 repeats itself for the ids in
 * _queue, using _find to look a node up, go_to to reach it and _approached to make that move once.
 * The steps build on each other: the bag and Supplies totals hold only if step 0 emptied the bag
 * and noted the starting Supplies, and the later checks need the finds claimed in step 1.
 */
#include "game/runs/landmark_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/mesh_instance_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"
#include "game/threats/landmarks.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "game/ui/landmarks_panel.h"

namespace game {

// Null covers no landmarks, an unknown id and an entry whose node is not there, so callers test
// one result.
engine::Node3D* LandmarkRun::_find(const std::string& id) const {
    if (!_lm) return nullptr;
    const auto it = _lm->nodes.find(id);
    return it == _lm->nodes.end() ? nullptr : it->second.get();
}

float LandmarkRun::top_of(const std::string& id) const {
    // Starting from minus infinity means that a site without meshes fails the "stands above the
    // water" checks without a special case.
    float top = -std::numeric_limits<float>::infinity();
    if (!_lm) return top;
    const auto it = _lm->roots.find(id);
    engine::Node3D* root = it == _lm->roots.end() ? nullptr : it->second.get();
    if (!root) return top;
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* m) {
        if (m->mesh) top = std::max(top, m->get_world_aabb().end().y);
    });
    return top;
}

// Reads nothing but the landmarks passed in, so it also works without a running game. Problems are
// gathered instead of stopping at the first, and one find can appear twice, as in "moai claimed,
// moai without its glint". The detail is overwritten on success too, which empties an old message.
bool LandmarkRun::all_finds_back(const Landmarks& lm, std::string* detail) {
    std::string wrong;
    int finds = 0;
    for (std::string_view sv : Landmarks::ORDER) {
        const std::string id(sv);
        const auto it = lm.nodes.find(id);
        engine::Node3D* f = it == lm.nodes.end() ? nullptr : it->second.get();
        if (!f) {
            wrong += (wrong.empty() ? "" : ", ") + id + " missing";
            continue;
        }
        ++finds;
        const bool claimed = f->get_meta("claimed", false).as_bool();
        auto* glint = dynamic_cast<engine::Node3D*>(f->find_child("Glint", false));
        if (claimed) wrong += (wrong.empty() ? "" : ", ") + id + " claimed";
        if (!glint || !glint->is_visible()) wrong += (wrong.empty() ? "" : ", ") + id + " without its glint";
    }
    if (detail) *detail = wrong;
    return finds == int(Landmarks::ORDER.size()) && wrong.empty();
}

// The find's height against the water level picks the way to reach it. With a level of 5.0, a find
// at 5.4 is reached on foot, one at 4.5 by swimming and one at 4.0 by diving, as the lower limit
// itself belongs to diving. Without a day cycle the survivor's own water height stands in for both
// level and surface.
void LandmarkRun::go_to(engine::Node3D& find) {
    if (!p) return;
    // Cleared so that movement from the last find does not carry the survivor away from the new
    // spot.
    p->velocity = engine::Vector3(0.0f);
    p->move_input = engine::Vector2(0.0f);
    const float surface = dc ? float(dc->surface()) : p->water_y;
    p->set_water(surface);
    const float level = dc ? float(dc->level) : surface;
    const engine::Vector3 at = find.get_global_position();
    if (at.y > level + 0.3f) {
        p->_set_state(Player::LAND);
        _place(at + engine::Vector3(0.8f, 0.0f, 0.0f));
    } else if (at.y > level - 1.0f) {
        p->_set_state(Player::SWIM);
        // A swimmer is placed by the water surface, not by the height of the find.
        _place({at.x + 0.9f, surface - Player::SWIM_ORIGIN, at.z});
    } else {
        p->_set_state(Player::DIVE);
        p->breath = p->breath_max;
        _place(at + engine::Vector3(0.9f, 0.4f, 0.0f));
    }
    p->reset_physics_interpolation();
}

void LandmarkRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;
    closing_name = "LANDMARKTEST";
    if (main) {
        main->auto_restart = false;
        // Earlier progress would otherwise count in the Supplies, postcard and gold checks.
        main->meta.reset_all();
        _lm = main->landmarks;
    }
}

void LandmarkRun::_update(double /*delta*/) {
    // Updates can still come in after the run has begun to close.
    if (closing()) return;
    if (!main || !p || !sv || !dc || !_lm) {
        _missing("the landmark run", !_lm ? "Landmarks" : "the survivor or the day cycle");
        // Leaving early also has to leave the progression reset.
        if (main) main->meta.reset_all();
        _close();
        return;
    }
    Main& m = *main;
    switch (step) {
        case 0: {
            if (step_t <= 1.0) return;
            int finds = 0;
            for (std::string_view id : Landmarks::ORDER) finds += _find(std::string(id)) ? 1 : 0;
            _check("all four landmarks are in the world", _lm->roots.size() == 4 && finds == 4,
                   fmt("%d sites, %d finds", int(_lm->roots.size()), finds));
            // With the day's speed at 0 the water stays where set_day puts it. The landmarks do
            // not move, so their heights are measured once and only the level is read again after
            // a change of day.
            dc->speed = 0.0;
            dc->set_day(1, 0.3);
            float level = float(dc->level);
            const float moai = top_of("moai");
            _check("day 1: the moai heads stand out of the water", moai > level + 2.0f,
                   fmt("top %.1f water %.1f", moai, level));
            engine::Node3D* torch = _find("liberty");
            const float torch_y = torch ? torch->get_global_position().y : -1000.0f;
            _check("day 1: Liberty's torch breaks the surface", torch && torch_y > level, fmt("%.1f", torch_y));
            const float tower = top_of("tower");
            _check("day 1: the tower top is well above water", tower > level + 6.0f, fmt("%.1f", tower));
            dc->set_day(2, 0.3);
            level = float(dc->level);
            // The torch must be less than 2 under the surface: with a level of 10.0, a torch at
            // 9.1 passes and one at 7.5 fails.
            _check("day 2: the torch is just under the surface", torch && torch_y < level && torch_y > level - 2.0f,
                   fmt("%.1f vs %.1f", torch_y, level));
            dc->set_day(5, 0.3);
            level = float(dc->level);
            _check("day 5: the tower is under", tower < level + 1.0f, fmt("%.1f vs %.1f", tower, level));
            // The searches take place in the water of day 2.
            dc->set_day(2, 0.3);
            // An empty kit empties the bag, so the exact item counts in step 2 come from the finds
            // alone.
            sv->reset(std::vector<KitEntry>{});
            _supplies_at_start = int(m.meta.supplies);
            _queue.assign(Landmarks::ORDER.begin(), Landmarks::ORDER.end());
            _next();
            return;
        }
        case 1: {
            // The step stays the same until the queue is empty; step_t is set back by hand after
            // each find so that the next one gets the full waits.
            if (_queue.empty()) {
                _next();
                return;
            }
            const std::string id = _queue.front();
            engine::Node3D* find = _find(id);
            if (!find) {
                _missing(id + ": SEARCH is offered at the find", "its find");
                // Taken off the queue even though it failed, or the run would wait on the same id
                // for good.
                _queue.pop_front();
                step_t = 0.0;
                return;
            }
            // insert reports true just the first time, so the survivor is moved once per find. The
            // time is tested first, so the id is not used up before 0.2 s. From there until 0.9 s
            // the game has time to settle around the new position.
            if (step_t > 0.2 && _approached.insert(id).second) go_to(*find);
            if (step_t <= 0.9) return;
            const InteractionChoice choice = p->world ? p->world->best_interaction(*p) : InteractionChoice{};
            // The node has to match as well, so a SEARCH offered for something else nearby does
            // not pass.
            const bool offered = choice.action == "SEARCH" && choice.node.get() == find;
            _check(id + ": SEARCH is offered at the find", offered,
                   fmt("%s, p %s state %d", choice.action.empty() ? "-" : choice.action.c_str(),
                       vec_text(p->get_global_position(), 0.1).c_str(), p->state));
            const int before = sv->total_items();
            // Called whether or not SEARCH was offered, so the offer and the reward are judged
            // separately.
            if (p->world) p->world->interact("SEARCH", find);
            const int after = sv->total_items();
            const bool noted = std::find(m.meta.landmarks.begin(), m.meta.landmarks.end(), id) != m.meta.landmarks.end();
            _check(id + ": the reward goes in your bag", after > before && noted, fmt("items %d -> %d", before, after));
            // Asked right after the claim, when the same find must have no action left.
            _check(id + ": one find per run", _lm->action_for(*find, *p).empty());
            _queue.pop_front();
            step_t = 0.0;
            return;
        }
        case 2: {
            const bool bag = sv->count("golden_egg") == 1 && sv->count("flare") == 1 && sv->count("canned") == 3 &&
                             sv->count("compass") == 1;
            _check("the Golden Egg, the flare, food and the compass all found", bag,
                   fmt("egg %d flare %d canned %d compass %d", sv->count("golden_egg"), sv->count("flare"),
                       sv->count("canned"), sv->count("compass")));
            // Counted from the amount noted in step 0: a start of 0 with 15 for a postcard makes
            // 60.
            const int expected = _supplies_at_start + 4 * Landmarks::SUPPLIES;
            _check("+15 Supplies for each postcard", m.meta.supplies == expected, fmt("%d", int(m.meta.supplies)));
            _check("all four: gold unlocked", _lm->gold_unlocked());
            const std::string msg = _lm->use_compass();
            _check("the compass marks the nearest find", m.waypoint_set && msg.find("m away") != std::string::npos, msg);
            m.restart_run();
            _next();
            return;
        }
        case 3: {
            if (step_t <= 1.0) return;
            // A new run must leave every find unclaimed with its glint showing again.
            std::string wrong;
            _check("a new run puts every find back", all_finds_back(*_lm, &wrong), wrong);
            // Looked up again, since the run was restarted since the last search.
            engine::Node3D* moai = _find("moai");
            engine::Node3D* henge = _find("henge");
            const bool unclaimed = moai && henge && !moai->get_meta("claimed", false).as_bool() &&
                                   !henge->get_meta("claimed", false).as_bool();
            _check("finds are all unclaimed", unclaimed);
            engine::MeshInstance3D* first = nullptr;
            if (p->paddle)
                p->paddle->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
                    // The walk goes on over the other meshes, but the first one found is the one
                    // that is judged.
                    if (!first) first = mi;
                });
            const bool gold_paddle = first && first->has_meta("gold") && first->get_meta("gold").as_bool(true);
            const bool gold_flare = m.threats && m.threats->gold_flare;
            _check("the gold paddle", gold_paddle && gold_flare,
                   fmt("paddle %s flare %s", gold_paddle ? "gold" : "plain", gold_flare ? "gold" : "plain"));
            // The moai was checked as unclaimed just above, so a claim on it now comes from this
            // call. Liberty is not in the list and must stay unclaimed, which shows that restore
            // does not simply mark everything.
            _lm->restore(engine::Variant(engine::Array{"moai", "tower"}));
            engine::Node3D* liberty = _find("liberty");
            _check("claimed finds are saved with the run",
                   moai && moai->get_meta("claimed", false).as_bool() && liberty &&
                       !liberty->get_meta("claimed", false).as_bool());
            if (m.hud && m.hud->landmarks_panel) m.hud->landmarks_panel->open();
            _next();
            return;
        }
        case 4: {
            if (step_t <= 0.3) return;
            LandmarksPanel* page = m.hud ? m.hud->landmarks_panel : nullptr;
            if (!page || !page->grid || !page->progress) {
                _missing("the Landmarks page shows four postcards", "the Landmarks page");
            } else {
                const std::string text = page->progress->get_text();
                // rfind with position 0 tests the start of the text: "4 of 4 found" passes, "14 of
                // 4" does not.
                _check("the Landmarks page shows four postcards",
                       page->grid->get_child_count() == 4 && text.rfind("4 of 4", 0) == 0, text);
                _shot("landmarks_page");
                page->hide();
            }
            // Comes last because the page's count needs the progress made by this run.
            m.meta.reset_all();
            _close();
            return;
        }
        default:
            return;
    }
}

}  // namespace game
