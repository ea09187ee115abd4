#pragma once
// MainRoutine: the per-frame and lifecycle routines that other parts of the game give the main
// node, by type. Each part registers its functions under these values as it is wired
// (Main::register_routine(MainRoutine::UpdateRipples, ...)), the main node calls them by value in
// its documented order, so a wrong name does not compile; the start-up check fails when the game
// leaves one without a function (Main::missing_routines()).
#include <cstddef>
#include <cstdint>

namespace game {

enum class MainRoutine : uint8_t {
    // The per-frame loop, in its order.
    UpdateUnderwater,
    DiveHint,
    RainTint,
    UpdateRipples,
    UpdateWake,
    UpdateEntryFoam,
    UpdateStructures,
    UpdateFishing,
    UpdateSleep,
    UpdateSupplyCrate,
    UpdateAmbience,
    UpdateFarHeli,
    WeatherFx,
    UpdateRainSplash,
    UpdateTorch,
    UpdateFloatingDrops,
    LanternFlicker,
    RecaptureReflections,
    // The run's lifecycle: surges, restarts, the menu.
    AfterSurge,
    FloatFloodedProps,
    WashUp,
    RemoveSupplyCrate,
    Wake,
    ResetFloats,
    ResetWorld,
    EndFishing,
    FreeTorch,
    RemoveRaft,
    RemoveFloodedTraps,
    SpawnLoot,
    BuildDiveFx,
    // On request: the player's actions and the graphics presets.
    LightTorch,
    ToggleMap,
    ApplyQualityWorld,
    AtmosSetQuality,
    Count
};

inline constexpr size_t MAIN_ROUTINE_COUNT = size_t(MainRoutine::Count);

// The routine's name as the documents write it ("_update_ripples"), for logs and checks.
const char* routine_name(MainRoutine routine);

}  // namespace game
