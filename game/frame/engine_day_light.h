#pragma once
// The day's light shown by the renderer's objects: the world environment (fog, exposure, ambient,
// the panorama sky's energy and turn) and the sun. The environment builder fills in the two
// handles; either may be missing, and what it would show is then skipped.
#include <memory>

#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/scene/node_ref.h"
#include "game/frame/day_light.h"

namespace game {

class EngineDayLight : public DayLightTarget {
public:
    std::shared_ptr<engine::Environment> environment;
    engine::NodeRef<engine::DirectionalLight3D> sun;

    bool has_sky() const override;
    double sky_rotation() const override;
    void set_sky_rotation(double radians) override;
    bool has_sky_material() const override;
    void set_sky_energy(double energy) override;
    void apply_light(const DayLight& light) override;
};

}  // namespace game
