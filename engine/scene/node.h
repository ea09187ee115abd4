#pragma once
// Node: the element of the scene tree. A parent owns its children; everyone else holds NodeRefs.
//
// Lifetime. add_child() takes ownership and returns the typed pointer; remove_child() hands it back.
// queue_free() frees the node (and its subtree) at the end of the frame, after the deferred calls.
//
// Walks. While a node walks its children (entering or leaving the tree, for_each_descendant) it is
// "busy": add_child, remove_child and move_child on it are refused with an error that names
// SceneTree::call_deferred, the way to make the edit once the walk is over. The frame's own update
// passes are not walks: a node may add or remove children from _process, and a node that leaves the
// tree during a pass is skipped for the rest of it; nodes that enter during a pass start next pass.
//
// Notifications, on first entering a tree: _enter_tree and tree_entered top-down (parent first),
// the tree's node_added, then _ready and ready bottom-up (children first), once per node's life.
// On leaving: _exit_tree and tree_exiting bottom-up (last child first), then tree_exited.
//
// Updates. _process, _physics_process, _input and _unhandled_input are on by default: our nodes opt
// out (set_process(false) ...) rather than in, so a subclass that overrides one just works. Whether a
// node updates at all follows its process mode and the tree's pause (can_process()). A node that
// does not override _process (or _physics_process) is called once, found to do nothing, and kept
// out of that update list after.
//
// Names are unique among siblings: a clashing child is renamed "Name2", "Name3" ... (a trailing number
// is counted on: "Box2" becomes "Box3"). An unnamed node takes its class name. '/' and ':' are
// replaced by '_' so names never break paths.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/node_ref.h"

namespace engine {

class SceneTree;

enum class ProcessMode : uint8_t {
    Inherit,   // as the parent; the tree's root counts as Pausable
    Pausable,  // updates while the tree is not paused
    Always,    // updates while paused too
    Disabled,  // never updates
};

class Node : public Object {
public:
    Node();
    explicit Node(std::string name);
    ~Node() override;

    const char* get_class() const override { return "Node"; }

    Signal<> tree_entered;
    Signal<> tree_exiting;  // still inside the tree
    Signal<> tree_exited;
    Signal<> ready;

    // ---- Name and paths ----
    const std::string& get_name() const { return _name; }
    void set_name(std::string_view name);
    // "/root/Main/Raft" inside a tree; "" outside one.
    std::string get_path() const;
    // The relative path from this node to `other` ("Child", "../Sibling/A", "."); "" when they
    // share no ancestor.
    std::string get_path_to(const Node* other) const;
    // "A/B", "../C", "." and absolute "/root/..." paths; null when nothing is there.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    bool has_node(std::string_view path) const { return get_node(path) != nullptr; }

    // ---- Children ----
    // Takes ownership of `child` and returns it typed. Refused (null, the child is destroyed, an
    // error logged) while this node is busy walking its children; use SceneTree::call_deferred.
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        return static_cast<T*>(_add_child(std::unique_ptr<Node>(std::move(child))));
    }
    // Detaches `child` (leaving the tree if inside one) and hands back ownership; null when `child`
    // is not a child of this node, or while this node is busy.
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves `child` to `to_index` among its siblings; a negative index counts from the end (-1 is
    // last). Out-of-range indices are clamped.
    void move_child(Node* child, int to_index);
    // Makes this node its parent's last child.
    void move_to_front();
    // Moves this node under `new_parent`. Node3D keeps its global transform when asked.
    bool reparent(Node* new_parent, bool keep_global_transform = true);

    Node* get_parent() const { return _parent; }
    int get_child_count() const { return static_cast<int>(_children.size()); }
    // Child at `index`; a negative index counts from the end; null out of range.
    Node* get_child(int index) const;
    std::vector<Node*> get_children() const;
    int get_index() const;  // among the parent's children; -1 without a parent
    // The first node named `name`: a direct child, or any descendant in pre-order when recursive.
    Node* find_child(std::string_view name, bool recursive = true) const;
    // Children (or, when recursive, descendants in pre-order) whose name starts with `prefix`.
    std::vector<Node*> find_children_by_prefix(std::string_view prefix, bool recursive = false) const;
    bool is_ancestor_of(const Node* node) const;

    // Calls fn(T*) for every descendant that is a T, in pre-order (this node excluded). The walk
    // makes each node busy while its children are visited.
    template <class T, class F>
    void for_each_descendant(F&& fn) {
        ++_blocked;
        for (size_t i = 0; i < _children.size(); ++i) {
            Node* c = _children[i].get();
            if (T* t = dynamic_cast<T*>(c)) fn(t);
            c->for_each_descendant<T>(fn);
        }
        --_blocked;
    }

    // ---- Tree ----
    bool is_inside_tree() const { return _tree != nullptr; }
    SceneTree* get_tree() const { return _tree; }
    // Frees this node and its subtree at the end of the frame. Outside a tree it is marked and freed
    // at the end of the first frame after it enters one (its owner may also simply destroy it).
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }

    // ---- Groups ----
    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& get_groups() const { return _groups; }

    // ---- Updates ----
    void set_process_mode(ProcessMode mode);
    ProcessMode get_process_mode() const { return _process_mode; }
    // True when this node would update now: inside a tree, its effective mode allows it under the
    // tree's pause state.
    bool can_process() const;
    // Lower runs first; equal priorities keep tree pre-order.
    void set_process_priority(int priority);
    int get_process_priority() const { return _process_priority; }
    void set_process(bool on);
    bool is_processing() const { return _process_on; }
    void set_physics_process(bool on);
    bool is_physics_processing() const { return _physics_on; }
    void set_process_input(bool on);
    bool is_processing_input() const { return _input_on; }
    void set_process_unhandled_input(bool on);
    bool is_processing_unhandled_input() const { return _unhandled_input_on; }
    // False once the node's update was found to be the base's, which does nothing (it has been
    // called once); true before that.
    bool overrides_process() const { return !_no_process; }
    bool overrides_physics_process() const { return !_no_physics_process; }

    // ---- Overridables ----
    virtual void _enter_tree() {}
    virtual void _exit_tree() {}
    virtual void _ready() {}
    // The base versions do nothing: a node whose call reaches them overrides neither, and the tree
    // leaves it out of that update list from then on (thousands of nodes do nothing each frame).
    virtual void _process(double delta);
    virtual void _physics_process(double delta);
    virtual void _input(const InputEvent& /*event*/) {}
    virtual void _unhandled_input(const InputEvent& /*event*/) {}

protected:
    // Reparenting hooks: Node3D stores its global transform before the move and restores it after.
    virtual void _before_reparent() {}
    virtual void _after_reparent() {}
    // Called on every node after it has entered (top-down) and before it leaves (bottom-up); lets
    // engine subclasses register with the tree before user code runs.
    virtual void _on_tree_attach() {}
    virtual void _on_tree_detach() {}
    // Called when the parent chain changes (entering a new parent). A plain node passes it on to
    // its children, whose chain above changed with it.
    virtual void _on_parent_changed();

    const std::vector<std::unique_ptr<Node>>& _child_list() const { return _children; }

private:
    friend class SceneTree;
    friend class Node3D;

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    // Children by name, and per name stem the last number handed out, so that giving each of
    // thousands of siblings a unique name stays cheap.
    std::unordered_map<std::string, Node*> _child_names;
    std::unordered_map<std::string, int> _name_suffix;
    std::vector<std::string> _groups;
    int _blocked = 0;
    int _process_priority = 0;
    ProcessMode _process_mode = ProcessMode::Inherit;
    ProcessMode _effective_mode = ProcessMode::Pausable;  // Inherit resolved through the parents
    bool _ready_done = false;
    bool _queued_free = false;
    bool _process_on = true;
    bool _physics_on = true;
    bool _input_on = true;
    bool _unhandled_input_on = true;
    bool _is_3d = false;  // a Node3D: its walks up and down tell one without a cast
    bool _no_process = false;          // its _process is the base's: nothing to call
    bool _no_physics_process = false;  // its _physics_process is the base's

    Node* _add_child(std::unique_ptr<Node> child);
    bool _refuse_if_busy(const char* what) const;
    void _make_name_unique(Node* child);
    void _propagate_enter(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit();
    void _resolve_effective_mode();
    void _lists_changed() const;
};

}  // namespace engine
