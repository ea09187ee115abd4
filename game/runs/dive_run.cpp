/*
 * Plays a complete dive by script and records a check for each stage, then separately photographs
 * the inside of one building from a table of angles. The dive first turns a building record into a
 * plan of windows and finds, and its update then works through numbered steps that steer the
 * survivor along short routes and press the main action. Most steps have a time limit, so a stage
 * that fails is recorded and the script still moves on. Later steps compare against the loot and
 * carried counts taken in the first one, so the order of the steps matters.
 */
#include "game/runs/dive_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/physics/physics_space.h"
#include "engine/scene/node_3d.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/frame/survival.h"
#include "game/services/platform.h"
#include "game/scavenge/tags.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float ground_dist(const engine::Vector3& a, const engine::Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

engine::Vector3 at_height(engine::Vector3 v, float y) {
    v.y = y;
    return v;
}

// Edges count as inside and the height is ignored, so finds on every floor of a building belong to
// it.
bool inside(const GroundRect& r, const engine::Vector3& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.z >= r.z && p.z <= r.z + r.d;
}

// The items the main node moves into the dive buildings whatever their tables say.
constexpr std::string_view PLACED_ITEMS[] = {"flare_kit", "flare_pistol", "battery"};

}  // namespace

// Picks the dive's targets from the building record: a first-floor window with a find near it, and
// a ground-floor window below it with its own find. Returns nothing if there are fewer than two
// floors, no first-floor window or find, no lower window facing the same way, or no ground-floor
// find.
std::optional<DivePlan> make_dive_plan(const DiveBuilding& b) {
    DivePlan plan;
    const DiveOpening* w1 = nullptr;
    float best = std::numeric_limits<float>::infinity();
    // Has to come before the loop, which reads the record of floor 1 directly.
    if (b.floors.size() < 2) return std::nullopt;
    for (const DiveOpening& o : b.openings) {
        if (o.floor != 1) continue;
        // Window and find are chosen as a pair, the closest of all combinations on the floor, so
        // the swim from one to the other is short. Distance is flat, as both are on the same
        // floor.
        for (const engine::Vector3& l : b.floors[1].loot) {
            const float d = ground_dist(o.p, l);
            if (d < best) {
                best = d;
                w1 = &o;
                plan.l1 = l;
            }
        }
    }
    if (!w1) return std::nullopt;
    plan.wc = w1->p;
    // The opening's direction is two-dimensional; its y is the world's z.
    plan.n = engine::Vector3(w1->n.x, 0.0f, w1->n.y);
    const DiveOpening* w0 = nullptr;
    best = std::numeric_limits<float>::infinity();
    for (const DiveOpening& o : b.openings) {
        // Only a window facing nearly the same way will do, so the survivor can go down the
        // outside without rounding a corner. For unit directions 0.9 allows about 26 degrees; a
        // side wall gives 0 and the opposite wall -1.
        if (o.floor != 0 || o.n.x * plan.n.x + o.n.y * plan.n.z < 0.9f) continue;
        const float d = ground_dist(o.p, plan.wc);
        if (d < best) {
            best = d;
            w0 = &o;
        }
    }
    if (!w0 || b.floors[0].loot.empty()) return std::nullopt;
    plan.wc0 = w0->p;
    best = std::numeric_limits<float>::infinity();
    for (const engine::Vector3& l : b.floors[0].loot) {
        const float d = glm::length(l - plan.wc0);
        if (d < best) {
            best = d;
            plan.l0 = l;
        }
    }
    // Routes run 0.45 below the window's centre: a centre at 4.6 gives a swimming height of 4.15.
    plan.y1 = plan.wc.y - 0.45f;
    plan.y0 = plan.wc0.y - 0.45f;
    return plan;
}

// True for the flare pistol, the battery and whatever the first dive loot table lists. The
// ground-floor check uses this to tell that something in the bag came from the richer, deeper
// stock.
bool deep_find(std::string_view item) {
    if (item == "flare_pistol" || item == "battery") return true;
    const LootTable& ground = Items::DIVE_LOOT().front();
    return std::any_of(ground.begin(), ground.end(), [&](const LootRow& r) { return r.id == item; });
}

// Negative counts are taken as zero, so entries of 2, 0 and -1 make 2 items.
int kit_items(std::span<const KitEntry> kit) {
    int n = 0;
    for (const KitEntry& k : kit) n += std::max(0, k.count);
    return n;
}

// Lists what a fresh run got wrong, and an empty text means it started properly. A run that begins
// on day 2 with 5 of 8 finds gives "day 2, loot 5/8".
std::string restart_faults(const RestartState& s) {
    std::string wrong;
    auto add = [&](const std::string& w) { wrong += (wrong.empty() ? "" : ", ") + w; };
    if (s.day != 1) add(fmt("day %d", s.day));
    if (s.loot != s.loot_at_start) add(fmt("loot %d/%d", s.loot, s.loot_at_start));
    if (s.carried != s.kit) add(fmt("carrying %d, the kit is %d", s.carried, s.kit));
    if (s.breath < Player::BREATH_MAX) add(fmt("breath %.1f", s.breath));
    return wrong;
}

// ---- DiveRun ----

void DiveRun::_route(std::vector<engine::Vector3> points) {
    route = std::move(points);
    // The index goes back to the start together with the new points; an index left over from a
    // longer route would make the new one look finished.
    wi = 0;
}

// Steers towards the current point and returns true once the last is reached. It sets a direction
// and does not move the survivor itself, so it has to be called on each update. Without a survivor
// it reports the route as done, and at the end it zeroes the steering so the survivor does not
// drift on.
bool DiveRun::_follow(float speed) {
    if (!p) return true;
    if (wi >= route.size()) {
        p->steer_3d = engine::Vector3(0.0f);
        return true;
    }
    const engine::Vector3 off = route[wi] - p->get_global_position();
    // A point counts as reached within 0.3. This also means the normalising below never gets a
    // zero vector.
    if (glm::length(off) < 0.3f) {
        ++wi;
        if (wi >= route.size()) {
            p->steer_3d = engine::Vector3(0.0f);
            return true;
        }
        return false;
    }
    p->steer_3d = glm::normalize(off) * speed;
    if (rig) {
        const float g = std::hypot(off.x, off.z);
        // The remainder turns the camera the short way round: from yaw 3.0 to -3.0 the plain
        // difference is -6.0, but it becomes about +0.28, of which 6 percent is applied per call.
        // On nearly vertical legs the heading would be unsteady, so yaw is left alone there.
        if (g > 0.2f) rig->yaw += std::remainder(std::atan2(-off.x, -off.z) - rig->yaw, 2.0f * PI) * 0.06f;
        // Pitch follows 0.6 of the slope with a slight downward bias. Straight down gives 0.6 *
        // -1.57 - 0.15 = -1.09, inside the limits; straight up would give 0.79 and is held at 0.6.
        const float want = std::clamp(0.6f * std::atan2(off.y, std::max(g, 0.01f)) - 0.15f, -1.2f, 0.6f);
        rig->pitch += (want - rig->pitch) * 0.05f;
    }
    return false;
}

// Shoots 49 upward rays on each open floor and returns how many hit nothing, then how many were
// shot. Without a world or a physics space both are 0, which is why the caller also asks for a
// second number above 0.
std::array<int, 2> DiveRun::ceiling_probe() const {
    std::array<int, 2> count{0, 0};
    if (!main) return count;
    const engine::PhysicsSpace* space = engine::PhysicsSpace::of(main);
    if (!space) return count;
    for (const DiveBuilding& b : main->dives) {
        for (int f = 0; f < b.open_floors; ++f) {
            for (int i = 0; i < 7; ++i) {
                for (int j = 0; j < 7; ++j) {
                    // Rays go through the centres of a 7 by 7 grid kept 1 clear of the footprint's
                    // edges. In a building 12 wide the first column is at 1 + 10 * 0.5 / 7, about
                    // 1.7.
                    const float x = b.rect.x + 1.0f + (b.rect.w - 2.0f) * (float(i) + 0.5f) / 7.0f;
                    const float z = b.rect.z + 1.0f + (b.rect.d - 2.0f) * (float(j) + 0.5f) / 7.0f;
                    const engine::Vector3 from(x, float(f) * b.floor_h + 1.2f, z);
                    // The ray runs past the next floor's level. With floors 3 high, the one from
                    // the ground floor starts at 1.2 and ends at 4.7, crossing the ceiling near 3.
                    const engine::Vector3 to = from + engine::Vector3(0.0f, b.floor_h + 0.5f, 0.0f);
                    ++count[1];
                    if (!space->world.intersect_ray(from, to, {.mask = 1}).hit) ++count[0];
                }
            }
        }
    }
    return count;
}

void DiveRun::_dive_shot(const std::string& name) {
    if (!p || !main) return;
    _shot(name, " state=" + std::string(state_name()) + " pos=" + vec_text(p->get_global_position(), 0.01) +
                    fmt(" breath=%.0f under=%s draws=%d", p->breath, main->underwater ? "true" : "false",
                        Platform::get().draw_calls()));
}

bool DiveRun::_bag_has_deep() const {
    if (!sv) return false;
    return std::any_of(sv->bag.begin(), sv->bag.end(), [](const BagSlot& s) { return deep_find(s.id); });
}

std::string DiveRun::_bag_text() const {
    std::vector<std::string> items;
    if (sv)
        for (const BagSlot& s : sv->bag) items.push_back(fmt("%s x%d", s.id.c_str(), s.n));
    return list_text(items);
}

// Assigns each find to the building whose footprint holds it and tests it against that building
// type's tables. The find's own floor is not compared: an item from any floor's table passes, as
// do the specially placed ones. A building without finds fails. The caller makes sure the main
// node exists.
void DiveRun::_stock_check() {
    bool ok = true;
    std::vector<std::string> types;
    for (const DiveBuilding& b : main->dives) {
        types.push_back(b.type);
        std::vector<std::string> finds;
        for (const auto& ref : main->loot) {
            engine::Node3D* n = ref.get();
            if (!n || !inside(b.rect, n->get_global_position())) continue;
            const std::string item = tag_s(n, "item");
            finds.push_back(item);
            bool allowed = std::find(std::begin(PLACED_ITEMS), std::end(PLACED_ITEMS), item) != std::end(PLACED_ITEMS);
            for (int f = 0; f < int(b.floors.size()) && !allowed; ++f)
                for (const LootRow& row : Items::loot_table(b.type, f))
                    if (row.id == item) allowed = true;
            if (!allowed) ok = false;
        }
        if (finds.empty()) ok = false;
        say(fmt("  building %s: %d floors, %d finds %s", b.type.c_str(), int(b.floors.size()), int(finds.size()),
                list_text(finds).c_str()));
    }
    _check("4 enterable buildings, each stocked from its own loot table", ok && main->dives.size() == 4,
           list_text(types));
}

void DiveRun::_start() {
    closing_name = "DIVETEST";
    if (!main) return;
    _stock_check();
    if (dc) {
        dc->set_day(2);
        // The clock is held so the water level stays put while the steps compare positions and
        // times.
        dc->paused = true;
    }
    // Without a dive record, or with one that gives no plan, the plan stays empty and the first
    // update reports it and closes the run.
    if (main->dive_info) plan = make_dive_plan(*main->dive_info);
    if (plan)
        say("DIVE PLAN window=" + vec_text(plan->wc) + " n=" + vec_text(plan->n) + " ground window=" +
            vec_text(plan->wc0) + " l1=" + vec_text(plan->l1) + " l0=" + vec_text(plan->l0));
}

void DiveRun::_update(double delta) {
    if (closing()) return;
    if (!main || !p || !sv || !dc || !plan) {
        _missing("the dive run", !plan ? "a dive record with a first-floor window, a find and a window below"
                                       : "the survivor or the day cycle");
        _close();
        return;
    }
    Main& m = *main;
    const DivePlan& pl = *plan;
    const engine::Vector3 pos = p->get_global_position();
    log_t += delta;
    if (log_t >= 1.0) {
        log_t = 0.0;
        say(fmt("t=%.0f step=%d state=%s pos=%s breath=%.1f ctx=%s under=%s", t, step, state_name(),
                vec_text(pos, 0.1).c_str(), p->breath, ctx().c_str(), m.underwater ? "true" : "false"));
    }
    // Signed distance along the window's outward direction: negative is indoors. It asks for more
    // than 0.8 past the window, so a survivor stuck in the opening does not count, while one at
    // the route's end, 1.4 in, does.
    auto in_wall = [&](const engine::Vector3& w) { return glm::dot(pos - w, pl.n) < -0.8f; };
    // Taken before the step acts. The steps that press for a grab count again afterwards, because
    // this number would not include the new find.
    const int carried = m.carried_count();
    switch (step) {
        case 0: {
            // For the first 0.3 s the survivor is put in place again on each update, 2.6 outside
            // the window and 0.6 under the water level. The loot total and the carried count are
            // taken here, before anything is picked up.
            if (step_t <= 0.3) {
                loot_total = 0;
                for (const auto& ref : m.loot) loot_total += ref.get() ? 1 : 0;
                base = carried;
                const engine::Vector3 at =
                    engine::Vector3(pl.wc.x, float(dc->level) - 0.6f, pl.wc.z) + pl.n * 2.6f;
                _place(at, std::atan2(pl.n.x, pl.n.z));
                // Keeps the jump to the new place from being drawn as a slide.
                p->reset_physics_interpolation();
                return;
            }
            if (step_t <= 1.5) return;
            const std::array<int, 2> probe = ceiling_probe();
            _check("no openings between floors: every ceiling is solid", probe[0] == 0 && probe[1] > 0,
                   fmt("%d of %d probes open", probe[0], probe[1]));
            _dive_shot("01_surface_at_block");
            _check("dive offered in deep water", p->state == Player::SWIM && ctx() == "DIVE",
                   std::string(state_name()) + " / " + ctx());
            press_main();
            // Two points straight through the window, one 1.3 outside and one 1.4 inside, so the
            // survivor is lined up with the opening before going in.
            _route({at_height(pl.wc + pl.n * 1.3f, pl.y1), at_height(pl.wc - pl.n * 1.4f, pl.y1)});
            _next();
            return;
        }
        case 1: {
            const bool done = _follow();
            if (step_t > 1.2) _dive_shot("02_underwater_window");
            // When time runs out the check is still made with the position reached, so a blocked
            // window shows up as a failure and the script goes on.
            const bool late = step_t > 20.0;
            if (!done && !late) return;
            _check("swam in through a broken window", p->state == Player::DIVE && m.underwater && in_wall(pl.wc),
                   vec_text(pos, 0.1));
            _route({pl.l1 + engine::Vector3(0.0f, 0.15f, 0.0f)});
            _next();
            return;
        }
        case 2: {
            _follow();
            if (step_t > 1.0) _dive_shot("03_first_floor");
            if (ctx() == "GRAB") {
                _dive_shot("04_find_glint");
                press_main();
                _check("grabbed a first-floor find", m.carried_count() > base, _bag_text());
            } else if (step_t > 20.0) {
                _check("grabbed a first-floor find", false, "ctx " + ctx());
            } else {
                return;
            }
            // Back out through the upper window, down the outside, and in through the lower one.
            // Both outer points are 1.4 clear of the wall.
            _route({at_height(pl.wc - pl.n * 1.4f, pl.y1), at_height(pl.wc + pl.n * 1.4f, pl.y1),
                    at_height(pl.wc0 + pl.n * 1.4f, pl.y0), at_height(pl.wc0 - pl.n * 1.4f, pl.y0)});
            _next();
            return;
        }
        case 3: {
            const bool done = _follow(0.95f);
            // From index 2 on the first two points are behind it, so the survivor is outside and
            // on its way down.
            if (wi >= 2 && step_t > 0.4) _dive_shot("05_down_the_wall");
            if (done) {
                _check("swam down the outside to a ground-floor window and in", pos.y < 2.0f && in_wall(pl.wc0),
                       fmt("y %.2f", pos.y));
            } else if (step_t > 25.0) {
                _check("swam down the outside to a ground-floor window and in", false, vec_text(pos, 0.1));
            } else {
                return;
            }
            _route({pl.l0 + engine::Vector3(0.0f, 0.1f, 0.0f)});
            _next();
            return;
        }
        case 4: {
            _follow();
            const char* name = "grabbed a ground-floor find (deeper = parts/medicine)";
            if (ctx() == "GRAB") {
                _dive_shot("06_ground_floor");
                press_main();
                // Two more than at the start means both grabs worked, and the bag must hold a
                // ground-floor kind of item too.
                _check(name, m.carried_count() >= base + 2 && _bag_has_deep(), _bag_text());
            } else if (step_t > 15.0) {
                _check(name, false, "ctx " + ctx());
            } else {
                return;
            }
            // The route ends 1.5 outside, well past the 0.8 that the next step asks for.
            _route({at_height(pl.wc0 - pl.n * 1.4f, pl.y0), at_height(pl.wc0 + pl.n * 1.5f, pl.y0)});
            _next();
            return;
        }
        case 5: {
            const bool done = _follow(0.95f);
            const char* name = "found the way back out";
            if (done) {
                p->steer_3d = engine::Vector3(0.0f);
                _check(name, glm::dot(pos - pl.wc0, pl.n) > 0.8f, fmt("air left %.1f s", p->breath));
            } else if (step_t > 25.0) {
                _check(name, false, vec_text(pos, 0.1));
            } else {
                return;
            }
            _next();
            return;
        }
        case 6: {
            const char* name = "surfaced with both finds and air to spare";
            // The offer is checked once, on the step's first frame: a survivor that is no longer
            // diving by then (or already rising by itself) was never offered SURFACE, and fails.
            if (!mark.count("surface_asked")) {
                mark["surface_asked"] = 1.0;
                const bool diving = p->state == Player::DIVE && !p->auto_surface;
                _check("surface offered under water", diving && ctx() == "SURFACE",
                       diving ? ctx() : std::string("not diving: ") + state_name());
            }
            // Pressed again on each update until the rise has begun; after that it stops, so the
            // button is not used for something else on the way up.
            if (p->state == Player::DIVE && !p->auto_surface) press_main();
            if (p->state == Player::SWIM) {
                _check(name, carried >= base + 2 && p->breath > 0.0f && !m.underwater,
                       fmt("air %.1f s, finds %d", p->breath, carried - base));
            } else if (step_t > 15.0) {
                _check(name, false, state_name());
            } else {
                return;
            }
            _next();
            return;
        }
        case 7: {
            if (!mark.count("refilled")) {
                if (step_t > 1.0) _dive_shot("07_surfaced");
                // Waits until the breath is within 0.5 of full, but no longer than 9 s, and then
                // the check records the result either way.
                if (p->breath < p->breath_max - 0.5f && step_t <= 9.0) return;
                _check("air refills at the surface", p->breath >= Player::BREATH_MAX - 0.5f,
                       fmt("%.1f after %.1f s", p->breath, step_t));
                // Holds the time of the refill and also marks it as done; the new dive gets 3 s
                // counted from here.
                mark["refilled"] = step_t;
            }
            // Dive again. Floating junk that drifted within reach is offered before the dive, as
            // it is to a player: take it and press again (a few presses at most).
            if (p->state != Player::DIVE && step_t - mark["refilled"] < 3.0) {
                if (ctx() != "DIVE" && !ctx().empty()) say("  " + ctx() + " offered before DIVE, taken");
                press_main();
                return;
            }
            _route({at_height(pl.wc + pl.n * 1.3f, pl.y1), at_height(pl.wc - pl.n * 1.6f, pl.y1)});
            _next();
            return;
        }
        case 8: {
            // At the end of the route the survivor keeps pushing upwards, which holds it under the
            // ceiling inside the building while the air runs out.
            if (_follow()) p->steer_3d = engine::Vector3(0.0f, 0.6f, 0.0f);
            // Cuts the remaining air to 4 after 3 s so the step does not wait for a full breath to
            // drain. Lower values are left alone and run down by themselves.
            if (p->state == Player::DIVE && step_t > 3.0 && p->breath > 4.0f) p->breath = 4.0f;
            if (p->breath < 1.5f) _dive_shot("08_out_of_air");
            const char* name = "air runs out under a ceiling -> run over";
            if (p->state == Player::DROWN) {
                _check(name, m.run_result == "OUT OF AIR", m.run_result);
                p->steer_3d = engine::Vector3(0.0f);
            } else if (step_t > 40.0) {
                _check(name, false, fmt("%s breath %.1f", state_name(), p->breath));
            } else {
                return;
            }
            _next();
            return;
        }
        case 9: {
            if (step_t > 1.5) _dive_shot("09_run_over");
            const char* name = "new run: day 1, loot restocked, finds cleared";
            // Waits until the survivor stands on land and the run-over timer is negative, so the
            // counts are not read in the middle of the restart. The loot is counted as in the
            // first step, by live references, which makes the two numbers comparable.
            if (p->state == Player::LAND && step_t > 1.0 && m.run_over_t < 0.0) {
                int loot = 0;
                for (const auto& ref : m.loot) loot += ref.get() ? 1 : 0;
                // The new run starts with the kit of the survivor chosen for it, whoever that is.
                const RestartState s{.day = dc->day,
                                     .loot = loot,
                                     .loot_at_start = loot_total,
                                     .carried = m.carried_count(),
                                     .kit = kit_items(m.meta.survivor_def().kit),
                                     .breath = p->breath};
                const std::string wrong = restart_faults(s);
                _check(name, wrong.empty(), fmt("loot %d/%d", loot, loot_total) + (wrong.empty() ? "" : "; " + wrong));
            } else if (step_t > 8.0) {
                _check(name, false);
            } else {
                return;
            }
            _next();
            return;
        }
        default:
            _close();
            return;
    }
}

// ---- InteriorViews ----

const DiveBuilding* interior_view_building(const std::vector<DiveBuilding>& dives,
                                           const std::optional<DiveBuilding>& dive_info) {
    // Searches from the end, so the last apartment building wins. Failing that, the third building
    // is taken, then the separate dive record, then null. The pointer leads into the caller's own
    // data and holds only while that is unchanged, so the update asks for it afresh each time.
    for (auto it = dives.rbegin(); it != dives.rend(); ++it)
        if (it->type == "apartments") return &*it;
    if (dives.size() > 2) return &dives[2];
    return dive_info ? &*dive_info : nullptr;
}

void InteriorViews::_start() {
    // Every view is saved under its own name; the folder's text is used as given.
    shot_rule = ShotRule::Every;
    shots_need_folder = false;
}

void InteriorViews::_update(double /*delta*/) {
    if (closing()) return;
    const DiveBuilding* b = main ? interior_view_building(main->dives, main->dive_info) : nullptr;
    if (!b || !p || !rig || !dc) {
        say("P4SHOTS no dive building to look into");
        if (get_tree()) get_tree()->quit(0);
        return;
    }
    // The viewpoint is 30 percent in from the low corner on both sides: 6 and 3 in for a 20 by 10
    // footprint.
    const engine::Vector3 c(b->rect.x + 0.3f * b->rect.w, 0.0f, b->rect.z + 0.3f * b->rect.d);
    switch (step) {
        case 0:
            if (step_t <= 0.6) return;
            dc->set_day(2, 0.3);
            dc->speed = 0.01;
            // The survivor is given the level after the day is set, so it gets the new day's water
            // and not the old.
            p->set_water(float(dc->level));
            _next();
            return;
        case 1: {
            if (view >= int(VIEWS.size())) {
                if (get_tree()) get_tree()->quit(0);
                return;
            }
            const View& v = VIEWS[size_t(view)];
            // The dive state is set directly, without swimming there, and full air goes with it.
            // The height adds 3 to the view's own and takes off 0.45: a view height of 1.5 puts
            // the survivor at 4.05.
            p->_set_state(Player::DIVE);
            p->breath = p->breath_max;
            _place(c + engine::Vector3(0.0f, 3.0f + v.height - 0.45f, 0.0f));
            p->reset_physics_interpolation();
            rig->yaw = v.yaw;
            rig->pitch = v.pitch_deg * PI / 180.0f;
            _next();
            return;
        }
        case 2: {
            // Air is topped up on each update, so waiting for the camera to settle uses none of
            // it.
            p->breath = p->breath_max;
            if (step_t <= 1.2) return;
            const engine::Vector3 cam = rig->camera ? rig->camera->get_global_position() : engine::Vector3(0.0f);
            say(fmt("view %d dist %.2f indoor %.2f shoulder %.2f cam %s body %s", view, rig->dist, rig->indoor_k,
                    rig->shoulder_y, vec_text(cam).c_str(), vec_text(p->get_global_position()).c_str()));
            _shot(fmt("in_%d", view));
            // Advanced only after the picture has been named by the old number. The step is then
            // set back by hand, with its timer, so steps 1 and 2 alternate until the table of
            // views is used up.
            ++view;
            step = 1;
            step_t = 0.0;
            return;
        }
        default:
            return;
    }
}

}  // namespace game
