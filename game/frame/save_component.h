#pragma once
// A world component that contributes a part to the run save: the building collapse, the live
// wires, the traps, the landmarks, the escape plan and the rescue score. Its part is plain data of
// its own shape; the run save stores it as given and hands it back unchanged.
#include "engine/core/variant.h"

namespace game {

class SaveComponent {
public:
    virtual ~SaveComponent() = default;
    virtual engine::Variant save_state() const = 0;
    virtual void restore(const engine::Variant& part) = 0;
};

}  // namespace game
