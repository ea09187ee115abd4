/*
 * Poses the world for one named picture at a time, holds the pose for a few seconds, takes the
 * shot and moves on to the next. Both runs share that loop: `_start` fills `queue` from a static
 * table, `_set_up` applies entry `at` or closes once the queue is used up, and `_update` counts
 * `timer`, shoots, advances `at` and calls `_set_up` again. StoryStills looks through a camera it
 * adds under `main`, while FixedViews pins the survivor and the camera rig anew every frame. Water
 * level comes from the day cycle, so the day is set before heights that depend on it.
 */
#include "game/runs/still_runs.h"

#include <algorithm>
#include <cmath>

#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/city/camp_roof.h"
#include "game/city/ladders.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/structures.h"
#include "game/services/platform.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float PI = 3.14159265358979f;

// Keeps table order, not the order of the names in the variable, and silently drops unknown names.
// An unset variable keeps the whole table; a set one that matches nothing gives an empty queue,
// which `_set_up` answers by closing.
template <class T>
std::vector<T> kept(const std::vector<T>& all, const char* env) {
    bool set = false;
    const std::vector<std::string> names = names_from_env(env, set);
    if (!set) return all;
    std::vector<T> out;
    for (const T& x : all)
        if (std::find(names.begin(), names.end(), x.name) != names.end()) out.push_back(x);
    return out;
}

}  // namespace

// An empty variable counts as unset, so `set` is true only when there is text to split. " a, b,,c"
// gives "a", "b" and "c": outer spaces are trimmed and empty items skipped.
std::vector<std::string> names_from_env(const char* name, bool& set) {
    const std::string text = engine::OS::get_env(name);
    set = !text.empty();
    std::vector<std::string> out;
    size_t from = 0;
    // After the last item `comma` equals the text's size, so `from` ends one past it and the loop
    // stops. With "a," the final pass starts exactly at the size, where substr is still legal and
    // yields an empty item.
    while (set && from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        std::string item = text.substr(from, comma - from);
        item.erase(0, item.find_first_not_of(' '));
        // For an item of nothing but spaces the line above has already emptied it; npos + 1 then
        // wraps to 0, and erasing from 0 is still valid.
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) out.push_back(item);
        from = comma + 1;
    }
    return out;
}

// ---- Story stills ----

const std::vector<StoryStills::Still>& StoryStills::STILLS() {
    // Field order is name, day, day fraction, camera, target, flags, helicopter. s6_survive leaves
    // both vectors at zero because the SHOULDER branch of `_set_up` works them out.
    static const std::vector<Still> list = {
        {"s1_storm", 1, 0.4, {-28.0f, 30.0f, 42.0f}, {25.0f, 8.0f, -25.0f}, STORM},
        {"s2_streets", 1, 0.6, {19.0f, 1.4f, -34.0f}, {19.0f, 2.0f, 20.0f}, ABOVE_WATER},
        {"s3_helicopter", 1, 0.7, {-2.0f, 1.7f, 4.0f}, {42.0f, 24.0f, -34.0f}, HELI, {44.0f, 25.0f, -36.0f}},
        {"s4_rising", 3, 0.03, {14.6f, 0.7f, -12.6f}, {0.6f, 6.0f, 1.6f}, ABOVE_WATER},
        {"s5_radio", 1, 0.9, {-2.4f, 1.1f, 2.0f}, {0.6f, 0.4f, -0.8f}, FIRE},
        {"s6_survive", 2, 0.12, engine::Vector3(0.0f), engine::Vector3(0.0f), SURVIVOR | SHOULDER},
        {"a1_under", 2, 0.4, {18.0f, 3.0f, -6.0f}, {24.0f, 6.5f, 2.0f}, NONE},
        {"a2_aerial_dawn", 2, 0.05, {80.0f, 55.0f, 60.0f}, {0.0f, 5.0f, -10.0f}, NONE},
    };
    return list;
}

void StoryStills::_start() {
    shot_rule = ShotRule::Silent;
    closing_name = "STORYSHOTS";
    closing_counts = false;
    if (!main) {
        _close();
        return;
    }
    auto c = std::make_unique<engine::Camera3D>();
    c->set_name("StoryCamera");
    c->fov = 58.0f;
    c->far = 900.0f;
    // Ownership moves into `main`; `camera` is only a borrowed pointer for posing and for taking
    // the view back later.
    camera = main->add_child(std::move(c));
    camera->make_current();
    if (main->hud && main->hud->root) main->hud->root->hide();
    queue = kept(STILLS(), "SHOTS");
    _set_up();
}

// Applies the whole state of one still, including switching off what an earlier still switched on,
// so that any subset chosen through SHOTS looks the same. `camera` must exist by now, hence the
// call at the end of `_start`.
void StoryStills::_set_up() {
    if (at >= queue.size()) {
        _close();
        return;
    }
    const Still& s = queue[at];
    Threats* th = main->threats;
    if (dc) {
        // Comes before the ABOVE_WATER branch reads `level`, so the camera is raised by the level
        // in force for this still.
        dc->set_day(s.day, s.fraction);
        dc->paused = true;
    }
    if (th) {
        if (s.flags & STORM) {
            th->start_storm();
            th->storm_t = 15.0;
        } else if (th->storm_t >= 0.0) {
            // A storm_t of zero or more is taken as a storm in progress. Without this, the storm
            // of s1_storm would carry over into s2_streets.
            th->storm_t = -1.0;
            th->_end_storm_fx();
        }
        // Cleared for every still, even one that wants a helicopter, so that spawning starts from
        // none.
        th->_remove_heli();
        if (s.flags & HELI) {
            th->spawn_heli();
            if (engine::Node3D* h = th->heli.get()) {
                h->set_global_position(s.heli);
                h->look_at(s.heli + engine::Vector3(1.0f, 0.0f, -0.3f));
            }
        }
    }
    if (engine::Node3D* pit = main->camp_pit.get()) _set_fire(*main, pit, (s.flags & FIRE) != 0);
    engine::Vector3 from = s.cam, to = s.target;
    if (p) {
        p->set_visible((s.flags & (SURVIVOR | FIRE)) != 0);
        if (s.flags & FIRE) {
            _place(p->spawn_point + engine::Vector3(0.6f, 0.0f, -0.9f));
            p->facing = 0.6f;
        } else {
            _place(p->spawn_point + engine::Vector3(5.2f, 0.0f, -3.2f));
            // Facing is atan2(x, z) of a ground direction. (14, -9) gives about 2.14 radians, the
            // same heading as `d` in the SHOULDER branch, so camera and survivor look the same
            // way.
            p->facing = std::atan2(14.0f, -9.0f);
        }
        if (s.flags & HELI) {
            from += p->spawn_point;
        }
        if (s.flags & FIRE) {
            const engine::Vector3 pit = main->camp_pit.get() ? main->camp_pit.get()->get_global_position() : engine::Vector3(0.0f);
            from += pit;
            to += pit;
            _place(pit + camp::BY_FIRE);
            // BY_FIRE is the offset from the pit to the survivor, so its negation turns the
            // survivor towards the fire.
            p->facing = std::atan2(-camp::BY_FIRE.x, -camp::BY_FIRE.z);
        }
        if (s.flags & SHOULDER) {
            const engine::Vector3 P = p->spawn_point + Main::MENU_SPOT;
            const engine::Vector3 d = glm::normalize(engine::Vector3(14.0f, 0.0f, -9.0f));
            // d × UP points to the right of the heading. The camera therefore sits 2.8 behind, 1.2
            // to the left and 2.3 above the survivor's spot, aimed at a point 22 ahead, 3 to the
            // right and 5 below it.
            const engine::Vector3 r = glm::cross(d, UP);
            _place(P);
            from = P - d * 2.8f - r * 1.2f + UP * 2.3f;
            to = P + d * 22.0f + r * 3.0f - UP * 5.0f;
        }
    }
    if ((s.flags & ABOVE_WATER) && dc) {
        // Camera and target rise by the same amount, so the viewing angle stays as listed whatever
        // the level.
        from.y += float(dc->level);
        to.y += float(dc->level);
    }
    camera->set_global_position(from);
    camera->look_at(to, UP);
    main->underwater = false;
    timer = 0.0;
}

void StoryStills::_update(double delta) {
    if (closing() || at >= queue.size() || !camera) return;
    timer += delta;
    ++frames;
    if (frames % 15 == 0) {
        // Uses the tree's real frame time when there is a tree, so the printed rate does not
        // depend on `delta`; a zero frame time prints 0 instead of dividing by it.
        const double real = get_tree() ? get_tree()->get_real_delta() : delta;
        say(fmt("frame t=%.1f fps=%d", timer, real > 0.0 ? int(std::lround(1.0 / real)) : 0));
    }
    // Cleared every frame so that no leftover motion carries the survivor out of the pose.
    if (p) p->velocity = engine::Vector3(0.0f);
    if (!camera->is_current()) camera->make_current();
    // The pose settles for three seconds. `_set_up` resets `timer` in the same frame as the shot,
    // so each still is taken once.
    if (timer <= 3.0) return;
    _shot(queue[at].name);
    say(std::string("STORY ") + queue[at].name);
    ++at;
    _set_up();
}

// ---- Fixed views ----

const std::vector<FixedViews::View>& FixedViews::VIEWS() {
    using F = Flag;
    constexpr int L = Player::LAND, S = Player::SWIM, D = Player::DIVE;
    // Yaw is in radians, pitch in degrees. With above_water true the height is an offset from the
    // water level, so -0.6 is 0.6 below the surface; with false it is a world height.
    static const std::vector<View> list = {
        {"v1_foam_from_roof", 2, {9.6f, 13.2f, -4.0f}, L, -1.9f, -32.0f, false, F::None},
        {"v2_avenue_surface", 1, {19.0f, -0.6f, -12.0f}, S, 0.15f, -6.0f, true, F::None},
        {"v3_foam_close", 2, {12.5f, -0.6f, -20.0f}, S, 2.3f, -14.0f, true, F::None},
        {"v4_block_from_alley", 1, {-4.0f, -0.6f, -10.6f}, S, 0.0f, 8.0f, true, F::None},
        {"v5_block_windows_under", 1, {-4.0f, -1.9f, -10.4f}, D, 0.0f, -4.0f, true, F::None},
        {"v6_street_under", 2, {19.0f, 1.4f, -26.0f}, D, 0.5f, -12.0f, false, F::None},
        {"v7_lamps_avenue", 3, {20.0f, -0.6f, 2.0f}, S, 0.0f, 4.0f, true, F::None},
        {"v8_look_up_underwater", 2, {18.0f, -2.6f, -6.0f}, D, 1.2f, 55.0f, true, F::None},
        {"v9_foam_corner", 2, {14.6f, -0.6f, -12.6f}, S, 2.36f, -24.0f, true, F::None},
        {"v10_under_level", 2, {18.0f, -2.0f, -6.0f}, D, 1.2f, 5.0f, true, F::None},
        {"v11_roof_wet", 1, {4.0f, 13.15f, 3.0f}, L, 2.4f, -24.0f, false, F::None},
        {"v12_hardware_sign", 1, {19.0f, -0.6f, -22.0f}, S, -1.2f, 10.0f, true, F::None},
        {"v13_map", 2, {0.6f, 13.15f, 1.4f}, L, -0.4f, -10.0f, false, F::Map},
        {"v14_tower", 1, {9.0f, 13.15f, -4.0f}, L, -1.75f, 12.0f, false, F::None},
        {"v15_heli_hover", 5, {64.0f, 30.15f, -6.0f}, L, -2.5f, 32.0f, false, F::Heli},
        {"v16_looter_raft", 3, {-3.0f, 13.15f, 7.0f}, L, 3.14f, -18.0f, false, F::Raft},
        {"v17_storm_roof", 3, {4.0f, 13.15f, 3.0f}, L, 2.4f, -10.0f, false, F::Storm},
    };
    return list;
}

void FixedViews::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;
    closing_name = "VIEWTEST";
    closing_counts = false;
    queue = kept(VIEWS(), "VIEWS");
    if (dc) dc->speed = 0.0;
    _set_up();
}

void FixedViews::_set_up() {
    if (at >= queue.size() || !main) {
        _close();
        return;
    }
    const View& v = queue[at];
    // Toggles only on a mismatch, so the map opens for v13_map and closes again for the next view.
    if (main->map_on != (v.flag == Flag::Map)) toggle_map(*main);
    if (dc) {
        dc->set_day(v.day);
        dc->speed = 0.0;
    }
    timer = 0.0;
    Threats* th = main->threats;
    if (!th) return;
    if (v.flag == Flag::Heli) {
        th->spawn_heli();
        th->heli_state = "hover";
        th->_drop_rope();
    } else if (v.flag == Flag::Raft) {
        th->spawn_looter();
        if (engine::Node3D* raft = th->raft.get()) {
            const LadderRecord& l = th->looter_ladder;
            // Nine metres out from the foot of the looter's ladder along its `n`, at water level,
            // or at the foot's own height when there is no day cycle.
            const engine::Vector3 b = ladder_bottom(l) + l.n * 9.0f;
            raft->set_global_position({b.x, dc ? float(dc->level) : b.y, b.z});
        }
    } else if (v.flag == Flag::Storm) {
        th->start_storm();
        th->storm_t = 15.0;
    }
}

void FixedViews::_update(double delta) {
    if (closing() || at >= queue.size() || !p) return;
    const View& v = queue[at];
    timer += delta;
    const int want = v.state;
    // LAND accepts any state other than SWIM and DIVE, so the state is not forced again each frame
    // while the survivor is in some other dry one.
    const bool in_state = want == Player::LAND ? (p->state != Player::SWIM && p->state != Player::DIVE) : p->state == want;
    if (!in_state) p->_set_state(want);
    engine::Vector3 pos = v.pos;
    if (v.above_water && dc) pos.y += float(dc->level);
    _place(pos);
    // The rig's yaw and the survivor's facing are half a turn apart, so a yaw of 0 becomes a
    // facing of PI.
    p->facing = v.yaw + PI;
    // The survivor is put back each frame; the reset stops the jump from being blended with the
    // previous position.
    p->reset_physics_interpolation();
    if (rig) {
        rig->yaw = v.yaw;
        rig->pitch = glm::radians(v.pitch_deg);
    }
    if (timer <= 2.5) return;
    const Platform& pf = Platform::get();
    _shot(v.name);
    say(fmt("SHOT %s level=%g under=%s draws=%d prims=%llu", v.name, dc ? dc->level : 0.0, main->underwater ? "true" : "false",
            pf.draw_calls(), static_cast<unsigned long long>(pf.primitives())));
    ++at;
    _set_up();
}

}  // namespace game
