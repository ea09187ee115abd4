// What an open panel costs in a frame at a phone screen (2400 x 1080): the panel redrawn (as it is
// whenever the bag changes while it shows) and the frame's draw list of the whole UI built, with a
// full bag. The first figure is the same frame with every panel closed, to subtract.
#include <benchmark/benchmark.h>

#include <functional>

#include "engine/ui/draw_list.h"
#include "game/content/items.h"
#include "game/ui/bag_view.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/bench_fonts.h"
#include "game/ui/map_view.h"
#include "game/ui/plan_card.h"
#include "game/threats/rescue_plan.h"
#include "game/city/town_data.h"
#include "game/ui/stash_view.h"

namespace {

using game::test::HudScene;

void fill(HudScene& s) {
    s.survival->bag.clear();
    const char* ids[] = {"plank", "rope", "scrap", "cloth", "axe", "canned", "water", "fishing_spear", "pot",
                         "flare_pistol", "igniter_wet", "clean_water", "plastic", "fuel", "battery", "bandage"};
    for (const char* id : ids) s.survival->bag.push_back({id, id[0] == 'p' ? 3 : 1, 10});
    s.main->stash_items = {{"plank", 8, 0}, {"rope", 2, 0}, {"canned", 3, 0}, {"cooked_fish", 1, 0}};
}

void redraw(benchmark::State& state, const std::function<engine::Control*(HudScene&)>& open) {
    game::test::use_game_fonts();
    HudScene s({2400, 1080});
    if (!game::test::has_game_fonts(state, s)) return;
    s.main->hud = s.hud;
    fill(s);
    engine::Control* view = open(s);
    s.frames(10);
    engine::CanvasDrawList list;
    for (auto _ : state) {
        if (view) view->queue_redraw();
        s.gui->build_draw_list(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}

void BM_PanelsClosedDrawList(benchmark::State& state) {
    redraw(state, [](HudScene&) -> engine::Control* { return nullptr; });
}
void BM_BagPanelRedraw(benchmark::State& state) {
    redraw(state, [](HudScene& s) -> engine::Control* {
        s.hud->_toggle(s.hud->bag_panel);
        s.hud->bag_view->selected = 4;
        return s.hud->bag_view;
    });
}
void BM_CraftWheelRedraw(benchmark::State& state) {
    redraw(state, [](HudScene& s) -> engine::Control* {
        s.hud->_toggle(s.hud->craft_panel);
        return s.hud->craft_wheel;
    });
}
void BM_StashPanelRedraw(benchmark::State& state) {
    redraw(state, [](HudScene& s) -> engine::Control* {
        s.hud->open_stash();
        return s.hud->stash_view;
    });
}

// The map over a town of 60 roofs and 300 buildings with a waypoint: redrawn, as after a tap.
void BM_MapViewRedraw(benchmark::State& state) {
    redraw(state, [](HudScene& s) -> engine::Control* {
        game::Main& m = *s.main;
        for (int i = 0; i < 60; ++i) {
            game::NearRoof r;
            r.rect = {float(i % 10) * 24.0f, float(i / 10) * 24.0f, 14.0f, 12.0f};
            r.h = float(5 + i % 23);
            r.hero = i == 0;
            if (i % 9 == 4) r.btype = "pharmacy";
            m.near_roofs.push_back(r);
        }
        for (int i = 0; i < 300; ++i) m.rects.push_back({{float(i % 20) * 12.0f - 10.0f, float(i / 20) * 10.0f, 8.0f, 7.0f}, 9.0f});
        m.waypoint_set = true;
        m.waypoint = {60, 10, 60};
        m.waypoint_name = "WAYPOINT";
        s.hud->map_view->world = game::MapView::world_of(m);
        game::toggle_map(m);
        return s.hud->map_view;
    });
}

// The plan card open on the plan: its own per-frame update (pop-in done, a redraw twelve times a
// second) and, separately, a redraw with the frame's draw list.
game::PlanCard* open_card(HudScene& s, game::RescuePlan& plan) {
    plan.main = s.main.get();
    s.main->plan = &plan;
    s.survival->bag = {{"radio_set", 1, 0}, {"battery", 1, 0}};
    s.frames(3);
    s.hud->plan_card->_set_mode(game::PlanCard::OPEN);
    return s.hud->plan_card;
}

void BM_PlanCardUpdate(benchmark::State& state) {
    game::test::use_game_fonts();
    HudScene s({2400, 1080});
    if (!game::test::has_game_fonts(state, s)) return;
    game::RescuePlan plan;
    game::PlanCard* card = open_card(s, plan);
    s.frames(30);
    for (auto _ : state) {
        card->update(1.0 / 60.0);
        if (card->idle > 30.0) card->idle = 0.0;
        benchmark::ClobberMemory();
    }
    s.main->plan = nullptr;
}

void BM_PlanCardOpenRedraw(benchmark::State& state) {
    game::RescuePlan plan;
    redraw(state, [&plan](HudScene& s) -> engine::Control* { return open_card(s, plan); });
}

}  // namespace

BENCHMARK(BM_PlanCardUpdate);
BENCHMARK(BM_PlanCardOpenRedraw);
BENCHMARK(BM_PanelsClosedDrawList);
BENCHMARK(BM_MapViewRedraw);
BENCHMARK(BM_BagPanelRedraw);
BENCHMARK(BM_CraftWheelRedraw);
BENCHMARK(BM_StashPanelRedraw);
