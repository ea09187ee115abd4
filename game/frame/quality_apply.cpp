// apply_quality: one graphics preset applied to the renderer and to every part of the world that
// depends on it, in a fixed order; the render-scale governor is reset last but one, after the
// preset in force has changed, because it takes its ceiling from that preset.
#include "engine/core/os.h"
#include "engine/render/environment.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/city/environment_builder.h"
#include "game/frame/main_node.h"
#include "game/frame/view_settings.h"
#include "game/life/roof_life.h"
#include "game/life/street_life.h"
#include "game/services/gpu_guard.h"
#include "game/services/perf_governor.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/ui/hud.h"

namespace game {

ViewSettings ViewSettings::for_preset(int preset, bool renderlite) {
    const int p = Quality::preset_for(preset);
    const QualityPreset& row = Quality::PRESETS[size_t(p)];
    ViewSettings v;
    v.preset = p;
    v.render_scale = row.render_scale;
    v.msaa = row.msaa;
    v.shadows = row.shadows;
    v.shadow_distance = row.shadow_distance;
    v.glow = row.glow;
    v.rain_drops = row.rain_drops;
    v.prop_range = row.prop_range;
    v.low = p == Quality::LOW;
    if (renderlite) {
        v.shadows = false;
        v.msaa = 0;
    }
    return v;
}

ViewSettings& view_settings() {
    static ViewSettings settings = ViewSettings::for_preset(Quality::HIGH, false);
    return settings;
}

namespace {

// Every mesh below `node` (itself included) ends its visibility at `end`.
void set_range_end(engine::Node* node, float end) {
    if (auto* g = dynamic_cast<engine::GeometryInstance3D*>(node)) g->visibility_range.end = end;
    for (engine::Node* c : node->get_children()) set_range_end(c, end);
}

}  // namespace

void Main::apply_quality(int preset) {
    const int p = Quality::preset_for(preset);
    if (Telemetry* tel = service<Telemetry>(this)) tel->key("quality", p);

    // The renderer's side (scale, multisampling, shadows, glow) and the world's lit parts.
    view_settings() = ViewSettings::for_preset(p, engine::OS::env_flag("RENDERLITE"));
    const ViewSettings& v = view_settings();
    if (auto* s = sun.get()) {
        s->shadow_enabled = v.shadows;
        s->shadow_max_distance = v.shadow_distance;
    }
    if (env) env->glow_enabled = v.glow;
    _shading.set(ShadingValue::PropFadeEnd, double(v.prop_range));
    if (engine::SceneTree* tree = get_tree()) {
        for (engine::Node* n : tree->get_nodes_in_group("far_props")) set_range_end(n, v.prop_range);
        for (engine::Node* n : tree->get_nodes_in_group("small_mesh")) {
            if (auto* g = dynamic_cast<engine::GeometryInstance3D*>(n)) {
                g->visibility_range.end = v.prop_range * float(n->get_meta("range_k", 1.0).as_float(1.0));
            }
        }
    }
    if (engine::ShaderMaterial* water = water_material(*this)) {
        water->set_shader_parameter("foam_amount", v.low ? 0.0f : 1.0f);
        water->set_shader_parameter("lite", v.low);
    }
    // The rain count, the flotsam and the reflection probe.
    _routine(MainRoutine::ApplyQualityWorld);

    _routine(MainRoutine::AtmosSetQuality);
    RoofLife::apply_quality(p);
    if (street_life) street_life->apply_quality(p);
    _shading.set(ShadingValue::GfxDetail, v.low ? 0.0 : 1.0);

    Quality::current = p;
    GpuGuard::note_quality(p);  // a crash at this preset steps down from it, not from HIGH
    if (perf) perf->reset();  // after `current`: the governor's ceiling is the new preset's scale
    if (hud) hud->on_quality_changed();
    applied_quality = p;
}

}  // namespace game
