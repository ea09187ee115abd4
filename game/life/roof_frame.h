#pragma once
// The turns the rooftop pieces are built with, and a piece's local frame: placed at its centre and
// turned by its yaw about the vertical.
#include "engine/core/math.h"

namespace game::roof {

inline constexpr float PI_F = float(engine::PI);

inline engine::Basis yaw_basis(float yaw) { return engine::basis_from_axis_angle(engine::Vector3(0, 1, 0), yaw); }
inline engine::Basis about_x(float a) { return engine::basis_from_axis_angle(engine::Vector3(1, 0, 0), a); }
inline engine::Basis about_z(float a) { return engine::basis_from_axis_angle(engine::Vector3(0, 0, 1), a); }
// Mirrors a card across its own vertical axis.
inline const engine::Basis MIRROR_X{engine::Vector3(-1, 0, 0), engine::Vector3(0, 1, 0), engine::Vector3(0, 0, 1)};

struct Frame {
    engine::Vector3 c;
    float yaw;
    engine::Vector3 at(float x, float y, float z) const { return c + yaw_basis(yaw) * engine::Vector3(x, y, z); }
    engine::Basis basis(const engine::Basis& extra = engine::Basis(1.0f)) const { return yaw_basis(yaw) * extra; }
};

}  // namespace game::roof
