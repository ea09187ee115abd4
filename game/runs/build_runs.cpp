/*
 * Plays two scripted runs against the building code: one lays a plank bridge and walks it three
 * times before the flood takes it, the other takes structures through preview, refusal, rotation,
 * cancelling and placing. Both act through the survivor's own buttons and stick where they can,
 * then compare the bag, the nodes in main and the preview's state with what was noted before the
 * press. The cases build on each other, since planks, position and camera yaw left by one are the
 * starting point of the next. The small counting functions at the top look only at nodes that
 * still exist.
 */
#include "game/runs/build_runs.h"

#include <cmath>

#include "engine/render/geometry_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/tags.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

}  // namespace

// Counts references that still lead to a node, not the length of the list, because an entry can
// outlast its bridge: three entries with one gone give 2.
int standing_bridges(const Main& m) {
    int n = 0;
    for (const auto& b : m.bridges)
        if (b.get()) ++n;
    return n;
}

// Searches from the back, where new structures are added, and passes over entries whose node is
// gone. Null when none is left.
engine::Node3D* newest_structure(const Main& m) {
    for (auto it = m.structures.rbegin(); it != m.structures.rend(); ++it)
        if (it->get()) return it->get();
    return nullptr;
}

int structure_total(const Main& m) {
    int n = 0;
    for (const auto& s : m.structures)
        if (s.get()) ++n;
    return n;
}

// Finds ghosts by node name among main's direct children, so it also catches one that build mode
// no longer points to.
int ghost_count(const Main& m) {
    int n = 0;
    for (engine::Node* c : m.get_children())
        if (c && c->get_name() == "BuildGhost") ++n;
    return n;
}

// Signed difference wrapped into -PI to PI, so angles either side of a full turn compare as close:
// 6.2 and 0.1 differ by 6.1, which comes back as about -0.18.
float angle_diff(float a, float b) { return std::remainder(a - b, 2.0f * PI); }

// ---- The plank bridge ----

void BridgeRun::_start() {
    // The clock is stopped so that the water stays at its day 1 level during the crossings.
    if (dc) {
        dc->set_day(1);
        dc->paused = true;
    }
}

// Jumps to a given step and restarts its clock. Needed because this run's order is 0, 10, 1, 2,
// 20, 21, 3, 4, 5, which _next() alone can't follow.
void BridgeRun::_go(int to) {
    step = to;
    step_t = 0.0;
}

// Logs the walk at most once per quarter of step_t, whatever the frame rate. At 0.30 and 0.45 the
// quarter is 1 both times, so the second call returns; at 0.50 it is 2 and a line is written.
void BridgeRun::_walk_line() {
    const int quarter = int(std::floor(step_t * 4.0));
    if (mark.count("walk_q") && int(mark["walk_q"]) == quarter) return;
    mark["walk_q"] = quarter;
    const engine::Vector2 in = p->_input_vec();
    say(fmt("  walk t=%.2f pos=%s vel=%s floor=%s wall=%s ceil=%s fang=%.1f inp=(%.2f, %.2f) st=%s", step_t,
            vec_text(p->get_global_position()).c_str(), vec_text(p->velocity).c_str(), p->is_on_floor() ? "true" : "false",
            p->is_on_wall() ? "true" : "false", p->is_on_ceiling() ? "true" : "false",
            double(p->get_floor_angle() / DEG), double(in.x), double(in.y), state_name()));
}

void BridgeRun::_update(double /*delta*/) {
    if (!main || !p || !dc || !sv) {
        _missing("BRIDGE offered on the second button", "survivor, day or needs");
        _close();
        return;
    }
    const engine::Vector3 pos = p->get_global_position();
    auto where = [&] { return vec_text(pos, 0.1) + " " + state_name(); };
    switch (step) {
        case 0: {
            // Placed anew on each frame of this step, first out at z -8.2 and from 0.35 on back at
            // -6.9. The second button is read at the first spot, the main button at the other.
            _place(step_t < 0.35 ? engine::Vector3(1.5f, 13.15f, -8.2f) : engine::Vector3(1.5f, 13.15f, -6.9f), 0.0f);
            p->facing = PI;
            if (rig) rig->pitch = -12.0f * DEG;
            // The step runs for many frames, so the mark keeps the planks to a single pair. More
            // than two would break the later check that the bridge used them all.
            if (!mark.count("planks")) {
                mark["planks"] = 1;
                sv->add("plank", 2, true);
            }
            if (step_t > 0.3 && step_t < 0.34) alt_seen = alt();
            if (step_t < 0.6) return;
            const std::string& c = ctx();
            _check("the main button never builds a bridge by itself",
                   c.find("BRIDGE") == std::string::npos && c.find("PLANK") == std::string::npos, c);
            _check("BRIDGE offered on the second button", alt_seen == "BRIDGE", alt_seen);
            press_second();
            _check("BRIDGE shows a preview first (nothing built)",
                   main->bridge_mode && standing_bridges(*main) == 0 && main->bridge_preview.get() != nullptr);
            _go(10);
            return;
        }
        case 10:
            // He is no longer placed each frame, so his speed is zeroed to keep him still while
            // the preview is up.
            p->velocity = engine::Vector3(0.0f);
            if (step_t > 0.2) _shot("b0_preview");
            if (step_t < 0.3) return;
            _check("then the main button says PLACE BRIDGE", ctx() == "PLACE BRIDGE", ctx());
            press_main();
            _check("bridge built for 2 planks", standing_bridges(*main) == 1 && sv->count("plank") == 0);
            _check("preview gone", main->bridge_preview.get() == nullptr && !main->bridge_mode);
            _go(1);
            return;
        case 1:
            if (step_t < 0.6) return;
            _shot("b1_bridge");
            _go(2);
            return;
        case 2:
            // With yaw held at 0, pushing the stick to negative y walks towards -z, over the
            // bridge. The yaw is set again each frame so that a turning camera can't bend the
            // path.
            _stick({0.0f, -0.7f});
            if (rig) rig->yaw = 0.0f;
            _walk_line();
            if (step_t > 2.2) _shot("b2_crossing");
            // Ends on arrival or after 12, so a survivor who is stuck or has fallen fails the
            // check instead of hanging the run. The height test is what proves the crossing: the
            // far roof lies above 14.8, the camp roof at 13.15.
            if (pos.z < -14.0f || step_t > 12.0) {
                _stick({0.0f, 0.0f});
                _check("walked across onto the apartments' roof",
                       p->state == Player::LAND && pos.y > 14.8f && pos.z < -12.6f, where());
                _go(20);
            }
            return;
        case 20:
            // Back towards +z with a little sideways push, so this crossing is not perfectly
            // straight either.
            _stick({0.18f, 0.7f});
            if (rig) rig->yaw = 0.0f;
            if (pos.z > -5.5f || step_t > 12.0) {
                _stick({0.0f, 0.0f});
                _check("walked back across onto the camp roof",
                       p->state == Player::LAND && std::abs(pos.y - 13.15f) < 0.2f && pos.z > -6.5f, where());
                _go(21);
            }
            return;
        case 21:
            // Once, on the step's first frame whatever the frame rate: back near the centre line.
            if (!mark.count("angle_start")) {
                mark["angle_start"] = 1;
                p->teleport({1.9f, pos.y, pos.z});
            }
            // A full push, against 0.7 on the first crossing, with a slight sideways part to cross
            // at a slant.
            _stick({-0.1f, -1.0f});
            if (rig) rig->yaw = 0.0f;
            if (pos.z < -14.0f || step_t > 10.0) {
                _stick({0.0f, 0.0f});
                _check("ran across at an angle", pos.y > 14.8f && pos.z < -12.6f, vec_text(pos, 0.1));
                _go(3);
            }
            return;
        case 3:
            if (step_t < 0.5) return;
            _check("no second bridge offered where a bridge already is", alt() != "BRIDGE");
            dc->set_day(4);
            // Set again after the day is changed, so that the clock stands still on the new day
            // too.
            dc->paused = true;
            _next();
            return;
        case 4:
            if (step_t < 0.5) return;
            _check("bridge survives day 4", standing_bridges(*main) == 1);
            dc->set_day(7);
            dc->paused = true;
            _next();
            return;
        case 5:
            if (step_t < 0.5) return;
            _check("bridge lost when the camp roof floods (day 7)", standing_bridges(*main) == 0);
            _close();
            return;
        default:
            _close();
    }
}

// ---- The build preview ----

void BuildPreviewRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Every;
    if (main) main->auto_restart = false;
}

// Puts the survivor down at rest: land state first, then place and yaw, with the stick centred so
// that nothing carries him off the spot. The fixed camera pitch leaves yaw as the only thing
// _search() varies.
void BuildPreviewRun::_stand(const engine::Vector3& at, float yaw) {
    if (!p) return;
    p->_set_state(Player::LAND);
    _place(at, yaw);
    _stick({0.0f, 0.0f});
    if (rig) rig->pitch = -22.0f * DEG;
}

// Turns the camera through 16 directions, 22.5 degrees apart, and updates the preview at each
// until it is as wanted; k = 4 is a quarter turn. An empty reason means the spot is good. Returns
// the yaw found, or -1, which no real result can equal as they start at 0. The camera and preview
// stay at the last direction tried, so callers can read b->reason straight after.
float BuildPreviewRun::_search(bool want_green, std::vector<std::string>* notes) {
    BuildMode* b = main->build;
    for (int k = 0; k < 16; ++k) {
        const float yaw = 2.0f * PI * float(k) / 16.0f;
        if (rig) rig->yaw = yaw;
        b->update();
        if (notes) notes->push_back(fmt("%d:%s", k, b->reason.c_str()));
        if (b->reason.empty() == want_green) return yaw;
    }
    return -1.0f;
}

// Compares the material object itself, not its colour, and takes the first piece of geometry as
// speaking for the whole ghost. False when there is no ghost, no geometry or no such material.
bool BuildPreviewRun::_ghost_drawn_with(bool ok) const {
    BuildMode* b = main->build;
    engine::Node3D* g = b->ghost.get();
    if (!g) return false;
    engine::GeometryInstance3D* first = nullptr;
    // The visit goes on through all descendants, so the test keeps only the first one.
    g->for_each_descendant<engine::GeometryInstance3D>([&](engine::GeometryInstance3D* gi) {
        if (!first) first = gi;
    });
    const auto& want = ok ? b->mat_ok : b->mat_bad;
    return first && want && first->material_override == want;
}

void BuildPreviewRun::_update(double /*delta*/) {
    if (!main || !p || !dc || !sv || !main->build) {
        _missing("an open spot is green", "survivor, day, needs or build mode");
        _close();
        return;
    }
    BuildMode* b = main->build;
    switch (step) {
        case 0:
            if (step_t < 1.0) return;
            dc->set_day(1, 0.3);
            dc->speed = 0.0;
            // Remembered as the known good standing place; step 4 uses it to find the roof he is
            // on.
            home = p->get_global_position();
            // Emptied first so that the counts checked later are exact: 10 planks and 2 fuel, of
            // which the campfire takes 4 and 1, leaving 6 and 1 in step 3.
            sv->bag.clear();
            for (const auto& [id, n] : std::initializer_list<std::pair<const char*, int>>{
                     {"plank", 10}, {"fuel", 2}, {"cloth", 4}, {"rope", 3}, {"plastic", 3}})
                sv->add(id, n, true);
            _stand(home, 0.0f);
            _next();
            return;
        case 1: {
            if (step_t < 0.3) return;
            b->begin("campfire");
            green_yaw = _search(true);
            if (rig && green_yaw >= 0.0f) rig->yaw = green_yaw;
            _check("craft wheel starts a preview, nothing used yet",
                   b->active && b->ghost.get() && sv->count("plank") == 10 && sv->count("fuel") == 2);
            _check("an open spot is green", green_yaw >= 0.0f && b->reason.empty(),
                   fmt("yaw %.2f reason '%s'", double(green_yaw), b->reason.c_str()));
            _next();
            return;
        }
        case 2:
            if (step_t < 0.8) return;
            _check("main button says PLACE", ctx() == "PLACE" && alt() == "CANCEL", fmt("%s / %s", ctx().c_str(), alt().c_str()));
            _check("ghost shows the green glass", b->ghost.get() && b->ghost.get()->is_visible_in_tree() && _ghost_drawn_with(true));
            _shot("place_green");
            // Noted before the press, because placing ends the preview. Step 3 compares the
            // finished campfire with these.
            spot = b->spot;
            structures_before = structure_total(*main);
            press_main();
            _next();
            return;
        case 3: {
            if (step_t < 0.4) return;
            engine::Node3D* s = newest_structure(*main);
            const engine::Vector3 at = s ? s->get_global_position() : engine::Vector3(0.0f);
            _check("PLACE builds it where the preview was",
                   structure_total(*main) == structures_before + 1 && s && glm::length(at - spot) < 0.05f,
                   fmt("%s vs %s", vec_text(at).c_str(), vec_text(spot).c_str()));
            _check("materials used on PLACE", sv->count("plank") == 6 && sv->count("fuel") == 1 && !b->active);
            _check("no ghost left behind", ghost_count(*main) == 0, fmt("%d", ghost_count(*main)));
            b->begin("lean_to");
            // Looks for a direction where the lean-to does not fit and leaves the preview there,
            // ready for the refused press in step 4.
            const float red = _search(false);
            _check("a bad spot is red with a reason", red >= 0.0f && !b->reason.empty(), b->reason);
            _next();
            return;
        }
        case 4: {
            if (step_t < 0.8) return;
            _check("ghost turns red", _ghost_drawn_with(false));
            _shot("place_red");
            const int before = structure_total(*main);
            press_main();
            // A refused press must also keep the preview open, so the player can go on looking for
            // a place. The 6 planks are those left after the campfire.
            _check("PLACE on a red spot builds nothing",
                   structure_total(*main) == before && b->active && sv->count("plank") == 6);
            engine::Vector3 stand = home;
            for (const NearRoof& r : main->near_roofs) {
                const GroundRect& g = r.rect;
                // Skips roofs that don't contain the starting place. On the one that does, he
                // moves to the middle, where a lean-to has the most room: x 2 and width 10 give 7.
                // If none matches he stays at home.
                if (home.x < g.x || home.x > g.x + g.w || home.z < g.z || home.z > g.z + g.d) continue;
                say(fmt("  camp roof rect [%.2f, %.2f, %.2f, %.2f]", double(g.x), double(g.z), double(g.w), double(g.d)));
                stand = {g.x + g.w * 0.5f, home.y, g.z + g.d * 0.5f};
            }
            stand.y = home.y + 0.05f;
            _stand(stand, 0.0f);
            b->update();
            std::vector<std::string> notes;
            // The result is not needed: the search leaves the preview on the first good direction,
            // and the notes tell in the log why the others were refused.
            _search(true, &notes);
            std::string joined;
            for (size_t i = 0; i < notes.size(); ++i) joined += (i ? ", " : "") + notes[i];
            say("  lean-to search: " + joined);
            const float old_yaw = b->yaw;
            // Each tap turns it by 45 degrees. The check goes through angle_diff(), so a yaw that
            // wraps from 5.50 to 0.79 still counts as a quarter turn.
            b->rotate_step();
            b->rotate_step();
            b->update();
            _check("ROTATE turns it 90° in two taps", std::abs(angle_diff(b->yaw - old_yaw, PI / 2.0f)) < 0.01f,
                   fmt("%.2f -> %.2f", double(old_yaw), double(b->yaw)));
            _next();
            return;
        }
        case 5: {
            if (step_t < 0.6) return;
            _shot("place_rotated");
            // The turned lean-to may no longer fit. That is recorded as a failed check with its
            // reason, and the script carries on with the cancel test.
            if (b->reason.empty()) {
                const float yaw = b->yaw;
                press_main();
                engine::Node3D* s = newest_structure(*main);
                const float built = float(tag_f(s, "yaw", 1000.0));
                _check("lean-to built at the turned angle",
                       s && tag_s(s, "kind") == "lean_to" && std::abs(angle_diff(built, yaw)) < 0.01f);
            } else {
                _check("lean-to spot found after rotating", false, b->reason);
            }
            b->begin("boiler");
            // Read just before cancelling, so the check doesn't depend on what the lean-to used.
            // One ghost is still allowed, as this is looked at in the same frame as the cancel.
            const int planks = sv->count("plank");
            alt_interact(*main, "CANCEL", *p);
            _check("CANCEL backs out, nothing used", !b->active && sv->count("plank") == planks && ghost_count(*main) <= 1);
            sv->add("plank", 6, true);
            sv->add("rope", 2, true);
            sv->add("plastic", 1, true);
            // Moves him to the roof's edge, where the raft's preview should fall on the water
            // instead of the roof.
            _stand({10.35f, 13.15f, 6.0f}, 3.0f * PI / 2.0f);
            p->facing = PI / 2.0f;
            _next();
            return;
        }
        case 6: {
            if (step_t < 0.6) return;
            b->begin("raft");
            b->update();
            const float surface = float(dc->surface());
            // The height shows that the preview found the water: it must lie within 0.2 of the
            // day's surface, well below the roof he stands on.
            _check("raft previews on the water below the edge",
                   b->active && b->reason.empty() && b->spot_set() && std::abs(b->spot.y - surface) < 0.2f,
                   fmt("reason '%s' spot %s", b->reason.c_str(), vec_text(b->spot).c_str()));
            _next();
            return;
        }
        case 7: {
            if (step_t < 0.8) return;
            _shot("place_raft");
            press_main();
            _check("raft placed", main->raft.get() != nullptr && !b->active);
            // Exactly what one campfire costs, so the new preview doesn't start short of
            // materials. He is then put in the water without pressing anything, and step 8 expects
            // the preview to have closed by itself.
            sv->add("plank", 4, true);
            sv->add("fuel", 1, true);
            b->begin("campfire");
            p->_set_state(Player::SWIM);
            _place({20.0f, float(dc->surface()) - 0.3f, -14.0f});
            _next();
            return;
        }
        case 8:
            if (step_t < 0.3) return;
            _check("leaving the roof cancels the preview", !b->active);
            _close();
            return;
        default:
            _close();
    }
}

}  // namespace game
