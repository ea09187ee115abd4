#pragma once
// SceneTree: owns the root node and runs one whole frame per process_frame() call.
//
//   engine::SceneTree tree;                                // root Node named "root"
//   tree.change_scene([] { return std::make_unique<Main>(); });
//   tree.push_input(event);                                // delivered at the start of the next frame
//   while (tree.process_frame(real_delta)) {}              // false once quit() was called
//   return tree.get_exit_code();
//
// One frame, in order:
//  1. Input: each queued event goes to _input in reverse pre-order (the last, topmost node first),
//     then to gui_input_hook, then to _unhandled_input in reverse pre-order. set_input_as_handled()
//     stops the event where it is.
//  2. Fixed physics steps of exactly 1/60 s from an accumulator fed by the scaled delta, at most
//     MAX_PHYSICS_STEPS per frame (the excess time is dropped, logged once). Each step runs
//     _physics_process in pre-order, then snapshots the physics-interpolated nodes.
//  3. _process(scaled delta) in pre-order, children in add order; process_priority reorders (lower
//     first, ties keep pre-order). Services come before the scene whatever their priority.
//  4. One-shot timers.
//  5. Animation hooks, then post-process hooks (skeleton modifiers), each in the order added.
//  6. Deferred calls, then queued frees, then a pending scene change (repeated while these queue
//     more work, up to a bound).
//  7. render_hook, then audio_hook(real delta).
//
// Pause is counted by reason (pause("map") ... unpause("map")); set_paused() is the plain override:
// true pauses, false clears every reason. Process modes gate updates and input (see Node).
//
// Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

namespace engine {

class Node3D;

struct TimerOptions {
    bool process_always = false;     // keeps counting while the tree is paused
    bool ignore_time_scale = false;  // counts real seconds
    Node* owner = nullptr;           // when given, the timer is cancelled once this node is freed
};

// A one-shot countdown made by SceneTree::create_timer. The tree keeps it until it fires or is
// cancelled; holders may keep the shared_ptr to read time_left or cancel it.
class SceneTreeTimer : public Trackable {
public:
    Signal<> timeout;

    double get_time_left() const { return _time_left; }
    bool is_active() const { return _active; }
    void cancel() { _active = false; }

private:
    friend class SceneTree;
    double _time_left = 0.0;
    TimerOptions _options;
    NodeRef<Node> _owner;
    bool _has_owner = false;
    bool _active = true;
};

class SceneTree {
public:
    static constexpr double PHYSICS_STEP = 1.0 / 60.0;  // seconds
    static constexpr int MAX_PHYSICS_STEPS = 8;         // per frame
    static constexpr int MAX_FLUSH_ROUNDS = 16;         // deferred work queuing more deferred work

    using FrameHook = std::function<void(double delta)>;
    using HookId = uint64_t;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Signal<Node*> node_added;  // every node that enters the tree, after its _enter_tree

    // The platform's go-back request (the phone's back button, Escape on desktop). It never quits by
    // itself: whoever listens (the main node) decides what going back means.
    Signal<> back_requested;

    std::function<void(const SceneTree&)> render_hook;
    std::function<void(double real_delta)> audio_hook;
    // The UI's stage of input, between _input and _unhandled_input. Calls set_input_as_handled()
    // when a widget takes the event.
    std::function<void(const InputEvent&)> gui_input_hook;

    // ---- Frame ----
    void push_input(const InputEvent& event);
    // Runs one frame with `real_delta` seconds of wall time (negative or non-finite counts as 0).
    // Returns false once quit() has been called.
    bool process_frame(double real_delta);
    void quit(int exit_code = 0);  // the first call's code stands
    bool is_quitting() const { return _quit; }
    int get_exit_code() const { return _exit_code; }

    uint64_t get_frame() const { return _frame; }  // frames begun; 1 during the first frame
    uint64_t get_physics_frame() const { return _physics_frame; }
    double get_real_delta() const { return _real_delta; }
    double get_process_delta() const { return _scaled_delta; }
    // The process delta less the physics time this frame dropped past MAX_PHYSICS_STEPS: the time
    // the bodies moved on. Clocks that must keep pace with the bodies (the game's day and needs)
    // take it, so a long hitch does not let the world run ahead of what can move in it.
    double get_stepped_delta() const { return _stepped_delta; }
    // How far the current time lies between the last two physics steps, in [0, 1).
    double get_physics_fraction() const { return _accumulator / PHYSICS_STEP; }
    void set_time_scale(double scale);  // negative or non-finite counts as 0
    double get_time_scale() const { return _time_scale; }
    // CPU time the last finished frame spent in the fixed physics steps and in the process stage
    // (process, timers, animation and post-process hooks, frame-end work), in ms; input delivery and
    // the render and audio hooks are not counted. Zero before the first frame.
    struct FrameTimes {
        double physics_ms = 0.0;
        double process_ms = 0.0;
    };
    const FrameTimes& get_frame_times() const { return _times; }
    // How many nodes the process and physics passes call as the lists stand (nodes that override
    // nothing drop out once they are found doing nothing).
    size_t get_process_list_size() const { return _process_list.size(); }
    size_t get_physics_list_size() const { return _physics_list.size(); }

    // ---- Input ----
    void set_input_as_handled() { _input_handled = true; }
    bool is_input_handled() const { return _input_handled; }

    // ---- Pause ----
    void pause(std::string_view reason);
    void unpause(std::string_view reason);
    void set_paused(bool paused);
    bool is_paused() const { return _paused_flag || !_pause_reasons.empty(); }

    // ---- Nodes ----
    Node* get_root() const { return _root.get(); }
    Node* get_current_scene() const { return _current_scene.get(); }
    // Replaces the current scene now, or at the end of the frame when called during one.
    void set_current_scene(std::unique_ptr<Node> scene);
    // Frees the current scene and builds a new one with `factory` at the end of the frame.
    void change_scene(std::function<std::unique_ptr<Node>()> factory);
    // Rebuilds the current scene with the last factory given to change_scene.
    bool reload_current_scene();

    // Nodes in `group` inside the tree, in the order they joined it.
    std::vector<Node*> get_nodes_in_group(std::string_view group) const;
    Node* get_first_node_in_group(std::string_view group) const;

    // ---- Services ----
    // A service is a node under the root, beside the current scene: it processes before the scene,
    // always (never paused), and survives change_scene and reload_current_scene.
    template <class T>
    T* add_service(std::unique_ptr<T> service) {
        return static_cast<T*>(_add_service(std::unique_ptr<Node>(std::move(service))));
    }
    template <class T>
    T* get_service() const {
        for (const NodeRef<Node>& s : _services) {
            if (T* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    Node* get_service(std::string_view name) const;

    // ---- Deferred work and timers ----
    // Runs `fn` at the end of the frame, unless `target` was freed by then.
    void call_deferred(Node* target, std::function<void()> fn);
    void call_deferred(std::function<void()> fn);
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, TimerOptions options = {});
    // The animation stage: players first (add_animation_hook), then modifiers
    // (add_post_process_hook), each in the order added, with the scaled delta. A hook with an
    // owner is dropped once the owner is freed.
    HookId add_animation_hook(FrameHook fn, const Node* owner = nullptr);
    HookId add_post_process_hook(FrameHook fn, const Node* owner = nullptr);
    void remove_hook(HookId id);

    // ---- Physics interpolation ----
    // Scene-wide switch; when off every node is drawn at its physics transform.
    void set_physics_interpolation_enabled(bool on) { _interpolation_on = on; }
    bool is_physics_interpolation_enabled() const { return _interpolation_on; }

private:
    friend class Node;
    friend class Node3D;

    struct Deferred {
        NodeRef<Node> target;
        bool has_target = false;
        std::function<void()> fn;
    };
    struct Hook {
        HookId id = 0;
        FrameHook fn;
        NodeRef<Node> owner;
        bool has_owner = false;
        bool removed = false;
    };

    std::unique_ptr<Node> _root;
    NodeRef<Node> _current_scene;
    std::vector<NodeRef<Node>> _services;
    std::function<std::unique_ptr<Node>()> _last_factory;
    std::function<std::unique_ptr<Node>()> _pending_factory;
    std::unique_ptr<Node> _pending_scene;
    bool _scene_change_pending = false;

    std::vector<InputEvent> _input_queue;
    std::vector<InputEvent> _input_now;
    bool _input_handled = false;

    // Update lists in pre-order (then sorted by band and priority), rebuilt when the tree changed.
    std::vector<Node*> _process_list;
    std::vector<Node*> _physics_list;
    std::vector<Node*> _input_list;  // plain pre-order; walked backwards
    bool _lists_dirty = true;
    int _walking_lists = 0;

    std::unordered_map<std::string, std::vector<Node*>> _groups;
    std::vector<Node3D*> _interpolated;

    std::vector<Deferred> _deferred;
    std::vector<ObjectId> _free_queue;
    std::vector<std::shared_ptr<SceneTreeTimer>> _timers;
    std::deque<Hook> _animation_hooks;
    std::deque<Hook> _post_process_hooks;
    HookId _next_hook_id = 1;

    std::map<std::string, int, std::less<>> _pause_reasons;
    bool _paused_flag = false;
    FrameTimes _times;
    double _time_scale = 1.0;
    double _accumulator = 0.0;
    double _real_delta = 0.0;
    double _scaled_delta = 0.0;
    double _stepped_delta = 0.0;
    uint64_t _frame = 0;
    uint64_t _physics_frame = 0;
    bool _in_frame = false;
    bool _quit = false;
    int _exit_code = 0;
    bool _interpolation_on = true;

    Node* _add_service(std::unique_ptr<Node> service);
    void _install_scene(std::unique_ptr<Node> scene);
    void _rebuild_lists();
    void _collect(Node* node);
    void _deliver_input(const InputEvent& event);
    void _run_physics_steps();
    void _run_timers();
    void _run_hooks(std::deque<Hook>& hooks);
    void _flush_frame_end();
    bool _flush_once();
    HookId _add_hook(std::deque<Hook>& hooks, FrameHook fn, const Node* owner);

    // Called by nodes as they enter and leave.
    void _node_entered(Node* node);
    void _node_exiting(Node* node);
    void _queue_free(Node* node);
    void _group_add(Node* node, const std::string& group);
    void _group_remove(Node* node, const std::string& group);
    void _register_interpolated(Node3D* node);
    void _unregister_interpolated(Node3D* node);
};

// The part of a frame's `delta` that `node`'s tree stepped the bodies by (get_stepped_delta), for
// a node whose clock must keep pace with them; `delta` itself outside a tree.
double stepped_delta(const Node& node, double delta);

}  // namespace engine
