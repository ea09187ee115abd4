// The character-shot run's view rows: the start they share, the families' stagings and cameras,
// and the facade details, ladders, dawn surge, camp previews and shop interiors; then the people:
// the stranded survivors staged, head close-ups, the survivor's clothes wet and dry, and its breath
// in the cold night air.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/skeleton_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "game/city/fire_escapes.h"
#include "game/city/floating_junk.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/capture_kit.h"
#include "game/runs/char_shot_run.h"
#include "game/scavenge/structures.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {

namespace {

// Side axes in these views come from cross(forward, UP), which gives the right-hand side: a
// forward of (0, 0, 1) yields (-1, 0, 0). Swapping the two arguments would mirror every camera
// offset built on such an axis.
constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float PI = 3.14159265358979f;

engine::Vector3 unit(const engine::Vector3& v) { return unit_or(v, {0.0f, 0.0f, 1.0f}); }

// Height is left out, so a mark high on a wall ranks the same as one at street level. Given a
// point it measures from the world's centre; given the difference of two points it measures their
// separation on the ground.
float flat_dist(const engine::Vector3& a) { return std::sqrt(a.x * a.x + a.z * a.z); }

bool any_prefix(std::string_view name, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (name.starts_with(p)) return true;
    return false;
}

// The fx rows are matched by their full names because "fx_body" shares the prefix but is staged
// with the people. A new "fx_" row has to be added here, or it falls through to the town views.
bool is_fx_row(std::string_view name) {
    return name == "fx_escape" || name == "fx_junk" || name == "fx_spray" || name == "fx_cables" || name == "fx_escape2" ||
           any_prefix(name, {"ladder_", "surge_", "pv_", "int_"});
}

bool is_people_row(std::string_view name) { return any_prefix(name, {"str_", "npc_", "wet_"}) || name == "fx_body"; }

bool is_menu_spot_row(std::string_view name) { return any_prefix(name, {"ico_", "act_", "ld_", "mn_"}); }

// "str_" rows do not match here, since their third character is "r" and not the underscore.
bool is_story_row(std::string_view name) { return name.starts_with("st_"); }

// The spray marks or the fire-escape landings ordered by their distance from the world's centre.
std::vector<engine::Transform3D> by_distance(std::vector<engine::Transform3D> xs) {
    // The stable sort keeps marks at equal distances in the order they were given, so the same
    // input gives the same pick each time.
    std::stable_sort(xs.begin(), xs.end(), [](const engine::Transform3D& a, const engine::Transform3D& b) {
        return flat_dist(a.origin) < flat_dist(b.origin);
    });
    return xs;
}

// Keeps the first face met while walking the descendants; later ones are visited but ignored. A
// null node, or one with no face below it, gives null, so callers test the result before using it.
FaceRig* face_under(engine::Node* n) {
    FaceRig* found = nullptr;
    if (n)
        n->for_each_descendant<FaceRig>([&found](FaceRig* f) {
            if (!found) found = f;
        });
    return found;
}

}  // namespace

// ---- Views: the shared start and the families ----

bool CharShotRun::_stage_view() {
    // Returns false when the row's subject is not in the world, after the staging has noted the
    // skip. The shared start runs first, so a family's staging overrides it and not the other way
    // round. The HUD stays up for the town rows alone.
    const std::string_view name = row().name;
    _view_start();
    if (is_fx_row(name) || is_people_row(name) || is_menu_spot_row(name) || is_story_row(name)) _hide_hud();
    if (is_fx_row(name)) return _stage_fx();
    if (is_people_row(name)) return _stage_people();
    if (is_menu_spot_row(name)) return _stage_menu_spot();
    if (is_story_row(name)) return _stage_story();
    return _stage_town();
}

// Sorts the row by the same tests in the same order as _stage_view, because each camera reads the
// points its own family's staging stored. If the two methods disagreed on a row, the camera would
// look up points that nobody had set.
void CharShotRun::_view_camera() {
    const std::string_view name = row().name;
    if (is_fx_row(name)) return _fx_camera();
    if (is_people_row(name)) return _people_camera();
    if (is_menu_spot_row(name)) {
        if (name.starts_with("ico_")) return _ico_view();
        if (name.starts_with("ld_") || name.starts_with("mn_")) return _ld_view();
        return _act_view();
    }
    if (is_story_row(name)) return _story_camera();
    _town_camera();
}

// ---- Facade details, ladders, the surge, camp previews, interiors ----

bool CharShotRun::_stage_fx() {
    // Staging finds the subject and leaves its position and axes in _points and mark; _fx_camera
    // later turns them into a viewpoint. The keys are the link between the two methods, so
    // renaming one here means renaming it there as well.
    const std::string_view name = row().name;
    engine::Node* urban = main->find_child("UrbanDetails", false);
    if (name == "fx_spray") {
        const auto marks = by_distance(transforms_from_tag(urban ? urban->get_meta("spray") : engine::Variant()));
        if (marks.empty()) {
            _skip("spray mark");
            return false;
        }
        _points["fx_o"] = marks.front().origin;
        // The third basis column is used as the direction out of the wall and the first as the
        // direction along it. The camera steps out on the one and sideways on the other.
        _points["fx_n"] = unit(marks.front().basis[2]);
        _points["fx_t"] = unit(marks.front().basis[0]);
        return true;
    }
    if (name == "fx_cables") {
        const engine::Variant tag = urban ? urban->get_meta("cables") : engine::Variant();
        // Infinity doubles as the "nothing found" mark: it stays infinite if the tag is missing or
        // holds no usable pair, and the test after the loop then skips the row.
        float best = std::numeric_limits<float>::infinity();
        if (tag.is_array()) {
            for (const engine::Variant& pair : tag.as_array()) {
                // Entries that are not a pair of points are passed over, so the two reads below
                // cannot run past the end of the array.
                if (!pair.is_array() || pair.as_array().size() < 2) continue;
                const engine::Vector3 a = pair.as_array()[0].as_vector3(), b = pair.as_array()[1].as_vector3();
                // Cables are ranked by the distance of their midpoint from the world's centre,
                // height included. Ends at (-10, 8, 0) and (14, 8, 0) have the midpoint (2, 8, 0)
                // and so count as about 8.2 away.
                const float d = glm::length((a + b) * 0.5f);
                if (d < best) {
                    best = d;
                    _points["fx_a"] = a;
                    _points["fx_b"] = b;
                }
            }
        }
        if (!std::isfinite(best)) {
            _skip("overhead cable");
            return false;
        }
        return true;
    }
    if (name == "fx_junk") {
        engine::Node* holder = main->find_child("FloatingJunk", false);
        auto* junk = dynamic_cast<FloatingJunk*>(holder);
        // The node called FloatingJunk may be the junk object itself or only a holder with the
        // object as its child "Junk"; both layouts are accepted.
        if (!junk && holder) junk = dynamic_cast<FloatingJunk*>(holder->find_child("Junk", false));
        if (!junk || junk->items.empty()) {
            _skip("floating junk");
            return false;
        }
        // Looks for the densest patch: for each piece it counts the pieces within 6 units and
        // keeps the highest count. A piece counts itself, so the count is at least 1 and the first
        // piece already beats -1. On a tie the earlier piece stays.
        int best = -1;
        engine::Vector2 J{0.0f};
        for (const auto& it : junk->items) {
            int count = 0;
            for (const auto& other : junk->items)
                if (glm::length(other.xz - it.xz) <= 6.0f) ++count;
            if (count > best) {
                best = count;
                J = it.xz;
            }
        }
        // The pieces carry a flat position whose second part is the world's z. The height is left
        // at 0 because the camera puts in the water surface when it is aimed.
        _points["fx_j"] = {J.x, 0.0f, J.y};
        return true;
    }
    if (name == "fx_escape" || name == "fx_escape2") {
        engine::Node* escapes = main->find_child("FireEscapes", false);
        const auto landings = by_distance(transforms_from_tag(escapes ? escapes->get_meta("landings") : engine::Variant()));
        if (landings.empty()) {
            _skip("fire escape");
            return false;
        }
        engine::Transform3D B = landings.front();
        // The second view wants a different fire escape, so it takes the nearest landing that lies
        // more than 15 from the first one on the ground. Landings stacked on the same escape have
        // almost no flat separation and are passed over. If none is far enough, B stays the first
        // landing and both rows show the same place.
        if (name == "fx_escape2") {
            for (const engine::Transform3D& t : landings) {
                if (flat_dist(t.origin - landings.front().origin) > 15.0f) {
                    B = t;
                    break;
                }
            }
        }
        _points["fx_o"] = B.origin;
        _points["fx_n"] = unit(B.basis[2]);
        _points["fx_t"] = unit(B.basis[0]);
        return true;
    }
    if (name.starts_with("ladder_")) {
        const LadderRecord* pick = nullptr;
        for (const LadderRecord& l : main->ladders) {
            const float d = glm::length(l.wall - home);
            // The wall view needs a ladder between 12 and 40 from home, and the close views take
            // one nearer than 25. The first fit in list order wins, not the nearest one.
            const bool fits = name == "ladder_wall" ? (d > 12.0f && d < 40.0f) : d < 25.0f;
            if (fits) {
                pick = &l;
                break;
            }
        }
        // With no ladder in range any ladder will do, so the first is used. The row is skipped
        // only when the world has none at all.
        if (!pick && !main->ladders.empty()) pick = &main->ladders.front();
        if (!pick) {
            _skip("ladder");
            return false;
        }
        _points["lad_w"] = pick->wall;
        _points["lad_n"] = pick->n;
        _points["lad_u"] = pick->tan;
        mark["lad_top"] = pick->top_y;
        return true;
    }
    if (name.starts_with("surge_")) {
        // The key is the row's own name, so each surge row sets its own clock. The values are
        // written on that first pass and are not forced back on later ones.
        if (_once(std::string(name))) {
            if (name == "surge_before") {
                _set_day_stopped(2, 0.45);
            } else {
                _set_day_stopped(3, 0.0);
            }
            if (name == "surge_mid") {
                dc->surging = true;
                // The clock is placed 62 percent of the way through the surge, with the surging
                // flag raised, to catch the water on its way up.
                dc->t = 0.62 * DayCycle::SURGE_TIME;
            } else if (name == "surge_after" || name == "surge_close") {
                dc->t = 0.25 * DayCycle::DAY_LENGTH;
                // The run-up mark is put 0.42 above the level of day 3. The camera for these rows
                // measures its heights from that same level, which keeps the wet band at a fixed
                // place in the picture.
                dc->runup = DayCycle::level_for_day(3) + 0.42;
                dc->runup_wet = 0.75;
            }
        }
        return true;
    }
    if (name.starts_with("pv_")) {
        // The preview rows share this one key, so the day is set by the first of them and the
        // others inherit it.
        if (_once("pv_day")) _set_day_stopped(1, 0.4);
        // The survivor is only hidden, not moved: its position and facing still anchor the lean-to
        // and the preview cameras.
        p->hide();
        if (name == "pv_leanto" && _once("leanto_built")) {
            const float v = p->vis_yaw;
            const engine::Vector3 f(std::sin(v), 0.0f, std::cos(v)), r = glm::cross(f, UP);
            // The lean-to goes 2.6 to the survivor's right and 1.2 ahead, turned half round from
            // its facing. _fx_camera works out the same spot from the same two offsets, so a
            // change here must be repeated there.
            const engine::Vector3 G = p->get_global_position() + r * 2.6f + f * 1.2f;
            _place_lean_to(*main, {G.x, p->get_global_position().y, G.z}, v + PI);
        }
        return true;
    }
    if (name.starts_with("int_")) {
        p->hide();
        main->set_meta("review_indoor", true);
        // The debug switch takes one light away at a time: "sun0" hides the sun and "amb0" zeroes
        // the ambient light, so the remaining light can be judged alone.
        if (_intdbg == "sun0") {
            if (auto* sun = main->day_light.sun.get()) sun->hide();
        } else if (_intdbg == "amb0" && main->day_light.environment) {
            main->day_light.environment->ambient_energy = 0.0f;
            main->day_light.environment->ambient_sky_contribution = 0.0f;
        }
        // The building type is what remains of the row's name without its prefix and view suffix:
        // "int_pharmacy_back" becomes "pharmacy_back" and then "pharmacy". A type that itself
        // ended in one of these suffixes would be cut short and not be found.
        std::string type(name.substr(4));
        for (const char* tail : {"_wet", "_back", "_close"})
            if (type.ends_with(tail)) type.resize(type.size() - std::char_traits<char>::length(tail));
        const DiveBuilding* b = nullptr;
        for (const DiveBuilding& d : main->dives)
            if (d.type == type) {
                b = &d;
                break;
            }
        if (!b) {
            _skip(type + " building");
            return false;
        }
        if (name.ends_with("_wet")) {
            dc->set_day(1, 0.4);
        } else {
            // The dry views drop the water to -1, below the plane y = 0 from which the view
            // heights are measured. The "_wet" views take the level of day 1 instead.
            dc->_set_level(-1.0);
        }
        dc->paused = true;
        // The view's frame inside the shop: its origin, along and across axes, half width and length.
        const GroundRect& R = b->rect;
        // The rectangle is drawn in by 0.3 on each side to get from the outer footprint to the
        // room. A footprint of 12 by 8 leaves 11.4 by 7.4.
        const float x0 = R.x + 0.3f, z0 = R.z + 0.3f, x1 = R.x + R.w - 0.3f, z1 = R.z + R.d - 0.3f;
        const float Iw = x1 - x0, Id = z1 - z0;
        // The view looks down the longer side; a square building counts as long in x. For a 12 by
        // 8 footprint, M is 11.4 and h is 7.4 / 2 - 0.1 = 3.6.
        const bool lng = R.w >= R.d;
        engine::Vector3 along = lng ? engine::Vector3(1, 0, 0) : engine::Vector3(0, 0, 1);
        engine::Vector3 across = lng ? engine::Vector3(0, 0, 1) : engine::Vector3(1, 0, 0);
        engine::Vector3 O(x0, 0.0f, z0);
        const float h = (lng ? Id : Iw) * 0.5f - 0.1f;
        const float M = lng ? Iw : Id;
        // The origin starts at the low x, low z corner. A sign on the south side of a long
        // building, or the east side of a deep one, puts the front at the far edge.
        bool far_front = (lng && b->sign_side == "S") || (!lng && b->sign_side == "E");
        // A "_back" view measures from the opposite wall, which comes down to flipping the side.
        if (name.ends_with("_back")) far_front = !far_front;
        if (far_front) {
            O = lng ? engine::Vector3(x0, 0.0f, z1) : engine::Vector3(x1, 0.0f, z0);
            // Moving the origin to the far edge needs the across axis turned as well; otherwise
            // positive offsets would lead out through the wall instead of into the room.
            across = -across;
        }
        const bool pharmacy = type == "pharmacy";
        // k sets how far from the chosen wall the eye stands, as a share of h. With h = 3.6, 0.62
        // puts it 2.2 into the room and the pharmacy's 0.76 puts it 2.7 in.
        const float k = pharmacy && !name.ends_with("_back") ? 0.76f : 0.62f;
        if (name.ends_with("_close")) {
            // The close view stands 36 percent of the way down the room and looks slightly
            // downwards, from 1.3 to 0.85. In the pharmacy it turns away from the wall the offsets
            // start at; in the other shops it turns towards that wall.
            const engine::Vector3 E = O + along * (M * 0.36f) + across * (h * k);
            _points["int_from"] = E + engine::Vector3(0.0f, 1.3f, 0.0f);
            _points["int_to"] = E + along * 1.1f + across * (pharmacy ? 0.85f : -0.85f) + engine::Vector3(0.0f, 0.85f, 0.0f);
            _fov(60.0f);
        } else {
            // The wide view stands 0.7 from the end wall and aims 62 percent down the room. The
            // aim uses k - 0.2, so the line of sight drifts towards the starting wall: with h =
            // 3.6 and k = 0.62 it goes from 2.2 to 1.5.
            _points["int_from"] = O + along * 0.7f + across * (h * k) + engine::Vector3(0.0f, 1.75f, 0.0f);
            _points["int_to"] = O + along * (M * 0.62f) + across * (h * (k - 0.2f)) + engine::Vector3(0.0f, 0.9f, 0.0f);
            _fov(70.0f);
        }
        return true;
    }
    return true;
}

void CharShotRun::_fx_camera() {
    const std::string_view name = row().name;
    const float L = float(dc->level);
    if (name == "fx_spray") {
        const engine::Vector3 o = _points["fx_o"], nrm = _points["fx_n"], t = _points["fx_t"];
        const engine::Vector3 from = o + nrm * 6.5f + t * 2.0f + engine::Vector3(0.0f, 0.4f, 0.0f);
        _cam(from, o);
        say("SPRAYCAM at " + vec_text(o) + " n " + vec_text(nrm) + " cam " + vec_text(from) + " current " +
            (cam() && cam()->is_current() ? "true" : "false"));
    } else if (name == "fx_cables") {
        const engine::Vector3 A = _points["fx_a"], B = _points["fx_b"];
        // s is level and square to the cable, so the camera sees the span from the side. It stands
        // 12 away, a little towards the first end and below the middle, which leaves it looking up
        // at the cable.
        const engine::Vector3 mid = (A + B) * 0.5f, a = unit(B - A), s = unit(glm::cross(a, UP));
        _cam(mid + s * 12.0f - a * 3.0f + engine::Vector3(0.0f, -2.5f, 0.0f), mid + engine::Vector3(0.0f, -0.5f, 0.0f));
    } else if (name == "fx_junk") {
        const engine::Vector3 J = _points["fx_j"];
        // The height comes from the water surface at the time of the call, so the framing follows
        // the water the junk floats on.
        const float Y = float(dc->surface());
        // a points from the world's centre out to the patch, and (a.z, 0, -a.x) is the level
        // direction at right angles to it. The camera stands 4.5 along that side and 1.5 further
        // out.
        const engine::Vector3 a = unit({J.x, 0.0f, J.z});
        _cam(engine::Vector3(J.x, Y + 2.2f, J.z) + engine::Vector3(a.z, 0.0f, -a.x) * 4.5f + a * 1.5f, {J.x, Y, J.z});
    } else if (name == "fx_escape" || name == "fx_escape2") {
        const engine::Vector3 o = _points["fx_o"], nrm = _points["fx_n"], t = _points["fx_t"];
        // The landing supplies only x and z. The height is taken as 5 above the current water
        // level, so the picture shows the stretch of the escape just over the water, whatever
        // landing was picked.
        const engine::Vector3 A(o.x, L + 5.0f, o.z);
        _cam(A + nrm * 10.5f + t * 3.5f + engine::Vector3(0.0f, 0.5f, 0.0f), A + nrm * 0.6f + engine::Vector3(0.0f, 2.0f, 0.0f));
    } else if (name.starts_with("ladder_")) {
        const engine::Vector3 W = _points["lad_w"], nrm = _points["lad_n"], u = _points["lad_u"];
        const float top = float(mark["lad_top"]);
        // y is a reference 1.25 under the ladder's top. With the top at 10 it is 8.75, so the
        // "ladder_top" eye is raised by 10.5 and its target by 10.45, which gives an almost level
        // look over the edge.
        const float y = top - 1.25f;
        if (name == "ladder_top") {
            // This view stands behind the wall plane and looks out past the top of the ladder; the
            // other two stand in front of the wall and look back at it.
            _cam(W - nrm * 3.0f + u * 1.2f + engine::Vector3(0.0f, y + 1.75f, 0.0f), W + nrm * 0.3f + engine::Vector3(0.0f, y + 1.7f, 0.0f));
        } else if (name == "ladder_top_side") {
            _cam(W + nrm * 1.8f + u * 3.2f + engine::Vector3(0.0f, y + 2.0f, 0.0f), W + engine::Vector3(0.0f, y + 1.6f, 0.0f));
        } else {
            _cam(W + nrm * 9.0f + u * 4.0f + engine::Vector3(0.0f, 0.55f * top, 0.0f), W + engine::Vector3(0.0f, 0.6f * top, 0.0f));
        }
    } else if (name.starts_with("surge_")) {
        // Heights start from the day's nominal level, not the moving water. The mid and after rows
        // therefore share exactly one viewpoint, and the difference between the two pictures is
        // the water.
        const float V = float(DayCycle::level_for_day(name == "surge_before" ? 2 : 3));
        if (name == "surge_close") {
            _cam({-35.4f, V + 1.0f, 41.2f}, {-39.0f, V + 0.45f, 38.3f});
        } else {
            _cam({-31.0f, V + 1.7f, 44.0f}, {-39.0f, V + 0.7f, 38.0f});
        }
    } else if (name.starts_with("pv_")) {
        const float v = p->vis_yaw;
        const engine::Vector3 f(std::sin(v), 0.0f, std::cos(v)), r = glm::cross(f, UP);
        const engine::Vector3 P = p->get_global_position();
        if (name == "pv_camp") {
            _cam(P + f * 1.0f - r * 0.5f + engine::Vector3(0.0f, 2.2f, 0.0f), P - f * 2.5f - r * 2.2f + engine::Vector3(0.0f, 0.3f, 0.0f));
        } else if (name == "pv_leanto") {
            // Repeats the lean-to's offsets from _stage_fx. f2 is the lean-to's own forward
            // direction, opposite to the survivor's, and the camera is set out from that.
            const engine::Vector3 G = P + r * 2.6f + f * 1.2f;
            const engine::Vector3 f2(std::sin(v + PI), 0.0f, std::cos(v + PI)), r2 = glm::cross(f2, UP);
            _cam(G - f2 * 3.6f + r2 * 1.4f + engine::Vector3(0.0f, 1.7f, 0.0f), G + engine::Vector3(0.0f, 0.5f, 0.0f));
        } else {
            _cam(home + engine::Vector3(10.0f, 7.0f, 9.0f), home + engine::Vector3(-2.0f, -1.0f, -3.0f));
        }
    } else if (name.starts_with("int_")) {
        _cam(_points["int_from"], _points["int_to"]);
    }
}

// ---- People ----

namespace {

// The order matters: a situation's index chooses the camp that plays it, in both the "str_" and
// the "npc_" rows.
constexpr std::string_view STRANDED_KINDS[] = {"signal", "shelter", "hide", "injured"};

// An unknown situation gives the length of the list, 4, so callers can test the result against
// that length.
int kind_index(std::string_view kind) {
    return int(std::find(std::begin(STRANDED_KINDS), std::end(STRANDED_KINDS), kind) - std::begin(STRANDED_KINDS));
}

}  // namespace

// Puts back the kind a camp had before it was lent. The index is checked again because the list
// may have become shorter in the meantime. The note of the loan is cleared either way, so a second
// call does nothing.
void CharShotRun::_return_lent_camp() {
    if (!_lent_camp) return;
    if (main && main->score && _lent_camp->first < main->score->stranded.size())
        main->score->stranded[_lent_camp->first].kind = _lent_camp->second;
    _lent_camp.reset();
}

bool CharShotRun::_stage_people() {
    const std::string_view name = row().name;
    if (name.starts_with("str_")) {
        const int i = kind_index(name.substr(4));
        // The empty list has to be ruled out before the index is taken modulo the number of camps
        // below, which would otherwise divide by zero.
        if (!main->score || main->score->stranded.empty()) {
            _skip("stranded survivor");
            return false;
        }
        if (_once(std::string(name))) {
            _set_day_stopped(2, name == "str_shelter" ? 0.78 : 0.4);
            const int count = int(main->score->stranded.size());
            // The index wraps round the camps: with three of them, "injured" (3) is played by camp
            // 0, the one that also plays "signal". The returned camera and look points are stored
            // because this block runs once while _people_camera needs them later.
            const auto [at, look] = main->score->stage_option(i % count, std::string(name.substr(4)));
            _points["str_cam"] = at;
            _points["str_look"] = look;
        }
        return true;
    }
    if (name.starts_with("npc_")) {
        p->set_physics_process(false);
        if (_once("npc_day")) _set_day_stopped(2, 0.4);
        const std::string kind(name.substr(4));
        // The previous row's person is dropped first, so a row that finds nobody is skipped and
        // does not photograph the last one again.
        _npc_vis = engine::NodeRef<engine::Node3D>();
        _npc_face = nullptr;
        if (kind == "looter") {
            Threats* th = main->threats;
            // Noted before the looter is asked for, because the answer is needed afterwards: one
            // already in the world stays where it is, and one that was not is put beside home.
            const bool there = th && th->looter.get();
            engine::Node3D* body = looter_in_world(*main);
            if (!body) {
                _skip("looter");
                return false;
            }
            if (!there) body->set_global_position(home + engine::Vector3(3.0f, 0.0f, 2.0f));
            _npc_vis = engine::NodeRef<engine::Node3D>(dynamic_cast<engine::Node3D*>(body ? body->find_child("Visual", false) : nullptr));
            _npc_face = th->looter_face.get();
            if (_npc_face) {
                _npc_face->set_process(true);
                _npc_face->anger = 0.9f;
                _npc_face->_s["anger"] = 0.9f;
            }
        } else if (main->score) {
            std::vector<StrandedRecord>& stranded = main->score->stranded;
            for (const StrandedRecord& r : stranded) {
                // Camps without a visual are passed over, since there would be nothing to
                // photograph. The first match in list order is used.
                if (r.kind != kind || !r.vis.get()) continue;
                _npc_vis = r.vis;
                _npc_face = face_under(r.vis.get());
                break;
            }
            // No camp of this situation (three camps, four situations): a camp is lent for the row,
            // takes the situation (its face's mood and its behaviour follow the kind) and is posed
            // and dressed for it, and gets its own kind back at the next row.
            if (!_npc_vis.get() && !stranded.empty() && kind_index(kind) < int(std::size(STRANDED_KINDS))) {
                const size_t j = size_t(kind_index(kind)) % stranded.size();
                if (stranded[j].vis.get()) {
                    // The camp's own kind is recorded before it is overwritten, as
                    // _return_lent_camp has nothing else to restore it from.
                    _lent_camp = std::make_pair(j, stranded[j].kind);
                    stranded[j].kind = kind;
                    main->score->stage_option(int(j), kind);
                    _npc_vis = stranded[j].vis;
                    _npc_face = face_under(stranded[j].vis.get());
                    say("  " + std::string(name) + ": no camp of its own; staged on the " + _lent_camp->second + " camp");
                }
            }
        }
        engine::Node3D* vis = _npc_vis.get();
        if (!vis) {
            _skip(kind);
            return false;
        }
        const std::string tag = "npc_pp_" + kind;
        // The standing point is worked out once per situation and then kept, so the survivor does
        // not shift about if the person turns later. It lies 7.5 in front of a signalling person
        // and 4 in front of the others.
        if (!_points.count(tag)) {
            const float D = kind == "signal" ? 7.5f : 4.0f;
            engine::Vector3 F = vis->get_global_transform().basis[2];
            // The facing is flattened so that a person lying down or leaning does not push the
            // point up or into the ground.
            F.y = 0.0f;
            _points[tag] = vis->get_global_position() + unit(F) * D;
        }
        return true;
    }
    if (name.starts_with("wet_")) {
        if (_once("wet_day")) _set_day_stopped(2, 0.42);
        return true;
    }
    if (name == "fx_body" && _once("fx_body")) _set_day_stopped(2, 0.76);
    return true;
}

void CharShotRun::_people_camera() {
    const std::string_view name = row().name;
    if (name.starts_with("str_")) {
        _cam(_points["str_cam"], _points["str_look"]);
        return;
    }
    const float v = p->vis_yaw;
    const engine::Vector3 f(std::sin(v), 0.0f, std::cos(v)), r = glm::cross(f, UP);
    if (name.starts_with("npc_")) {
        engine::Node3D* vis = _npc_vis.get();
        if (!vis) return;
        const std::string kind(name.substr(4));
        _place(_points["npc_pp_" + kind]);
        // Head height is a guess of 1.6 over the person's origin until the head bone is found. The
        // bone gives the true place for crouching and lying poses; the guess remains for a body
        // without that skeleton or bone.
        engine::Vector3 H = vis->get_global_position() + engine::Vector3(0.0f, 1.6f, 0.0f);
        engine::Skeleton3D* sk = nullptr;
        vis->for_each_descendant<engine::Skeleton3D>([&sk](engine::Skeleton3D* s) {
            if (!sk) sk = s;
        });
        if (sk) {
            const int head = sk->find_bone("Bip01 Head");
            if (head >= 0) H = sk->get_global_transform().xform(sk->get_bone_global_pose(head).origin);
        }
        // The direction from the head towards the survivor, kept level. The camera goes on this
        // line, between the two, so it sees the face that is turned to the survivor.
        const engine::Vector3 G = unit([&] {
            engine::Vector3 d = p->get_global_position() + engine::Vector3(0.0f, 1.55f, 0.0f) - H;
            d.y = 0.0f;
            return d;
        }());
        const engine::Vector3 s = glm::cross(G, UP);
        // Sheltering and injured people are taken from further back. With 0.35 to the side, 1.7
        // makes about 1.74 from the head and 1.15 makes about 1.20; the larger value also selects
        // the higher eye.
        const float c = kind == "shelter" || kind == "injured" ? 1.7f : 1.15f;
        const engine::Vector3 from = H + G * c + s * 0.35f + engine::Vector3(0.0f, c > 1.5f ? 0.12f : 0.05f, 0.0f);
        // The looter's face is aimed at the camera point, so this has to follow the calculation of
        // that point.
        if (_npc_face && kind == "looter") NpcFace::aim(_npc_face, vis, from, 1.0f);
        if (_npc_face && kind == "injured") _npc_face->wince(0.8f);
        _fov(40.0f);
        _cam(from, H + engine::Vector3(0.0f, -0.03f, 0.0f));
        return;
    }
    const engine::Vector3 P = p->get_global_position();
    if (name.starts_with("wet_")) {
        // Wetness and soak height are written again on each call, so drying between calls does not
        // show in the picture. The defaults are full wetness and a soak height of 2; the waist
        // rows lower only the height to 1.02, and "wet_half" only the wetness.
        float wet = 1.0f, soak = 2.0f;
        if (name == "wet_waist" || name == "wet_waist_back") soak = 1.02f;
        if (name == "wet_half") wet = 0.45f;
        if (name == "wet_dry") wet = 0.15f, soak = 0.0f;
        p->wet = wet;
        p->soak_h = soak;
        if (name == "wet_drip") {
            _cam(P + f * 1.25f + r * 0.9f + engine::Vector3(0.0f, 0.55f, 0.0f), P + engine::Vector3(0.0f, 0.5f, 0.0f));
        } else if (name == "wet_face") {
            _cam(P + f * 0.95f + r * 0.3f + engine::Vector3(0.0f, 1.62f, 0.0f), P + engine::Vector3(0.0f, 1.5f, 0.0f));
        } else if (name == "wet_waist_back") {
            _cam(P - f * 2.0f - r * 0.7f + engine::Vector3(0.0f, 1.3f, 0.0f), P + engine::Vector3(0.0f, 0.9f, 0.0f));
        } else {
            _cam(P + f * 2.0f + r * 0.7f + engine::Vector3(0.0f, 1.3f, 0.0f), P + engine::Vector3(0.0f, 0.9f, 0.0f));
        }
        return;
    }
    if (name == "fx_body") {
        // Wetness and warmth are set on each call as well, which holds the survivor wet and cold
        // while the row lasts.
        p->wet = 1.0f;
        if (sv) sv->warmth = 30.0;
        _cam(P + f * 1.9f + r * 0.9f + engine::Vector3(0.0f, 1.55f, 0.0f), P + engine::Vector3(0.0f, 1.15f, 0.0f));
    }
}

}  // namespace game
