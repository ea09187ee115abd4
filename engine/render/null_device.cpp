#include "engine/render/canvas_batch.h"
#include "engine/render/mesh.h"
#include "engine/render/multimesh.h"
#include "engine/render/render_device.h"
#include "engine/render/render_list.h"

namespace engine {

// Counts what a GPU device would submit for the same list, so budgets and statistics can be
// checked headless.
void NullDevice::draw(const RenderList& list, const ShaderGlobals&, Vector2i) {
    _stats = RenderStats{};
    auto triangles = [](const DrawItem& d) {
        const uint64_t instances = d.multimesh ? uint64_t(d.multimesh->get_drawn_instance_count()) : 1u;
        return item_primitives(d) * instances;
    };
    auto count = [this, &triangles](const DrawItem& d) {
        ++_stats.objects;
        _stats.primitives += triangles(d);
    };
    // One call per batch of the opaque pass (or per item of a list made without batches).
    for (const DrawItem& d : list.opaque) count(d);
    _stats.draw_calls += uint32_t(list.opaque_batches.empty() ? list.opaque.size() : list.opaque_batches.size());
    for (const DrawItem& d : list.transparent) count(d);
    _stats.draw_calls += uint32_t(list.transparent.size());
    bool has_shadow = false;
    for (const LightData& l : list.directional) has_shadow = has_shadow || l.shadow;
    if (has_shadow) {
        const size_t casters = list.shadow_batches.empty() ? list.shadow_casters.size() : list.shadow_batches.size();
        // Every caster counted in both cascades (the GL device draws each into the cascades its box meets).
        _stats.shadow_draw_calls = uint32_t(casters) * 2u;
        _stats.draw_calls += _stats.shadow_draw_calls;
        for (const DrawItem& d : list.shadow_casters) _stats.shadow_primitives += triangles(d) * 2u;
    }
    if (post_hook) post_hook(*this, list);
}

void RenderDevice::draw_canvas(const CanvasBatch& batch, Vector2i size) {
    _stats.canvas_draw_calls = 0;
    _stats.canvas_primitives = 0;
    if (size.x <= 0 || size.y <= 0) return;
    for (const CanvasCommand& c : batch.commands) {
        if (c.index_count == 0) continue;
        ++_stats.canvas_draw_calls;
        _stats.canvas_primitives += c.index_count / 3;
    }
}

}  // namespace engine
