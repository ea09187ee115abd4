#pragma once
// The town's three looks: fog, screen adjustment, water colours and colour grade, chosen by a whole
// number (the LOOK switch; 1 by default).
#include <array>
#include <memory>
#include <string>

#include "engine/core/math_types.h"

namespace engine {
class Texture;
}

namespace game {

struct Look {
    float fog = 0.0f;     // base fog density (the day cycle's fog_base)
    float aerial = 0.0f;  // fog aerial perspective
    float sat = 1.0f;
    float contrast = 1.0f;
    engine::Color deep, murk;    // water colours on a calm first day
    engine::Color deep7, murk7;  // what the underwater look shifts them toward by day 7
    int grade = 0;               // colour-grade curve
};

inline constexpr int DEFAULT_LOOK = 1;
inline const std::array<Look, 3> LOOKS = {{
    {0.0085f, 0.5f, 0.9f, 1.2f, {0.1f, 0.13f, 0.115f}, {0.24f, 0.25f, 0.2f}, {0.115f, 0.115f, 0.08f}, {0.3f, 0.255f, 0.16f}, 0},
    {0.0058f, 0.35f, 0.95f, 1.24f, {0.075f, 0.08f, 0.058f}, {0.22f, 0.2f, 0.14f}, {0.095f, 0.082f, 0.05f}, {0.28f, 0.22f, 0.12f}, 0},
    {0.0068f, 0.4f, 1.0f, 1.3f, {0.085f, 0.085f, 0.06f}, {0.25f, 0.22f, 0.15f}, {0.1f, 0.085f, 0.05f}, {0.3f, 0.24f, 0.13f}, 1},
}};

// The look a LOOK value asks for: unset or empty gives the default; otherwise the value's leading
// whole number (none reads 0), clamped to 0..2.
int look_from_text(bool set, const std::string& value);
// The look the environment asks for now.
int look_from_env();

// The colour-grade lookup (256 texels, a tone curve per channel); any kind but 1 is curve 0.
std::shared_ptr<engine::Texture> _grade_curve(int kind = 0);

}  // namespace game
