#pragma once
// Lights: a directional sun (with two shadow cascades), omni and spot lights (no shadows). Each
// draw is lit by the directional lights plus the nearest MAX_LIGHTS_PER_DRAW omni/spot lights
// whose range reaches its bounds.
#include <cstdint>

#include "engine/core/math_types.h"
#include "engine/render/render_registry.h"
#include "engine/scene/node_3d.h"

namespace engine {

enum class LightType : uint8_t { Directional, Omni, Spot };

class Light3D : public Node3D {
public:
    explicit Light3D(std::string name = {}) : Node3D(std::move(name)) {}
    ~Light3D() override;
    const char* get_class() const override { return "Light3D"; }

    Color color{1, 1, 1, 1};
    float energy = 1.0f;
    bool shadow_enabled = false;  // directional lights only
    uint32_t cull_mask = 0xFFFFFFFFu;  // lights geometry whose layers share a bit

    virtual LightType get_type() const = 0;
    // The direction the light shines along: its -Z in world space.
    Vector3 get_direction() const;
    const SubViewport* get_world_owner() const { return _world; }

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    size_t _registry_slot = NodeRegistry<Light3D>::NONE;
    const SubViewport* _world = nullptr;
};

class DirectionalLight3D : public Light3D {
public:
    using Light3D::Light3D;
    const char* get_class() const override { return "DirectionalLight3D"; }
    LightType get_type() const override { return LightType::Directional; }

    static constexpr int SHADOW_CASCADES = 2;
    float shadow_max_distance = 40.0f;  // metres from the camera covered by the cascades
    float shadow_split = 0.3f;          // share of the distance covered by the first cascade
    float shadow_blur = 1.0f;           // filter radius in shadow-map texels
    float shadow_opacity = 1.0f;        // 0 = shadows invisible, 1 = full
    float shadow_bias = 0.05f;
};

class OmniLight3D : public Light3D {
public:
    using Light3D::Light3D;
    const char* get_class() const override { return "OmniLight3D"; }
    LightType get_type() const override { return LightType::Omni; }

    float range = 5.0f;        // metres
    float attenuation = 1.0f;  // falloff exponent towards the range
};

class SpotLight3D : public Light3D {
public:
    using Light3D::Light3D;
    const char* get_class() const override { return "SpotLight3D"; }
    LightType get_type() const override { return LightType::Spot; }

    float range = 5.0f;
    float attenuation = 1.0f;
    float spot_angle = 45.0f;  // half-angle of the cone, degrees
    float spot_angle_attenuation = 1.0f;
};

constexpr int MAX_LIGHTS_PER_DRAW = 8;

}  // namespace engine
