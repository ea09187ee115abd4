// The performance run's profiler (PROFILE) and draw-call split (DRAWSPLIT).
#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <map>

#include "engine/anim/animation_player.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/core/object.h"
#include "engine/core/os.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera_3d.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/runs/perf_run.h"
#include "game/services/platform.h"
#include "game/survivor/player.h"

namespace game {

namespace {

double now_us() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

const char* shape_kind_name(engine::ShapeKind k) {
    switch (k) {
        case engine::ShapeKind::BOX: return "box";
        case engine::ShapeKind::SPHERE: return "sphere";
        case engine::ShapeKind::CAPSULE: return "capsule";
        case engine::ShapeKind::CYLINDER: return "cylinder";
        case engine::ShapeKind::CONVEX: return "convex";
        case engine::ShapeKind::TRIMESH: return "trimesh";
    }
    return "?";
}

// Calls fn on a node before going down to its children. None of the callbacks passed here adds or
// removes nodes; one that did would change a child list while it is being looped over.
void walk(engine::Node* n, const std::function<void(engine::Node*)>& fn) {
    fn(n);
    for (engine::Node* c : n->get_children()) walk(c, fn);
}

}  // namespace

std::string PerfRun::profile_label(const engine::Node* node, const engine::Node* main_node) {
    std::string path;
    if (main_node && main_node->is_ancestor_of(node)) {
        path = main_node->get_path_to(node);
    } else {
        path = node->get_path();
    }
    // Slot 4217 gives "#217", and so does slot 217, so the label is for reading only; the profiler
    // reaches its nodes through a NodeRef.
    return path + "#" + std::to_string(node->get_instance_id().slot % 1000);
}

// Takes the scripted updates away from the tree: it notes which nodes have them, switches them
// off, and leaves _profile and _physics_process to call them by hand under a clock. setup_view has
// to come before the walk because it switches the rig's updates on; done afterwards, the rig would
// be called by the tree as well as from the list.
void PerfRun::_profile_setup() {
    if (dc) dc->set_day(2, 0.35);
    setup_view(engine::OS::env_nonempty("PVIEW") ? engine::OS::get_env("PVIEW") : std::string("swim"));
    walk(get_tree()->get_root(), [this](engine::Node* n) {
        // The run is what calls the listed nodes, so it must keep its own updates and stay out of
        // the list.
        if (n == this) return;
        // Every node whose updates are switched on and do something: the tree no longer calls one
        // that overrides neither, and timing thousands of those would mostly time the clock.
        const bool proc = n->is_processing() && n->overrides_process();
        const bool phys = n->is_physics_processing() && n->overrides_physics_process();
        if (!proc && !phys) return;
        _prof.push_back({profile_label(n, main), n, proc, phys});
        if (proc) n->set_process(false);
        if (phys) n->set_physics_process(false);
    });
    _prof_set = true;
    step_t = 0.0;
}

// Switches off one part of the engine's work so that runs can be compared. "scripts" matches no
// branch, since its whole effect is that the timed loops are skipped; an unknown name changes
// nothing.
void PerfRun::_profile_experiment(const std::string& exp) {
    engine::SceneTree* tree = get_tree();
    if (exp == "interp") tree->set_physics_interpolation_enabled(false);
    walk(tree->get_root(), [&](engine::Node* n) {
        if (exp == "anim") {
            if (auto* a = dynamic_cast<engine::AnimationPlayer*>(n)) a->active = false;
        } else if (exp == "skel") {
            if (auto* m = dynamic_cast<engine::SkeletonModifier3D*>(n)) m->active = false;
        } else if (exp == "audio") {
            if (auto* v = dynamic_cast<engine::AudioPlayer3D*>(n)) v->stop();
        } else if (exp == "particles") {
            if (auto* ps = dynamic_cast<engine::Particles3D*>(n)) {
                ps->emitting = false;
                ps->hide();
            }
        } else if (exp == "hide" && main && n->get_parent() == main) {
            auto* n3 = dynamic_cast<engine::Node3D*>(n);
            if (n3 && n3 != main->player && !dynamic_cast<engine::Camera3D*>(n3)) n3->hide();
        }
    });
}

// Waits two seconds, gives one frame to the setup, then measures on the frames after it until
// enough are counted. Process updates are timed here and physics updates in _physics_process; both
// add to the same _prof entries.
void PerfRun::_profile(double delta) {
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    if (!_prof_set) {
        if (t >= 2.0) _profile_setup();
        return;
    }
    if (p) p->breath = p->breath_max;
    const std::string exp = engine::OS::get_env("PEXP");
    // The experiment starts after five measured frames, and those five stay in the averages. Where
    // PFRAMES sets the length, a value of 5 or less brings the report before the experiment.
    if (_prof_frames == 5 && !exp.empty() && !_exp_done) {
        _exp_done = true;
        _profile_experiment(exp);
    }
    // In these two modes the listed nodes stay switched off and are not called by hand either,
    // which leaves the engine's own cost. "interp" also turns physics interpolation off.
    const bool engine_only = exp == "scripts" || exp == "interp";
    if (!engine_only) {
        for (Profiled& pr : _prof) {
            // A node can be freed during the run, so its reference is tested on each pass.
            // can_process is asked because the tree no longer makes this call and so can't hold
            // back a node that shouldn't run.
            if (!pr.process || !pr.node.get() || !pr.node.get()->can_process()) continue;
            const double from = now_us();
            pr.node.get()->_process(delta);
            pr.process_us += now_us() - from;
        }
    }
    ++_prof_frames;
    _eng_process += tree->get_frame_times().process_ms;
    _eng_physics += tree->get_frame_times().physics_ms;
    const int frames = int(engine::OS::env_int("PFRAMES", 400));
    // Engine-only runs end at a fixed 300 frames, whatever PFRAMES says, and have no per-node
    // times to report.
    if (engine_only && _prof_frames >= 300) {
        say(fmt("PROF engine process %.3f ms  physics %.3f ms (averaged)", _eng_process / _prof_frames,
                _eng_physics / _prof_frames));
        tree->quit(0);
        return;
    }
    if (!engine_only && _prof_frames >= std::max(1, frames)) _profile_report();
}

// Physics ticks and drawn frames need not come in step, so ticks are counted apart and the report
// divides physics time by them. The mode is tested because this override belongs to the other
// modes' runs too.
void PerfRun::_physics_process(double delta) {
    if (!_prof_set || closing() || mode_from_env() != Mode::Profile) return;
    const std::string exp = engine::OS::get_env("PEXP");
    if (exp == "scripts" || exp == "interp") return;
    for (Profiled& pr : _prof) {
        if (!pr.physics || !pr.node.get() || !pr.node.get()->can_process()) continue;
        const double from = now_us();
        pr.node.get()->_physics_process(delta);
        pr.physics_us += now_us() - from;
    }
    ++_prof_ticks;
}

// Prints the figures and ends the program without checks. _profile raises _prof_frames before
// calling this, so dividing by it never meets zero; _prof_ticks can still be zero and is given a
// floor of 1.
void PerfRun::_profile_report() {
    engine::SceneTree* tree = get_tree();
    const engine::PhysicsSpace* space = engine::PhysicsSpace::of(this);
    const engine::PhysicsStats ps = space ? space->world.get_stats() : engine::PhysicsStats{};
    int nodes = 0;
    std::map<std::string, int> counts;
    walk(tree->get_root(), [&](engine::Node* n) {
        ++nodes;
        if (auto* s = dynamic_cast<engine::CollisionShape3D*>(n)) {
            counts[std::string(n->get_class()) + ":" + shape_kind_name(s->get_shape().kind)]++;
        } else if (dynamic_cast<engine::CollisionObject3D*>(n) || dynamic_cast<engine::Skeleton3D*>(n) ||
                   dynamic_cast<engine::AnimationPlayer*>(n) || dynamic_cast<engine::Particles3D*>(n) ||
                   dynamic_cast<engine::Light3D*>(n) || dynamic_cast<engine::AudioPlayer3D*>(n)) {
            counts[n->get_class()]++;
        }
    });
    say(fmt("PROF physics active %d pairs %d islands %d  nodes %d  objects %d", ps.active_bodies, ps.pairs, ps.islands,
            nodes, int(engine::live_object_count())));
    say(fmt("PROF engine process %.3f ms  physics %.3f ms (averaged)", _eng_process / _prof_frames,
            _eng_physics / _prof_frames));
    std::string line = "PROF counts";
    for (const auto& [kind, n] : counts) line += fmt(" %s=%d", kind.c_str(), n);
    say(line);
    // Visible geometry by the main node's child that holds it.
    std::map<std::string, int> geo;
    if (main)
        for (engine::Node* c : main->get_children()) {
            int n = 0;
            bool ranged = false;
            walk(c, [&](engine::Node* d) {
                auto* g = dynamic_cast<engine::GeometryInstance3D*>(d);
                if (!g || !g->is_visible_in_tree()) return;
                ++n;
                ranged = ranged || g->visibility_range.end > 0.0f;
            });
            // Children whose names share the first 18 characters are added into one entry. "/vr"
            // marks a child holding at least one visible piece with a far visibility limit.
            if (n > 0) geo[c->get_name().substr(0, 18) + (ranged ? "/vr" : "")] += n;
        }
    std::vector<std::pair<int, std::string>> by_geo;
    for (const auto& [name, n] : geo) by_geo.push_back({n, name});
    std::stable_sort(by_geo.begin(), by_geo.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < by_geo.size() && i < 25; ++i)
        say(fmt("PROF geo %-26s %d", by_geo[i].second.c_str(), by_geo[i].first));
    struct Mean {
        std::string label;
        double process, physics;
    };
    std::vector<Mean> means;
    double total = 0.0;
    for (const Profiled& pr : _prof) {
        // Microseconds become milliseconds per frame: 80000 us over 400 frames is 80 ms / 400 =
        // 0.2 ms.
        const double proc = pr.process_us / 1000.0 / std::max(1, _prof_frames);
        const double phys = pr.physics_us / 1000.0 / std::max(1, _prof_ticks);
        total += proc + phys;
        // Nodes at or below 0.005 ms count in the total but get no line, so the printed lines can
        // add up to less.
        if (proc + phys > 0.005) means.push_back({pr.label, proc, phys});
    }
    say(fmt("PROF total scripted %.3f ms/frame over %d frames (%d physics ticks)", total, _prof_frames, _prof_ticks));
    std::stable_sort(means.begin(), means.end(),
                     [](const Mean& a, const Mean& b) { return a.process + a.physics > b.process + b.physics; });
    for (const Mean& m : means) say(fmt("PROF %-46s process %.3f  physics %.3f", m.label.c_str(), m.process, m.physics));
    tree->quit(0);
}

// Measures the view whole, then with one child hidden at a time. From 0 on, _si is the index in
// _split of the child now hidden. A measurement waits half a second and then averages four frames.
// With a base of 900 calls and a mean of 640 without a child, that child costs 260.
void PerfRun::_drawsplit(double /*delta*/) {
    engine::SceneTree* tree = get_tree();
    if (!tree || !main || closing()) return;
    if (_si == -2) {
        if (t < 2.0) return;
        if (dc) {
            dc->set_day(2, 0.35);
            dc->speed = 0.0;
        }
        const std::vector<int> presets = parse_presets(engine::OS::get_env("PRESETS"));
        // One preset is used, the first in PRESETS. parse_presets never returns an empty list, so
        // front() has an element even when the text is unreadable.
        main->apply_quality(engine::OS::env_nonempty("PRESETS") ? presets.front() : 0);
        setup_view(engine::OS::env_nonempty("PVIEW") ? engine::OS::get_env("PVIEW") : std::string("roof"));
        for (engine::Node* c : main->get_children()) {
            auto* n3 = dynamic_cast<engine::Node3D*>(c);
            // A 3D child that is already hidden adds nothing to the base, and putting it back
            // after its turn would show it, so it is left out. The list holds plain pointers: its
            // nodes have to outlive the split.
            if ((n3 && n3->is_visible()) || dynamic_cast<engine::CanvasLayer*>(c)) _split.push_back(c);
        }
        _si = -1;
        _split_t = 0.0;
        _split_sum = 0.0;
        _split_n = 0;
        return;
    }
    _split_t += get_tree()->get_process_delta();
    if (_split_t < 0.5) return;
    _split_sum += Platform::get().draw_calls();
    if (++_split_n < 4) return;
    const int mean = int(std::lround(_split_sum / _split_n));
    auto show = [](engine::Node* n, bool on) {
        if (auto* n3 = dynamic_cast<engine::Node3D*>(n)) n3->set_visible(on);
        if (auto* cl = dynamic_cast<engine::CanvasLayer*>(n)) cl->visible = on;
    };
    if (_si == -1) {
        _base = mean;
    } else {
        // The mean just taken was without this child. It comes back before the next one is hidden,
        // so at most one is missing at a time.
        engine::Node* c = _split[size_t(_si)];
        _split_res.push_back({_base - mean, c->get_name()});
        show(c, true);
    }
    ++_si;
    _split_t = 0.0;
    _split_sum = 0.0;
    _split_n = 0;
    if (size_t(_si) < _split.size()) {
        show(_split[size_t(_si)], false);
        return;
    }
    std::stable_sort(_split_res.begin(), _split_res.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    say(fmt("DRAWSPLIT base %d", _base));
    // Children with a saving below zero are printed but don't count as costing. The second check
    // wants two that do, and the largest to be at least a tenth of the base: 90 calls for a base
    // of 900.
    int costing = 0;
    for (const auto& [saved, name] : _split_res) {
        if (saved != 0) say(fmt("DRAWSPLIT %5d %s", saved, name.c_str()));
        if (saved > 0) ++costing;
    }
    // The split is only worth reading when the view drew, the calls were traced to the children
    // that cost them, and no child is worth more than the whole view.
    closing_name = "DRAWSPLIT";
    _check("the view draws", _base > 0, fmt("%d calls", _base));
    // A frame's calls wander by a few tens as the town moves; hiding the costliest child (the sun,
    // with the shadows it casts) takes away a large share.
    _check("hiding the children one at a time finds the ones that cost calls",
           costing >= 2 && !_split_res.empty() && _split_res.front().first * 10 >= _base,
           fmt("%d of %d children; the costliest %d", costing, int(_split_res.size()),
               _split_res.empty() ? 0 : _split_res.front().first));
    _check("no child costs more calls than the whole view",
           !_split_res.empty() && _split_res.front().first <= _base,
           _split_res.empty() ? std::string("no children") : fmt("%d of %d", _split_res.front().first, _base));
    _close();
}

}  // namespace game
