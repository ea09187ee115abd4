// The score half of RescueScore: the tallies, the live forecast, the final score, the
// announcements and the run's record.
#include "game/threats/rescue_score.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/tags.h"
#include "game/ui/hud.h"

namespace game {

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Variant;

// The live rows' labels double as their identity: _announce compares against them and keys its
// memory by them. Use these constants there instead of retyping the text. compute() has its own
// wording for some rows, so its labels can't be matched against these.
constexpr const char* L_RESCUED = engine::tr_noop("Rescued by the helicopter");
constexpr const char* L_DAYS = engine::tr_noop("Days survived");
constexpr const char* L_HEALTH = engine::tr_noop("Escape with over half your health");
constexpr const char* L_REVIVE = engine::tr_noop("No second chances (no revive)");
constexpr const char* L_SICK = engine::tr_noop("Never sick from floodwater");
constexpr const char* L_DEEP = engine::tr_noop("Dive every building's deepest floor");
constexpr const char* L_MARKS = engine::tr_noop("Find the sunken landmarks");
constexpr const char* L_GARDEN = engine::tr_noop("Harvest a rooftop garden");
constexpr const char* L_HIVE = engine::tr_noop("Collect honey from a hive");
constexpr const char* L_ROOFS = engine::tr_noop("Search 20 rooftops");
constexpr const char* L_CAT = engine::tr_noop("Bring Biscuit the cat home");
constexpr const char* L_SAVE = engine::tr_noop("Save the stranded survivors");

// Points for one building, one landmark and one survivor. The forecast and the final score
// multiply them by the count, and _announce shows them singly.
constexpr int DEEP_PTS = 50;
constexpr int MARK_PTS = 75;
constexpr int SAVE_PTS = 250;

FeatEntry row(const char* group, const char* label, int pts, std::string prog, const char* state, std::string how) {
    FeatEntry f;
    f.group = group;
    f.label = label;
    f.pts = pts;
    f.prog = std::move(prog);
    f.state = state;
    f.how = std::move(how);
    return f;
}

// Final rows leave state and how-to blank; got alone decides whether compute() adds the points.
FeatEntry final_row(const char* group, const char* label, int pts, std::string prog, bool got) {
    FeatEntry f = row(group, label, pts, std::move(prog), "", "");
    f.got = got;
    return f;
}

std::string fmt(std::string_view f, std::initializer_list<engine::FormatArg> args) { return engine::tr_format(f, args); }

// Edges count as inside. With grow 0.5, a roof from x 10 to 24 accepts x from 9.5 to 24.5.
bool inside_grown(const GroundRect& r, float grow, float x, float z) {
    return x >= r.x - grow && x <= r.x + r.w + grow && z >= r.z - grow && z <= r.z + r.d + grow;
}

}  // namespace

// Must stay sorted from the highest threshold down: grade_for takes the first one the score
// reaches, and live() walks it backwards to find the next grade up.
const std::pair<const char*, int> RescueScore::GRADES[GRADE_COUNT] = {{"S", 3600}, {"A", 2800}, {"B", 2000}, {"C", 1200}, {"D", 0}};

// Keeps what a finished run needs to be shown again. State and how-to are left out, since final
// rows have them blank.
Variant RescueResult::to_variant() const {
    Dictionary d;
    d.set("score", int64_t(score));
    d.set("grade", grade);
    Array list;
    for (const FeatEntry& f : feats) {
        Dictionary e;
        e.set("group", f.group);
        e.set("label", f.label);
        e.set("pts", int64_t(f.pts));
        e.set("prog", f.prog);
        e.set("got", f.got);
        list.push_back(e);
    }
    d.set("feats", list);
    return d;
}

std::string RescueScore::grade_for(int score) {
    // A score equal to a threshold earns that grade: 2800 is an A, 2799 a B. Only a negative score
    // gets past the loop, and it takes the last letter.
    for (const auto& [letter, least] : GRADES)
        if (least <= score) return letter;
    return GRADES[GRADE_COUNT - 1].first;
}

// ---- Tallies ----

void RescueScore::on_loot(engine::Node3D& node) {
    // Floor 0 is the one that counts as deepest. The building's id goes into a set, so looting
    // several things on that floor still counts one building.
    if (node.has_meta("floor") && tag_i(&node, "floor", -1) == 0 && node.has_meta("bld")) {
        const std::string b = tag_s(&node, "bld");
        if (!b.empty()) deep.insert(b);
    }
}

void RescueScore::on_search(engine::Node3D& node) {
    const std::string prop = tag_s(&node, "prop");
    // These two need only the node's tag, so they are recorded before the check for main; the roof
    // tally below needs the world's roof list.
    if (prop == "life_tomato" || prop == "life_veg") garden = true;
    if (prop == "life_hive") hive = true;
    if (!main) return;
    const engine::Vector3 p = node.get_global_position();
    for (const NearRoof& r : main->near_roofs) {
        // The half metre of slack takes in things standing at the very edge. The height window
        // ties the search to the roof and not to a floor below it: for a roof at 27 m, anything
        // from 24 to 30 m counts. Keys go into a set, so repeat searches of one roof add nothing.
        if (inside_grown(r.rect, 0.5f, p.x, p.z) && std::abs(p.y - r.h) <= 3.0f) roofs.insert(roof_key(r.rect));
    }
}

// Takes a snapshot of the world's side of the score, so live() and compute() can also be run on
// made-up inputs. Without main, only the stranded counts are filled and the rest keep their
// defaults. The deep and roof sets and the garden, hive, cat and sickness flags are not in it;
// both methods read those from the object.
ScoreInputs RescueScore::inputs() const {
    ScoreInputs in;
    in.placed = int(stranded.size());
    in.helped = helped_count();
    for (const StrandedRecord& r : stranded) in.gone += r.gone ? 1 : 0;
    if (!main) return in;
    if (main->survival) in.health = main->survival->health;
    in.day = main->current_day();
    in.revive_used = main->revive_used;
    in.dive_buildings = int(main->dives.size());
    for (const auto& ref : main->interactables) {
        const engine::Node3D* n = ref.get();
        // Landmarks have no tally of their own: the claimed tag on each node is the record,
        // counted afresh on every call.
        if (n && tag_s(n, "kind") == "landmark" && tag_b(n, "claimed")) ++in.landmarks;
    }
    return in;
}

// ---- Live forecast ----

LiveScore RescueScore::live() const { return live(inputs()); }

LiveScore RescueScore::live(const ScoreInputs& in) const {
    LiveScore out;
    // The current day isn't over yet, so it doesn't count: day 1 gives 0 days survived, day 4
    // gives 3.
    const int d = std::max(0, in.day - 1);
    const int n = int(deep.size());
    const int m = in.landmarks;
    const int h = in.helped, s = in.placed, g = in.gone;
    const int rc = int(roofs.size());
    auto& f = out.feats;
    f.push_back(row(engine::tr_noop("SURVIVOR"), L_RESCUED, RESCUE_PTS, "", "todo", fmt(engine::tr_noop("Be on the landing zone on day %d"), {DayCycle::DAYS})));
    f.push_back(row(engine::tr_noop("SURVIVOR"), L_DAYS, 100 * std::max(1, d), engine::format("%d", {d}), d > 0 ? "got" : "todo",
                    engine::tr("+100 for every day")));
    // Strictly above: exactly 50 health doesn't qualify. It stays "escape" and not "got" because
    // health can still drop before boarding.
    f.push_back(row(engine::tr_noop("SURVIVOR"), L_HEALTH, 200, "", in.health > 50.0 ? "escape" : "todo", engine::tr("Health above half when you board")));
    f.push_back(row(engine::tr_noop("SURVIVOR"), L_REVIVE, 200, "", in.revive_used ? "lost" : "escape", engine::tr("Don't use the revive")));
    f.push_back(row(engine::tr_noop("SURVIVOR"), L_SICK, 150, "", never_sick ? "got" : "lost", engine::tr("Boil or collect your water")));
    f.push_back(row(engine::tr_noop("EXPLORER"), L_DEEP, DEEP_PTS * std::max(1, n), fmt("%d/%d", {n, std::max(1, in.dive_buildings)}),
                    n > 0 ? "got" : "todo", engine::tr("+50 per building, loot its bottom floor")));
    f.push_back(row(engine::tr_noop("EXPLORER"), L_MARKS, MARK_PTS * std::max(1, m), fmt("%d/4", {m}), m > 0 ? "got" : "todo", engine::tr("+75 each")));
    f.push_back(row(engine::tr_noop("EXPLORER"), L_GARDEN, 100, "", garden ? "got" : "todo", engine::tr("Tomatoes or vegetable beds")));
    f.push_back(row(engine::tr_noop("EXPLORER"), L_HIVE, 100, "", hive ? "got" : "todo", engine::tr("Beehives on the garden roofs")));
    // Progress stops at 20, so further roofs leave the row's text unchanged and _announce sees
    // nothing new.
    f.push_back(row(engine::tr_noop("EXPLORER"), L_ROOFS, 150, fmt("%d/20", {std::min(rc, ROOFS_GOAL)}), rc >= ROOFS_GOAL ? "got" : "todo",
                    engine::tr("Search something on 20 different roofs")));
    f.push_back(row(engine::tr_noop("RESCUE"), L_CAT, 500, "", biscuit ? "escape" : "todo", engine::tr("Find the ginger cat, FEED CAT with a fish")));
    std::string save_prog = fmt("%d/%d", {h, s});
    if (g > 0) save_prog += fmt(engine::tr_noop(" \u00b7 %d lost"), {g});
    const char* save_state = h > 0 ? "escape" : (s > 0 && g >= s ? "lost" : "todo");
    f.push_back(row(engine::tr_noop("RESCUE"), L_SAVE, SAVE_PTS * std::max(1, h), save_prog, save_state,
                    engine::tr("1 water + 1 food each (+ a bandage for the injured one), before the water reaches them")));
    int held = 0;
    for (const FeatEntry& e : f) {
        if (e.state == "got") out.banked += e.pts;
        if (e.state == "escape") held += e.pts;
    }
    out.if_escape = out.banked + held + RESCUE_PTS + 100;
    out.grade = grade_for(out.if_escape);
    // Walks from the lowest grade up and stops at the first threshold above the forecast, which is
    // the nearest one. At 2500 it passes D, C and B and stops at A: "300 more for A". At 3600 or
    // more nothing matches and no next grade is written.
    for (int i = GRADE_COUNT - 1; i >= 0; --i) {
        if (GRADES[i].second > out.if_escape) {
            out.next = fmt(engine::tr_noop("%d more for %s"), {GRADES[i].second - out.if_escape, GRADES[i].first});
            break;
        }
    }
    return out;
}

// ---- Final score ----

RescueResult RescueScore::compute(bool escaped, int days) const { return compute(escaped, days, inputs()); }

// Scores a finished run. Rows that depend on getting away are gated by escaped, while exploring,
// days and never being sick count either way. The days come from the caller, not from the inputs'
// current day. Unlike the forecast, counted rows use the true count, so an empty one is worth 0.
RescueResult RescueScore::compute(bool escaped, int days, const ScoreInputs& in) const {
    RescueResult out;
    const int n = int(deep.size());
    const int m = in.landmarks;
    // Helped survivors are saved only if the player gets out, so a failed run shows 0 of those
    // placed.
    const int h = escaped ? in.helped : 0;
    const int rc = int(roofs.size());
    days = std::max(0, days);
    auto& f = out.feats;
    f.push_back(final_row(engine::tr_noop("SURVIVOR"), engine::tr_noop("Rescued by the helicopter"), RESCUE_PTS, "", escaped));
    f.push_back(final_row(engine::tr_noop("SURVIVOR"), engine::tr_noop("Days survived"), 100 * days, engine::format("%d", {days}), days > 0));
    f.push_back(final_row(engine::tr_noop("SURVIVOR"), engine::tr_noop("Escaped with over half your health"), 200, "", escaped && in.health > 50.0));
    f.push_back(final_row(engine::tr_noop("SURVIVOR"), engine::tr_noop("No second chances (no revive)"), 200, "", escaped && !in.revive_used));
    f.push_back(final_row(engine::tr_noop("SURVIVOR"), engine::tr_noop("Never sick from floodwater"), 150, "", never_sick));
    f.push_back(final_row(engine::tr_noop("EXPLORER"), engine::tr_noop("Dived the deepest floor of every flooded building"), DEEP_PTS * n,
                          fmt("%d/%d", {n, std::max(1, in.dive_buildings)}), n > 0));
    f.push_back(final_row(engine::tr_noop("EXPLORER"), engine::tr_noop("Found the sunken landmarks"), MARK_PTS * m, fmt("%d/4", {m}), m > 0));
    f.push_back(final_row(engine::tr_noop("EXPLORER"), engine::tr_noop("Harvested a rooftop garden"), 100, "", garden));
    f.push_back(final_row(engine::tr_noop("EXPLORER"), engine::tr_noop("Collected honey from a hive"), 100, "", hive));
    f.push_back(final_row(engine::tr_noop("EXPLORER"), engine::tr_noop("Searched 20 rooftops"), rc >= ROOFS_GOAL ? 150 : 0, fmt("%d/20", {std::min(rc, ROOFS_GOAL)}),
                          rc >= ROOFS_GOAL));
    f.push_back(final_row(engine::tr_noop("RESCUE"), engine::tr_noop("Brought Biscuit the cat home"), 500, "", escaped && biscuit));
    f.push_back(final_row(engine::tr_noop("RESCUE"), engine::tr_noop("Stranded survivors saved"), SAVE_PTS * h, fmt("%d/%d", {h, in.placed}), h > 0));
    // Unearned rows may still carry their points for display, so got must be checked. A failed run
    // of 3 days, never sick, with 2 buildings dived and nothing else makes 300 + 150 + 100 = 550,
    // a D.
    for (const FeatEntry& e : f)
        if (e.got) out.score += e.pts;
    out.grade = grade_for(out.score);
    return out;
}

// ---- Announcements ----

void RescueScore::_announce() {
    if (!main || !main->hud || main->in_menu) return;
    const LiveScore s = live();
    for (const FeatEntry& e : s.feats) {
        // These rows change by themselves or start out already earned, so they aren't announced as
        // finds.
        if (e.label == L_DAYS || e.label == L_RESCUED || e.label == L_HEALTH || e.label == L_REVIVE || e.label == L_SICK) continue;
        const std::string key = e.state + e.prog;
        // Indexing adds an empty entry for a label not met before, and the new key is stored
        // before any of the checks below can skip the row. That way the first pass fills the
        // memory without showing a toast.
        std::string& seen = _seen[e.label];
        const bool changed = seen != key;
        seen = key;
        if (!_first_pass || !changed || (e.state != "got" && e.state != "escape")) continue;
        if (e.label == L_ROOFS && int(roofs.size()) < ROOFS_GOAL) continue;
        std::string text = engine::tr(e.label);
        if (!e.prog.empty()) text += "  " + e.prog;
        // The row holds the running total, but the toast is about one more find: a third building
        // makes the row 150 and the toast still says 50.
        int pts = e.pts;
        if (e.label == L_DEEP) pts = DEEP_PTS;
        if (e.label == L_MARKS) pts = MARK_PTS;
        if (e.label == L_SAVE) pts = SAVE_PTS;
        main->hud->feat_toast(text, pts, e.state == "escape");
    }
    // Set only after a whole pass, so the rows already earned when a run starts or is loaded stay
    // quiet; from the next pass on, changes are shown.
    _first_pass = true;
}

// ---- Per frame ----

void RescueScore::_process(double delta) {
    if (!main || !main->built) return;
    // One way within a run: getting well doesn't give the bonus back, only reset() or a loaded
    // save does. It is looked at every frame, not on the slower watch below, so a short illness
    // isn't missed.
    if (main->survival && main->survival->sick_t > 0.0) never_sick = false;
    _update_stranded(delta);
    _watch_t += delta;
    // Building the whole forecast each frame would be wasteful, so announcements wait for WATCH_S
    // to pass. The survivors are updated first, and the forecast sees their latest state.
    if (_watch_t >= WATCH_S) {
        _watch_t = 0.0;
        _announce();
    }
}

// ---- Run life ----

void RescueScore::reset() {
    never_sick = true;
    deep.clear();
    roofs.clear();
    garden = hive = biscuit = false;
    // The survivors' records and nodes outlive the run; only their per-run flags are cleared and
    // everyone is shown again. Clearing "searched" on the node undoes the mark left by the last
    // run.
    for (StrandedRecord& r : stranded) {
        r.helped = r.gone = r.said = false;
        r.cheer = 0.0;
        _show(r, true);
        if (r.node) r.node->set_meta("searched", false);
    }
    // Both go together: an empty memory with _first_pass still set would make every row look
    // changed at the next pass.
    _seen.clear();
    _first_pass = false;
}

Variant RescueScore::save_state() const {
    Dictionary d;
    // Despite its key, this stores never_sick: true means the player has stayed well. restore()
    // reads it in the same sense, so both must change together.
    d.set("sick", never_sick);
    Array dl, rl, hl, gl;
    for (const std::string& k : deep) dl.push_back(k);
    for (const std::string& k : roofs) rl.push_back(k);
    // Helped and gone are saved by position, one entry per survivor, so they fit on loading only
    // if the survivors are placed in the same order.
    for (const StrandedRecord& r : stranded) {
        hl.push_back(r.helped);
        gl.push_back(r.gone);
    }
    d.set("deep", dl);
    d.set("roofs", rl);
    d.set("garden", garden);
    d.set("hive", hive);
    d.set("biscuit", biscuit);
    d.set("helped", hl);
    d.set("gone", gl);
    return d;
}

void RescueScore::restore(const Variant& part) {
    const Dictionary empty;
    // Anything but a dictionary is read as an empty one, so each field falls back to its new-run
    // value instead of keeping what the current run had.
    const Dictionary& d = part.is_dictionary() ? part.as_dictionary() : empty;
    auto flag = [&](const char* key, bool def) {
        const Variant v = d.get(key);
        return v.is_bool() ? v.as_bool() : def;
    };
    auto texts = [&](const char* key) {
        std::set<std::string> out;
        const Variant v = d.get(key);
        if (v.is_array())
            for (const Variant& e : v.as_array())
                if (e.is_string()) out.insert(e.as_string());
        return out;
    };
    // A missing list, a position past its end or a value that isn't a bool reads as false. With
    // three saved entries and four survivors, the fourth starts neither helped nor gone.
    auto flags = [&](const char* key, size_t i) {
        const Variant v = d.get(key);
        if (!v.is_array() || i >= v.as_array().size()) return false;
        const Variant& e = v.as_array()[i];
        return e.is_bool() && e.as_bool();
    };
    never_sick = flag("sick", true);
    deep = texts("deep");
    roofs = texts("roofs");
    garden = flag("garden", false);
    hive = flag("hive", false);
    biscuit = flag("biscuit", false);
    for (size_t i = 0; i < stranded.size(); ++i) {
        StrandedRecord& r = stranded[i];
        r.helped = flags("helped", i);
        r.gone = flags("gone", i);
        r.cheer = 0.0;
        // Only those who are gone are hidden; a helped survivor stays in view.
        _show(r, !r.gone);
    }
    // The world has its cat whatever the save says, so one already brought home has to be hidden
    // by hand.
    if (biscuit && main) {
        for (const auto& ref : main->interactables) {
            engine::Node3D* n = ref.get();
            if (n && tag_s(n, "kind") == "cat") n->set_visible(false);
        }
    }
    // As in reset(), the next pass only records, so feats that came with the save aren't announced
    // a second time.
    _seen.clear();
    _first_pass = false;
}

}  // namespace game
