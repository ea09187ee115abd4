/*
 * Runs the node tree one frame at a time and carries out structural changes where no running code
 * can trip over them. Node passes walk flat lists of raw pointers, which are rebuilt only when a
 * node entering or leaving has set _lists_dirty; while _walking_lists is above zero, a leaving
 * node's entries are nulled instead. Deferred calls, queued frees and scene changes collect in
 * members during the frame and are drained together at its end. Owners and targets are held as
 * weak NodeRef handles and checked just before use, so a pending timer, hook or call does not keep
 * a node alive.
 */
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/node_3d.h"

namespace engine {

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
    _root->_propagate_enter(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    // Everyone is told they leave (services included), then the nodes are destroyed while the tree
    // is still whole.
    _root->_propagate_exit();
    // A scene still waiting here never entered the tree, so the exit pass above does not reach it.
    _pending_scene.reset();
    // Members are destroyed in reverse order of declaration, so _root would otherwise go last,
    // after the groups and lists that leaving nodes touch.
    _root.reset();
}

// ---- Frame ----

void SceneTree::push_input(const InputEvent& event) { _input_queue.push_back(event); }

bool SceneTree::process_frame(double real_delta) {
    if (!std::isfinite(real_delta) || real_delta < 0.0) real_delta = 0.0;
    _in_frame = true;
    ++_frame;
    _real_delta = real_delta;
    // Fixed for the whole frame: a set_time_scale() call made from a node takes effect in the next
    // one.
    _scaled_delta = real_delta * _time_scale;

    // 1. Input. Events pushed while delivering wait for the next frame.
    _input_now.swap(_input_queue);
    for (const InputEvent& e : _input_now) _deliver_input(e);
    _input_now.clear();

    // 2. Fixed physics steps.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    _run_physics_steps();
    const Clock::time_point t1 = Clock::now();

    // 3. Process.
    if (_lists_dirty) _rebuild_lists();
    // The count tells _node_exiting to null entries rather than leave them for the rebuild. Nodes
    // that enter during this walk are not in the list and get their first _process next frame.
    ++_walking_lists;
    for (size_t i = 0; i < _process_list.size(); ++i) {
        Node* n = _process_list[i];
        // The list reflects the flags at its last rebuild, so they are tested again here, and
        // can_process() is asked per node because an earlier node may have changed the pause
        // state.
        if (n && n->_process_on && n->can_process()) n->_process(_scaled_delta);
    }
    --_walking_lists;

    // 4. Timers.
    _run_timers();

    // 5. Animation, then modifiers.
    _run_hooks(_animation_hooks);
    _run_hooks(_post_process_hooks);

    // 6. Deferred calls, frees and scene changes.
    _flush_frame_end();
    // Cleared before the render and audio hooks, so set_current_scene() called from one of them
    // swaps the scene at once, while change_scene() still waits for the next frame's end.
    _in_frame = false;
    const Clock::time_point t2 = Clock::now();
    _times.physics_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    _times.process_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();

    // 7. Render and audio.
    if (render_hook) render_hook(*this);
    if (audio_hook) audio_hook(_real_delta);
    // A quit() during the frame does not cut it short; every stage, rendering included, still runs
    // before false is returned.
    return !_quit;
}

void SceneTree::quit(int exit_code) {
    if (_quit) return;
    _quit = true;
    _exit_code = exit_code;
}

// At scale 0 nodes still get _process, with a delta of 0, but no time reaches the physics
// accumulator and only timers with ignore_time_scale count down.
void SceneTree::set_time_scale(double scale) { _time_scale = std::isfinite(scale) && scale > 0.0 ? scale : 0.0; }

void SceneTree::_deliver_input(const InputEvent& event) {
    if (_lists_dirty) _rebuild_lists();
    _input_handled = false;
    ++_walking_lists;
    // Walks from the back: with three entries i takes 2, 1, 0. The handled flag is tested before
    // each node, so the one that sets it is the last to see the event.
    for (size_t i = _input_list.size(); i-- > 0 && !_input_handled;) {
        Node* n = _input_list[i];
        if (n && n->_input_on && n->can_process()) n->_input(event);
    }
    --_walking_lists;
    if (!_input_handled && gui_input_hook) gui_input_hook(event);
    // The gui hook runs with _walking_lists back at zero, so a node freed there is not nulled in
    // the lists. This rebuild drops its pointer before the second walk.
    if (_lists_dirty) _rebuild_lists();
    ++_walking_lists;
    for (size_t i = _input_list.size(); i-- > 0 && !_input_handled;) {
        Node* n = _input_list[i];
        if (n && n->_unhandled_input_on && n->can_process()) n->_unhandled_input(event);
    }
    --_walking_lists;
}

// Turns scaled time into whole steps and carries the remainder over. For example, a 0.25 s frame
// from an empty accumulator has 15 steps due; 8 run, 7 are dropped, and _stepped_delta becomes
// 0.25 - 7/60, about 0.133 s.
void SceneTree::_run_physics_steps() {
    _accumulator += _scaled_delta;
    // A small tolerance keeps deltas of exactly k/60 s from losing a step to rounding.
    const double steps_due = std::floor(_accumulator / PHYSICS_STEP + 1e-9);
    // Capped before the cast, since converting a double beyond int's range is undefined.
    int steps = static_cast<int>(std::min(steps_due, 1e9));
    // Takes off all the steps due, including those about to be dropped, so a long hitch leaves no
    // backlog. The tolerance can round a step up, which would leave a tiny negative remainder
    // without the max.
    _accumulator = std::max(0.0, _accumulator - steps_due * PHYSICS_STEP);
    // Subtracting very large values can leave a rounding error of a step or more; resetting it
    // keeps get_physics_fraction() below 1.
    if (_accumulator >= PHYSICS_STEP) _accumulator = 0.0;
    _stepped_delta = _scaled_delta;
    if (steps > MAX_PHYSICS_STEPS) {
        _stepped_delta = std::max(0.0, _scaled_delta - double(steps - MAX_PHYSICS_STEPS) * PHYSICS_STEP);
        log_once("scene_tree.physics_steps_dropped",
                 "SceneTree: a frame needed " + std::to_string(steps) + " physics steps; ran " +
                     std::to_string(MAX_PHYSICS_STEPS) + " and dropped the rest (the game falls behind "
                     "real time rather than spiral)");
        steps = MAX_PHYSICS_STEPS;
    }
    for (int s = 0; s < steps; ++s) {
        // Steps are counted while the tree is paused too; can_process() alone holds nodes back.
        ++_physics_frame;
        // Checked at every step, so a node added in one step already takes part in the next step
        // of the same frame.
        if (_lists_dirty) _rebuild_lists();
        ++_walking_lists;
        for (size_t i = 0; i < _physics_list.size(); ++i) {
            Node* n = _physics_list[i];
            if (n && n->_physics_on && n->can_process()) n->_physics_process(PHYSICS_STEP);
        }
        --_walking_lists;
        for (Node3D* n : _interpolated) n->_physics_snapshot();
    }
}

// ---- Update lists ----

void SceneTree::_collect(Node* node) {
    // A node that is skipped here still has its children visited, so switching a parent off does
    // not remove its subtree.
    if (node->_process_on && !node->_no_process) _process_list.push_back(node);
    if (node->_physics_on && !node->_no_physics_process) _physics_list.push_back(node);
    if (node->_input_on || node->_unhandled_input_on) _input_list.push_back(node);
    for (const auto& c : node->_children) _collect(c.get());
}

void SceneTree::_rebuild_lists() {
    _process_list.clear();
    _physics_list.clear();
    _input_list.clear();
    // Services first, then everything else under the root in child order; each part sorted by
    // priority on its own so a scene node never runs before a service.
    auto add_part = [&](bool services) {
        // The sort below starts at these offsets, leaving earlier entries alone. With the root at
        // 0 and two services at 1 and 2, the scene part starts at 3, so a scene node of priority
        // -10 can reach index 3 but no lower.
        const size_t p0 = _process_list.size();
        const size_t f0 = _physics_list.size();
        for (const auto& c : _root->_children) {
            const bool is_service = std::any_of(_services.begin(), _services.end(),
                                                [&](const NodeRef<Node>& s) { return s.get() == c.get(); });
            if (is_service == services) _collect(c.get());
        }
        auto by_priority = [](const Node* a, const Node* b) {
            return a->get_process_priority() < b->get_process_priority();
        };
        std::stable_sort(_process_list.begin() + static_cast<std::ptrdiff_t>(p0), _process_list.end(), by_priority);
        std::stable_sort(_physics_list.begin() + static_cast<std::ptrdiff_t>(f0), _physics_list.end(), by_priority);
    };
    if (_root->_process_on && !_root->_no_process) _process_list.push_back(_root.get());
    if (_root->_physics_on && !_root->_no_physics_process) _physics_list.push_back(_root.get());
    // Added without a flag test, as delivery checks the flags itself. The input list is not
    // sorted, so priority has no effect on input, and being first here makes the root the last to
    // be offered an event.
    _input_list.push_back(_root.get());
    add_part(true);
    add_part(false);
    _lists_dirty = false;
}

void SceneTree::_node_entered(Node*) { _lists_dirty = true; }

// Only this one node's entries are cleared, so a leaving subtree must report each of its nodes.
// Entries are nulled, not erased, to keep the indices of the running walk valid.
void SceneTree::_node_exiting(Node* node) {
    _lists_dirty = true;
    // A pass in progress must not reach a node that left (it may be destroyed next).
    if (_walking_lists > 0) {
        for (auto* list : {&_process_list, &_physics_list, &_input_list}) {
            std::replace(list->begin(), list->end(), node, static_cast<Node*>(nullptr));
        }
    }
    std::erase_if(_services, [&](const NodeRef<Node>& s) { return s.get() == node; });
}

// ---- Pause ----

void SceneTree::pause(std::string_view reason) {
    // Reasons are counted: two pause("map") calls need two unpause("map") calls before that reason
    // goes away.
    auto it = _pause_reasons.find(reason);
    if (it == _pause_reasons.end()) {
        _pause_reasons.emplace(std::string(reason), 1);
    } else {
        ++it->second;
    }
}

void SceneTree::unpause(std::string_view reason) {
    auto it = _pause_reasons.find(reason);
    if (it == _pause_reasons.end()) {
        log_warning("SceneTree::unpause(\"" + std::string(reason) + "\"): that reason is not pausing the tree");
        return;
    }
    if (--it->second <= 0) _pause_reasons.erase(it);
}

// Passing false also discards the counts, so a later unpause() by a former holder finds no reason
// and logs a warning.
void SceneTree::set_paused(bool paused) {
    _paused_flag = paused;
    if (!paused) _pause_reasons.clear();
}

// ---- Scenes ----

void SceneTree::_install_scene(std::unique_ptr<Node> scene) {
    if (Node* old = _current_scene.get()) {
        std::unique_ptr<Node> owned = _root->remove_child(old);
        owned.reset();
    }
    _current_scene.reset();
    if (scene) _current_scene = NodeRef<Node>(_root->add_child(std::move(scene)));
}

void SceneTree::set_current_scene(std::unique_ptr<Node> scene) {
    // During a frame the caller may be a node of the very scene being replaced, so the swap waits.
    // The latest request wins: this drops a pending factory, and change_scene drops a pending
    // scene.
    if (_in_frame) {
        _pending_scene = std::move(scene);
        _pending_factory = nullptr;
        _scene_change_pending = true;
        return;
    }
    _install_scene(std::move(scene));
}

void SceneTree::change_scene(std::function<std::unique_ptr<Node>()> factory) {
    if (!factory) return;
    _last_factory = factory;
    _pending_factory = std::move(factory);
    _pending_scene.reset();
    _scene_change_pending = true;
}

bool SceneTree::reload_current_scene() {
    if (!_last_factory) {
        log_warning("SceneTree::reload_current_scene: the current scene was not made by change_scene, so "
                    "there is nothing to rebuild it from");
        return false;
    }
    // True means the rebuild is queued; the old scene stays until the end of the frame.
    change_scene(_last_factory);
    return true;
}

// ---- Groups ----

void SceneTree::_group_add(Node* node, const std::string& group) {
    auto& list = _groups[group];
    if (std::find(list.begin(), list.end(), node) == list.end()) list.push_back(node);
}

void SceneTree::_group_remove(Node* node, const std::string& group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return;
    std::erase(it->second, node);
    if (it->second.empty()) _groups.erase(it);
}

// Returns a copy, so joining or leaving groups while looping over it is fine, but its raw pointers
// do not notice a node being freed.
std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) const {
    auto it = _groups.find(std::string(group));
    return it == _groups.end() ? std::vector<Node*>{} : it->second;
}

Node* SceneTree::get_first_node_in_group(std::string_view group) const {
    auto it = _groups.find(std::string(group));
    return it == _groups.end() || it->second.empty() ? nullptr : it->second.front();
}

// ---- Services ----

Node* SceneTree::_add_service(std::unique_ptr<Node> service) {
    if (!service) return nullptr;
    // Set before add_child so that the mode already holds when the service enters the tree.
    service->set_process_mode(ProcessMode::Always);
    Node* s = _root->add_child(std::move(service));
    if (!s) return nullptr;
    _services.emplace_back(s);
    // Keep services ahead of the scene among the root's children.
    if (Node* scene = _current_scene.get()) _root->move_child(s, scene->get_index());
    _lists_dirty = true;
    return s;
}

Node* SceneTree::get_service(std::string_view name) const {
    for (const NodeRef<Node>& s : _services) {
        Node* n = s.get();
        if (n && n->get_name() == name) return n;
    }
    return nullptr;
}

// ---- Deferred work, timers, hooks ----

void SceneTree::call_deferred(Node* target, std::function<void()> fn) {
    if (!fn) return;
    // The separate flag tells "no target given" from "target freed", since the handle is not valid
    // in either case. A null target therefore always runs.
    _deferred.push_back(Deferred{NodeRef<Node>(target), target != nullptr, std::move(fn)});
}

void SceneTree::call_deferred(std::function<void()> fn) {
    if (!fn) return;
    _deferred.push_back(Deferred{{}, false, std::move(fn)});
}

// Keeps the id, not the pointer: a node queued twice, or destroyed earlier with an ancestor, then
// simply fails to resolve.
void SceneTree::_queue_free(Node* node) { _free_queue.push_back(node->get_instance_id()); }

bool SceneTree::_flush_once() {
    bool did = false;
    if (!_deferred.empty()) {
        std::vector<Deferred> calls;
        // Swapped out first, so calls queued by fn go into the emptied member and wait for the
        // next round instead of growing the vector being walked.
        calls.swap(_deferred);
        for (Deferred& d : calls) {
            if (d.has_target && !d.target.is_valid()) continue;  // the target was freed
            d.fn();
        }
        did = true;
    }
    if (!_free_queue.empty()) {
        std::vector<ObjectId> ids;
        ids.swap(_free_queue);
        for (ObjectId id : ids) {
            Node* n = NodeRef<Node>::from_id(id).get();
            if (!n) continue;  // already gone with an ancestor
            if (n == _root.get()) {
                log_error("SceneTree: the root cannot be freed; free the current scene or call quit()");
                continue;
            }
            // A node taken out of the tree after queue_free belongs to whoever holds it now.
            if (n->_tree != this || !n->_parent) continue;
            std::unique_ptr<Node> owned = n->_parent->remove_child(n);
            owned.reset();
        }
        did = true;
    }
    if (_scene_change_pending) {
        // Cleared before the factory runs, so a change requested by the factory or by the new
        // scene survives for the next round.
        _scene_change_pending = false;
        if (_pending_factory) {
            // Moved to a local so that a factory calling change_scene does not overwrite the
            // function it is running in.
            auto factory = std::move(_pending_factory);
            _pending_factory = nullptr;
            // The argument is evaluated first, so the factory runs while the old scene is still in
            // the tree.
            _install_scene(factory());
        } else {
            _install_scene(std::move(_pending_scene));
        }
        did = true;
    }
    return did;
}

void SceneTree::_flush_frame_end() {
    for (int round = 0; round < MAX_FLUSH_ROUNDS; ++round) {
        // An idle round ends the loop. A call that queues one further call takes three rounds: two
        // with work and one that finds nothing.
        if (!_flush_once()) return;
    }
    if (!_deferred.empty() || !_free_queue.empty() || _scene_change_pending) {
        log_once("scene_tree.flush_rounds",
                 "SceneTree: deferred calls kept queuing more deferred calls; the rest wait for the next frame");
    }
}

// The count starts with the next timer stage, which may be in the same frame. A 0.1 s timer made
// in _process with 0.04 s frames reads 0.06, then 0.02, and fires in the third. Zero, negative and
// non-finite times fire at the first stage that counts them.
std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, TimerOptions options) {
    auto t = std::make_shared<SceneTreeTimer>();
    t->_time_left = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    t->_options = options;
    t->_has_owner = options.owner != nullptr;
    t->_owner = NodeRef<Node>(options.owner);
    t->_options.owner = nullptr;  // only the weak handle is kept
    _timers.push_back(t);
    return t;
}

void SceneTree::_run_timers() {
    const size_t n = _timers.size();  // timers made by a timeout handler start next frame
    const bool paused = is_paused();
    for (size_t i = 0; i < n; ++i) {
        // Copied, not referenced: a timeout handler that creates a timer may reallocate _timers,
        // and the copy keeps this one alive through emit().
        std::shared_ptr<SceneTreeTimer> t = _timers[i];
        if (!t->_active) continue;
        if (t->_has_owner && !t->_owner.is_valid()) {
            t->_active = false;
            continue;
        }
        if (paused && !t->_options.process_always) continue;
        t->_time_left -= t->_options.ignore_time_scale ? _real_delta : _scaled_delta;
        if (t->_time_left <= 0.0) {
            t->_time_left = 0.0;
            t->_active = false;
            t->timeout.emit();
        }
    }
    std::erase_if(_timers, [](const std::shared_ptr<SceneTreeTimer>& t) { return !t->_active; });
}

// Ids start at 1, so 0 means no hook was added. Both queues share the counter, which lets
// remove_hook search them with the id alone.
SceneTree::HookId SceneTree::_add_hook(std::deque<Hook>& hooks, FrameHook fn, const Node* owner) {
    if (!fn) return 0;
    const HookId id = _next_hook_id++;
    hooks.push_back(Hook{id, std::move(fn), NodeRef<Node>(owner), owner != nullptr, false});
    return id;
}

SceneTree::HookId SceneTree::add_animation_hook(FrameHook fn, const Node* owner) {
    return _add_hook(_animation_hooks, std::move(fn), owner);
}

SceneTree::HookId SceneTree::add_post_process_hook(FrameHook fn, const Node* owner) {
    return _add_hook(_post_process_hooks, std::move(fn), owner);
}

// Marking lets a hook remove itself without destroying the function being run; _run_hooks skips
// marked entries and erases them after its pass.
void SceneTree::remove_hook(HookId id) {
    for (auto* hooks : {&_animation_hooks, &_post_process_hooks}) {
        for (Hook& h : *hooks) {
            if (h.id == id) h.removed = true;
        }
    }
}

void SceneTree::_run_hooks(std::deque<Hook>& hooks) {
    // A deque keeps the running hook in place when a hook adds another; removal only marks.
    const size_t n = hooks.size();
    // A hook added to this queue during the pass waits a frame, but an animation hook that adds a
    // post-process hook sees it run in the same frame.
    for (size_t i = 0; i < n; ++i) {
        Hook& h = hooks[i];
        if (h.removed) continue;
        if (h.has_owner && !h.owner.is_valid()) {
            h.removed = true;
            continue;
        }
        h.fn(_scaled_delta);
    }
    std::erase_if(hooks, [](const Hook& h) { return h.removed; });
}

// ---- Physics interpolation ----

void SceneTree::_register_interpolated(Node3D* node) {
    // Registering twice has no effect, so a node is snapshotted once per step.
    if (std::find(_interpolated.begin(), _interpolated.end(), node) == _interpolated.end())
        _interpolated.push_back(node);
}

// The list holds raw pointers that each physics step follows unchecked, so a node must be taken
// out before it is destroyed.
void SceneTree::_unregister_interpolated(Node3D* node) { std::erase(_interpolated, node); }

double stepped_delta(const Node& node, double delta) {
    const SceneTree* tree = node.get_tree();
    // In the 0.25 s frame with 7 dropped steps, a delta of 0.25 comes back as about 0.133, while a
    // delta already below that is returned unchanged.
    return tree ? std::min(delta, tree->get_stepped_delta()) : delta;
}

}  // namespace engine
