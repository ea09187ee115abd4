#pragma once
// Where the game's shared shading values go: named global values that the custom shaders read
// (`water_level`, `wave_t`, `daylight` ...). The renderer's global-uniform store implements it; tests
// use a recording fake. Writers that want "only on change" go through DayCycle::_gset.
#include <string_view>

#include "engine/core/variant.h"

namespace game {

class ShadingGlobals {
public:
    virtual ~ShadingGlobals() = default;
    virtual void set_global(std::string_view name, const engine::Variant& value) = 0;
};

}  // namespace game
