#pragma once
// RoofLife: gardens and clutter on the roofs (static routines only). Until rooftop and street
// life land it dresses nothing and only counts its calls.
namespace game {

class Main;

class RoofLife {
public:
    static inline int dress_calls = 0;
    static inline int last_quality = -1;

    static void dress_city(Main& /*main*/) { ++dress_calls; }
    static void apply_quality(int preset) { last_quality = preset; }
    // Every frame with the day's water level: flooded gardens give way.
    static void update_flood(Main& /*main*/, double /*level*/) {}
};

}  // namespace game
