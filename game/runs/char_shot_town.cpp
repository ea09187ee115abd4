// The character-shot run's town views: the sunken landmarks, the town by day, dusk, dawn, storm and
// moonlight, the helicopter, the themed roofs, the street life, the smoke on the horizon, the water
// tanks, the camp's painted SOS and traps, the floating plank bundles and a dropped axe.
#include <cmath>
#include <limits>

#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/city/atmosphere.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/life/street_life.h"
#include "game/runs/capture_kit.h"
#include "game/runs/char_shot_run.h"
#include "game/scavenge/tags.h"
#include "game/survivor/player.h"
#include "game/threats/landmarks.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"

namespace game {

// Defined in char_shot_ui.cpp, outside its unnamed namespace, so that this file can link to it.
// Both signatures have to change together.
void stage_drop(Main& m, Survival& sv);

namespace {

constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float PI = 3.14159265358979f;

// Hands unit_or +Z as the fallback direction for a vector with no direction of its own, such as
// the line from a roof centred on the world origin back to that origin.
engine::Vector3 unit(const engine::Vector3& v) { return unit_or(v, {0.0f, 0.0f, 1.0f}); }

// The fraction of the day a town look's name gives: each at its own light key (dawn's key is at
// 0 and gives way to the day's by 0.1; dusk's at 0.7 gives way to the night's by 0.8).
double look_fraction(std::string_view name) {
    // The moon view is matched by its whole name because it carries no time suffix. Otherwise the
    // ending decides: gfx_skyline_dusk gives 0.72, gfx_city_dawn gives 0.02, and gfx_storm, with
    // neither ending, falls through to 0.35.
    if (name == "gfx_moon") return 0.86;
    if (name.ends_with("dusk")) return 0.72;
    if (name.ends_with("dawn")) return 0.02;
    return 0.35;
}

struct RoofRecord {
    float x0, z0, w, d, h;
    engine::Vector3 focus;
};

}  // namespace

// Prepares the world for the current row and returns whether the shot can be taken. A missing
// subject is reported through _skip and returns false. Positions found here go into _points, where
// _town_camera picks them up under the same keys, so a key renamed here must be renamed there too.
bool CharShotRun::_stage_town() {
    const ShotRow& r = row();
    const std::string_view name = r.name;
    if (name.starts_with("lm_") || name.starts_with("pc_")) {
        // Takes the id between the prefix and the next underscore: lm_henge_wide has its second
        // underscore at 8, so 5 characters from 3 give "henge". With no second underscore the
        // count is huge and substr stops at the end of the name.
        const std::string id(name.substr(3, name.find('_', 3) - 3));
        const LandmarkDef* def = nullptr;
        for (const LandmarkDef& l : Landmarks::LIST())
            if (id == l.id) def = &l;
        if (!def) {
            _skip("landmark " + id);
            return false;
        }
        _points["lm"] = def->pos;
        const int day = int(r.amount);
        // Landmark rows of the same day in succession keep the day already set; it is set anew
        // only when the number changes.
        if (int(mark["lm_day"]) != day) {
            _set_day_stopped(day, 0.35);
            mark["lm_day"] = day;
        }
        // A postcard is taken on a fair day, with no one in it.
        if (name.starts_with("pc_")) {
            _hide_hud();
            p->hide();
            _end_storm();
            _fair_weather(false);
        }
        return true;
    }
    if (name.starts_with("gfx_")) {
        // A day fraction of zero or more in _day_at overrides the one the name gives; a negative
        // value means none was asked for.
        const double frac = _day_at >= 0.0 ? _day_at : look_fraction(name);
        // Packs day and fraction into one number so a single mark tells whether either changed:
        // day 2 at dusk is 20.72, day 1 at dawn is 10.02. The exact comparison below works because
        // equal inputs give the same double.
        const double key = frac + 10.0 * r.amount;
        // The count test matters for day 0 at fraction 0, whose key is 0 and would otherwise equal
        // a mark that was never set.
        if (!mark.count("gfx_frac") || mark["gfx_frac"] != key) {
            _set_day_stopped(int(r.amount), frac);
            mark["gfx_frac"] = key;
        }
        Threats* th = main->threats;
        if (name == "gfx_spout") {
            // Old results go first, so that if no spout is found now, the camera sees the missing
            // key and uses its fallback view instead of a stale position.
            _points.erase("spout");
            _points.erase("spout_dir");
            if (Atmosphere* a = main->atmos.get()) {
                for (engine::Node* c : a->get_children()) {
                    auto* mmi = dynamic_cast<engine::MultiMeshInstance3D*>(c);
                    // The spouts are recognised by their material, not by a node name. The last
                    // test is needed because a null spout_mat would otherwise match every
                    // multimesh that has no override.
                    if (!mmi || !mmi->multimesh || mmi->material_override != a->spout_mat || !a->spout_mat) continue;
                    // Instance 3 is the one framed, so the multimesh must hold at least four.
                    if (mmi->multimesh->get_instance_count() < 4) continue;
                    // Instance transforms are relative to their node, so the node's global
                    // transform comes first to give a world position.
                    const engine::Transform3D t = mmi->get_global_transform() * mmi->multimesh->get_instance_transform(3);
                    _points["spout"] = t.origin;
                    // The instance's third axis serves as the spout's direction. It is normalised
                    // because an instance may be scaled, and the camera multiplies it by metres.
                    _points["spout_dir"] = unit(t.basis[2]);
                    break;
                }
            }
        }
        // One helicopter serves all the gfx_heli rows, so the first of them to run makes it and
        // settles its pose. The threats test stands before _once so that the key is not used up
        // when there is nothing to build with.
        if (name.starts_with("gfx_heli") && th && _once("heli")) {
            th->_make_heli();
            if (engine::Node3D* h = th->heli.get()) {
                // _make_heli records the model without flying it; the views park it by the camp.
                h->set_global_position(home + engine::Vector3(-6.0f, 9.0f, -14.0f));
                h->set_rotation({0.05f, 0.6f, -0.04f});
                // Kept as a reference that is tested through get() on every use, here and in
                // _town_camera, since the model belongs to the threats and not to this run.
                _view_heli = engine::NodeRef<engine::Node3D>(h);
                if (name == "gfx_heli_ladder" && th->lz.set) {
                    h->set_rotation(engine::Vector3(0.0f));
                    th->heli_state = "hover";
                    th->heli_t = 0.0;
                    th->_drop_rope();
                } else {
                    th->heli_state.clear();
                }
            }
        }
        // Reached with no model when there are no threats, when _make_heli left none, or when the
        // one made earlier is gone.
        if (name.starts_with("gfx_heli") && !_view_heli.get()) {
            _skip("helicopter");
            return false;
        }
        if (name == "gfx_storm") {
            dc->storm = 1.0;
        } else {
            // The storm row's weather stays behind it: the held bolt, and the storm that the
            // weather started on its day runs on into the next rows (a dawn shot under a storm).
            if (engine::MeshInstance3D* bolt = _storm_bolt.get()) bolt->queue_free();
            _end_storm();
        }
        return true;
    }
    if (name.starts_with("con_")) {
        // The roofs are scanned once for the whole con_ family; later rows reuse the points and
        // _con_first.
        if (_once("con")) {
            _set_day_stopped(1, 0.35);
            for (engine::Node* c : main->get_children()) {
                if (!c->get_name().starts_with("RoofLife_") || !c->has_meta("rect")) continue;
                const std::string theme = tag_s(c, "theme");
                // The first roof met of each theme is kept and later ones of the same theme are
                // passed over.
                if (theme.empty() || _points.count("con_" + theme)) continue;
                const engine::Variant rect = c->get_meta("rect");
                // The four numbers are x0, z0, width and depth, in that order; a shorter array
                // would be read past its end.
                if (!rect.is_array() || rect.as_array().size() < 4) continue;
                const engine::Array& a = rect.as_array();
                // Five numbers are packed into two vectors, which _town_camera unpacks in the same
                // order. A rect of 10, 20, 8, 6 with height 15 is stored as (10, 20, 8) and, under
                // _d, (6, 15, 0), giving far edges at x 18 and z 26.
                _points["con_" + theme] = {float(a[0].to_float()), float(a[1].to_float()), float(a[2].to_float())};
                _points["con_" + theme + "_d"] = {float(a[3].to_float()), float(tag_f(c, "h", 0.0)), 0.0f};
                _points["con_" + theme + "_f"] = c->get_meta("focus").as_vector3();
                // Remembered as the roof to show when a row names a theme that no roof has.
                if (_con_first.empty()) _con_first = theme;
            }
        }
        if (_con_first.empty()) {
            _skip("roof-life roof");
            return false;
        }
        return true;
    }
    if (name.starts_with("sl_")) {
        if (_once("sl_day")) _set_day_stopped(1, 0.35);
        StreetLife* life = main->street_life;
        if (name == "sl_stranded") {
            // The list, its first entry and that entry's node are each tested, because the camera
            // frames only the first survivor's node.
            if (!main->score || main->score->stranded.empty() || !main->score->stranded.front().node.get()) {
                _skip("stranded survivor");
                return false;
            }
            return true;
        }
        if (name == "sl_pigeons" && (!life || life->flocks.empty())) {
            _skip("pigeon flock");
            return false;
        }
        if (name == "sl_cat" && (!life || !life->cat)) {
            _skip("cat");
            return false;
        }
        // The remaining rows look up the rest of their name in the focus map, so sl_laundry needs
        // an entry called "laundry". Pigeons and the cat are excluded since they are found through
        // their own members.
        if (name != "sl_pigeons" && name != "sl_cat" && (!life || !life->focus.count(std::string(name.substr(3))))) {
            _skip("street-life " + std::string(name.substr(3)));
            return false;
        }
        return true;
    }
    if (name == "smoke" || name == "smoke_night" || name == "tank_hero" || name == "tank_near") {
        _hide_hud();
        // The key is the row's full name, so the day and the night smoke view each set their own
        // hour once.
        if (name.starts_with("smoke") && _once(std::string(name))) _set_day_stopped(2, name == "smoke" ? 0.3 : 0.82);
        if (name == "tank_near") {
            const FacadeList list = load_facades();
            float best = std::numeric_limits<float>::infinity();
            for (const TankRecord& t : tank_records(list)) {
                const float d = glm::length(t.pos);
                // Distance is measured from the world origin, height included, not from home. The
                // 18 m floor leaves out tanks close to the middle of the town, and the nearest of
                // the rest wins.
                if (d > 18.0f && d < best) {
                    best = d;
                    _points["tank"] = t.pos;
                }
            }
            // Still infinite only if no tank passed the distance test, in which case no point was
            // written by this search.
            if (!std::isfinite(best)) {
                _skip("water tank beyond 18 m");
                return false;
            }
        }
        return true;
    }
    if (name.starts_with("sos_")) {
        // The camera reads sos_pos without a test of its own and relies on this one.
        if (!main->has_meta("sos_pos")) {
            _skip("painted SOS");
            return false;
        }
        return true;
    }
    if (name == "trap_all") {
        // Placed only once, so that staging the row again does not lay a second set. With no trap
        // system the row still passes and shows the bare roof.
        if (main->traps && _once("traps_set")) {
            const float y = float(Main::HERO_H) + 0.1f;
            main->traps->place("trap_tripwire", {home.x + 1.8f, y, home.z - 2.0f}, 0.2);
            main->traps->place("trap_nails", {home.x - 0.6f, y, home.z - 3.0f}, 0.5);
            main->traps->place("trap_snare", {home.x + 2.6f, y, home.z - 4.6f}, -0.4);
            main->traps->place("trap_decoy", {home.x - 2.2f, y, home.z - 5.0f}, 0.2);
        }
        return true;
    }
    if (name == "bundles") {
        float best = std::numeric_limits<float>::infinity();
        for (const auto& ref : main->debris) {
            engine::Node3D* d = ref.get();
            // Debris is held by reference and an entry may have no node, so null is passed over
            // before the tag is read.
            if (!d || tag_s(d, "prop") != "plank_bundle") continue;
            // Of all the bundles afloat, the one nearest to home is chosen.
            const float dist = glm::length(d->get_global_position() - home);
            if (dist < best) {
                best = dist;
                _points["bundle"] = d->get_global_position();
            }
        }
        if (!std::isfinite(best)) {
            _skip("plank bundle");
            return false;
        }
        return true;
    }
    // A name of no family needs no staging and also passes; _town_camera then gives it the default
    // view.
    if (name == "drop" && sv) stage_drop(*main, *sv);
    return true;
}

// Sets the eye and the target for the current row, taking the same name prefixes in the same order
// as _stage_town. It must run after a successful staging: a point read with operator[] that was
// never stored comes back as a default vector and not as an error.
void CharShotRun::_town_camera() {
    const ShotRow& r = row();
    const std::string_view name = r.name;
    // The water level, which rises and falls with the day cycle. Views near the surface measure
    // their height from it so that the eye stays above the flood.
    const float L = float(dc->level);
    if (name.starts_with("lm_") || name.starts_with("pc_")) {
        const engine::Vector3 P = _points["lm"];
        _cam(P + r.offset, P + engine::Vector3(0.0f, r.look, 0.0f));
        return;
    }
    if (name.starts_with("gfx_")) {
        const engine::Vector3 city_from = home + engine::Vector3(-2.0f, 2.2f, 6.0f);
        if (name == "gfx_city" || name == "gfx_dusk" || name == "gfx_city_dawn") {
            _cam(city_from, home + engine::Vector3(-14.0f, -2.0f, 30.0f));
        } else if (name == "gfx_facade" || name == "gfx_facade_dusk") {
            _cam({-31.0f, 11.0f, 44.0f}, {-39.0f, 12.5f, 38.0f});
        } else if (name == "gfx_water") {
            // The eye is 1.6 m above the surface and the target 0.5 m below it, 16 m on, so the
            // view slopes gently down onto the water.
            _cam({20.0f, L + 1.6f, -6.0f}, {20.0f, L - 0.5f, -22.0f});
        } else if (name == "gfx_storm") {
            dc->storm = 1.0;
            // One bolt is struck for the view, even if the camera is set again. Its reference is
            // kept so that _stage_town can free it when another gfx_ row follows.
            if (main->threats && _once("bolt")) {
                _storm_bolt = engine::NodeRef<engine::MeshInstance3D>(main->threats->_bolt(150.0, true));
                dc->flash = 0.8;
            }
            _cam(city_from, home + engine::Vector3(-14.0f, 4.0f, 30.0f));
        } else if (name == "gfx_moon") {
            const engine::Vector3 eye = home + engine::Vector3(0.0f, 3.0f, 0.0f);
            // The aim is 50 m out towards the moon and then 8 m lower, which puts the moon above
            // the middle of the frame and leaves room for the town beneath.
            _cam(eye, eye + unit(Atmosphere::MOON_DIR) * 50.0f + engine::Vector3(0.0f, -8.0f, 0.0f));
        } else if (name == "gfx_water1") {
            _cam({18.0f, L + 2.0f, -26.0f}, {22.0f, L + 1.5f, -60.0f});
        } else if (name == "gfx_skyline_dusk") {
            _cam(home + engine::Vector3(0.0f, 3.0f, 0.0f), home + engine::Vector3(-60.0f, 45.0f, 220.0f));
        } else if (name == "gfx_spout") {
            if (_points.count("spout")) {
                const engine::Vector3 S = _points["spout"], o = _points["spout_dir"];
                // The eye stands 2 m above the water, 9 m out in front of the spout and 4 m to one
                // side. The target is halfway down the fall: a spout at 12 over water at 4 is
                // aimed at height 8.
                _cam(engine::Vector3(S.x, L + 2.0f, S.z) + o * 9.0f + glm::cross(o, UP) * 4.0f,
                     {S.x, (S.y + L) * 0.5f, S.z});
            } else if (engine::Camera3D* c = cam()) {
                // With no spout found the eye stays where it was and only turns towards a fixed
                // spot.
                _cam(c->get_global_position(), {20.0f, (10.0f + L) * 0.5f, 0.0f});
            }
        } else if (name.starts_with("gfx_heli")) {
            engine::Node3D* h = _view_heli.get();
            if (!h) return;
            const engine::Vector3 H = h->get_global_position();
            engine::Vector3 from = H + engine::Vector3(9.0f, -3.0f, 12.0f);
            if (name == "gfx_heli_side") from = H + engine::Vector3(-14.0f, -1.5f, 3.0f);
            // heli_hoist is a point in the helicopter's own space, so it goes through the model's
            // transform to follow its position and turn. The eye then sits 5.2 m below it, looking
            // up.
            if (name == "gfx_heli_ladder" && main->threats)
                from = h->get_global_transform().xform(main->threats->heli_hoist) + engine::Vector3(-0.9f, -5.2f, 1.4f);
            _cam(from, H + engine::Vector3(0.0f, 0.3f, -1.5f));
        }
        return;
    }
    if (name.starts_with("con_")) {
        // Cuts the theme out of the name: con_garden_ots gives "garden", and con_ivy, with no
        // further underscore, gives "ivy". The ivy view has no theme of its own and uses the
        // terrace roof.
        std::string theme(name.substr(4, name.find('_', 4) == std::string_view::npos ? std::string_view::npos
                                                                                      : name.find('_', 4) - 4));
        if (theme == "ivy") theme = "terrace";
        if (!_points.count("con_" + theme)) theme = _con_first;
        const std::string key = "con_" + theme;
        const engine::Vector3 rect = _points[key], dh = _points[key + "_d"], F = _points[key + "_f"];
        const float x0 = rect.x, z0 = rect.y, w = rect.z, d = dh.x, h = dh.y;
        const float x1 = x0 + w, z1 = z0 + d;
        const engine::Vector3 c(x0 + w * 0.5f, h, z0 + d * 0.5f);
        if (name.ends_with("_close")) {
            // The chosen eye is stored under the row's name, so the search and its rays run once
            // and the view does not jump between calls.
            const std::string ckey = std::string(name) + "_cam";
            if (!_points.count(ckey)) {
                // Used as it stands if none of the sixteen candidates passes.
                engine::Vector3 place = F + engine::Vector3(3.0f, 1.7f, 3.0f);
                const engine::PhysicsSpace* space = engine::PhysicsSpace::of(main);
                for (int k = 0; k < 16; ++k) {
                    // Candidates lie 22.5 degrees apart on a 3.6 m circle around the focus,
                    // starting at 0.4 radians; the first is about 3.3 m along x and 1.4 m along z.
                    const float a = 2.0f * PI * float(k) / 16.0f + 0.4f;
                    const engine::Vector3 cand = F + engine::Vector3(3.6f * std::cos(a), 1.7f, 3.6f * std::sin(a));
                    // The eye has to stand on the roof, at least 0.6 m in from each edge.
                    if (cand.x < x0 + 0.6f || cand.x > x1 - 0.6f || cand.z < z0 + 0.6f || cand.z > z1 - 0.6f) continue;
                    // A hit between the eye and the point aimed at means that something blocks the
                    // view, so the next angle is tried. Without a physics space the first
                    // candidate on the roof is taken.
                    if (space && space->world.intersect_ray(cand, F + engine::Vector3(0.0f, 0.9f, 0.0f), {.mask = 1}).hit)
                        continue;
                    place = cand;
                    break;
                }
                _points[ckey] = place;
            }
            _cam(_points[ckey], F + engine::Vector3(0.0f, 0.9f, 0.0f));
        } else if (name == "con_garden_ots") {
            _cam(home + engine::Vector3(9.5f, 3.2f, 1.0f), c + engine::Vector3(-2.0f, 0.5f, 0.0f));
        } else if (name == "con_life_street") {
            _cam({x1 + 9.0f, L + 1.5f, c.z + 5.0f}, {x1, h - 1.0f, z0 + 0.4f * d});
        } else if (name == "con_ivy") {
            _cam({x0 - 9.0f, L + 1.6f, c.z + 6.0f}, {x0, h - 2.0f, z0 + 0.3f * d});
        } else {
            const engine::Vector3 k = unit({-c.x, 0.0f, -c.z});
            // k points from the roof towards the world origin, so the roof is seen from the town's
            // middle. The distance grows with the longer side: a 20 by 12 m roof puts the eye 15 m
            // from its centre, past the edge, then 5 m aside and 9 m up.
            _cam(c + k * (0.75f * std::max(w, d)) + glm::cross(k, UP) * 5.0f + engine::Vector3(0.0f, 9.0f, 0.0f),
                 c + engine::Vector3(0.0f, 0.5f, 0.0f));
        }
        return;
    }
    if (name.starts_with("sl_")) {
        StreetLife* life = main->street_life;
        if (name == "sl_stranded") {
            engine::Node3D* holder = main->score && !main->score->stranded.empty() ? main->score->stranded.front().node.get() : nullptr;
            if (!holder) return;
            const engine::Vector3 Q = holder->get_global_position();
            _cam(Q + engine::Vector3(3.0f, 1.8f, 3.5f), Q + engine::Vector3(0.0f, 1.0f, 0.0f));
        } else if (name == "sl_pigeons") {
            if (!life || life->flocks.empty()) return;
            const StreetLife::PigeonFlock* best = &life->flocks.front();
            for (const auto& f : life->flocks)
                if (glm::length(f.home - home) < glm::length(best->home - home)) best = &f;
            _cam(best->home + engine::Vector3(2.2f, 0.9f, 2.2f), best->home + engine::Vector3(0.6f, 0.1f, 0.0f));
        } else if (name == "sl_cat") {
            if (!life || !life->cat) return;
            const engine::Vector3 C = life->cat->get_global_position();
            _cam(C + engine::Vector3(1.6f, 0.7f, 2.0f), C + engine::Vector3(0.0f, 0.25f, 0.0f));
        } else if (life) {
            const std::string key(name.substr(3));
            const auto it = life->focus.find(key);
            if (it == life->focus.end()) return;
            const engine::Vector3 F = it->second.at, m = it->second.dir;
            // Laundry is given the most distance and ac the least; other subjects get 9 m.
            const float D = key == "laundry" ? 12.0f : key == "ac" ? 4.0f : 9.0f;
            // The eye is 2.5 m below the subject but never less than 1.6 m above the water. With
            // water at 4, a subject at 10 is seen from 7.5, and one at 5 from 5.6.
            _cam(engine::Vector3(F.x, std::max(L + 1.6f, F.y - 2.5f), F.z) + m * D + glm::cross(m, UP) * 3.0f,
                 F + engine::Vector3(0.0f, 0.5f, 0.0f));
        }
        return;
    }
    if (name == "smoke" || name == "smoke_night") {
        // The target is 205 m from the world origin, turned 0.55 radians from -Z towards +X: about
        // (107, 55, -175).
        _cam(home + engine::Vector3(0.0f, 2.2f, 0.0f), {205.0f * std::sin(0.55f), 55.0f, -205.0f * std::cos(0.55f)});
        return;
    }
    if (name == "tank_hero") {
        const engine::Vector3 T(6.6f, home.y, 5.6f);
        _cam(T + engine::Vector3(-5.5f, 1.7f, -5.0f), T + engine::Vector3(0.0f, 2.6f, 0.0f));
        return;
    }
    if (name == "tank_near") {
        const engine::Vector3 T = _points["tank"];
        const engine::Vector3 k = unit({-T.x, 0.0f, -T.z});
        // k points to the world origin, so the eye is on the town side of the tank, 11 m off and 4
        // m to one side.
        _cam(T + k * 11.0f + glm::cross(k, UP) * 4.0f + engine::Vector3(0.0f, 3.5f, 0.0f), T + engine::Vector3(0.0f, 2.8f, 0.0f));
        return;
    }
    if (name.starts_with("sos_")) {
        const engine::Vector3 S = main->get_meta("sos_pos").as_vector3();
        // Without a recorded paint can the close view of it falls back to the SOS itself.
        const engine::Vector3 C = main->has_meta("paint_can_pos") ? main->get_meta("paint_can_pos").as_vector3() : S;
        if (name == "sos_wide") _cam(S + engine::Vector3(0.5f, 6.5f, 5.5f), S);
        if (name == "sos_close") _cam(S + engine::Vector3(-0.8f, 1.8f, 2.2f), S + engine::Vector3(-1.0f, 0.0f, 0.0f));
        if (name == "sos_can") _cam(C + engine::Vector3(1.0f, 0.9f, 1.2f), C + engine::Vector3(-0.2f, 0.0f, 0.0f));
        if (name == "sos_ots") _cam(home + engine::Vector3(1.5f, 1.9f, 3.2f), S);
        return;
    }
    if (name == "trap_all") {
        _cam(home + engine::Vector3(0.5f, 2.6f, 1.8f), home + engine::Vector3(0.3f, 0.0f, -3.6f));
        return;
    }
    if (name == "bundles") {
        const engine::Vector3 B = _points["bundle"];
        _cam(B + engine::Vector3(2.2f, 2.0f, 2.2f), B);
        return;
    }
    // drop, and any view of no family: the default view camera.
    _cam(home + engine::Vector3(1.6f, 1.7f, 2.4f), home + engine::Vector3(0.0f, 0.3f, 0.7f));
}

}  // namespace game
