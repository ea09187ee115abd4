#pragma once
// Keeps the survivor alive or not: four needs (hunger, thirst, warmth, health) that drain and hurt
// over time, sickness, healing by rest, every other source of damage through `hurt`, and the bag
// with its slots, stacks and tool wear, eating, drinking, medicine, floodwater and crafting. Holds
// no reference back to the main node: the camp writes its warming and resting rates, traits and
// boons its factors, sleep its time factor.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/rng.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/bag_slot.h"
#include "game/frame/haptic_pulses.h"
#include "game/frame/kit_entry.h"

namespace game {

// Death causes: the texts passed to `hurt` and shown as the end title.
namespace cause {
inline constexpr std::string_view STARVED = engine::tr_noop("STARVED");
inline constexpr std::string_view DEHYDRATED = engine::tr_noop("DEHYDRATED");
inline constexpr std::string_view HYPOTHERMIA = engine::tr_noop("HYPOTHERMIA");
inline constexpr std::string_view SICKNESS = engine::tr_noop("SICKNESS");
inline constexpr std::string_view OUT_OF_AIR = engine::tr_noop("OUT OF AIR");
inline constexpr std::string_view DROWNED = engine::tr_noop("YOU DROWNED");
inline constexpr std::string_view LOOTER = engine::tr_noop("BEATEN BY A LOOTER");
inline constexpr std::string_view SHARK = engine::tr_noop("TAKEN BY THE SHARK");
inline constexpr std::string_view ELECTROCUTED = engine::tr_noop("ELECTROCUTED");
}  // namespace cause

class Survival : public engine::Node {
public:
    static constexpr double HUNGER_PER_DAY = 33.4;
    static constexpr double THIRST_PER_DAY = 34.0;
    static constexpr double STARVE_DMG = 0.333;      // health a second while hunger is 0
    static constexpr double THIRST_DMG = 0.8;        // ... thirst is 0
    static constexpr double FREEZE_DMG = 0.4;        // ... warmth is 0
    static constexpr double SICK_TIME = 300.0;       // seconds a sickness lasts
    static constexpr double SICK_DMG = 0.2;          // health a second while sick
    static constexpr double FLOOD_DRINK = 20.0;      // thirst from a drink of floodwater
    static constexpr double FLOOD_SICK_CHANCE = 0.6;
    static constexpr double COLD_AT = 25.0;          // warmth below which the survivor is cold
    static constexpr int BASE_SLOTS = 16;
    static constexpr double HIT_AT = 3.0;            // blows of this much (before the factor) flash

    double hunger = 100.0, thirst = 100.0, health = 100.0, warmth = 100.0;  // 0..100, 100 best
    double warm_rate = 0.0;     // warmth change a second (the camp's warmth rule)
    double rest_rate = 0.0;     // health a second while resting
    double sick_t = 0.0;        // seconds of sickness left
    int slots = BASE_SLOTS + 2;
    std::vector<BagSlot> bag;
    bool dead = false;
    bool paused = false;
    std::vector<std::string> crafted_ever;  // recipe ids crafted in this run, in order
    double day_len = 300.0;
    double time_mult = 1.0;     // 15 while sleeping
    double dmg_mult = 1.0;
    double need_mult = 1.0;
    double heal_mult = 1.0;
    bool iron_gut = false;      // halves the chances of falling sick
    double wear_chance = 1.0;
    double cold_mult = 1.0;     // read by the camp's warmth rule
    engine::Rng rng;            // sickness rolls and wear
    HapticPulses* haptics = nullptr;  // not owned; none: no pulses

    engine::Signal<std::string> died;          // cause, once
    engine::Signal<double, std::string> hit;   // amount after the factor, cause
    engine::Signal<> changed;
    engine::Signal<std::string> message;

    Survival();

    void reset(std::initializer_list<KitEntry> start_kit = {{"water", 1}});
    void reset(const std::vector<KitEntry>& start_kit);
    bool is_sick() const { return sick_t > 0.0; }
    bool is_cold() const { return warmth < COLD_AT; }
    double regen_mult() const;
    void hurt(double amount, std::string_view cause);
    void update(double delta);
    // Takes the time the bodies moved on: a frame past the physics steps' cap does not let the
    // clock run ahead of the survivor.
    void _process(double delta) override;
    const char* get_class() const override { return "Survival"; }

    int count(std::string_view id) const;
    int total_items() const;
    bool can_add(std::string_view id, int n = 1) const;
    int add(std::string_view id, int n = 1, bool quiet = false);
    bool remove(std::string_view id, int n = 1);
    void wear(std::string_view id);
    void drop_slot(int i);
    std::string use_slot(int i);
    std::string drink_floodwater();
    bool can_craft(const RecipeDef& r) const;
    std::string missing_text(const RecipeDef& r) const;
    bool craft(const RecipeDef& r);
    bool has_crafted(std::string_view recipe_id) const;

private:
    void _pulse(std::string_view kind, double strength);
    bool _roll_sick(double chance);
    void _mark_crafted(std::string_view recipe_id);
};

}  // namespace game
