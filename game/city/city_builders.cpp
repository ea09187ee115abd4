/*
 * Registers the city's builders with Main under string names and its routines under MainRoutine
 * values. Builders share one signature, taking the main node and a target node and returning a
 * BuildResult. Two small adapters wrap functions that need only the main node, while lambdas cover
 * those that use the target, return two numbers or report success. Nothing is built during
 * registration, since the wrapped calls run when a builder or routine is invoked. Rain, shallows,
 * water effects, underwater, splashes and atmosphere register through functions of their own,
 * called from the same place.
 */
#include "game/city/city_builders.h"

#include <cmath>

#include "engine/render/light_3d.h"

#include "game/city/camp_roof.h"
#include "game/city/district.h"
#include "game/city/environment_builder.h"
#include "game/city/mesh_kit.h"
#include "game/city/fire_escapes.h"
#include "game/city/floating.h"
#include "game/city/floating_junk.h"
#include "game/city/ladders.h"
#include "game/city/props.h"
#include "game/city/rain.h"
#include "game/city/shallows.h"
#include "game/city/atmosphere.h"
#include "game/city/rain_splash.h"
#include "game/city/underwater.h"
#include "game/city/water_fx.h"
#include "game/city/sleep.h"
#include "game/city/skyline.h"
#include "game/city/small_mesh_culling.h"
#include "game/city/street_props.h"
#include "game/city/urban_details.h"
#include "game/frame/main_node.h"

namespace game {

namespace {

// A builder that cannot fail.
template <class F>
Main::Builder always(F fn) {
    // `fn` is captured by copy because the returned builder outlives this call. The target node is
    // ignored and anything `fn` returns is dropped, so a function whose count matters belongs in
    // `counted`.
    return [fn](Main& m, engine::Node*) {
        fn(m);
        return Main::BuildResult{};
    };
}

// A builder whose profile line carries the count it returns.
template <class F>
Main::Builder counted(F fn) {
    // The count goes into `first` and the other fields keep their defaults: if
    // _dress_neighbour_roofs places 5 props, the result has `first` = 5.
    return [fn](Main& m, engine::Node*) {
        Main::BuildResult r;
        r.first = fn(m);
        return r;
    };
}

}  // namespace

void register_city_builders() {
    Main::register_builder("_build_environment", always(_build_environment));
    Main::register_builder("_build_water", always(_build_water));
    Main::register_builder("_build_vignette", always(_build_vignette));
    Main::register_builder("_load_district", [](Main& m, engine::Node*) {
        Main::BuildResult r;
        // Loading reports success through `ok`, which the other builders written out here leave at
        // its default.
        r.ok = _load_district(m);
        return r;
    });
    Main::register_builder("_build_water_tanks", always(_build_water_tanks));
    Main::register_builder("_build_far_skyline", always(_build_far_skyline));
    Main::register_builder("merge_static", [](Main& m, engine::Node* target) {
        Main::BuildResult r;
        // The caller chooses the subtree to merge. Dressing must come before merging, as pieces
        // added later are not in that merge.
        r.first = merge_static(m, target);
        return r;
    });
    Main::register_builder("_dress_hero_roof", always(_dress_hero_roof));
    Main::register_builder("_dress_neighbour_roofs", counted(_dress_neighbour_roofs));
    Main::register_builder("_solidify_roof_props", always(_solidify_roof_props));
    Main::register_builder("_contact_shadows", always(_contact_shadows));
    Main::register_builder("_build_debris", counted(_build_debris));
    Main::register_builder("_build_plank_bundles", counted(_build_plank_bundles));
    Main::register_builder("_build_flotsam", counted(_build_flotsam));
    Main::register_builder("_build_ladders", counted(_build_ladders));
    Main::register_builder("FireEscapes.build", [](Main& m, engine::Node* target) {
        Main::BuildResult r;
        r.first = FireEscapes::build(m, target);
        return r;
    });
    Main::register_builder("UrbanDetails.build", [](Main& m, engine::Node* target) {
        // The order of the pair matters: marks are reported in `first`, cables in `second`.
        const auto [marks, cables] = UrbanDetails::build(m, target);
        Main::BuildResult r;
        r.first = marks;
        r.second = cables;
        return r;
    });
    Main::register_builder("FloatingJunk.build", [](Main& m, engine::Node* target) {
        // A null target falls back to the main node. The tree takes ownership on add_child, and
        // the returned pointer is used to build the junk once it is already attached.
        auto* junk = (target ? target : &m)->add_child(std::make_unique<FloatingJunk>());
        junk->build(m);
        Main::BuildResult r;
        r.first = int(junk->items.size());
        return r;
    });
    Main::register_builder("_build_street_props", always(_build_street_props));
    Main::register_builder("_build_drowned_trees", always(_build_drowned_trees));
    Main::register_builder("_cull_small_meshes", counted(_cull_small_meshes));
    register_rain();
    register_shallows();
    register_water_fx();
    register_underwater();
    register_rain_splash();
    register_atmosphere();
    // The day is read when the routine runs, not when it is registered.
    Main::register_routine(MainRoutine::AfterSurge, [](Main& m, double) { _after_surge(m, m.current_day()); });
    Main::register_routine(MainRoutine::FloatFloodedProps, [](Main& m, double) { _float_flooded_props(m); });
    Main::register_routine(MainRoutine::WashUp, [](Main& m, double) { _wash_up(m, m.current_day()); });
    Main::register_routine(MainRoutine::UpdateSupplyCrate, [](Main& m, double delta) { _update_supply_crate(m, delta); });
    Main::register_routine(MainRoutine::RemoveSupplyCrate, [](Main& m, double) { _remove_supply_crate(m); });
    Main::register_routine(MainRoutine::UpdateSleep, [](Main& m, double delta) { _update_sleep(m, delta); });
    Main::register_routine(MainRoutine::Wake, [](Main& m, double) { _wake(m); });
    // The camp lantern flickers a little.
    Main::register_routine(MainRoutine::LanternFlicker, [](Main& m, double) {
        // The energy swings between 0.85 and 0.95, about twice for each unit of `m.t`. It is
        // computed afresh from the clock, so no error builds up, and nothing happens while there
        // is no lantern light.
        if (engine::OmniLight3D* l = m.lantern_light.get()) l->energy = float(0.9 + 0.05 * std::sin(13.0 * m.t));
    });
    Main::register_routine(MainRoutine::ResetFloats, [](Main& m, double) { _reset_floats(m); });
    Main::register_builder("_pw_count", [](Main& m, engine::Node*) {
        Main::BuildResult r;
        // Builds nothing: it only reports two current totals, so the numbers depend on which
        // builders ran before it.
        r.first = m._pw_count;
        r.second = int(m.all_props.size());
        return r;
    });
}

}  // namespace game
