/*
 * Turns a run's name into the object that plays it, through one compile-time array of name and
 * factory pairs. Both public functions scan that array from the top and compare names exactly, so
 * case matters and the first match wins. The maker calls the factory it finds and hands ownership
 * to the caller, while the test only reports whether a row exists. An unknown name, the empty one
 * included, is no error for the maker: it yields the plain base class, whose hooks do nothing.
 */
#include "game/runs/scripted_run_table.h"

#include <array>
#include <utility>

#include "game/runs/bonus_run.h"
#include "game/runs/build_runs.h"
#include "game/runs/capture_runs.h"
#include "game/runs/char_shot_run.h"
#include "game/runs/dive_run.h"
#include "game/runs/feel_run.h"
#include "game/runs/guide_run.h"
#include "game/runs/lang_review_run.h"
#include "game/runs/hud_shot_run.h"
#include "game/runs/landmark_run.h"
#include "game/runs/late_run.h"
#include "game/runs/life_run.h"
#include "game/runs/map_run.h"
#include "game/runs/menu_run.h"
#include "game/runs/meta_run.h"
#include "game/runs/movement_runs.h"
#include "game/runs/paddle_run.h"
#include "game/runs/perf_run.h"
#include "game/runs/phase_two_run.h"
#include "game/runs/plan_run.h"
#include "game/runs/probe_runs.h"
#include "game/runs/rescue_run.h"
#include "game/runs/rise_run.h"
#include "game/runs/services_run.h"
#include "game/runs/solid_run.h"
#include "game/runs/still_runs.h"
#include "game/runs/survival_run.h"
#include "game/runs/swim_run.h"
#include "game/runs/threat_run.h"
#include "game/runs/trailer_run.h"
#include "game/runs/trap_icon_run.h"
#include "game/runs/trap_run.h"
#include "game/runs/week_run.h"

namespace game {

namespace {

using Make = std::unique_ptr<ScenarioScript> (*)();

// Each instantiation has the same signature whatever T is, which lets one array hold them all as
// plain function pointers. T has to derive from ScenarioScript and need no constructor arguments,
// or its row does not compile.
template <class T>
std::unique_ptr<ScenarioScript> make() {
    return std::make_unique<T>();
}

// The table sizes itself: a new run is one more line.
constexpr auto RUNS = std::to_array<std::pair<std::string_view, Make>>({
    {"autotest", &make<StrideRun>},
    {"jumptest", &make<JumpRun>},
    {"laddertest", &make<LadderRun>},
    {"swimtest", &make<SwimRun>},
    {"survivetest", &make<SurvivalRun>},
    {"risetest", &make<RiseRun>},
    {"menutest", &make<MenuRun>},
    {"metatest", &make<MetaRun>},
    {"monetest", &make<BonusRun>},
    {"balprobe", &make<BalanceProbe>},
    {"guardprobe", &make<GuardProbe>},
    {"landmarktest", &make<LandmarkRun>},
    {"perftest", &make<PerfRun>},
    {"pgtest", &make<GamesServiceRun>},
    {"roofcheck", &make<RoofCheck>},
    {"solidtest", &make<SolidRun>},
    {"feeltest", &make<FeelRun>},
    {"lifetest", &make<LifeRun>},
    {"paddledbg", &make<PaddleTrace>},
    {"hudshot", &make<HudShotRun>},
    {"divetest", &make<DiveRun>},
    {"p4shots", &make<InteriorViews>},
    {"threattest", &make<ThreatRun>},
    {"latetest", &make<LateRun>},
    {"traptest", &make<TrapRun>},
    {"trapicons", &make<TrapIconRun>},
    {"charshots", &make<CharShotRun>},
    {"storyshots", &make<StoryStills>},
    {"viewtest", &make<FixedViews>},
    {"trailer", &make<TrailerRun>},
    {"rescuetest", &make<RescueRun>},
    {"bridgetest", &make<BridgeRun>},
    {"buildtest", &make<BuildPreviewRun>},
    {"guidetest", &make<GuideRun>},
    {"plantest", &make<PlanRun>},
    {"maptest", &make<MapTapRun>},
    {"phase2test", &make<PhaseTwoRun>},
    {"p2shots", &make<RaftWireShots>},
    {"p3shots", &make<MapSharkShots>},
    {"langshots", &make<LangReviewRun>},
    {"weektest", &make<WeekRun>},
});

}  // namespace

// The name only selects the class here. It is not copied into the object's `run` field.
std::unique_ptr<ScenarioScript> make_scripted_run(std::string_view run) {
    for (const auto& [name, fn] : RUNS)
        if (name == run) return fn();
    // The result is never null, so the caller can set fields on it without a test.
    return std::make_unique<ScenarioScript>();
}

// Reads the same table as the maker, so the two cannot disagree: "swimtest" gives true, "SwimTest"
// gives false.
bool has_scripted_run(std::string_view run) {
    for (const auto& entry : RUNS)
        if (entry.first == run) return true;
    return false;
}

}  // namespace game
