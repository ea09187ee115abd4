// Street life: the build in its order, the quality ranges, the per-frame update with its daily and
// new-run resets, the piece routines and the window dressing.
#include "game/life/street_life.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/city/collapse_holder.h"
#include "game/city/mesh_kit.h"
#include "game/city/small_mesh_culling.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/life/life_assets.h"
#include "game/life/life_batch.h"
#include "game/life/roof_frame.h"
#include "game/life/roof_life.h"
#include "game/services/quality.h"
#include "game/survivor/player.h"

namespace game {

namespace {

using engine::Vector2;
using engine::Vector3;

}  // namespace

void StreetLife::build(Main* m) {
    main = m;
    set_name("StreetLife");
    // A fixed seed, so the draws start the same in each build. The steps below share this rng, so
    // their order, and the number of draws in each, affect whatever comes after.
    rng.seed(2929);
    dress = add_child(std::make_unique<engine::Node3D>("Dress"));

    const FacadeList list = load_facades();
    std::vector<FacadeEntry> doors, windows;
    for (const FacadeEntry& e : list.entries) {
        if (e.kind == FacadeEntry::Kind::Door) doors.push_back(e);
        else if (e.kind == FacadeEntry::Kind::Window) windows.push_back(e);
    }
    _windows(windows);
    // Skipping the units also skips their draws, so the steps after this one get other numbers
    // with NOAC set.
    if (!engine::OS::env_flag("NOAC")) _ac_units(list.entries);
    _laundry_across(windows);
    _doors(doors);
    _tables();

    // Has to come before the merge: once pieces are joined into cells, those on one building can
    // no longer be taken out to fall with it.
    _fold_collapsing_dress();
    auto* cells = add_child(std::make_unique<engine::Node3D>("Cells"));
    LifeBatch::merge(dress, cells, 60.0f, false);
    LifeBatch::flush(cells);
    // From here on dress is the merged copy, so apply_quality works on that, and a piece built
    // later without a parent would land in it.
    dress = cells;

    _pigeons();
    _cat();
    apply_quality(Quality::current);
}

void StreetLife::apply_quality(int p) {
    // Does nothing before build has made dress; build itself calls this last, when the cells and
    // the collapsing buildings' dressing exist.
    if (!dress) return;
    const float range = RANGE[size_t(std::clamp(p, 0, 2))];
    std::vector<engine::Node*> parts{dress};
    for (const auto& ref : collapsing_dress)
        if (engine::Node* n = ref.get()) parts.push_back(n);
    // Plain mesh instances get the range directly; dither_out and LifeBatch::fade_out get the same
    // figure, so that all parts end at one distance.
    for (engine::Node* part : parts) {
        part->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
            mi->visibility_range.end = range;
            mi->visibility_range.end_margin = 5.0f;
        });
        if (main) dither_out(*main, part, range, "street_dress");
        LifeBatch::fade_out(part, range, "street_dress");
    }
}

void StreetLife::_fold_collapsing_dress() {
    if (!main || !dress) return;
    // Each building's pieces, gathered under a holder of their own, in the order first met.
    std::vector<std::pair<engine::Node3D*, engine::Node3D*>> held;  // building node, its pieces
    // Listed first, because the loop below takes children out of dress, which would upset a walk
    // by index.
    std::vector<engine::Node3D*> pieces;
    for (int i = 0; i < dress->get_child_count(); ++i)
        if (auto* n = dynamic_cast<engine::Node3D*>(dress->get_child(i))) pieces.push_back(n);
    for (engine::Node3D* n : pieces) {
        // A piece hung within 1.2 m of the walls, or reaching over them (the first stretch of a
        // washing line strung from them, which snaps there).
        engine::Node3D* bld = collapse_holder(*main, n->get_global_position(), 1.2f);
        auto* mi = dynamic_cast<engine::MeshInstance3D*>(n);
        if (!bld && mi && mi->mesh) {
            // Three points stand for the piece: the box's lowest corner, its highest and its
            // centre, with a closer margin of 0.3 m. Points under 1 m are left out.
            const engine::AABB box = mi->get_world_aabb();
            for (const engine::Vector3& corner : {box.position, box.end(), box.get_center()}) {
                if (corner.y < 1.0f) continue;
                if ((bld = collapse_holder(*main, corner, 0.3f))) break;
            }
        }
        if (!bld) continue;
        auto it = std::find_if(held.begin(), held.end(), [bld](const auto& e) { return e.first == bld; });
        // insert can move the vector's storage, so the iterator is taken anew from its result.
        if (it == held.end()) it = held.insert(held.end(), {bld, add_child(std::make_unique<engine::Node3D>("DressOnCollapsing"))});
        // The world place is saved before the move and put back after it, since a local transform
        // means something else under another parent. The unique_ptr carries the ownership over and
        // n stays valid.
        const engine::Transform3D at = n->get_global_transform();
        std::unique_ptr<engine::Node> own = dress->remove_child(n);
        it->second->add_child(std::move(own));
        n->set_global_transform(at);
    }
    for (auto& [bld, source] : held) {
        // The dressing becomes a child of the building, so it goes wherever that node goes. It is
        // also noted in collapsing_dress, which is how apply_quality finds it.
        auto* dest = bld->add_child(std::make_unique<engine::Node3D>("StreetDress"));
        LifeBatch::merge(source, dest, 60.0f, false);
        LifeBatch::flush(dest);
        // The building's dressing goes down as one piece: its cells would only cost draws.
        LifeBatch::join_cells(dest);
        source->queue_free();
        collapsing_dress.emplace_back(dest);
    }
}

void StreetLife::_focus(const std::string& key, const Vector3& at, const Vector3& dir) {
    // Keeps one point per key, the one nearest the world's origin; on a tie the earlier stays.
    auto it = focus.find(key);
    if (it == focus.end() || glm::length(at) < glm::length(it->second.at)) focus[key] = {at, dir};
}

// at is left as it was when this returns false, so callers must look at the result first.
bool StreetLife::_survivor_at(Vector3& at) const {
    if (!main || !main->player) return false;
    at = main->player->get_global_transform().origin;
    return true;
}

double StreetLife::_water_level() const { return main && main->day ? main->day->level : 0.0; }

void StreetLife::_process(double delta) { _update(delta); }

void StreetLife::_update(double delta) {
    if (!main || !main->built) return;
    const int day = main->day ? main->day->day : 1;
    // The reset comes before the storm test, so in a storm at daybreak the flocks come home and
    // are sent off again in the same frame.
    if (day != last_day) {
        last_day = day;
        _reset_flocks();
        if (cat) _place_cat();
    }
    if (main->day && main->day->storm > 0.3) shelter();
    _update_pigeons(delta);
    _update_cat(delta);
}

// Sets last_day to the current day so that the next _update sees no change and does not place the
// cat a second time.
void StreetLife::reset() {
    // A new run starts with every flock home and the cat placed anew, whatever day was seen last.
    last_day = main && main->day ? main->day->day : 1;
    _reset_flocks();
    if (cat) _place_cat();
}

// ---- Piece routines ----

std::shared_ptr<engine::Material> StreetLife::_mat(const std::string& key,
                                                   const std::function<std::shared_ptr<engine::Material>()>& make) {
    // make runs only for a key not seen before; later calls get the stored material, whatever
    // their own make would have built.
    auto it = mats.find(key);
    if (it != mats.end()) return it->second;
    return mats[key] = make();
}

// Says which texture holds a sheet and which band of its v range. The two STACKED sheets are
// joined into one texture on the first call; a file outside the list, or a stack that could not be
// made, gets its own texture and the full range 0 to 1.
StreetLife::SheetPlace StreetLife::_sheet(const std::string& file) {
    static const std::array<const char*, 2> STACKED = {"notices.png", "signs.png"};
    struct Stack {
        std::shared_ptr<engine::Texture> tex;
        std::array<float, 2> v0{}, v_size{};
    };
    // A 512-row sheet over a 1024-row one gives 1536 rows, so v0 is 0 and 0.333 and v_size is
    // 0.333 and 0.667.
    static const Stack stack = [] {
        Stack out;
        std::array<std::shared_ptr<engine::Texture>, 2> src;
        int width = 0, height = 0;
        for (size_t k = 0; k < STACKED.size(); ++k) {
            src[k] = life_texture(FX, STACKED[k]);
            const engine::Image* img = src[k]->image.get();
            // No pixels or unequal widths give up the whole stack, since rows of different length
            // cannot simply be put under each other.
            if (!img || img->is_empty() || (k > 0 && img->get_width() != width)) return Stack{};
            width = img->get_width();
            height += img->get_height();
        }
        // Rows stacked top to bottom in the sheets' order, all as RGBA.
        std::vector<uint8_t> data;
        data.reserve(size_t(width) * size_t(height) * 4);
        float at = 0.0f;
        for (size_t k = 0; k < STACKED.size(); ++k) {
            const engine::Image rgba = src[k]->image->converted(engine::ImageFormat::RGBA8);
            data.insert(data.end(), rgba.get_data().begin(), rgba.get_data().end());
            out.v0[k] = at / float(height);
            out.v_size[k] = float(rgba.get_height()) / float(height);
            at += float(rgba.get_height());
        }
        out.tex = engine::Texture::from_image(engine::Image(width, height, engine::ImageFormat::RGBA8, std::move(data)));
        out.tex->mipmaps = src[0]->mipmaps;
        out.tex->repeat = src[0]->repeat;
        out.tex->filter = src[0]->filter;
        out.tex->path = std::string(FX) + "notices+signs";
        return out;
    }();
    for (size_t k = 0; k < STACKED.size(); ++k)
        if (file == STACKED[k] && stack.tex) return {stack.tex, stack.v0[k], stack.v_size[k]};
    return {life_texture(FX, file), 0.0f, 1.0f};
}

std::shared_ptr<engine::Material> StreetLife::_atlas_mat(const std::string& tex, int cols, int rows, int i) {
    // The key holds sheet and tile but not cols and rows, so one sheet has to be divided alike
    // everywhere: 4 by 2 for notices, 2 by 4 for signs.
    return _mat("atlas_" + tex + "_" + std::to_string(i), [&] {
        auto m = std::make_shared<engine::StandardMaterial>();
        const SheetPlace sheet = _sheet(tex);
        m->albedo_texture = sheet.tex;
        m->uv1_scale = Vector3(1.0f / float(cols), sheet.v_size / float(rows), 1.0f);
        // Tiles count row by row. Tile 5 of the signs is column 1, row 2: u starts at 0.5, and v
        // at half the sheet's own band.
        m->uv1_offset = Vector3(float(i % cols) / float(cols), sheet.v0 + sheet.v_size * float(i / cols) / float(rows), 0.0f);
        m->roughness = 0.8f;
        m->cull_mode = engine::CullMode::Disabled;
        return std::shared_ptr<engine::Material>(m);
    });
}

// The plane is made facing +z and then turned to the normal. A normal close to vertical is left
// out, as it would be parallel to the up vector and give no sideways direction. A null parent
// means dress.
engine::MeshInstance3D* StreetLife::quad(const Vector2& size, const Vector3& pos, const Vector3& normal,
                                         std::shared_ptr<engine::Material> mat, engine::Node* parent) {
    engine::PlaneParams p;
    p.size = size;
    p.orientation = engine::PlaneOrientation::FaceZ;
    auto node = std::make_unique<engine::MeshInstance3D>("Quad");
    node->mesh = engine::PlaneMesh::make(p);
    node->material_override = std::move(mat);
    node->set_position(pos);
    if (std::abs(normal.y) < 0.99f) node->set_basis(engine::looking_along(normal, Vector3(0, 1, 0), true));
    return (parent ? parent : dress)->add_child(std::move(node));
}

engine::MeshInstance3D* StreetLife::box(const Vector3& size, const Vector3& pos, std::shared_ptr<engine::Material> mat) {
    return game::box(*main, size, pos, std::move(mat), false, dress);
}

// A bar from a to b: a box with its length on z, centred between them and turned. Ends closer than
// 0.1 mm give null, so a caller that uses the result must test it.
engine::MeshInstance3D* StreetLife::beam(const Vector3& a, const Vector3& b, float thickness,
                                         std::shared_ptr<engine::Material> mat, engine::Node* parent) {
    const Vector3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-4f) return nullptr;
    const Vector3 dir = d / len;
    // For a nearly upright bar, such as a table leg, y would be parallel to the direction, so x
    // serves as up.
    const Vector3 up = std::abs(dir.y) >= 0.99f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    engine::MeshInstance3D* m = game::box(*main, Vector3(thickness, thickness, len), (a + b) * 0.5f, std::move(mat), false,
                                          parent ? parent : dress);
    m->set_basis(engine::looking_along(dir, up, true));
    return m;
}

// pos is the fixed edge: with pin above 0.5 the card stands up from it, otherwise it hangs down.
// The size is in the mesh, so cards of different sizes share a material when texture, pin and sway
// match.
engine::MeshInstance3D* StreetLife::card(const std::string& tex, const Vector3& pos, float w, float hh, float yaw, float pin,
                                         float sway) {
    auto mat = _mat("card_" + tex + "_" + life_num(pin) + "_" + life_num(sway), [&] {
        auto m = std::make_shared<engine::ShaderMaterial>();
        m->shader = life_shader("foliage_card");
        m->set_shader_parameter("tex", life_texture(RoofLife::FX, tex));
        m->set_shader_parameter("pin", pin);
        m->set_shader_parameter("sway", sway);
        return std::shared_ptr<engine::Material>(m);
    });
    engine::PlaneParams p;
    p.size = {w, hh};
    p.subdivide_depth = 2;
    p.orientation = engine::PlaneOrientation::FaceZ;
    p.center_offset = Vector3(0.0f, pin > 0.5f ? hh * 0.5f : -hh * 0.5f, 0.0f);
    auto node = std::make_unique<engine::MeshInstance3D>("Card");
    node->mesh = engine::PlaneMesh::make(p);
    node->material_override = mat;
    node->cast_shadow = engine::ShadowCasting::Off;
    node->set_transform({roof::yaw_basis(yaw), pos});
    return dress->add_child(std::move(node));
}

engine::MeshInstance3D* StreetLife::cyl(float r, float height, int sides, const Vector3& pos,
                                        std::shared_ptr<engine::Material> mat, engine::Node* parent) {
    return game::cyl(*main, r, height, pos, std::move(mat), false, parent ? parent : dress, sides);
}

std::shared_ptr<engine::Material> StreetLife::cloth(const engine::Color& c, float amp) {
    return _mat("cloth_" + life_num(c.r) + "," + life_num(c.g) + "," + life_num(c.b) + "_" + life_num(amp), [&] {
        auto m = std::make_shared<engine::ShaderMaterial>();
        m->shader = life_shader("cloth_sway");
        m->set_shader_parameter("color", c);
        m->set_shader_parameter("amp", amp);
        return std::shared_ptr<engine::Material>(m);
    });
}

// Reads main without a test, as box, beam and cyl do, so build must have set it first.
std::shared_ptr<engine::Material> StreetLife::flat(const engine::Color& c, float rough, float metal) {
    return _flat(*main, c, rough, metal);
}

// ---- Windows ----

bool StreetLife::_by_ladder(const Vector3& p, const Vector3& n, float radius) const {
    if (!main) return false;
    for (const LadderRecord& l : main->ladders) {
        if (!l.valid || glm::dot(l.n, n) < 0.9f) continue;
        const Vector3 d = p - l.wall;
        const Vector3 side = glm::cross(l.n, Vector3(0, 1, 0));
        // Height is not compared, so windows anywhere above or below the ladder count as being
        // next to it.
        if (std::abs(glm::dot(d, n)) <= 0.4f && std::abs(glm::dot(d, side)) < radius) return true;
    }
    return false;
}

void StreetLife::_windows(const std::vector<FacadeEntry>& windows) {
    std::vector<std::string> signed_buildings;
    for (const FacadeEntry& e : windows) {
        const Vector3 p = e.p, t = V2(e.t), n = V2(e.n);
        const bool resi = e.style == "resi";
        if (e.bal) {
            // The floor is taken 0.95 m below p, and the width as the window's plus 0.9 m. A
            // balcony gets nothing else from this loop.
            _balcony_life(p - Vector3(0, 0.95f, 0), t, n, e.w + 0.9f);
            if (p.y > 6.0f) _focus("balcony", p, n);
            continue;
        }
        if (p.y < 3.4f) continue;
        const float r = float(rng.randf());
        // The draw above comes before this test, so a window skipped for a ladder still uses one
        // number.
        if (_by_ladder(p, n, e.w * 0.5f + 0.9f)) continue;
        // One number decides. For "resi": below 0.11 a box, to 0.17 an awning, to 0.21 a notice.
        // For others: below 0.03 a box, then a notice to 0.21, so 0.19 is a notice in both.
        if (r < (resi ? 0.11f : 0.03f)) _window_box(p, t, n, e.w);
        else if (resi && r < 0.17f) _awning(p, t, n, e.w, e.wh);
        else if (r < 0.21f) _notice(p, t, n, e.w, e.wh);
        // A lost toss does not mark the building, so its next fitting window tries again.
        if (e.street && e.f == 1 &&
            std::find(signed_buildings.begin(), signed_buildings.end(), e.b) == signed_buildings.end() && rng.randf() < 0.5) {
            signed_buildings.push_back(e.b);
            _blade_sign(p + t * (e.w * 0.5f + 0.55f) + Vector3(0, 0.3f, 0), t, n);
            _focus("sign", p + t * (e.w * 0.5f + 1.3f), n);
        }
    }
}

void StreetLife::_window_box(const Vector3& p, const Vector3& t, const Vector3& n, float w) {
    static constexpr engine::Color COLOURS[4] = {
        {0.25f, 0.3f, 0.22f}, {0.45f, 0.28f, 0.18f}, {0.2f, 0.2f, 0.22f}, {0.55f, 0.52f, 0.48f}};
    const Vector3 c = p + n * 0.24f + Vector3(0, 0.02f, 0);
    const float yaw = std::atan2(n.x, n.z);
    engine::MeshInstance3D* planter = box({w + 0.1f, 0.2f, 0.22f}, c + Vector3(0, 0.1f, 0), flat(COLOURS[rng.pick(4)], 0.6f));
    planter->set_basis(engine::looking_along(n, Vector3(0, 1, 0), true));
    switch (rng.pick(3)) {
        case 0:
            for (int k = 0; k < 3; ++k) {
                const float hh = float(rng.randf_range(0.3, 0.45));
                const float turn = float(rng.randf_range(-0.4, 0.4));
                card("tuft_card.png", c + t * (float(k - 1) * 0.32f * w) + Vector3(0, 0.2f, 0), 0.45f, hh, yaw + turn, 1.0f, 0.05f);
            }
            break;
        case 1: {
            const float len = float(rng.randf_range(0.6, 1.3));
            card("ivy_card.png", c + n * 0.1f + Vector3(0, 0.22f, 0), w, len, yaw, 0.0f, 0.05f);
            card("shrub_card.png", c + Vector3(0, 0.2f, 0), 0.8f * w, 0.35f, yaw, 1.0f, 0.03f);
            break;
        }
        default: card("veg_card.png", c + Vector3(0, 0.2f, 0), w, 0.4f, yaw, 1.0f, 0.02f);
    }
}

void StreetLife::_awning(const Vector3& p, const Vector3& t, const Vector3& n, float w, float wh) {
    const Vector3 a = p + Vector3(0, wh + 0.12f, 0);
    const Vector3 b = a + n * 0.75f - Vector3(0, 0.55f, 0);
    auto mat = _mat("awning", [&] {
        auto m = std::make_shared<engine::StandardMaterial>();
        m->albedo_texture = life_texture(FX, "awning.png");
        m->uv1_scale = Vector3(std::max(1.0f, std::round((w + 0.3f) / 0.5f)) * 0.5f, 1.0f, 1.0f);
        m->roughness = 0.75f;
        m->cull_mode = engine::CullMode::Disabled;
        return std::shared_ptr<engine::Material>(m);
    });
    // Square to the slope: the canopy goes 0.75 out and 0.55 down, and 0.75 * 1 - 0.55 * (0.75 /
    // 0.55) is 0.
    const Vector3 face = engine::safe_normalize(n + Vector3(0, 0.75f / 0.55f, 0));
    engine::MeshInstance3D* canopy = quad({w + 0.3f, glm::length(b - a)}, (a + b) * 0.5f, face, mat);
    // The canopy's width runs along the wall.
    canopy->set_basis(engine::Basis(engine::safe_normalize(t), glm::cross(face, engine::safe_normalize(t)), face));
    quad({w + 0.3f, 0.18f}, b - Vector3(0, 0.09f, 0), n, mat)->cast_shadow = engine::ShadowCasting::On;
    auto arm = flat({0.12f, 0.12f, 0.12f}, 0.5f, 0.6f);
    for (float s : {-1.0f, 1.0f}) {
        const Vector3 side = t * (s * (w * 0.5f + 0.12f));
        beam(a + side - Vector3(0, 0.45f, 0), b + side, 0.025f, arm);
    }
}

void StreetLife::_notice(const Vector3& p, const Vector3& t, const Vector3& n, float w, float wh) {
    const int tile = int(rng.pick(8));
    // The max keeps the range from turning round on a low window: with wh = 0.7 both ends are 0.4;
    // with 1.5 it is 0.4 to 1.1.
    const float up = float(rng.randf_range(0.4, std::max(0.4, double(wh) - 0.4)));
    const float along = float(rng.randf_range(-0.3 * w, 0.3 * w));
    quad({0.32f, 0.32f}, p + Vector3(0, up, 0) + t * along + n * 0.012f, n, _atlas_mat("notices.png", 4, 2, tile));
}

void StreetLife::_blade_sign(const Vector3& s, const Vector3& t, const Vector3& n) {
    const int tile = int(rng.pick(8));
    const Vector3 c = s + n * 0.75f;
    beam(s + Vector3(0, 0.42f, 0), c + n * 0.35f + Vector3(0, 0.42f, 0), 0.04f, flat({0.1f, 0.1f, 0.1f}, 0.5f, 0.6f));
    engine::MeshInstance3D* board = box({0.06f, 0.48f, 0.96f}, c, flat({0.2f, 0.2f, 0.2f}, 0.6f));
    board->set_basis(engine::looking_along(n, Vector3(0, 1, 0), true));
    auto face = _atlas_mat("signs.png", 2, 4, tile);
    // The board is 0.06 m thick, so 0.032 puts each face 2 mm clear of it. Both show the same
    // tile, turned and not mirrored, so neither side is reversed.
    quad({0.94f, 0.47f}, c + t * 0.032f, t, face);
    quad({0.94f, 0.47f}, c - t * 0.032f, -t, face);
}

}  // namespace game
