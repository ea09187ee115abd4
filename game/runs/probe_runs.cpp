/*
 * Three one-shot probes that inspect the running game, report and quit, each using _done to work
 * only once. GuardProbe and BalanceProbe build a dictionary in report() and pass it to
 * write_probe_report, which checks the path before it writes JSON. RoofCheck reports through say
 * instead: collect turns visible meshes into a flat list of near-level triangles, and overlaps
 * sorts that list and compares neighbours in height, using one_surface to drop pairs from the same
 * face and shared to measure what is left.
 */
#include "game/runs/probe_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/os.h"
#include "engine/core/user_files.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/gpu_guard.h"
#include "game/services/platform.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/ui/main_menu.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// The order x, z, w, d is the report's format, and readers pick the values by position.
engine::Array rect_array(const GroundRect& r) { return {double(r.x), double(r.z), double(r.w), double(r.d)}; }

// Each row becomes [id, count, w], again read by position.
engine::Array rows_array(const LootTable& rows) {
    engine::Array out;
    for (const LootRow& r : rows) out.push_back(engine::Array{std::string(r.id), int64_t(r.count), r.w});
    return out;
}

}  // namespace

// ---- Guard probe ----

bool GuardProbe::report_path_allowed(const fs::path& path, const fs::path& work_dir, const fs::path& user_dir) {
    // An empty path has to go first: joined to work_dir it would name the folder and no file.
    if (path.empty()) return false;
    const fs::path target = path.is_absolute() ? path : work_dir / path;
    return engine::path_inside(target, work_dir) || engine::path_inside(target, user_dir);
}

engine::Dictionary GuardProbe::report() const {
    engine::Dictionary r;
    const GameAudio* settings = service<GameAudio>(this);
    // -1 stands for no settings service, apart from a real quality level. "quality" is the
    // player's setting and "applied" is the level in force, so the two can differ.
    r.set("quality", int64_t(settings ? settings->quality : -1));
    r.set("applied", int64_t(Quality::current));
    r.set("cap", int64_t(settings ? settings->frame_cap : 60));
    std::string notice;
    // The notice is read from the menu's metadata, so it stays empty when the report is made
    // before a menu exists.
    if (main && main->menu) notice = main->menu->get_meta("notice_text").as_string();
    r.set("notice", notice);
    r.set("crashed_last", GpuGuard::crashed_last);
    r.set("safe", GpuGuard::safe_enabled());
    r.set("renderer", Platform::get().render_method());
    return r;
}

bool GuardProbe::write_report() { return write_probe_report("guard probe", report_path, report()); }

bool write_probe_report(const char* probe, const std::string& path, const engine::Dictionary& report) {
    std::error_code ec;
    // The error_code overload returns an empty path on failure where the plain one would throw.
    // Relative paths are judged against this folder, the same one the write below resolves them
    // against.
    const fs::path work = fs::current_path(ec);
    if (!GuardProbe::report_path_allowed(path, work, engine::UserFiles::dir())) {
        std::fprintf(stderr, "%s: refused to write %s (outside the working and user-data folders)\n", probe,
                     path.empty() ? "(no file given)" : path.c_str());
        return false;
    }
    if (!engine::write_file_atomic(path, engine::to_json(engine::Variant(report)))) {
        std::fprintf(stderr, "%s: could not write %s\n", probe, path.c_str());
        return false;
    }
    return true;
}

void GuardProbe::_ready() {
    // The switch's text names the report file; the frame would make a folder of an output folder.
    if (report_path.empty()) report_path = std::move(out_dir);
    // Cleared even after the move, since a moved-from string may still hold text, and before the
    // base _ready, which would make the folder.
    out_dir.clear();
    ScenarioScript::_ready();
}

// Keeps _update coming while the game is paused; without it the frame count and the quit could
// stall.
void GuardProbe::_start() { exempt_from_pausing(); }

void GuardProbe::_update(double /*delta*/) {
    if (_done) return;
    // The menu is fully built once its column of items exists.
    const bool menu_up = main && main->menu && main->menu->col;
    // Frames are counted only while the menu is not up. Updates 1 to 299 return here and the 300th
    // goes on without a menu, so a launch that never reaches it still gets a report.
    if (!menu_up && ++_frames < MENU_WAIT_FRAMES) return;
    _done = true;
    write_report();
    // _done is already set, so the game runs on and later updates do nothing.
    if (engine::OS::env_flag("GUARD_HANG")) return;
    if (get_tree()) get_tree()->quit(0);
}

// ---- Balance probe ----

engine::Dictionary BalanceProbe::thing(const engine::Node3D& node) {
    engine::Dictionary d;
    const std::string kind = node.get_meta("kind").as_string();
    const engine::Vector3 at = node.get_global_position();
    d.set("kind", kind);
    d.set("x", double(at.x));
    d.set("y", double(at.y));
    d.set("z", double(at.z));
    if (kind == "scavenge" || kind == "furniture" || kind == "debris") {
        const std::string prop = node.get_meta("prop").as_string();
        d.set("prop", prop);
        // A table on the node itself wins over the one Items has for the prop. With neither, an
        // empty array is written, so these three kinds always have a "table" key.
        const engine::Variant give = node.get_meta("give");
        if (give.is_array()) {
            d.set("table", give);
        } else if (const LootTable* rows = Items::scavenge_rows(prop)) {
            d.set("table", rows_array(*rows));
        } else {
            d.set("table", engine::Array{});
        }
        d.set("axe", Items::needs_axe(prop));
        d.set("dive_ok", node.get_meta("dive_ok", false).as_bool());
    } else if (kind == "loot") {
        d.set("item", node.get_meta("item").as_string());
        // An item with no count is one item, and a floor of -1 means that none was given.
        d.set("count", node.get_meta("count", int64_t(1)).to_int(1));
        d.set("floor", node.get_meta("floor", int64_t(-1)).to_int(-1));
        d.set("bld", node.get_meta("bld").as_string());
    } else {
        for (const std::string& key : node.meta_keys()) {
            const engine::Variant v = node.get_meta(key);
            // Only strings, numbers and booleans are copied; arrays and other values are left out.
            if (v.is_string() || v.is_int() || v.is_float() || v.is_bool()) d.set(key, v);
        }
    }
    return d;
}

engine::Dictionary BalanceProbe::report() const {
    engine::Dictionary r;
    engine::Array levels;
    for (double l : DayCycle::LEVELS) levels.push_back(l);
    r.set("levels", levels);
    r.set("day_len", DayCycle::DAY_LENGTH);
    r.set("days", int64_t(DayCycle::DAYS));
    engine::Array roofs, dives, things;
    // Without a main node the three lists are still written, but empty, so the report keeps its
    // shape.
    if (main) {
        for (const NearRoof& roof : main->near_roofs) {
            engine::Dictionary d;
            d.set("rect", rect_array(roof.rect));
            d.set("h", double(roof.h));
            d.set("hero", roof.hero);
            d.set("helipad", roof.helipad);
            roofs.push_back(d);
        }
        for (const DiveBuilding& b : main->dives) {
            engine::Dictionary d;
            d.set("type", b.type);
            d.set("rect", rect_array(b.rect));
            d.set("floors", int64_t(b.floors.size()));
            dives.push_back(d);
        }
        for (const auto& ref : main->interactables)
            if (const engine::Node3D* n = ref.get()) things.push_back(thing(*n));
    }
    r.set("roofs", roofs);
    r.set("dives", dives);
    r.set("things", things);
    return r;
}

void BalanceProbe::_update(double delta) {
    if (_done) return;
    // Time counts from the first update, and the world must also be built. Built at 1 s, the
    // report waits until 3 s; built at 5 s, it comes at once.
    _timer += delta;
    if (!main || !main->built || _timer < WAIT_S) return;
    _done = true;
    const engine::Dictionary r = report();
    if (!write_probe_report("balance probe", out_path, r)) {
        say("BALPROBE could not write " + (out_path.empty() ? std::string("(no file given)") : out_path));
    } else {
        say(fmt("BALPROBE %d things", int(r.get("things").as_array().size())));
    }
    // The exit code is 0 whether or not the file was written; a failure shows in the messages.
    if (get_tree()) get_tree()->quit(0);
}

// ---- Overlap audit ----

void RoofCheck::collect(const engine::MeshInstance3D& node, const std::string& path, std::vector<Tri>& out) {
    const engine::Mesh* mesh = node.mesh.get();
    if (!mesh || mesh->is_primitive()) return;
    const engine::Transform3D xf = node.get_global_transform();
    for (int s = 0; s < mesh->get_surface_count(); ++s) {
        const engine::Surface& surf = mesh->surface(s);
        if (surf.primitive != engine::PrimitiveType::Triangles) continue;
        const engine::SurfaceArrays& a = surf.arrays;
        const std::string key = path + "#" + std::to_string(s);
        const size_t corners = a.corner_count();
        // Written as i + 2 < corners so that leftover corners are ignored and a count below 2
        // cannot wrap round, as corners - 2 would in an unsigned type.
        for (size_t i = 0; i + 2 < corners; i += 3) {
            const engine::Vector3 p0 = xf.xform(a.positions[a.corner(i)]);
            const engine::Vector3 p1 = xf.xform(a.positions[a.corner(i + 1)]);
            const engine::Vector3 p2 = xf.xform(a.positions[a.corner(i + 2)]);
            const engine::Vector3 n = glm::cross(p1 - p0, p2 - p0);
            const float len = glm::length(n);
            // The cross product's length is twice the triangle's area. Near zero there is no
            // usable normal, and the divisions below would blow up.
            if (len < 1e-6f) continue;
            // Keeps faces within about 5.7 degrees of level, since the cosine of that angle is
            // 0.995. The absolute value lets undersides through too.
            if (std::abs(n.y / len) < 0.995f) continue;
            Tri t;
            t.x0 = std::min({p0.x, p1.x, p2.x});
            t.x1 = std::max({p0.x, p1.x, p2.x});
            t.z0 = std::min({p0.z, p1.z, p2.z});
            t.z1 = std::max({p0.z, p1.z, p2.z});
            // Drops triangles whose bounds are under 30 cm in either direction, such as trims and
            // ledges.
            if (t.x1 - t.x0 < 0.3 || t.z1 - t.z0 < 0.3) continue;
            t.y = (double(p0.y) + p1.y + p2.y) / 3.0;
            t.key = key;
            t.facing = n.y > 0.0f ? 1 : -1;
            t.nx = double(n.x) / len;
            t.ny = double(n.y) / len;
            t.nz = double(n.z) / len;
            t.cx = (double(p0.x) + p1.x + p2.x) / 3.0;
            t.cz = (double(p0.z) + p1.z + p2.z) / 3.0;
            // The normal dotted with the centre. A level face looking up at height 12 gives 12,
            // and other points on that plane give the same.
            t.plane = t.nx * t.cx + t.ny * t.y + t.nz * t.cz;
            for (int k = 0; k < 3; ++k) {
                const engine::Vector3& p = k == 0 ? p0 : k == 1 ? p1 : p2;
                t.px[k] = p.x;
                t.pz[k] = p.z;
            }
            out.push_back(std::move(t));
        }
    }
}

bool RoofCheck::one_surface(const Tri& a, const Tri& b) {
    if (b.key != a.key) return false;
    // The same key within half a millimetre of height is one level face, and the plane test isn't
    // needed.
    if (std::abs(b.y - a.y) < 0.0005) return true;
    // Tipped: the same normal, and b's centre on a's plane.
    const double along = a.nx * b.nx + a.ny * b.ny + a.nz * b.nz;
    // How far b's centre lies off a's plane. On a face rising 1 cm per metre, a centre 0.3 m
    // further along is 3 mm higher, yet this comes out at about 0, so the pair still counts as one
    // face.
    const double off = a.nx * b.cx + a.ny * b.y + a.nz * b.cz - a.plane;
    return along > 0.99999 && std::abs(off) < 0.0005;
}

RoofCheck::Shared RoofCheck::shared(const Tri& a, const Tri& b) {
    // Clip a's corners by each edge of b in turn (b wound counter-clockwise on the ground plane).
    std::vector<std::pair<double, double>> poly = {{a.px[0], a.pz[0]}, {a.px[1], a.pz[1]}, {a.px[2], a.pz[2]}};
    // The sign tells which way b is wound on the ground plane. Multiplying by it makes "inside"
    // mean side >= 0 for both windings.
    const double turn = (b.px[1] - b.px[0]) * (b.pz[2] - b.pz[0]) - (b.pz[1] - b.pz[0]) * (b.px[2] - b.px[0]);
    const double sign = turn < 0.0 ? -1.0 : 1.0;
    for (int e = 0; e < 3 && !poly.empty(); ++e) {
        const double ex = b.px[e], ez = b.pz[e];
        const double dx = b.px[(e + 1) % 3] - ex, dz = b.pz[(e + 1) % 3] - ez;
        auto side = [&](const std::pair<double, double>& p) { return sign * (dx * (p.second - ez) - dz * (p.first - ex)); };
        std::vector<std::pair<double, double>> kept;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0.0) kept.push_back(p);
            if ((sp >= 0.0) != (sq >= 0.0)) {
                // The share of the way from p to q where the edge crosses: distances 1 and -3 give
                // 1 / 4 = 0.25. The divisor can't be zero, as exactly one of the two is negative.
                const double f = sp / (sp - sq);
                kept.push_back({p.first + f * (q.first - p.first), p.second + f * (q.second - p.second)});
            }
        }
        poly = std::move(kept);
    }
    Shared out;
    // Fewer than three corners enclose nothing, and the default result has zero area.
    if (poly.size() < 3) return out;
    out.x0 = out.x1 = poly[0].first;
    out.z0 = out.z1 = poly[0].second;
    double twice = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        // The shoelace sum, twice the polygon's signed area. Its sign depends on a's winding,
        // hence the abs below.
        twice += p.first * q.second - q.first * p.second;
        out.x0 = std::min(out.x0, p.first);
        out.x1 = std::max(out.x1, p.first);
        out.z0 = std::min(out.z0, p.second);
        out.z1 = std::max(out.z1, p.second);
    }
    out.area = std::abs(twice) * 0.5;
    return out;
}

std::vector<RoofCheck::Hit> RoofCheck::overlaps(std::vector<Tri>& tris) {
    // Sorting by height lets the inner loop stop at the first triangle 3 cm or more above a: with
    // heights 5.00, 5.01 and 5.10, the first is compared with the second only.
    std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.y < b.y; });
    std::vector<Hit> hits;
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < tris.size(); ++i) {
        const Tri& a = tris[i];
        for (size_t j = i + 1; j < tris.size() && tris[j].y - a.y < 0.03; ++j) {
            const Tri& b = tris[j];
            if (one_surface(a, b)) continue;
            // Faces looking opposite ways are not seen from the same side, so they don't fight for
            // the same pixels.
            if (b.facing != a.facing) continue;
            // A cheap test on the bounds first: the clipping in shared runs only for pairs whose
            // bounds overlap by more than 20 cm both ways.
            const double ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const double oz = std::min(a.z1, b.z1) - std::max(a.z0, b.z0);
            if (ox <= 0.2 || oz <= 0.2) continue;
            // The bounds overlap; the triangles themselves must too, over more than a sliver
            // (10 cm²: what is left of a shared edge after rounding is far below that).
            const Shared s = shared(a, b);
            if (s.area < 0.001 || s.x1 - s.x0 <= 0.2 || s.z1 - s.z0 <= 0.2) continue;
            // Many triangle pairs from the same two surfaces round to the same text, so they make
            // one hit, with the bounds of the first pair found.
            const std::string key = fmt("%s | %s | y=%.2f dy=%.3f", a.key.c_str(), b.key.c_str(), a.y, b.y - a.y);
            if (seen.count(key)) continue;
            seen[key] = hits.size();
            hits.push_back({key, s.x0, s.z0, s.x1 - s.x0, s.z1 - s.z0});
        }
    }
    return hits;
}

void RoofCheck::_update(double /*delta*/) {
    // _done is set only after these tests pass, so a call without a tree is simply tried again.
    if (_done || t < 1.0 || !get_tree()) return;
    _done = true;
    std::vector<Tri> tris;
    engine::Node* root = get_tree()->get_root();
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* m) {
        // Hidden meshes are left out, since they aren't drawn and can't flicker.
        if (m->is_visible()) collect(*m, m->get_path(), tris);
    });
    say(fmt("ROOFCHECK horizontal tris: %d", int(tris.size())));
    const std::vector<Hit> hits = overlaps(tris);
    for (const Hit& h : hits)
        say(fmt("ROOFCHECK overlap: %s area (%.2f, %.2f) %.2f x %.2f", h.key.c_str(), h.x, h.z, h.w, h.d));
    say(fmt("ROOFCHECK DONE %d overlaps", int(hits.size())));
    // Exits with 0 however many overlaps were found; the count is in the DONE line.
    get_tree()->quit(0);
}

}  // namespace game
