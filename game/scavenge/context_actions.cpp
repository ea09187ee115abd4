/*
 * Carries out the action a player picks on a node. `interact` chooses a helper from the action's
 * text and the node's "kind" tag; the helper changes the bag and the node and returns a line of
 * text. That text is the only result: empty means there is nothing to say, and refusals are
 * recognised by their wording, which `_feedback` and `_action_sound` then use to choose the toast,
 * the flash and the sound. Searches and debris share one path, in which `payout_of` lists what a
 * node may hold and `_give` rolls it and pays all or nothing.
 */
#include "game/scavenge/context_actions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node_3d.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_records.h"
#include "game/frame/survival.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/world_reset.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_score.h"
#include "game/ui/hud.h"

namespace game {

namespace {

// Kept as the untranslated key and translated at each use, which is why the text tests below
// compare against both forms.
constexpr const char* BAG_FULL = engine::tr_noop("Your bag is full");

bool has_boon(const Main& m, std::string_view id) {
    return std::find(m.run_boons.begin(), m.run_boons.end(), id) != m.run_boons.end();
}

std::string gained(int n, std::string_view id) { return engine::tr_format("+%d %s", {n, Items::name_of(id)}); }

void join(std::string& out, const std::string& part, const char* sep = "   ") {
    if (part.empty()) return;
    if (!out.empty()) out += sep;
    out += part;
}

// Also sweeps out references whose node is already gone, not just `n`.
void remove_from(std::vector<engine::NodeRef<engine::Node3D>>& list, const engine::Node3D* n) {
    std::erase_if(list, [n](const engine::NodeRef<engine::Node3D>& r) { return r.get() == n || !r.get(); });
}

// Takes as much as fits, with three outcomes: nothing fits and the node is untouched, part fits
// and the node keeps the rest, or all fits and the node is unlisted and freed.
std::string grab_loot(Main& m, engine::Node3D& node) {
    Survival& s = *m.survival;
    const std::string item = tag_s(&node, "item");
    const int count = int(std::max<int64_t>(1, tag_i(&node, "count", 1)));
    const int got = s.add(item, count);
    if (got > 0 && node.has_meta("dur")) {
        const int dur = int(tag_i(&node, "dur", 0));
        // `add` reports a number, not a slot, so the wear goes to the matching item nearest the
        // end of the bag. An axe already carried further forward keeps its own.
        for (auto it = s.bag.rbegin(); it != s.bag.rend(); ++it) {
            if (it->id == item) {
                it->dur = dur;
                break;
            }
        }
    }
    if (got <= 0) return engine::tr(BAG_FULL);
    if (got < count) {
        // With 5 lying there and room for 3, the node stays with a count of 2. Score and the
        // `looted` signal wait until the last piece is taken.
        node.set_meta("count", int64_t(count - got));
        return gained(got, item) + engine::tr("  \u00b7  ") + engine::tr(BAG_FULL);
    }
    if (m.score) m.score->on_loot(node);
    m.looted.emit(item);
    remove_from(m.loot, &node);
    remove_from(m.interactables, &node);
    const double level = m.day ? m.day->surface() : 0.0;
    const engine::Vector3 p = node.get_global_position();
    // Only an item lying below the surface splashes, and the splash is put at water height rather
    // than at the item.
    if (double(p.y) < level) _small_splash(m, {p.x, float(level), p.z});
    node.queue_free();
    return gained(got, item);
}

// Pays out a node once. A full bag returns before the axe wears or the "searched" tag is set, so
// the player can make room and try again, with fresh rolls. An empty payout still uses the node
// up.
std::string search(Main& m, engine::Node3D& node, bool chop) {
    if (tag_b(&node, "searched")) return {};
    std::string text = _give(m, payout_of(node), m.scav_rng);
    if (is_bag_full_text(text)) return text;
    if (chop) {
        if (has_boon(m, "woodsman") && m.survival->add("plank", 1, true) > 0) text += engine::tr("   +1 Planks (woodsman)");
        m.survival->wear("axe");
    }
    node.set_meta("searched", true);
    set_prop_present(m, &node, false);
    // Only searches are reported to the score here, not chops.
    if (!chop && m.score) m.score->on_search(node);
    return text.empty() ? engine::tr("Nothing useful") : text;
}

std::string grab_debris(Main& m, engine::Node3D& node) {
    const std::string text = _give(m, payout_of(node), m.scav_rng);
    if (is_bag_full_text(text)) return text;
    set_prop_present(m, &node, false);
    return text.empty() ? engine::tr("Nothing useful") : text;
}

std::string light_fire(Main& m, engine::Node3D& pit) {
    const RecipeDef* r = Items::find_recipe("campfire");
    if (!r) return {};
    // `craft` comes before the fire is lit, so a refusal leaves the pit as it was and returns what
    // is missing.
    if (!m.survival->craft(*r)) return m.survival->missing_text(*r);
    _set_fire(m, &pit, true);
    return engine::tr("The fire catches") + m._journal("campfire");
}

std::string boil(Main& m, engine::Node3D& pit) {
    Survival& s = *m.survival;
    std::string text;
    if (s.remove("pot_flood", 1)) {
        // The pot is swapped before the room check so that `can_add` sees the bag as it will
        // really be. If two waters do not fit, both steps are undone and the floodwater is kept.
        s.add("pot", 1, true);
        if (!s.can_add("clean_water", 2)) {
            s.remove("pot", 1);
            s.add("pot_flood", 1, true);
            text = engine::tr(BAG_FULL);
        } else {
            const int n = s.add("clean_water", 2);
            text = engine::tr_format("Boiled the floodwater: +%d Clean water", {n});
        }
    }
    if (GameAudio* a = service<GameAudio>(&m)) a->play_at("fire_light", pit.get_global_position(), -8.0, 20.0);
    return text;
}

std::string add_plank(Main& m, engine::Node3D& pit) {
    if (!m.survival->remove("plank", 1)) return {};
    // A plank adds half of FIRE_FUEL up to a cap of twice FIRE_FUEL: a pit at 1.8 times ends at
    // 2.0, not 2.3, and the surplus is lost. A pit without the tag counts as holding one full
    // FIRE_FUEL.
    pit.set_meta("fuel", std::min(2.0 * FIRE_FUEL, tag_f(&pit, "fuel", FIRE_FUEL) + 0.5 * FIRE_FUEL));
    if (GameAudio* a = service<GameAudio>(&m)) a->play_at("wood_hit", pit.get_global_position(), -8.0, 20.0);
    return engine::tr("You feed the fire a plank");
}

std::string cook(Main& m) {
    Survival& s = *m.survival;
    if (s.count("raw_fish") <= 0) return {};
    // With no room for the cooked fish, cooking still goes ahead when exactly one raw fish is
    // left, since removing it frees its slot. With three raw fish the slot stays taken, so it is
    // refused.
    if (!s.can_add("cooked_fish", 1) && s.count("raw_fish") != 1) return engine::tr(BAG_FULL);
    s.remove("raw_fish", 1);
    s.add("cooked_fish", 1);
    return engine::tr("+1 Cooked fish");
}

std::string collect(Main& m, engine::Node3D& boiler) {
    const int64_t stock = tag_i(&boiler, "stock", 0);
    if (stock <= 0) return {};
    // The bag is filled before the stock goes down, so a full bag costs the collector nothing.
    if (m.survival->add("clean_water", 1) <= 0) return engine::tr(BAG_FULL);
    boiler.set_meta("stock", stock - 1);
    return engine::tr("+1 Clean water");
}

}  // namespace

// A "give" array on the node replaces the prop's scavenge table entirely, so an empty array means
// the node holds nothing.
std::vector<PayoutRow> payout_of(const engine::Node3D& node) {
    std::vector<PayoutRow> out;
    const engine::Variant give = node.get_meta("give");
    if (give.is_array()) {
        for (const engine::Variant& row : give.as_array()) {
            // A row is id, count, chance; rows that are too short or lack a text id are skipped.
            if (!row.is_array() || row.as_array().size() < 3) continue;
            const engine::Array& r = row.as_array();
            if (!r[0].is_string()) continue;
            // A count of 2.7 is cut to 2; a negative or non-numeric one becomes 0, which `_give`
            // passes over.
            out.push_back({r[0].as_string_ref(), int(std::max<int64_t>(0, r[1].is_number() ? int64_t(r[1].to_float(0)) : 0)),
                           r[2].to_float(0.0)});
        }
        return out;
    }
    if (const LootTable* rows = Items::scavenge_rows(tag_s(&node, "prop"))) {
        for (const LootRow& r : *rows) out.push_back({std::string(r.id), r.count, r.w});
    }
    return out;
}

// Rolls every row first and only then fills the bag, so a refusal never depends on rolls still to
// come. Either all the winning rows go in whole or none do.
std::string _give(Main& m, const std::vector<PayoutRow>& table, engine::Rng& rng) {
    if (!m.survival) return {};
    Survival& s = *m.survival;
    std::vector<const PayoutRow*> won;
    for (const PayoutRow& row : table) {
        // The count is tested first, so an empty row uses up no draw from `rng`.
        if (row.count > 0 && double(rng.randf()) <= row.chance) won.push_back(&row);
    }
    std::vector<std::pair<std::string, int>> added;
    for (const PayoutRow* row : won) {
        const int got = s.add(row->id, row->count, true);
        // A partial add is recorded before the shortfall check so that it is undone too. If 2 rope
        // fit but only 1 of 3 planks, the loop below takes back 1 plank and 2 rope.
        if (got > 0) added.emplace_back(row->id, got);
        if (got < row->count) {
            for (const auto& [id, n] : added) s.remove(id, n);
            return engine::tr(BAG_FULL);
        }
    }
    std::string text;
    for (const auto& [id, n] : added) join(text, gained(n, id));
    if (!added.empty()) {
        if (Haptics* h = service<Haptics>(&m)) h->pulse("pickup");
        // The coin is tossed only for a player with the boon. The extra is one more of the first
        // item added, and it is skipped quietly if it does not fit.
        if (has_boon(m, "scavenger") && rng.randf() < 0.5 && s.add(added.front().first, 1, true) > 0) {
            join(text, engine::tr_format("+1 %s (scavenger)", {Items::name_of(added.front().first)}));
        }
    }
    return text;
}

// Searches within the text because a partial pickup in `grab_loot` puts the gain before the
// full-bag message.
bool is_bag_full_text(const std::string& text) {
    return text.find(BAG_FULL) != std::string::npos || text.find(engine::tr(BAG_FULL)) != std::string::npos;
}

// Needs the full-bag message to be the whole text, unlike `is_bag_full_text`: a partial pickup is
// still a success and keeps its normal sound.
bool is_refusal_text(const std::string& text) {
    if (text == BAG_FULL || text == engine::tr(BAG_FULL)) return true;
    if (text.starts_with(engine::tr_noop("Need "))) return true;
    // The translated "Need %s": whatever comes before its placeholder.
    const std::string need = engine::tr("Need %s");
    const size_t at = need.find("%s");
    // A translation that starts with the placeholder would give an empty prefix, which matches
    // every text, so `at > 0` rules it out.
    return at != std::string::npos && at > 0 && text.starts_with(need.substr(0, at));
}

void _feedback(Main& m, const std::string& text) {
    if (text.empty() || !m.hud) return;
    m.hud->toast(text);
    if (is_bag_full_text(text)) m.hud->flash_bag_full();
}

void _action_sound(Main& m, const std::string& action, const std::string& text, engine::Node3D* node) {
    GameAudio* audio = service<GameAudio>(&m);
    if (!audio) return;
    if (is_refusal_text(text)) {
        audio->play("ui_error", -6.0);
        return;
    }
    struct Sound {
        const char* action;
        const char* id;
        double db;
        double reach;
        double spread;
    };
    // Keyed by the untranslated action text. BOIL WATER and ADD PLANK have no row because `boil`
    // and `add_plank` play their own sounds.
    static constexpr Sound SOUNDS[] = {
        {engine::tr_noop("GRAB"), "cloth", -4.0, 20.0, 0.1},          {engine::tr_noop("SEARCH"), "cloth", -4.0, 20.0, 0.1},
        {engine::tr_noop("CHOP"), "chop", -7.0, 30.0, 0.1},           {engine::tr_noop("LIGHT FIRE"), "fire_light", -2.0, 25.0, 0.06},
        {engine::tr_noop("COOK"), "items", -6.0, 20.0, 0.06},         {engine::tr_noop("COLLECT WATER"), "splash_small", -10.0, 20.0, 0.06},
        {engine::tr_noop("CLIMB ROPE"), "rung", -4.0, 20.0, 0.06},    {engine::tr_noop("SWITCH OFF"), "hammer", -8.0, 20.0, 0.06},
    };
    if (action == engine::tr_noop("STASH")) {
        audio->play("ui_open", -6.0);
        return;
    }
    for (const Sound& s : SOUNDS) {
        if (action != s.action) continue;
        engine::Vector3 at = node ? node->get_global_position() : engine::Vector3(0.0f);
        if (!node && m.player) at = m.player->get_global_position();
        audio->play_at(s.id, at, s.db, s.reach, s.spread);
        return;
    }
}

void interact(Main& m, const std::string& action, engine::Node3D* node) {
    if (!node || !m.survival) return;
    const std::string kind = tag_s(node, "kind");
    std::string text;
    bool silent = false;
    // The order of the branches matters. GRAB is settled before the kind is looked at, and the
    // kinds with hooks come before SEARCH and the rest, so a landmark handles its own search.
    if (action == engine::tr_noop("GRAB") && kind == "loot") {
        text = grab_loot(m, *node);  // a node taken whole is freed at the end of the frame
    } else if (action == engine::tr_noop("GRAB")) {
        text = grab_debris(m, *node);
    } else if (kind == "landmark" || kind == "looter" || kind == "rope" || kind == "generator" || kind == "trap" ||
               kind == "stranded" || kind == "cat") {
        const KindHooks* h = kind_hooks(kind);
        if (h && h->act) text = h->act(m, *node, action);
    } else if (action == engine::tr_noop("SEARCH") || action == engine::tr_noop("CHOP")) {
        // Read before the call, because `search` sets this same tag and a first search would
        // otherwise be silent.
        silent = tag_b(node, "searched");
        text = search(m, *node, action == engine::tr_noop("CHOP"));
    } else if (action == engine::tr_noop("LIGHT FIRE")) {
        text = light_fire(m, *node);
    } else if (action == engine::tr_noop("BOIL WATER")) {
        text = boil(m, *node);
    } else if (action == engine::tr_noop("ADD PLANK")) {
        text = add_plank(m, *node);
    } else if (action == engine::tr_noop("COOK")) {
        text = cook(m);
    } else if (action == engine::tr_noop("COLLECT WATER")) {
        text = collect(m, *node);
    } else if (action == engine::tr_noop("STASH")) {
        if (m.hud) m.hud->open_stash();
    }
    _feedback(m, text);
    if (!silent) _action_sound(m, action, text, node);
}

// Shake fades linearly with distance from `point`: k 0.5 with a reach of 10 m, felt from 4 m away,
// gives 0.5 x 0.6 = 0.3. Without a point or a positive reach it applies in full. The larger value
// is kept, so a weak jolt never cuts short a strong one.
void jolt(Main& m, double k, const engine::Vector3* point, double reach) {
    if (m.in_menu || !m.rig) return;
    double f = 1.0;
    if (point && m.player && reach > 0.0) {
        f = std::clamp(1.0 - double(glm::length(m.player->get_global_position() - *point)) / reach, 0.0, 1.0);
    }
    m.rig->shake = std::max(m.rig->shake, k * f);
}

// Goes through a hook that may be unset, in which case nothing happens.
void _small_splash(Main& m, const engine::Vector3& at) {
    if (water_fx().splash) water_fx().splash(m, at, false);
}

}  // namespace game
