// Dressing the city: which roofs get which theme, the far roofs' light dressing, and the fold into
// the two batched holders whose draw distances follow the quality preset.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/core/os.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/node_3d.h"
#include "game/city/props.h"
#include "game/city/small_mesh_culling.h"
#include "game/frame/main_node.h"
#include "game/life/life_batch.h"
#include "game/life/roof_life.h"
#include "game/services/quality.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/world_events.h"

namespace game {

namespace {

// Measured from the world origin to the middle of the rectangle: x 20, z 30, w 20, d 20 has its
// centre at (30, 40) and gives 50.
float centre_distance(const GroundRect& r) {
    const float cx = r.x + r.w * 0.5f, cz = r.z + r.d * 0.5f;
    return std::sqrt(cx * cx + cz * cz);
}

bool overlaps(const GroundRect& a, const GroundRect& b) {
    return a.x < b.x + b.w && a.x + a.w > b.x && a.z < b.z + b.d && a.z + a.d > b.z;
}

bool inside(const GroundRect& r, float x, float z, float grow) {
    return x >= r.x - grow && x <= r.x + r.w + grow && z >= r.z - grow && z <= r.z + r.d + grow;
}

}  // namespace

// Picks the roofs to be themed, nearest first. The hero roof is left out of the list but handed
// back through the pointer, if one is given, so that far_list can keep off it.
std::vector<RoofLife::NearPick> RoofLife::near_list(const Main& m, std::optional<GroundRect>* hero) {
    std::vector<NearPick> out;
    for (const NearRoof& nr : m.near_roofs) {
        if (nr.hero) {
            if (hero) *hero = nr.rect;
            continue;
        }
        if (nr.helipad || WorldEvents::is_candidate(roof_key(nr.rect)) || RescuePlan::is_tower(m, nr.rect)) continue;
        const float d = centre_distance(nr.rect);
        // Strictly below NEAR, while far_list starts at NEAR itself, so a roof at exactly that
        // distance is left to the far list.
        if (d < NEAR) out.push_back({nr.rect, nr.h, d, !nr.btype.empty()});
    }
    // Stable, so roofs at equal distance keep their order in near_roofs and get the same themes
    // from run to run.
    std::stable_sort(out.begin(), out.end(), [](const NearPick& a, const NearPick& b) { return a.d < b.d; });
    return out;
}

// Returns one theme per roof in the same order, which dress_city relies on when it pairs the two
// lists by index.
std::vector<RoofLife::Themed> RoofLife::theme_roofs(const std::vector<NearPick>& sorted) {
    std::vector<Themed> out;
    int i = 0;
    bool party_pending = false;
    for (const NearPick& r : sorted) {
        // Enterable roofs do not advance i, so they use up no slot of the theme cycle.
        if (r.enterable) {
            out.push_back({"lite", 2900 + i});
            continue;
        }
        std::string theme = CYCLE[size_t(i % int(CYCLE.size()))];
        ++i;
        // A party needs 14 by 13 m. On a 15 by 12 m roof it turns into life, and the flag hands
        // the party to the next big roof whose own slot is not empty; small parties in a row still
        // leave just one owed.
        const bool big = r.rect.w >= 14.0f && r.rect.d >= 13.0f;
        if (theme == "party" && !big) {
            theme = "life";
            party_pending = true;
        } else if (party_pending && big && !theme.empty()) {
            theme = "party";
            party_pending = false;
        }
        // Comes after the swap so that an empty slot ends as lite and is not taken for the owed
        // party.
        if (theme.empty()) theme = "lite";
        out.push_back({theme, 2900 + i});
    }
    return out;
}

std::vector<RoofLife::FarPick> RoofLife::far_list(const Main& m, const std::vector<NearPick>& near,
                                                  const std::optional<GroundRect>& hero, bool nolite) {
    std::vector<FarPick> out;
    // A fixed seed makes the choice of far roofs the same for a given m.rects.
    engine::Rng far_rng(2929);
    for (const RoofRow& row : m.rects) {
        const float d = centre_distance(row.rect);
        if (d < NEAR || d > FAR) continue;
        // Drawn before the hero, tower and overlap tests so that a roof they reject still uses up
        // its number; moving it below them would change the choice for the roofs that follow.
        const double draw = far_rng.randf();
        if (draw > 0.45) continue;
        if (hero && overlaps(row.rect, *hero)) continue;
        if (nolite || RescuePlan::is_tower(m, row.rect)) continue;
        if (std::any_of(near.begin(), near.end(), [&](const NearPick& n) { return overlaps(row.rect, n.rect); })) continue;
        out.push_back({row.rect, row.h, 4000 + int(d)});
    }
    return out;
}

// Collects the spots that dressing must leave clear: props already standing on or within 0.3 m of
// the roof, and points beside each valid ladder. build turns each point into a 0.9 m square.
std::vector<engine::Vector3> RoofLife::avoid_points(const Main& m, const GroundRect& r) {
    std::vector<engine::Vector3> out;
    for (const auto& ref : m.all_props) {
        const engine::Node3D* p = ref.get();
        if (!p) continue;
        const engine::Vector3 at = p->get_global_transform().origin;
        if (inside(r, at.x, at.z, 0.3f)) out.push_back(at);
    }
    for (const LadderRecord& l : m.ladders) {
        if (!l.valid || !inside(r, l.inside.x, l.inside.z, 0.5f)) continue;
        // The three points lie 0.9 m apart along n, so for a unit n along x or z their 0.9 m
        // squares join into one strip from 1.65 m behind the ladder point to 1.05 m ahead.
        for (float k : {0.6f, -0.3f, -1.2f}) out.push_back(l.inside + l.n * k);
    }
    return out;
}

// Builds each roof on its own, then merges what they made into two shared holders. Each build call
// adds an entry to roofs, the merge loop walks those entries, and the list is then cut down to the
// two holders.
void RoofLife::dress_city(Main& m) {
    ++dress_calls;
    roofs.clear();
    layers.clear();
    std::optional<GroundRect> hero;
    const std::vector<NearPick> near = near_list(m, &hero);
    const std::vector<Themed> themes = theme_roofs(near);
    for (size_t k = 0; k < near.size(); ++k) {
        build(m, near[k].rect, near[k].h, themes[k].theme, themes[k].seed, avoid_points(m, near[k].rect));
    }
    m._lp("  life: near roofs");
    for (const FarPick& f : far_list(m, near, hero, engine::OS::env_flag("NOLITE"))) build(m, f.rect, f.h, "lite", f.seed);
    m._lp("  life: far roofs");

    auto* big = m.add_child(std::make_unique<engine::Node3D>("LifeBig"));
    auto* detail = m.add_child(std::make_unique<engine::Node3D>("LifeDetail"));
    for (const Dressed& d : roofs) {
        LifeBatch::merge(d.big.get(), big, 120.0f, false);
        LifeBatch::merge(d.detail.get(), detail, 60.0f, false);
    }
    m._lp("  life: merge");
    _solidify_roof_props(m);
    m._lp("  life: solidify");
    LifeBatch::flush(big);
    LifeBatch::flush(detail);
    m._lp("  life: flush");
    const size_t dressed = roofs.size();
    roofs.clear();
    roofs.push_back({big, detail, 999.0f});
    // Set here too, since with no roof to dress no build call has set it, and apply_quality skips
    // the dithering without it.
    _main = &m;
    apply_quality(Quality::current);
    if (engine::OS::env_flag("LIFESTATS")) {
        _stats_report(m, int(dressed));
    }
}

// Works on whatever roofs holds: after dress_city that is the pair of batched holders, after bare
// build calls the separate pieces of each roof.
void RoofLife::apply_quality(int p) {
    // Keeps p a valid index into the range tables, so 5 acts as 2 and -1 as 0.
    p = std::clamp(p, 0, 2);
    for (const Dressed& d : roofs) {
        engine::Node3D* big = d.big.get();
        if (!big) continue;
        big->for_each_descendant<engine::MeshInstance3D>(
            [&](engine::MeshInstance3D* mi) { mi->visibility_range.end = BIG_RANGE[size_t(p)]; });
        if (engine::Node3D* detail = d.detail.get()) {
            detail->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
                mi->visibility_range.end = DETAIL_RANGE[size_t(p)];
                mi->visibility_range.end_margin = 4.0f;
            });
        }
        if (_main) {
            dither_out(*_main, big, BIG_RANGE[size_t(p)], "life_big");
            dither_out(*_main, d.detail.get(), DETAIL_RANGE[size_t(p)], "life_detail");
        }
        LifeBatch::fade_out(big, BIG_RANGE[size_t(p)], "life_big");
        LifeBatch::fade_out(d.detail.get(), DETAIL_RANGE[size_t(p)], "life_detail");
    }
}

// Reads the tree only and prints. The first part counts what is still under the per-roof holders,
// the second what sits under the two batched ones.
void RoofLife::_stats_report(Main& m, int dressed) {
    // What stayed under the roof holders: vertices by part and material, prop models by file.
    std::map<std::string, size_t> verts;
    std::map<std::string, int> models;
    int meshes_left = 0, nodes = 0;
    size_t vert_total = 0;
    std::string worst_theme;
    int worst = -1;
    std::map<std::string, int> worst_kinds;
    for (engine::Node* holder : m.find_children_by_prefix("RoofLife_", false)) {
        int drawn = 0;
        std::map<std::string, int> kinds;
        holder->for_each_descendant<engine::Node3D>([&](engine::Node3D* n) {
            ++nodes;
            if (n->has_meta("pname")) ++models[n->get_meta("pname").as_string()];
            auto* mi = dynamic_cast<engine::MeshInstance3D*>(n);
            if (!mi || !mi->mesh) return;
            ++drawn;
            ++kinds[n->get_class()];
            ++meshes_left;
            vert_total += mi->mesh->get_vertex_count();
            std::string mat;
            if (auto* sm = dynamic_cast<engine::ShaderMaterial*>(mi->material_override.get())) {
                mat = sm->shader ? sm->shader->name : "shader";
            } else if (mi->material_override) {
                mat = "flat";
            } else {
                mat = mi->mesh->name;
            }
            verts[mi->get_parent()->get_name() + ":" + mat] += mi->mesh->get_vertex_count();
        });
        if (drawn > worst) {
            worst = drawn;
            worst_kinds = kinds;
            worst_theme = holder->get_meta("theme").as_string();
        }
    }
    std::vector<std::pair<size_t, std::string>> ranked;
    for (const auto& [k, v] : verts) ranked.emplace_back(v, k);
    // Reverse iterators give a descending sort, so the loop below prints the heaviest groups, 18
    // at the most.
    std::sort(ranked.rbegin(), ranked.rend());
    for (size_t i = 0; i < ranked.size() && i < 18; ++i) std::printf("  %s %zu\n", ranked[i].second.c_str(), ranked[i].first);
    std::string line = "LIFEPROPS {";
    for (const auto& [k, v] : models) line += k + ": " + std::to_string(v) + ", ";
    std::printf("%s}\n", line.c_str());
    std::map<std::string, int> fams;
    for (const char* name : {"LifeBig", "LifeDetail"}) {
        engine::Node* holder = m.find_child(name, false);
        if (!holder) continue;
        std::printf("LIFECELLS %s %d\n", name, holder->get_child_count());
        holder->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
            std::string key = std::string(name) + ":";
            if (auto* sm = dynamic_cast<engine::ShaderMaterial*>(mi->material_override.get())) {
                key += sm->shader ? sm->shader->name : "shader";
            } else if (auto* st = dynamic_cast<engine::StandardMaterial*>(mi->material_override.get());
                       st && st->albedo_texture) {
                const std::string& p = st->albedo_texture->path;
                // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole
                // path is used.
                key += p.substr(p.find_last_of('/') + 1);
            } else {
                key += "std" + std::to_string(mi->material_override ? mi->material_override->rid() : 0);
            }
            ++fams[key];
        });
    }
    line = "LIFEFAMS {";
    for (const auto& [k, v] : fams) line += k + ": " + std::to_string(v) + ", ";
    std::printf("%s}\n", line.c_str());
    line = "LIFEWORST " + worst_theme + " " + std::to_string(std::max(worst, 0)) + " {";
    for (const auto& [k, v] : worst_kinds) line += k + ": " + std::to_string(v) + ", ";
    std::printf("%s}\n", line.c_str());
    std::printf("LIFESTATS roofs=%d meshes=%d verts=%zu nodes=%d\n", dressed, meshes_left, vert_total, nodes);
}

}  // namespace game
