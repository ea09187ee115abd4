#pragma once
// Saving and continuing a run. After every dawn surge the state of the run goes to run.save in the
// user data folder (written whole and atomically, so a kill mid-write keeps the previous save);
// CONTINUE restores it: the run resumes shortly after dawn of the saved day with the survivor's
// needs, bag, stash, boons, structures, loot, searched objects, raft and every world component's
// part. The file is deleted when the run ends.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/meta.h"
#include "game/frame/progress_services.h"
#include "game/frame/run_save_data.h"
#include "game/frame/run_world.h"
#include "game/frame/survival.h"

namespace game {

class RunSave {
public:
    static constexpr std::string_view RUN_SAVE = "run.save";
    static constexpr double RESUME_FRACTION = 0.09;  // a continued run starts 9% into the saved day

    // Not owned; all must outlive the RunSave. `services` may be null.
    DayCycle* day_cycle = nullptr;
    Survival* survival = nullptr;
    Meta* meta = nullptr;
    RunWorld* world = nullptr;
    ProgressServices* services = nullptr;
    // The version of the town data the world was built from (the "version" of near_roofs.json),
    // -1 when not known. Uids of searched objects follow the town's build order, so a save made for
    // other town data restores no searched objects.
    int64_t town_version = -1;

    // The "version" of a near_roofs.json text; -1 when the text is not a JSON object or the field
    // is missing, not a whole number or negative.
    static int64_t town_version_of(std::string_view near_roofs_json);

    // The parsed save when run.save parses to a dictionary whose "v" is 1 or 2, else empty.
    static engine::Dictionary run_save_info();
    static bool has_run_save();
    static void delete_run_save();

    // The state of the live run as it would be saved.
    RunSaveData collect() const;
    // Hands run.save to the background writer (nothing while the run is over or the menu is up),
    // so the frame never waits on the disk, then asks for the achievements check and a cloud
    // upload in every case. The write stays atomic; a newer save replaces one not yet started.
    void save_run();
    // On the main thread, each frame: how the last handed save went. A failed one prints a line and,
    // the first time since a save last landed, gives the notice to show the player (translated);
    // the previous file is kept and the next save tries again. Empty otherwise.
    static std::string take_failure_notice();
    static constexpr const char* SAVE_FAILED = engine::tr_noop(
        "Your progress could not be saved. The last save is kept, and the game tries again at the next dawn.");
    // Restores a valid save; false (and nothing changed) when there is none.
    bool load_run();
};

}  // namespace game
