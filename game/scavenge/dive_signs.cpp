/*
 * Builds the roof signs of shops and shows the banner when a swimmer or wader comes near a
 * building. _building_sign places a holder from the footprint and sign side, then adds board, legs
 * and word in the holder's own space, where +z faces outward. _dive_hint is a separate path that
 * tests the player's position against each footprint and remembers announced types in m._hinted.
 * Both treat an empty type as apartments.
 */
#include "game/scavenge/dive_signs.h"

#include <cmath>

#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sdf_font.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/city/town_data.h"
#include "game/content/items.h"
#include "game/frame/main_node.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float HINT_REACH = 7.0f;  // m around the footprint
constexpr float INSET = 0.6f;       // m inside the facade of the sign side

engine::Color board_colour(const std::string& type) {
    if (type == "pharmacy") return {0.2f, 0.42f, 0.3f, 1.0f};
    if (type == "hardware") return {0.55f, 0.32f, 0.12f, 1.0f};
    return {0.18f, 0.3f, 0.46f, 1.0f};
}

}  // namespace

Vector3 sign_side_normal(const std::string& side) {
    if (side == "N") return {0.0f, 0.0f, -1.0f};
    if (side == "E") return {1.0f, 0.0f, 0.0f};
    if (side == "W") return {-1.0f, 0.0f, 0.0f};
    return {0.0f, 0.0f, 1.0f};
}

std::string sign_word(const std::string& type) {
    if (type == "pharmacy") return "PHARMACY";
    if (type == "hardware") return "HARDWARE";
    if (type == "shop") return "MARKET";
    return {};
}

// The main node owns the sign; the returned pointer is only for looking at it.
engine::Node3D* _building_sign(Main& m, const DiveBuilding& b) {
    const std::string type = b.type.empty() ? "apartments" : b.type;
    const std::string word = sign_word(type);
    if (word.empty()) return nullptr;
    const GroundRect& r = b.rect;
    const Vector3 n = sign_side_normal(b.sign_side);
    const Vector3 c(r.x + r.w * 0.5f, 0.0f, r.z + r.d * 0.5f);
    // East and west sides lie half the width from the centre, north and south sides half the
    // depth.
    const float half = std::abs(n.x) > 0.5f ? r.w * 0.5f : r.d * 0.5f;
    const Vector3 edge = c + n * (half - INSET);
    auto made = std::make_unique<engine::Node3D>("Sign_" + type);
    made->set_position(edge + Vector3(0.0f, b.h + 1.05f, 0.0f));
    // Turns the holder's +z onto the outward direction: south gives 0, east atan2(1, 0), a quarter
    // turn.
    made->set_rotation({0.0f, std::atan2(n.x, n.z), 0.0f});
    engine::Node3D* holder = m.add_child(std::move(made));

    // The board grows with the word: MARKET, six letters, gets 5.72 m.
    const float w = 2.0f + 0.62f * float(word.size());
    const engine::Color col = board_colour(type);
    box(m, {w, 1.3f, 0.12f}, {0.0f, 1.15f, 0.0f}, _flat(m, engine::Color(col.r * 0.85f, col.g * 0.85f, col.b * 0.85f, 1.0f), 0.8f),
        false, holder)->set_name("Board");
    const auto steel = _flat(m, engine::Color(0.22f, 0.21f, 0.2f, 1.0f), 0.6f, 0.6f);
    for (float s : {-1.0f, 1.0f}) box(m, {0.08f, 1.2f, 0.08f}, {s * 0.35f * w, 0.5f, -0.12f}, steel, false, holder)->set_name("Leg");
    auto text = std::make_unique<engine::Label3D>("Word");
    text->text = word;
    text->font = engine::SdfFont::load(engine::ResourceLoader::globalize_path("assets/fonts/Barlow-SemiBold.ttf").string());
    text->font_size = 96;
    text->pixel_size = 0.0075f;
    text->modulate = {0.9f, 0.88f, 0.82f, 1.0f};
    text->shaded = true;
    text->double_sided = false;
    // The board's front is at z 0.06, so the word stands 1 cm before it. Level with the board, the
    // two would flicker.
    text->set_position({0.0f, 1.15f, 0.07f});
    holder->add_child(std::move(text));
    if (type == "pharmacy") {
        const auto white = _flat(m, engine::Color(0.82f, 0.84f, 0.8f, 1.0f), 0.7f);
        const float x = -w / 2.0f + 0.6f;
        box(m, {0.7f, 0.22f, 0.04f}, {x, 1.15f, 0.07f}, white, false, holder)->set_name("Cross");
        box(m, {0.22f, 0.7f, 0.04f}, {x, 1.15f, 0.07f}, white, false, holder)->set_name("Cross");
    }
    return holder;
}

void _dive_hint(Main& m) {
    if (m.dives.empty() || !m.hud || !m.player) return;
    if (m.player->state != Player::SWIM && m.player->state != Player::WADE) return;
    const Vector3 p = m.player->get_global_position();
    for (const DiveBuilding& b : m.dives) {
        const std::string type = b.type.empty() ? "apartments" : b.type;
        if (m._hinted.count(type)) continue;
        const GroundRect& r = b.rect;
        // The footprint is widened by the reach on each side, so corners reach a little further
        // than 7 m. Height plays no part.
        if (p.x < r.x - HINT_REACH || p.x > r.x + r.w + HINT_REACH || p.z < r.z - HINT_REACH || p.z > r.z + r.d + HINT_REACH) continue;
        // Marked by type, not by building, so a second shop stays quiet. The return below allows
        // one banner per call; another type in reach gets its turn on a later call.
        m._hinted.insert(type);
        const std::string_view name = Items::building_name(type);
        const std::string_view hint = Items::building_hint(type);
        m.hud->banner(name.empty() ? engine::tr("FLOODED BUILDING") : engine::tr(std::string(name)), hint.empty() ? std::string() : engine::tr(std::string(hint)));
        return;
    }
}

}  // namespace game
