/*
 * Runs the survivor's needs, damage and bag. Each frame goes through update, which drains the
 * needs, sums the damage of every need at zero and of sickness, and passes it to hurt, the one
 * place that lowers health and declares death. Eating, medicine and crafting act on the bag
 * through count, add and remove, which emit the changed signal so that listeners can follow.
 * Rates, factors and the slot limit are plain fields set from outside and survive a reset.
 */
#include "game/frame/survival.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/translation.h"
#include "engine/scene/scene_tree.h"

namespace game {

// Seeded from the process-wide source: the clock at start-up, or pinned by the engine's seed variable.
Survival::Survival() : rng((uint64_t(engine::global_rng().randi()) << 32) | engine::global_rng().randi()) {}

void Survival::reset(std::initializer_list<KitEntry> start_kit) { reset(std::vector<KitEntry>(start_kit)); }

// Starts a new life but leaves the slot limit, pause flag, rates and factors as they are. The
// needs and the bag are cleared before the kit goes in, and the kit is added quietly so that it
// gives no pickup pulse. A kit larger than the slots allow is cut short by add.
void Survival::reset(const std::vector<KitEntry>& start_kit) {
    hunger = thirst = health = warmth = 100.0;
    sick_t = 0.0;
    dead = false;
    crafted_ever.clear();
    bag.clear();
    for (const KitEntry& k : start_kit) add(k.id, k.count, true);
    changed.emit();
}

// The factors multiply: starving, sick and cold together give 0.5 * 0.4 * 0.6 = 0.12. Thirst has
// no part in it.
double Survival::regen_mult() const {
    double m = hunger <= 0.0 ? 0.5 : 1.0;
    if (is_sick()) m *= 0.4;
    if (is_cold()) m *= 0.6;
    return m;
}

void Survival::_pulse(std::string_view kind, double strength) {
    if (haptics) haptics->pulse(kind, strength);
}

void Survival::hurt(double amount, std::string_view why) {
    // A non-finite amount would poison health for the rest of the run.
    if (dead || !std::isfinite(amount)) return;
    const double taken = amount * dmg_mult;
    health = std::max(0.0, health - taken);
    // The threshold and the pulse use the amount before the factor, the signal the amount after
    // it. A blow of 8 with a factor of 0.75 takes 6 health, reports 6 and pulses at 8 / 25 = 0.32.
    if (amount >= HIT_AT) {
        hit.emit(taken, std::string(why));
        _pulse("hurt", amount / 25.0);
    }
    if (health <= 0.0) {
        // Set before the signal, so a listener that calls hurt again returns at once and death is
        // announced a single time.
        dead = true;
        died.emit(std::string(why));
    }
}

void Survival::_process(double delta) { update(engine::stepped_delta(*this, delta)); }

void Survival::update(double delta) {
    if (dead || paused) return;
    // Scaled time drives everything below, so sleeping speeds up drain, sickness, damage and
    // healing alike.
    const double s = delta * time_mult;
    // Guards the division. With a 300 second day and factors of 1, thirst falls 34 / 300 a second
    // and lasts about 882 seconds.
    if (day_len > 0.0) {
        hunger = std::max(0.0, hunger - HUNGER_PER_DAY * need_mult / day_len * s);
        thirst = std::max(0.0, thirst - THIRST_PER_DAY * need_mult / day_len * s);
    }
    warmth = std::clamp(warmth + warm_rate * s, 0.0, 100.0);

    // Damage from all sources adds up, but one cause is reported: a later need replaces an earlier
    // one, and sickness counts only when no need is at zero. Hunger and thirst at zero give 0.333
    // + 0.8 = 1.133 a second with the cause DEHYDRATED.
    double dmg = 0.0;
    std::string_view why;
    if (hunger <= 0.0) {
        dmg += STARVE_DMG;
        why = cause::STARVED;
    }
    if (thirst <= 0.0) {
        dmg += THIRST_DMG;
        why = cause::DEHYDRATED;
    }
    if (warmth <= 0.0) {
        dmg += FREEZE_DMG;
        why = cause::HYPOTHERMIA;
    }
    if (sick_t > 0.0) {
        sick_t = std::max(0.0, sick_t - s);
        dmg += SICK_DMG;
        if (why.empty()) why = cause::SICKNESS;
    }
    if (dmg > 0.0) {
        // Goes through hurt, so the damage factor applies here too. A share of one short frame
        // stays under the blow threshold and neither flashes nor pulses.
        hurt(dmg * s, why);
    } else if (rest_rate > 0.0 && hunger > 0.0 && thirst > 0.0 && warmth > 0.0) {
        health = std::min(100.0, health + rest_rate * heal_mult * s);
    }
}

int Survival::count(std::string_view id) const {
    int n = 0;
    for (const BagSlot& s : bag)
        if (s.id == id) n += s.n;
    return n;
}

int Survival::total_items() const {
    int n = 0;
    for (const BagSlot& s : bag) n += s.n;
    return n;
}

bool Survival::can_add(std::string_view id, int n) const {
    const ItemDef* def = Items::find(id);
    if (!def) return false;
    // Free slots each offer a whole stack, and part-filled slots of the same item add what they
    // lack. The clamp covers a bag that holds more slots than the limit now allows, and the wide
    // type keeps the product from overflowing.
    long long room = std::max(0, slots - int(bag.size())) * (long long)def->stack;
    for (const BagSlot& s : bag)
        if (s.id == id) room += std::max(0, def->stack - s.n);
    return room >= n;
}

// Puts in as many as fit and returns that number, so a caller must compare it with what it asked
// for. An unknown item or a negative count adds nothing, yet the changed signal is still emitted.
int Survival::add(std::string_view id, int n, bool quiet) {
    const ItemDef* def = Items::find(id);
    int left = def ? std::max(0, n) : 0;
    const int wanted = left;
    if (def) {
        // Part-filled slots are topped up before new ones open: with a stack of 5, adding 3 to a
        // slot of 4 makes it 5 and opens a slot of 2.
        for (BagSlot& s : bag) {
            if (left == 0) break;
            if (s.id != id || s.n >= def->stack) continue;
            const int put = std::min(left, def->stack - s.n);
            s.n += put;
            left -= put;
        }
        while (left > 0 && int(bag.size()) < slots) {
            const int put = std::min(left, def->stack);
            bag.push_back({std::string(id), put, def->dur});
            left -= put;
        }
    }
    const int added = wanted - left;
    changed.emit();
    if (added > 0 && !quiet) _pulse("pickup", 1.0);
    return added;
}

// All or nothing: when too few are held, no slot is touched and no signal is sent.
bool Survival::remove(std::string_view id, int n) {
    // Removing nothing always succeeds (and still signals); a negative count is refused.
    if (n < 0 || count(id) < n) return false;
    int owed = n;
    // Walks from the end, so erasing a slot shifts only slots already visited. Taking 3 from slots
    // of 5 and 2 empties the last one and leaves 4 in the first.
    for (size_t i = bag.size(); i-- > 0 && owed > 0;) {
        if (bag[i].id != id) continue;
        const int take = std::min(owed, bag[i].n);
        bag[i].n -= take;
        owed -= take;
        if (bag[i].n <= 0) bag.erase(bag.begin() + std::ptrdiff_t(i));
    }
    changed.emit();
    return true;
}

void Survival::wear(std::string_view id) {
    // Only the first slot with this item wears; further copies wait until it breaks.
    auto it = std::find_if(bag.begin(), bag.end(), [&](const BagSlot& s) { return s.id == id; });
    if (it == bag.end()) return;
    // At a chance of 1 no random number is drawn.
    if (wear_chance < 1.0 && rng.randf() > wear_chance) return;
    it->dur -= 1;
    // At no uses left the tool breaks; `<=` so a slot that came in at 0 never goes negative.
    if (it->dur <= 0) {
        bag.erase(it);
        message.emit(engine::tr_format("Your %s broke", {Items::lower_name_of(id)}));
    }
    changed.emit();
}

void Survival::drop_slot(int i) {
    if (i < 0 || i >= int(bag.size())) return;
    bag.erase(bag.begin() + i);
    changed.emit();
}

bool Survival::_roll_sick(double chance) {
    if (iron_gut) chance *= 0.5;
    if (rng.randf() < chance) {
        // Falling sick again restarts the full time instead of adding to it.
        sick_t = SICK_TIME;
        return true;
    }
    return false;
}

// Returns the text to show, or an empty string when nothing was used. The unit is taken by item,
// not by slot, so it comes from the last slot holding that item even when an earlier one was
// chosen.
std::string Survival::use_slot(int i) {
    if (i < 0 || i >= int(bag.size())) return "";
    // A copy, because remove may erase the slot that holds the original while still comparing
    // against it.
    const std::string id = bag[size_t(i)].id;
    const ItemDef* def = Items::find(id);
    if (!def) return "";
    const std::string name = Items::lower_name_of(id);
    switch (def->kind) {
    case ItemKind::Food:
        hunger = std::min(100.0, hunger + def->hunger);
        thirst = std::min(100.0, thirst + def->thirst);
        health = std::min(100.0, health + def->health * heal_mult);
        remove(id, 1);
        if (_roll_sick(def->sick)) return engine::tr_format("Ate %s\u2026 your stomach turns (sick)", {name});
        return engine::tr_format("Ate %s", {name});
    case ItemKind::Drink:
        thirst = std::min(100.0, thirst + def->thirst);
        remove(id, 1);
        return engine::tr_format("Drank %s", {name});
    case ItemKind::Med: {
        health = std::min(100.0, health + def->health * heal_mult);
        remove(id, 1);
        if (!def->cure) return engine::tr("Used a bandage");
        // Read before the timer is cleared, since the text depends on it.
        const bool was_sick = is_sick();
        sick_t = 0.0;
        // The signal from remove went out while the sickness was still set, so listeners need
        // another one.
        changed.emit();
        return engine::tr(was_sick ? engine::tr_noop("Took antibiotics: the sickness is gone") : engine::tr_noop("Took antibiotics"));
    }
    default:
        return "";
    }
}

std::string Survival::drink_floodwater() {
    thirst = std::min(100.0, thirst + FLOOD_DRINK);
    // A tablet is used up automatically and skips the sickness roll altogether.
    if (count("tablets") > 0) {
        remove("tablets", 1);  // emits changed
        return engine::tr_format("Drank floodwater with a purification tablet (%d left)", {count("tablets")});
    }
    changed.emit();
    if (_roll_sick(FLOOD_SICK_CHANCE)) return engine::tr("Floodwater\u2026 you feel sick");
    return engine::tr("Drank floodwater");
}

bool Survival::can_craft(const RecipeDef& r) const {
    for (const CostEntry& c : r.cost())
        if (count(c.id) < c.count) return false;
    // A placed recipe puts nothing in the bag, so it needs no room.
    if (r.place) return true;
    if (can_add(r.id, 1)) return true;
    // Paying a cost that uses up every unit of its item frees that slot for the result.
    for (const CostEntry& c : r.cost())
        if (count(c.id) == c.count) return true;
    return false;
}

// Lists only the shortfall of each material. Empty when the costs are covered, even if can_craft
// refuses for lack of room.
std::string Survival::missing_text(const RecipeDef& r) const {
    std::string parts;
    for (const CostEntry& c : r.cost()) {
        const int lack = c.count - count(c.id);
        if (lack <= 0) continue;
        if (!parts.empty()) parts += ", ";
        parts += engine::tr_format("%d %s", {lack, Items::lower_name_of(c.id)});
    }
    return parts.empty() ? std::string() : engine::tr_format("Need %s", {parts});
}

bool Survival::craft(const RecipeDef& r) {
    if (!can_craft(r)) return false;
    // The costs are paid before the result is added, because the result may need the slot they
    // free.
    for (const CostEntry& c : r.cost()) remove(c.id, c.count);
    if (!r.place) add(r.id, 1);
    _mark_crafted(r.id);
    // Sent after the recipe is recorded, which the earlier signals from remove and add came too
    // soon to show.
    changed.emit();
    return true;
}

bool Survival::has_crafted(std::string_view recipe_id) const {
    return std::find(crafted_ever.begin(), crafted_ever.end(), recipe_id) != crafted_ever.end();
}

// Each recipe is kept once, at the place of its first crafting.
void Survival::_mark_crafted(std::string_view recipe_id) {
    if (!has_crafted(recipe_id)) crafted_ever.emplace_back(recipe_id);
}

}  // namespace game
