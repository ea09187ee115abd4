/*
 * Implements a tree of named nodes in which a parent owns its children, and keeps changes to it in
 * step with the SceneTree the nodes live in. _add_child and remove_child are the way in and out:
 * they keep the child list, parent pointer and name map in agreement and run the enter, ready and
 * exit walks over the subtree; reparent is built from the two. _blocked counts the walks now
 * running over a node's children, and edits to that list are refused while it is above zero.
 * Changes to order, priority or update switches only mark the tree's update lists dirty.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <charconv>

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {

// get_node splits paths at '/', so a name that held one could never be found again. "a/b:c"
// becomes "a_b_c".
std::string clean_name(std::string_view name) {
    std::string s(name);
    for (char& c : s) {
        if (c == '/' || c == ':') c = '_';
    }
    return s;
}

// Splits "Box12" into ("Box", 12); a name without a trailing number gives ("Name", 1).
std::pair<std::string_view, int> split_trailing_number(std::string_view name) {
    size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
    // Three cases count as having no number: no digits at the end, nothing but digits ("123"), and
    // more than 9 digits, which might not fit an int.
    if (i == name.size() || i == 0 || name.size() - i > 9) return {name, 1};
    int n = 1;
    std::from_chars(name.data() + i, name.data() + name.size(), n);
    return {name.substr(0, i), n};
}

}  // namespace

Node::Node() = default;

// An empty name is kept as it is here, because the class name comes from a virtual call that
// cannot reach a subclass during construction. It is filled in when the node gets a parent.
Node::Node(std::string name) : _name(clean_name(name)) {}

Node::~Node() {
    // Children go first, last child first, while this node is still whole.
    while (!_children.empty()) _children.pop_back();
}

// ---- Name and paths ----

void Node::set_name(std::string_view name) {
    if (_parent) {
        auto it = _parent->_child_names.find(_name);
        // The entry is erased only if it points at this node, and before _name changes, since the
        // old name is the key.
        if (it != _parent->_child_names.end() && it->second == this) _parent->_child_names.erase(it);
    }
    _name = clean_name(name);
    if (_name.empty()) _name = get_class();
    if (_parent) {
        _parent->_make_name_unique(this);
        _parent->_child_names[_name] = this;
    }
}

// Changes only the child's name; the caller enters it in _child_names afterwards. An entry that
// already belongs to this child does not count as a clash.
void Node::_make_name_unique(Node* child) {
    if (child->_name.empty()) child->_name = child->get_class();
    auto taken = [&](const std::string& n) {
        auto it = _child_names.find(n);
        return it != _child_names.end() && it->second != child;
    };
    if (!taken(child->_name)) return;
    auto [base, n] = split_trailing_number(child->_name);
    // A copy is needed because base is a view into child->_name, which is overwritten at the end.
    const std::string stem(base);
    // The hint remembers the last number given for this stem, so the search does not start over
    // for each clash. With "Box" taken, another "Box" starts at 1, becomes "Box2" and leaves the
    // hint at 2; the next one goes straight to "Box3". Removing a child does not lower the hint.
    int& hint = _name_suffix[stem];
    n = std::max<decltype(n)>(n, hint);
    std::string candidate;
    do {
        candidate = stem + std::to_string(++n);
    } while (taken(candidate));
    hint = static_cast<int>(n);
    child->_name = std::move(candidate);
}

std::string Node::get_path() const {
    if (!_tree) return "";
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->_parent) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += (*it)->_name;
    }
    return path;
}

// Climbs to the nearest node that is `other` or contains it, adding ".." per step, then appends
// the names going down. From A to C under A's sibling B that gives "../B/C"; to A's own parent it
// gives just "..".
std::string Node::get_path_to(const Node* other) const {
    if (!other) return "";
    if (other == this) return ".";
    // Climb from this node until we reach an ancestor of (or equal to) `other`.
    std::string up;
    const Node* common = this;
    while (common && common != other && !common->is_ancestor_of(other)) {
        up += up.empty() ? ".." : "/..";
        common = common->_parent;
    }
    if (!common) return "";
    std::vector<const Node*> down;
    for (const Node* n = other; n != common; n = n->_parent) down.push_back(n);
    std::string path = up;
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->_name;
    }
    return path;
}

// Walks the path one segment at a time. Empty segments and "." stay put, so "" gives this node,
// "A//B" equals "A/B" and a trailing slash is harmless. A lone "/" gives null, as its empty first
// segment does not name the root.
Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    if (!path.empty() && path[0] == '/') {
        if (!_tree) return nullptr;
        at = nullptr;  // the first segment must name the root
        path.remove_prefix(1);
    }
    while (true) {
        const size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        if (!at) {
            if (seg != _tree->get_root()->_name) return nullptr;
            at = _tree->get_root();
        } else if (seg.empty() || seg == ".") {
            // stays
        } else if (seg == "..") {
            at = at->_parent;
            if (!at) return nullptr;
        } else {
            const Node* next = at->find_child(seg, false);
            if (!next) return nullptr;
            at = next;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(at);
}

// ---- Children ----

bool Node::_refuse_if_busy(const char* what) const {
    if (_blocked == 0) return false;
    log_error(std::string("Node::") + what + " on '" + _name +
              "' refused: the node is busy walking its children. Make the change with "
              "SceneTree::call_deferred so it runs at the end of the frame.");
    return true;
}

// Takes the child by value, so a refusal destroys it on return. The name is made unique before it
// goes into the map, where it would otherwise replace a sibling's entry. The whole subtree enters
// before any _ready of this add runs.
Node* Node::_add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (_refuse_if_busy("add_child")) return nullptr;
    Node* c = child.get();
    c->_parent = this;
    _make_name_unique(c);
    _child_names[c->_name] = c;
    _children.push_back(std::move(child));
    c->_on_parent_changed();
    if (_tree) {
        c->_propagate_enter(_tree);
        c->_propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) return nullptr;
    if (_refuse_if_busy("remove_child")) return nullptr;
    auto it = std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    // The exit walk runs while the child is still attached, so its handlers can reach the parent
    // and the tree.
    if (_tree) child->_propagate_exit();
    // An exit handler may have moved the child; find it again.
    it = std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    _children.erase(it);
    if (auto named = _child_names.find(owned->_name); named != _child_names.end() && named->second == child)
        _child_names.erase(named);
    owned->_parent = nullptr;
    owned->_on_parent_changed();
    if (_tree) _lists_changed();
    return owned;
}

// `to_index` is the place after the move. Moving B in A, B, C, D to 3 takes it out first (A, C, D)
// and inserts it at 3, giving A, C, D, B. The child does not leave the tree, so no enter or exit
// notifications run.
void Node::move_child(Node* child, int to_index) {
    if (!child || child->_parent != this) return;
    if (_refuse_if_busy("move_child")) return;
    const int count = get_child_count();
    if (to_index < 0) to_index += count;
    // A negative index that is still below zero after adding the count ends at 0: with 4 children,
    // -9 becomes -5 and then 0. The count is at least 1, since `child` is one of them.
    to_index = std::clamp(to_index, 0, count - 1);
    const int from = child->get_index();
    if (from == to_index) return;
    std::unique_ptr<Node> owned = std::move(_children[from]);
    _children.erase(_children.begin() + from);
    _children.insert(_children.begin() + to_index, std::move(owned));
    _lists_changed();
}

void Node::move_to_front() {
    if (_parent) _parent->move_child(this, -1);
}

bool Node::reparent(Node* new_parent, bool keep_global_transform) {
    if (!_parent || !new_parent || new_parent == _parent || new_parent == this || is_ancestor_of(new_parent))
        return false;
    // Both parents are checked before anything moves. If the new one refused only after the
    // removal, _add_child would destroy this node along with its subtree.
    if (_parent->_blocked > 0 || new_parent->_blocked > 0) {
        _parent->_refuse_if_busy("reparent");
        new_parent->_refuse_if_busy("reparent");
        return false;
    }
    if (keep_global_transform) _before_reparent();
    std::unique_ptr<Node> self = _parent->remove_child(this);
    if (!self) return false;
    // Inside a tree this is a full exit and entry, with their signals, but _ready does not run a
    // second time.
    new_parent->_add_child(std::move(self));
    if (keep_global_transform) _after_reparent();
    return true;
}

Node* Node::get_child(int index) const {
    const int count = get_child_count();
    if (index < 0) index += count;
    if (index < 0 || index >= count) return nullptr;
    return _children[index].get();
}

// Returns a snapshot of pointers, so adding or removing children while looping over it does not
// disturb the loop. It does not keep the nodes alive.
std::vector<Node*> Node::get_children() const {
    std::vector<Node*> out;
    out.reserve(_children.size());
    for (const auto& c : _children) out.push_back(c.get());
    return out;
}

int Node::get_index() const {
    if (!_parent) return -1;
    const auto& sib = _parent->_children;
    for (size_t i = 0; i < sib.size(); ++i) {
        if (sib[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

// The direct children are compared before any of them is searched, so a near match wins: with
// children A (holding an X) and X, "X" finds the direct child and not A/X.
Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : _children) {
        if (c->_name == name) return c.get();
    }
    if (recursive) {
        for (const auto& c : _children) {
            if (Node* found = c->find_child(name, true)) return found;
        }
    }
    return nullptr;
}

std::vector<Node*> Node::find_children_by_prefix(std::string_view prefix, bool recursive) const {
    std::vector<Node*> out;
    // The lambda receives itself as `self` because a lambda cannot name itself to recurse.
    auto visit = [&](auto&& self, const Node* n) -> void {
        for (const auto& c : n->_children) {
            if (std::string_view(c->_name).starts_with(prefix)) out.push_back(c.get());
            if (recursive) self(self, c.get());
        }
    };
    visit(visit, this);
    return out;
}

bool Node::is_ancestor_of(const Node* node) const {
    if (!node) return false;
    // Starts at the node's parent, so a node is not its own ancestor.
    for (const Node* n = node->_parent; n; n = n->_parent) {
        if (n == this) return true;
    }
    return false;
}

// ---- Entering and leaving ----

void Node::_propagate_enter(SceneTree* tree) {
    // Set before the hooks and signals, so they already find the tree. The mode is resolved next,
    // and can rely on the parent's because parents enter first.
    _tree = tree;
    _resolve_effective_mode();
    tree->_node_entered(this);
    // The node keeps its own list of groups across exits, and registers them again with each tree
    // it enters.
    for (const std::string& g : _groups) tree->_group_add(this, g);
    _on_tree_attach();
    _enter_tree();
    tree_entered.emit();
    tree->node_added.emit(this);
    // Passes on a queue_free made while the node was outside a tree, when there was no tree to
    // tell.
    if (_queued_free) tree->_queue_free(this);
    ++_blocked;
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_enter(tree);
    --_blocked;
}

void Node::_propagate_ready() {
    ++_blocked;
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_ready();
    --_blocked;
    // Checked after the children have run: their handlers may have taken this node out of the
    // tree, and _ready then waits for the next entry. The flag is never cleared, which makes
    // _ready a once-in-a-lifetime call.
    if (_ready_done || !_tree) return;
    _ready_done = true;
    _ready();
    ready.emit();
}

void Node::_propagate_exit() {
    ++_blocked;
    for (size_t i = _children.size(); i-- > 0;) _children[i]->_propagate_exit();
    --_blocked;
    // Kept in a local for the calls below. _tree itself is cleared only before tree_exited, so the
    // earlier handlers still see the tree and that last one does not.
    SceneTree* tree = _tree;
    _exit_tree();
    tree_exiting.emit();
    _on_tree_detach();
    for (const std::string& g : _groups) tree->_group_remove(this, g);
    tree->_node_exiting(this);
    _tree = nullptr;
    tree_exited.emit();
}

void Node::queue_free() {
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->_queue_free(this);
}

// ---- Groups ----

void Node::add_to_group(std::string_view group) {
    if (is_in_group(group)) return;
    _groups.emplace_back(group);
    if (_tree) _tree->_group_add(this, _groups.back());
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    // The tree is told first, because erasing the entry would end the string passed to it.
    if (_tree) _tree->_group_remove(this, *it);
    _groups.erase(it);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

// ---- Updates ----

void Node::_resolve_effective_mode() {
    if (_process_mode != ProcessMode::Inherit) {
        _effective_mode = _process_mode;
    } else {
        _effective_mode = _parent ? _parent->_effective_mode : ProcessMode::Pausable;
    }
}

void Node::set_process_mode(ProcessMode mode) {
    _process_mode = mode;
    // Re-resolve this subtree: descendants that inherit follow.
    auto walk = [](auto&& self, Node* n) -> void {
        n->_resolve_effective_mode();
        for (const auto& c : n->_children) {
            // Stops at a child with a mode of its own: nothing above affects it, nor the nodes
            // that inherit from it.
            if (c->_process_mode == ProcessMode::Inherit) self(self, c.get());
        }
    };
    walk(walk, this);
}

// Reached when a subclass has no override, but also when an override calls up to it. Either way
// the flag is set and overrides_process() turns false.
void Node::_process(double) {
    _no_process = true;
    _lists_changed();
}

void Node::_physics_process(double) {
    _no_physics_process = true;
    _lists_changed();
}

// An override that does not call this version, or pass the call on itself, cuts its descendants
// off from the notice.
void Node::_on_parent_changed() {
    for (const auto& c : _children) c->_on_parent_changed();
}

bool Node::can_process() const {
    if (!_tree) return false;
    switch (_effective_mode) {
        case ProcessMode::Always: return true;
        case ProcessMode::Disabled: return false;
        // Only Pausable gets here, since resolving never leaves Inherit in _effective_mode.
        default: return !_tree->is_paused();
    }
}

// Const because it writes to the tree and not to the node. Outside a tree there are no lists to
// mark, so the setters below just store their value.
void Node::_lists_changed() const {
    if (_tree) _tree->_lists_dirty = true;
}

void Node::set_process_priority(int priority) {
    if (_process_priority == priority) return;
    _process_priority = priority;
    _lists_changed();
}

void Node::set_process(bool on) {
    _process_on = on;
    _lists_changed();
}

void Node::set_physics_process(bool on) {
    _physics_on = on;
    _lists_changed();
}

void Node::set_process_input(bool on) {
    _input_on = on;
    _lists_changed();
}

void Node::set_process_unhandled_input(bool on) {
    _unhandled_input_on = on;
    _lists_changed();
}

}  // namespace engine
