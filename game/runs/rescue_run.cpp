/*
 * Plays the rescue from the first radio part to the final score in the live game and reports each
 * expectation through _check. _update is a state machine on step and step_t: a phase returns until
 * its wait is over, then acts, checks and moves on. The bag, the plan and the score carry over
 * between phases, so their order matters: the igniter added at the end of the plan checks is the
 * one that gets soaked, dried, kept dry and spent on the flare. The run is restarted near the end,
 * and the last phase checks that progress was cleared.
 */
#include "game/runs/rescue_run.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/anim/animation_player.h"
#include "engine/scene/node_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/life/street_life.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

bool near(float a, float b) { return std::abs(a - b) < 0.01f; }

// Case matters: the plan's titles are searched for lower-case words, the survivor's answer for
// BANDAGE in capitals.
bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The first find of a crate: the first row of its payout.
std::string first_find(const engine::Node3D* crate) {
    // A null crate and an empty payout both give an empty string, which equals neither radio_set
    // nor igniter, so the counting loops pass over them.
    if (!crate) return {};
    const std::vector<PayoutRow> rows = payout_of(*crate);
    return rows.empty() ? std::string() : rows.front().id;
}

FaceRig* face_of(const StrandedRecord& r) { return r.face.get(); }

}  // namespace

RescueRun::RescueRun() = default;
// Defined here, where map_view.h makes MapView a complete type, as destroying the map owned by
// _map requires.
RescueRun::~RescueRun() = default;

// Collects the map's tags afresh on each call, so the answer follows the radio's state at that
// moment. It needs the map that _plan_checks creates and drops again; outside that span it returns
// false.
bool RescueRun::_lz_tag() {
    if (!_map) return false;
    _map->_collect_tags();
    return std::any_of(_map->tags.begin(), _map->tags.end(), [](const MapTag& t) { return t.name.starts_with("LANDING ZONE"); });
}

// Puts the survivor 0.3 under the current water level, so a level of 4.0 gives a height of 3.7.
// water_y is written before the state changes, so swimming starts with the present level and not
// an older one.
void RescueRun::_swim() {
    const float level = float(dc->level);
    _place({20.0f, level - 0.3f, -14.0f});
    p->water_y = level;
    p->_set_state(Player::SWIM);
}

void RescueRun::_land(const engine::Vector3& at) {
    _place(at);
    p->_set_state(Player::LAND);
}

// Returns the first record of the kind, helped or not, or null; callers that need one still
// waiting test that themselves. The pointer leads into the score's own list, so don't keep it
// across a reset or restart.
StrandedRecord* RescueRun::_of_kind(const std::string& kind) {
    for (StrandedRecord& r : main->score->stranded)
        if (r.kind == kind) return &r;
    return nullptr;
}

// Takes the plan from a fresh reset to having all three flare parts in the bag, but leaves the
// flare uncrafted. The day is paused and plan and score are reset first, so the checks start from
// a known state.
void RescueRun::_plan_checks() {
    RescuePlan& plan = *main->plan;
    dc->paused = true;
    plan.reset();
    main->score->reset();
    _check("three candidate towers, each with a painted pad", plan.towers.size() == 3 && plan.pads.size() == 3,
           fmt("%d towers", int(plan.towers.size())));
    const LandingZone& lz = main->threats->lz;
    const GroundRect want = plan.lz().rect;
    _check("the helicopter's landing zone is one of them",
           near(lz.x, want.x) && near(lz.z, want.z) && near(lz.w, want.w) && near(lz.d, want.d));
    _map = std::make_unique<MapView>();
    _map->main = main;
    // Asked before the radio is crafted and again afterwards: the answer has to flip from no tag
    // to a tag.
    _check("the landing zone is NOT on the map before the radio works", !_lz_tag());
    const std::string first = plan.next_step().title;
    _check("the escape plan starts with the radio", contains(first, "radio"), first);
    int radios = 0, igniters = 0;
    for (const auto& ref : plan.radio_spots) radios += first_find(ref.get()) == "radio_set";
    for (const auto& ref : plan.igniter_spots) igniters += first_find(ref.get()) == "igniter";
    _check("one broken radio and one igniter hidden on the roofs", radios == 1 && igniters == 1,
           fmt("%d radio spots, %d igniter spots", int(plan.radio_spots.size()), int(plan.igniter_spots.size())));
    // Keyed by item, so with several copies the last one in the loot list gives the floor. Nodes
    // queued for deletion are left out, and an item without a floor tag reads -1.
    std::map<std::string, int64_t> floor_of;
    for (const auto& ref : main->loot)
        if (const engine::Node3D* l = ref.get(); l && !l->is_queued_for_deletion()) floor_of[tag_s(l, "item")] = tag_i(l, "floor", -1);
    // The count test must come first: operator[] would insert a missing id with floor 0, and the
    // check for floor 0 would then pass for an item that isn't there.
    const auto floor = [&floor_of](const char* id) { return floor_of.count(id) ? floor_of[id] : int64_t(-1); };
    _check("flare cartridges and the flare pistol lie on deepest floors", floor("flare_kit") == 0 && floor("flare_pistol") == 0,
           fmt("%d", int(floor("flare_pistol"))));
    _check("there's a battery in the shops", floor_of.count("battery") > 0);
    // The bag is cut down to two scrap before the search, so the broken radio used in the craft
    // has to come out of the crate. Resetting after the search would throw it away.
    sv->reset(std::vector<KitEntry>{{"scrap", 2}});
    for (const auto& ref : plan.radio_spots)
        if (engine::Node3D* crate = ref.get(); crate && first_find(crate) == "radio_set") interact(*main, "SEARCH", crate);
    sv->add("battery", 1, true);
    craft(*main, "radio");
    _check("crafting the radio from broken radio + battery + scrap", plan.radio_on && sv->count("radio") == 1,
           plan.radio_on ? "radio_on true" : "radio_on false");
    _check("the landing zone appears on the map once the radio works", _lz_tag());
    _map.reset();
    const std::string next = plan.next_step().title;
    _check("the plan now points at the flare parts", contains(next, "flare"), next);
    sv->add("flare_kit", 1, true);
    sv->add("flare_pistol", 1, true);
    craft(*main, "flare");
    _check("no flare without the igniter", sv->count("flare") == 0);
    // Added only after the craft without it has been checked, and left in the bag for the swim
    // that follows.
    sv->add("igniter", 1, true);
}

void RescueRun::_fishing_and_survivors() {
    // Relies on the end of step 3, which crafted the rod and set the survivor down at the spot
    // where casting is expected.
    const std::string offered = alt();
    _check("CAST offered at a roof edge with the rod", offered == "CAST", offered);
    int caught = 0;
    bool waited = true;
    for (int i = 0; i < 4; ++i) {
        // Clearing the cooldown lets four casts follow each other without waiting.
        main->fish_cool = 0.0;
        const int raw0 = sv->count("raw_fish");
        alt_interact(*main, "CAST", *p);
        waited = waited && main->fishing.active && !main->fishing.biting && alt_action_for(*main, *p) == "REEL IN";
        // Moves the line's timer to its bite time, and the update with zero elapsed time then
        // handles the bite at once. The next action is asked from the game again because REEL IN
        // was the offer before the bite.
        main->fishing.t = main->fishing.bite;
        _update_fishing(*main, 0.0);
        alt_interact(*main, alt_action_for(*main, *p), *p);
        caught += sv->count("raw_fish") - raw0;
    }
    _check("the rod catches fish (CAST, wait, HOOK!)", caught == 4 && waited, fmt("%d of 4", caught));
    RescueScore& score = *main->score;
    _check("stranded survivors under HELP banners", score.stranded.size() >= 2, fmt("%d", int(score.stranded.size())));
    // Records 0 and 1 are indexed below, so with fewer than two survivors the phase ends after the
    // failed check.
    if (score.stranded.size() < 2) return;
    StrandedRecord& first = score.stranded[0];
    engine::Node3D* holder = first.node.get();
    // Emptied so that the first give has nothing to hand over; the supplies are added only once
    // the refusal has been checked.
    sv->reset(std::vector<KitEntry>{});
    _check("they ask for supplies", holder && score.action_for(*holder) == "GIVE SUPPLIES");
    if (holder) interact(*main, "GIVE SUPPLIES", holder);
    _check("nothing given without water and food", score.helped_count() == 0);
    sv->add("water", 1, true);
    sv->add("canned", 1, true);
    sv->add("bandage", 1, true);
    if (holder) interact(*main, "GIVE SUPPLIES", holder);
    _check("1 water + 1 food helps them", score.helped_count() == 1 && sv->count("water") == 0);
    // One bandage was in the bag, so the count must end at 0 for the injured kind and stay at 1
    // for the rest.
    _check("the injured one also takes a bandage (the others don't)",
           sv->count("bandage") == (first.kind == "injured" ? 0 : 1), first.kind);
    std::set<std::string> kinds;
    std::vector<std::string> listed;
    int faces = 0;
    for (const StrandedRecord& r : score.stranded) {
        kinds.insert(r.kind);
        listed.push_back(r.kind);
        if (const FaceRig* f = face_of(r); f && f->ok) ++faces;
    }
    // The set drops repeats while the list keeps them: signal, injured, signal gives 2 kinds for 3
    // survivors and fails, with all three names in the report.
    _check("every survivor has a different situation", kinds.size() == score.stranded.size(), list_text(listed));
    _check("every survivor has a live face (blend shapes + head)", faces == int(score.stranded.size()),
           fmt("%d/%d", faces, int(score.stranded.size())));
    StrandedRecord& second = score.stranded[1];
    if (engine::Node3D* vis = second.vis.get(); vis && second.node.get()) {
        engine::Vector3 fwd = vis->get_global_transform().basis * engine::Vector3(0.0f, 0.0f, 1.0f);
        fwd.y = 0.0f;
        // A model whose forward axis points straight up or down has no level part left, and
        // normalizing that would divide by zero, so +Z is used instead.
        fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : engine::Vector3(0.0f, 0.0f, 1.0f);
        _place(second.node.get()->get_global_position() + fwd * 4.0f);
        // The 4.0 repeats the distance the survivor was just placed at; change both together.
        score._behave(second, 4.0f, 0.1);
    }
    const FaceRig* f = face_of(second);
    // Summed because each situation shows in different channels: fear at 0.2 with the rest at 0 is
    // enough to pass 0.1. Without a face the mood is 0 and the check fails.
    const float mood = f ? f->fear + f->shout + f->worry + f->cold + f->hurt : 0.0f;
    _check("up close their head turns to you and their face shows their situation",
           f && f->active && f->head_w > 0.5f && mood > 0.1f,
           fmt("%s: head %.1f, mood %.2f", second.kind.c_str(), f ? double(f->head_w) : 0.0, double(mood)));
}

void RescueRun::_situations() {
    // Each situation is checked at every run: a survivor of that kind who is missing (not placed,
    // or the one already helped) fails its check and says so, rather than leaving it out.
    RescueScore& score = *main->score;
    const auto missing = [](const char* kind) { return fmt("no %s survivor waiting", kind); };
    {
        const char* name = "the one calling for help waves when you come into view";
        if (StrandedRecord* r = _of_kind("signal"); r && !r->helped) {
            const engine::AnimationPlayer* a = r->anim.get();
            // Without an animation player the clip named in the record is judged instead.
            const std::string clip = a ? a->get_current_animation() : r->clip;
            _check(name, clip == "wave2", clip);
        } else {
            _check(name, false, missing("signalling"));
        }
    }
    {
        const char* name = "the injured one needs a bandage too";
        if (StrandedRecord* r = _of_kind("injured"); r && !r->helped && r->node.get()) {
            sv->reset(std::vector<KitEntry>{{"water", 1}, {"canned", 1}});
            // Calls give directly, not through interact, to read its answer. The bag holds water
            // and food but no bandage, so the survivor must stay unhelped and the answer must name
            // what is lacking.
            const std::string answer = score.give(*r->node.get());
            _check(name, !r->helped && contains(answer, "BANDAGE"), answer);
        } else {
            _check(name, false, missing("injured"));
        }
    }
    {
        const char* name = "the sheltering one crouches in the tent";
        // Only the pose is judged here, so a survivor already helped is accepted too.
        if (StrandedRecord* r = _of_kind("shelter")) {
            const engine::AnimationPlayer* a = r->anim.get();
            const std::string clip = a ? a->get_current_animation() : r->clip;
            _check(name, clip.starts_with("crouch"), clip);
        } else {
            _check(name, false, missing("sheltering"));
        }
    }
}

void RescueRun::_cat_and_score() {
    RescueScore& score = *main->score;
    sv->add("raw_fish", 1, true);
    _check("FEED CAT offered with a fish in the bag", score.cat_action() == "FEED CAT");
    engine::Node3D* cat = main->street_life ? main->street_life->cat : nullptr;
    if (cat) interact(*main, "FEED CAT", cat);
    // A town without a cat node passes the visibility half, but the score must still record
    // Biscuit.
    _check("Biscuit comes with you", score.biscuit && (!cat || !cat->is_visible()));
    const RescueResult escape = score.compute(true, 7);
    const RescueResult death = score.compute(false, 3);
    _check("an escape scores more than a death", escape.score > death.score, fmt("%d vs %d", escape.score, death.score));
    const bool graded = escape.grade == "S" || escape.grade == "A" || escape.grade == "B" || escape.grade == "C" || escape.grade == "D";
    _check("a grade from S to D", graded, fmt("%s %d", escape.grade.c_str(), escape.score));
    const int got = int(std::count_if(escape.feats.begin(), escape.feats.end(), [](const FeatEntry& e) { return e.got; }));
    _check("Biscuit and the stranded survivor count on escape", got >= 4, fmt("%d feats", got));
    // Comes last because it clears the progress judged above; step 5 looks at the result after a
    // wait.
    main->restart_run();
}

// Steps run 0 to 4, then 40, 41 and 5; the jumps outside _next set step and zero step_t by hand,
// since each wait counts from there. If a needed object is absent, the first check is reported as
// missing and the run closes.
void RescueRun::_update(double) {
    if (!main || !p || !sv || !dc || !main->plan || !main->score || !main->threats) {
        _missing("three candidate towers, each with a painted pad", "survivor, needs, day, rescue plan, score or threats");
        _close();
        return;
    }
    switch (step) {
        case 0:
            if (step_t < 1.0 || !main->built) return;
            _plan_checks();
            _swim();
            _next();
            return;
        case 1:
            if (step_t < 0.5) return;
            _check("swimming soaks the igniter without a dry bag", sv->count("igniter") == 0 && sv->count("igniter_wet") == 1);
            // Without a camp pit the survivor stays in the water, and the drying check in step 2
            // still runs.
            if (engine::Node3D* pit = main->camp_pit.get()) {
                _set_fire(*main, pit, true);
                _land(pit->get_global_position() + engine::Vector3(1.5f, 0.2f, 0.0f));
            }
            _next();
            return;
        case 2:
            // The extra 1.5 over the drying time leaves a margin, so the check doesn't fall on the
            // very moment of drying.
            if (step_t < RescuePlan::DRY_TIME + 1.5) return;
            _check("a soaked igniter dries next to a lit fire", sv->count("igniter") == 1 && sv->count("igniter_wet") == 0);
            sv->add("plastic", 2, true);
            sv->add("rope", 1, true);
            craft(*main, "dry_bag");
            // The same swim as in step 0, with the dry bag as the difference under test.
            _swim();
            _next();
            return;
        case 3:
            if (step_t < 0.5) return;
            _check("with a dry bag the igniter stays dry", sv->count("igniter") == 1 && sv->count("dry_bag") == 1);
            p->_set_state(Player::LAND);
            craft(*main, "flare");
            _check("flare = cartridges + pistol + igniter", sv->count("flare") == 1 && sv->count("flare_pistol") == 0);
            // Replaces the whole bag, flare and dry bag included, with just the rod's parts.
            sv->reset(std::vector<KitEntry>{{"plank", 1}, {"rope", 1}, {"scrap", 1}});
            craft(*main, "fishing_rod");
            _check("a fishing rod can be crafted", sv->count("fishing_rod") == 1);
            _land({10.0f, p->spawn_point.y, 0.0f});
            _next();
            return;
        case 4:
            if (step_t < 0.4) return;
            _fishing_and_survivors();
            step = 40;
            step_t = 0.0;
            return;
        case 40:
            // The mark keeps a second early update from moving the survivor again; the rest of the
            // 1.5 wait gives the signalling one time to react.
            if (step_t < 0.05 && !mark.count("placed")) {
                mark["placed"] = 1;
                if (StrandedRecord* r = _of_kind("signal"); r && !r->helped && r->node.get()) {
                    const engine::Vector3 at = r->node.get()->get_global_position();
                    const engine::Vector3 centre(r->roof.x + r->roof.w * 0.5f, at.y, r->roof.z + r->roof.d * 0.5f);
                    engine::Vector3 dir = centre - at;
                    // Heads for the middle of the roof, so the 8 units lead inward and not over
                    // the near edge. On a 20 by 20 roof at the origin, a survivor at (2, 10) gives
                    // direction (1, 0) and a landing at (10, 10). Within 0.5 of the centre the
                    // direction is too short to trust, so +X is taken.
                    dir = std::hypot(dir.x, dir.z) > 0.5f ? glm::normalize(engine::Vector3(dir.x, 0.0f, dir.z)) : engine::Vector3(1.0f, 0.0f, 0.0f);
                    _land(at + dir * 8.0f + engine::Vector3(0.0f, 0.3f, 0.0f));
                }
            }
            if (step_t < 1.5) return;
            _situations();
            step = 41;
            step_t = 0.0;
            return;
        case 41:
            if (step_t < 0.1) return;
            _cat_and_score();
            step = 5;
            step_t = 0.0;
            return;
        case 5:
            if (step_t < 1.0) return;
            _check("a new run: radio off, Biscuit back on the roofs, survivors waiting",
                   !main->plan->radio_on && !main->score->biscuit && main->score->helped_count() == 0);
            _close();
            return;
        default:
            // An unknown step ends the run, so it can't wait forever.
            _close();
            return;
    }
}

}  // namespace game
