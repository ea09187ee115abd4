#pragma once
// Environment: everything a world's look needs beyond its lights, as plain data — background,
// sky panorama (energy, rotation), ambient and reflection sources, exponential and height fog,
// tone mapping with exposure, glow, and colour adjustments. Runs headless; the GL device reads
// the copy the renderer hands it each frame (EnvironmentData::extension).
//
//     auto env = std::make_shared<engine::Environment>();
//     env->sky_panorama = engine::Texture::from_image(engine::Image::load("sky/overcast_2k.hdr"));
//     env->sky_rotation.y = 150.0f;             // turned a little every frame by the day cycle
//     world_environment->environment = env;     // swap at run time by assigning another one
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/core/math_types.h"
#include "engine/core/variant.h"
#include "engine/render/render_list.h"
#include "engine/render/texture.h"

namespace engine {

enum class BackgroundMode : uint8_t { Color, Sky };
enum class AmbientSource : uint8_t { Color, Sky };
enum class ReflectionSource : uint8_t { None, Sky };
enum class ToneMapper : uint8_t { Linear, AgX };

class Environment {
public:
    // Background: a flat colour or the sky panorama, times the background energy.
    BackgroundMode background_mode = BackgroundMode::Sky;
    Color background_color{0.05f, 0.09f, 0.12f, 1.0f};
    float background_energy = 1.0f;

    // Sky: an equirectangular HDR panorama (linear), its energy and rotation in degrees (yaw is y).
    std::shared_ptr<Texture> sky_panorama;
    float sky_energy = 1.0f;
    Vector3 sky_rotation{0.0f};
    int sky_radiance_size = 128;  // size of the prefiltered radiance the lookups read

    // Ambient light: the sky's average colour or a flat colour; `ambient_sky_contribution` (0..1)
    // mixes the sky in over the colour.
    AmbientSource ambient_source = AmbientSource::Sky;
    Color ambient_color{0.3f, 0.3f, 0.35f, 1.0f};
    float ambient_energy = 1.0f;
    float ambient_sky_contribution = 1.0f;
    ReflectionSource reflection_source = ReflectionSource::Sky;

    // Exponential fog by distance, plus height fog that thickens below `fog_height`.
    bool fog_enabled = false;
    Color fog_light_color{0.64f, 0.67f, 0.69f, 1.0f};
    float fog_light_energy = 1.0f;
    float fog_density = 0.01f;
    float fog_aerial_perspective = 0.0f;  // 0..1: far fog takes the sky's colour
    float fog_sky_affect = 1.0f;          // 0..1: how much fog covers the sky
    float fog_sun_scatter = 0.0f;         // the fog glows in the sun's light (times this) looking toward it
    float fog_height = 0.0f;              // metres
    float fog_height_density = 0.0f;      // 0 = no height fog

    // A body of water under a level plane (off by default). Seen from above the plane, what lies
    // under it sinks into `water_color` (lit as a level surface is, by the ambient light and the
    // first directional light) by the length of the light's path through the water: down from the
    // plane to the point and back up the view ray to the plane. Seen from below nothing changes.
    bool water_enabled = false;
    float water_level = 0.0f;  // metres
    Color water_color{0.1f, 0.11f, 0.08f, 1.0f};
    float water_density = 0.6f;  // per metre of path

    // Tone mapping of the HDR colour.
    ToneMapper tonemap = ToneMapper::AgX;
    float exposure = 1.0f;

    // Glow: pixels brighter than the threshold bleed into their surroundings.
    bool glow_enabled = false;
    float glow_intensity = 0.5f;
    float glow_bloom = 0.04f;  // share of the whole image added, not only above the threshold
    float glow_threshold = 1.1f;

    // Colour adjustments after tone mapping; the LUT is a 1D strip (width = entries) read per channel.
    bool adjustments_enabled = false;
    float saturation = 1.0f;
    float contrast = 1.0f;
    std::shared_ptr<Texture> color_correction;

    // Every numeric field brought into its range (non-finite values take their default).
    void sanitize();

    // The fields as a record (textures by their `path`) and back; a missing, mistyped or
    // out-of-range field takes its default.
    Dictionary to_record() const;
    static Environment from_record(const Dictionary& record);

    // What the renderer hands the device: background, ambient, fog, exposure, and a copy of this
    // environment in `extension` for the sky, glow and colour passes (with the world's
    // reflection probe when given).
    EnvironmentData to_render_data(const struct ProbeLook* probe = nullptr) const;
};

// A reflection probe's capture as a frame carries it to the device: inside `box` reflections
// come from the capture (box-projected about `origin` when asked) instead of the sky.
struct ProbeLook {
    std::shared_ptr<Texture> capture;
    AABB box;
    Vector3 origin{0.0f};
    float intensity = 1.0f;
    bool box_projection = false;
};

// The environment a frame's data carries, or null when none was set (a bare EnvironmentData).
const Environment* environment_of(const EnvironmentData& data);
// The probe a frame's data carries, or null.
const ProbeLook* probe_of(const EnvironmentData& data);

// World direction -> the panorama's own frame for a sky turned by `rotation_deg` (the inverse
// of yaw about +Y, then pitch about X, then roll about Z); the sky pass uses the same matrix.
glm::mat3 panorama_lookup_rotation(const Vector3& rotation_deg);
// The sky's colour seen along a direction (world space, any length) for a panorama `img` turned
// by `rotation_deg` (yaw about +Y first, then pitch, then roll), times `energy`. The CPU twin of
// the sky pass's lookup, for tests and for ambient from the sky. Black without an image.
Color sample_panorama(const Image* img, const Vector3& direction, const Vector3& rotation_deg, float energy);
// The panorama's average colour, weighted by solid angle (the ambient "from sky").
Color panorama_average(const Image* img, float energy);

}  // namespace engine
