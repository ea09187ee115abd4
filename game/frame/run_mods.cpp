// The survivor's traits and the nightly boons in a run: applying the chosen survivor, recomputing
// every multiplier from the survivor and the boons taken, the recipe journal's note, the boon offer
// once a night with its choice and its reroll, and the gold paddle and flare that finding every
// landmark earns.
#include "game/frame/run_mods.h"

#include <algorithm>
#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/survivor/player.h"
#include "game/threats/landmarks.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {

namespace {

// Planks per bridge without the carpenter boon, which brings it down to 1.
constexpr int BRIDGE_COST = 2;

bool has(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Both materials are built on first use and kept in statics, so recomputing the mods again and
// again allocates nothing new. The meshes share them: editing a returned material changes each
// paddle mesh that uses it.
std::shared_ptr<engine::StandardMaterial> paddle_material(bool gold) {
    static std::shared_ptr<engine::StandardMaterial> gold_mat, wood_mat;
    std::shared_ptr<engine::StandardMaterial>& m = gold ? gold_mat : wood_mat;
    if (!m) {
        m = std::make_shared<engine::StandardMaterial>();
        if (gold) {
            m->albedo_color = engine::Color(0.95f, 0.74f, 0.3f);
            m->metallic = 1.0f;
            m->roughness = 0.3f;
        } else {
            m->albedo_color = engine::Color(0.42f, 0.31f, 0.21f);
            m->roughness = 0.85f;
        }
    }
    return m;
}

// Walks the node and its whole subtree, so a paddle made of several meshes changes as one. The
// "gold" meta marks the meshes gilded here; with gold off only those are given the wood material,
// and a mesh that was never gilded keeps its own look. The node must not be null, since its
// children are read without a check.
void gild(engine::Node* node, bool gold) {
    if (auto* mesh = dynamic_cast<engine::MeshInstance3D*>(node)) {
        if (gold) {
            mesh->material_override = paddle_material(true);
            mesh->material_overlay = nullptr;
            mesh->set_meta("gold", true);
        } else if (mesh->has_meta("gold")) {
            mesh->remove_meta("gold");
            mesh->material_override = paddle_material(false);
        }
    }
    for (engine::Node* c : node->get_children()) gild(c, gold);
}

}  // namespace

// Depends only on its arguments. Slots add up and the other traits multiply with their boon: a
// rider's land factor of 1.1 with fleet_foot gives 1.1 * 1.15 = 1.265. Boons are tested by
// presence, so an id listed twice has no further effect.
RunMods run_mods_for(const SurvivorDef& s, const std::vector<std::string>& boons) {
    RunMods m;
    m.slots = Survival::BASE_SLOTS + s.slots + (has(boons, "packrat") ? 4 : 0);
    m.dmg_mult = has(boons, "thick_skin") ? 0.75 : 1.0;
    m.need_mult = has(boons, "slow_burn") ? 0.75 : 1.0;
    m.heal_mult = s.heal * (has(boons, "field_medic") ? 1.5 : 1.0);
    m.iron_gut = has(boons, "iron_gut");
    m.wear_chance = has(boons, "tinkerer") ? 0.5 : 1.0;
    m.cold_mult = has(boons, "warm_blood") ? 0.6 : 1.0;
    // For a lifeguard with deep_lungs this is 45 * 1.5 * 1.4 = 94.5 s.
    m.breath_max = Player::BREATH_MAX * s.breath * (has(boons, "deep_lungs") ? 1.4 : 1.0);
    m.swim_drain_mult = s.swim_drain * (has(boons, "strong_stroke") ? 0.6 : 1.0);
    m.swim_mult = s.swim;
    m.land_mult = s.land * (has(boons, "fleet_foot") ? 1.15 : 1.0);
    m.bridge_cost = has(boons, "carpenter") ? 1 : BRIDGE_COST;
    m.hit_mult = has(boons, "brawler") ? 1.5 : 1.0;
    return m;
}

// run_survivor has to be set before the mods are applied, because _apply_run_mods looks the
// survivor up by that id.
void Main::_apply_survivor() {
    const SurvivorDef& def = meta.survivor_def();
    run_survivor = std::string(def.id);
    if (player) player->set_model(std::string(def.model));
    _apply_run_mods();
    if (survival) survival->reset(def.kit);
    // Comes after _apply_run_mods, which has just written breath_max; filled any earlier, the
    // breath would stop at the previous survivor's maximum.
    if (player) player->breath = player->breath_max;
}

// Writes absolute values and never scales what is already there, so it can follow any change of
// boons, survivor or landmarks. Each target is checked on its own, so a missing one doesn't keep
// the others from being updated.
void Main::_apply_run_mods() {
    const bool gold = landmarks && landmarks->gold_unlocked();
    if (landmarks && player && player->paddle) gild(player->paddle, gold);
    if (threats) threats->gold_flare = gold;

    // The run's own survivor: one chosen in the survivors screen mid-run waits for the next run.
    const SurvivorDef* def = Meta::find_survivor(run_survivor);
    // If run_survivor names no known survivor, the one selected in meta stands in.
    const RunMods m = run_mods_for(def ? *def : meta.survivor_def(), run_boons);
    if (survival) {
        survival->slots = m.slots;
        survival->dmg_mult = m.dmg_mult;
        survival->need_mult = m.need_mult;
        survival->heal_mult = m.heal_mult;
        survival->iron_gut = m.iron_gut;
        survival->wear_chance = m.wear_chance;
        survival->cold_mult = m.cold_mult;
    }
    if (player) {
        player->breath_max = m.breath_max;
        player->swim_drain_mult = m.swim_drain_mult;
        player->swim_mult = m.swim_mult;
        player->land_mult = m.land_mult;
    }
    bridge_cost = m.bridge_cost;
    if (threats) threats->hit_mult = m.hit_mult;
    // Emitted last, so listeners that read slots or multipliers see the new values.
    if (survival) survival->changed.emit();
}

// Returns text to append to another message: the note when meta logs the recipe as new, otherwise
// an empty string, so callers need no case of their own.
std::string Main::_journal(const std::string& recipe_id) {
    if (!meta.log_recipe(recipe_id)) return "";
    run_new_recipes.push_back(recipe_id);
    return engine::tr("  \u00b7  new in your journal");
}

// Meant to be polled. An offer still waiting, the last day, or a boon_day that has reached today
// each stop it; after that the clock must be at 80% of the day with no surge running.
void Main::_check_boon_offer() {
    if (!day || !boon_choices.empty() || day->day >= DayCycle::DAYS || boon_day >= day->day) return;
    if (day->fraction() < 0.8 || day->surging) return;
    // Marked before the roll, so a roll that comes back empty uses up the night and isn't repeated
    // on the next poll.
    boon_day = day->day;
    boon_choices = Meta::roll_boons(run_boons, scav_rng, 3, day->day);
    if (boon_choices.empty()) return;
    // The flag is true only on land with no panel open. Either way the set stays in boon_choices
    // until it is taken or replaced.
    if (hud) hud->boon_ready(player && player->state == Player::LAND && !hud->any_panel_open());
}

void Main::take_boon(const std::string& id) {
    if (!has(boon_choices, id)) return;
    run_boons.push_back(id);
    // Clearing the offer makes a second pick from the same set fail the check above. The id must
    // not refer into boon_choices, as it is still read further down.
    boon_choices.clear();
    if (Telemetry* tel = service<Telemetry>(this)) {
        engine::Dictionary params;
        params.set("boon", id);
        params.set("day", current_day());
        tel->event("boon_picked", params);
    }
    if (GameAudio* audio = service<GameAudio>(this)) audio->play("ui_confirm", -10.0, 0.0);
    _apply_run_mods();
    // breath_max is already the new one here, so 45 s becomes 63 s and the breath fills to that.
    // During a dive only the maximum rises.
    if (id == "deep_lungs" && player && player->state != Player::DIVE) player->breath = player->breath_max;
    _close_boon_pick();
    if (hud) {
        if (const BoonDef* b = Meta::find_boon(id)) {
            hud->toast(engine::tr_format("%s: %s", {engine::tr(b->name), engine::tr(b->text)}));
        }
    }
}

void Main::_close_boon_pick() {
    if (engine::SceneTree* tree = get_tree()) tree->set_paused(false);
    if (hud) hud->close_boon_pick();
}

// Replaces the set but leaves boon_day alone, so a reroll doesn't open another offer that night.
// It draws from scav_rng and so moves that generator on.
void Main::reroll_boons() { boon_choices = Meta::roll_boons(run_boons, scav_rng, 3, current_day()); }

}  // namespace game
