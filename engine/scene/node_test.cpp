/*
 * Checks how nodes name, find, order and group their children, and when they are told about
 * entering and leaving a tree. Parents own their children through unique_ptr, while the tests keep
 * the raw pointers that add_child returns and compare against those. Naming, searching and
 * ordering work on a detached parent; absolute paths, notifications, deferred calls and group
 * lists need a SceneTree. Recorder nodes write into a Journal, from which events picks the names
 * for one kind of notification in order.
 */
#include "engine/scene/node.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/test_nodes.h"

namespace engine {
namespace {

using test::events;
using test::Journal;
using test::Recorder;

using Names = std::vector<std::string>;

TEST(Node, SiblingNamesAreMadeUnique) {
    struct Row {
        Names added;
        Names expected;
    };
    // A clash counts on from the number at the end of the name, or from 2 when there is none: the
    // second Box2 becomes Box3, which pushes the Box3 added after it to Box4. Slash and colon turn
    // into underscores.
    const Row rows[] = {
        {{"A", "A", "A"}, {"A", "A2", "A3"}},
        {{"Box2", "Box2", "Box3"}, {"Box2", "Box3", "Box4"}},
        {{"", "", "Node2"}, {"Node", "Node2", "Node3"}},
        {{"a/b", "c:d"}, {"a_b", "c_d"}},
        {{"7", "7"}, {"7", "72"}},  // an all-digit name has no stem to count on
    };
    for (const Row& row : rows) {
        Node parent("P");
        Names got;
        for (const std::string& n : row.added) got.push_back(parent.add_child(std::make_unique<Node>(n))->get_name());
        EXPECT_EQ(got, row.expected);
    }
    // Renaming into a clash is resolved the same way.
    Node parent("P");
    parent.add_child(std::make_unique<Node>("A"));
    Node* b = parent.add_child(std::make_unique<Node>("B"));
    b->set_name("A");
    EXPECT_EQ(b->get_name(), "A2");
}

// The name index follows renames and removals: a freed name can be taken again, a renamed node
// gives its old name up, and many unnamed siblings still all get distinct names.
TEST(Node, SiblingNameIndexFollowsRenamesAndRemovals) {
    Node parent("P");
    Node* a = parent.add_child(std::make_unique<Node>("A"));
    Node* a2 = parent.add_child(std::make_unique<Node>("A"));
    ASSERT_EQ(a2->get_name(), "A2");
    // The returned unique_ptr is dropped here, which frees a2, so the pointer must not be used
    // below.
    parent.remove_child(a2);
    a->set_name("B");
    EXPECT_EQ(parent.add_child(std::make_unique<Node>("A"))->get_name(), "A");
    EXPECT_EQ(parent.add_child(std::make_unique<Node>("B"))->get_name(), "B2");
    EXPECT_EQ(parent.find_child("B", false), a);

    Node many("M");
    std::set<std::string> names;
    // The set folds equal names together, so its size reaches 5000 only if every name is distinct.
    for (int i = 0; i < 5000; ++i) names.insert(many.add_child(std::make_unique<Node>())->get_name());
    EXPECT_EQ(names.size(), 5000u);
}

TEST(Node, GetNodeResolvesRelativeAndAbsolutePaths) {
    SceneTree tree;
    auto main = std::make_unique<Node>("Main");
    Node* a = main->add_child(std::make_unique<Node>("A"));
    Node* b = a->add_child(std::make_unique<Node>("B"));
    Node* c = main->add_child(std::make_unique<Node>("C"));
    tree.set_current_scene(std::move(main));
    struct Row {
        const char* path;
        Node* expected;
    };
    // Relative paths start at A. Three steps up pass Main and the root and end in null, and an
    // absolute path has to begin with the root's own name.
    const Row rows[] = {
        {"B", b},           {"../C", c},          {"/root/Main/C", c}, {".", a},          {"B/..", a},
        {"./B", b},         {"../../..", nullptr}, {"X", nullptr},      {"B/X", nullptr},  {"/other/Main", nullptr},
        {"/root", tree.get_root()},
    };
    for (const Row& row : rows) EXPECT_EQ(a->get_node(row.path), row.expected) << row.path;
    EXPECT_EQ(b->get_path(), "/root/Main/A/B");
    // Climbs from B over A to Main, the nearest common ancestor, then goes down to C.
    EXPECT_EQ(b->get_path_to(c), "../../C");
    EXPECT_EQ(c->get_path_to(b), "../A/B");
    EXPECT_EQ(a->get_path_to(b), "B");
    Node detached("Loose");
    EXPECT_EQ(detached.get_path(), "");
    EXPECT_EQ(detached.get_node("/root/Main"), nullptr);
}

TEST(Node, FindsChildrenByNameAndPrefix) {
    Node root("R");
    Node* sign = root.add_child(std::make_unique<Node>("Sign_A"));
    Node* deep = sign->add_child(std::make_unique<Node>("Sign_B"));
    root.add_child(std::make_unique<Node>("Bld_1"));
    EXPECT_EQ(root.find_child("Sign_B", false), nullptr);
    EXPECT_EQ(root.find_child("Sign_B", true), deep);
    EXPECT_EQ(root.find_children_by_prefix("Sign_"), (std::vector<Node*>{sign}));
    EXPECT_EQ(root.find_children_by_prefix("Sign_", true), (std::vector<Node*>{sign, deep}));
    EXPECT_EQ(root.get_child(-1)->get_name(), "Bld_1");
    // With two children the valid indices run from -2 to 1.
    EXPECT_EQ(root.get_child(2), nullptr);
    EXPECT_EQ(root.get_child(-3), nullptr);
}

TEST(Node, MoveChildClampsAndCountsFromTheEnd) {
    Node root("R");
    for (const char* n : {"a", "b", "c", "d"}) root.add_child(std::make_unique<Node>(n));
    auto order = [&] {
        std::string s;
        for (Node* c : root.get_children()) s += c->get_name();
        return s;
    };
    root.move_child(root.get_child(0), -1);
    EXPECT_EQ(order(), "bcda");
    // 99 is clamped to the last place, where a already stands; -99 below is clamped to the first
    // and brings it back.
    root.move_child(root.get_child(3), 99);
    EXPECT_EQ(order(), "bcda");
    root.move_child(root.get_child(3), -99);
    EXPECT_EQ(order(), "abcd");
    // The front is the end of the child list, so b goes last.
    root.get_child(1)->move_to_front();
    EXPECT_EQ(order(), "acdb");
}

TEST(Node, NotificationsRunTopDownThenReadyBottomUpAndReadyOnce) {
    // Declared before the tree so that it is destroyed after it: the recorders are given a pointer
    // to this journal.
    Journal j;
    SceneTree tree;
    auto p = std::make_unique<Recorder>("P", &j);
    Recorder* c1 = p->add_child(std::make_unique<Recorder>("C1", &j));
    p->add_child(std::make_unique<Recorder>("C2", &j));
    c1->add_child(std::make_unique<Recorder>("G", &j));
    std::vector<std::string> added;
    tree.node_added.connect([&](Node* n) { added.push_back(n->get_name()); });
    Recorder* pp = tree.get_root()->add_child(std::move(p));
    EXPECT_EQ(events(j, "enter"), (Names{"P", "C1", "G", "C2"}));
    EXPECT_EQ(added, (Names{"P", "C1", "G", "C2"}));
    EXPECT_EQ(events(j, "ready"), (Names{"G", "C1", "C2", "P"}));

    j.clear();
    // Holding the subtree in out keeps c1 alive for the check after the removal. The exit order is
    // the enter order reversed.
    std::unique_ptr<Node> out = tree.get_root()->remove_child(pp);
    EXPECT_EQ(events(j, "exit"), (Names{"C2", "G", "C1", "P"}));
    EXPECT_FALSE(c1->is_inside_tree());

    j.clear();
    tree.get_root()->add_child(std::move(out));
    EXPECT_EQ(events(j, "enter").size(), 4u);
    EXPECT_TRUE(events(j, "ready").empty());  // _ready runs once per node's life
}

// A node that, on ready, tries to add a sibling to its (busy) parent.
class EagerSibling : public Node {
public:
    using Node::Node;
    // Starts as a pointer that is neither null nor a node, so a null afterwards proves that _ready
    // ran and add_child refused. It must never be dereferenced.
    Node* added = reinterpret_cast<Node*>(1);
    void _ready() override { added = get_parent()->add_child(std::make_unique<Node>("Sibling")); }
};

TEST(Node, StructuralEditsDuringAWalkAreRefusedNamingCallDeferred) {
    SceneTree tree;
    LogCapture logs;
    auto holder = std::make_unique<Node>("Holder");
    auto* eager = holder->add_child(std::make_unique<EagerSibling>("Eager"));
    tree.set_current_scene(std::move(holder));
    Node* scene = tree.get_current_scene();
    EXPECT_EQ(eager->added, nullptr);
    EXPECT_EQ(scene->get_child_count(), 1);
    EXPECT_EQ(logs.count(LogLevel::Error, "call_deferred"), 1u);

    // The same walk over descendants refuses removal and moves; call_deferred makes the edit later.
    Node* extra = scene->add_child(std::make_unique<Node>("Extra"));
    int visited = 0;
    scene->for_each_descendant<Node>([&](Node* n) {
        ++visited;
        EXPECT_EQ(scene->remove_child(extra), nullptr);
        scene->move_child(extra, 0);
        tree.call_deferred(n, [scene, extra] { scene->remove_child(extra); });
    });
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(extra->get_index(), 1);
    // One error came from Eager's add_child, then two from each of the two nodes visited: 1 + 2 *
    // 2 = 5.
    EXPECT_EQ(logs.count(LogLevel::Error, "call_deferred"), 5u);
    // The raw pointer dangles once the deferred removal has run, so only the weak reference may be
    // asked then.
    NodeRef<Node> extra_ref(extra);
    tree.process_frame(0.0);
    // The first deferred call removed it (the unique_ptr was dropped, freeing it); the second found
    // its target freed and was dropped.
    EXPECT_FALSE(extra_ref.is_valid());
    EXPECT_EQ(scene->get_child_count(), 1);
}

TEST(Node, ForEachDescendantVisitsOnlyTheAskedTypeInPreOrder) {
    struct Marked : Node {
        using Node::Node;
    };
    Node root("R");
    Node* a = root.add_child(std::make_unique<Marked>("A"));
    // A2 hangs below a node of another type, so the walk has to pass through nodes it does not
    // report.
    a->add_child(std::make_unique<Node>("plain"))->add_child(std::make_unique<Marked>("A2"));
    root.add_child(std::make_unique<Marked>("B"));
    Names seen;
    root.for_each_descendant<Marked>([&](Marked* m) { seen.push_back(m->get_name()); });
    EXPECT_EQ(seen, (Names{"A", "A2", "B"}));
}

TEST(Node, GroupsListOnlyNodesInsideTheTree) {
    SceneTree tree;
    auto a = std::make_unique<Node>("A");
    a->add_to_group("far_props");  // joined before entering: listed once it enters
    Node* an = tree.get_root()->add_child(std::move(a));
    Node* b = tree.get_root()->add_child(std::make_unique<Node>("B"));
    b->add_to_group("far_props");
    // Joining a second time must not list the node twice.
    b->add_to_group("far_props");
    EXPECT_EQ(tree.get_nodes_in_group("far_props"), (std::vector<Node*>{an, b}));
    // Membership stays with the node when it leaves the tree; only the tree's list drops it.
    std::unique_ptr<Node> out = tree.get_root()->remove_child(an);
    EXPECT_TRUE(out->is_in_group("far_props"));
    EXPECT_EQ(tree.get_nodes_in_group("far_props"), (std::vector<Node*>{b}));
    b->remove_from_group("far_props");
    EXPECT_TRUE(tree.get_nodes_in_group("far_props").empty());
    EXPECT_EQ(tree.get_first_node_in_group("far_props"), nullptr);
}

}  // namespace
}  // namespace engine
