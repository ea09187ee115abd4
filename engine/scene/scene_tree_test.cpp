/*
 * Drives a SceneTree frame by frame with chosen deltas and checks what its nodes, hooks and timers
 * did. Recorder nodes write "name:event" entries into a Journal owned by the test, and events()
 * reduces it to the names for one event, so a single comparison checks both who was called and in
 * what order. A Recorder also writes from its destructor, so the Journal has to be declared before
 * the SceneTree: locals die in reverse order, and the journal must outlive the nodes. Tests that
 * need other evidence count in lambdas or read the tree's getters.
 */
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/test_nodes.h"

namespace engine {
namespace {

using test::events;
using test::Journal;
using test::Recorder;

using Names = std::vector<std::string>;

// In a fresh tree at time scale 1, a frame of this length runs exactly one physics step, so tests
// pass it when they need the physics callbacks, and 0.0 when they don't.
constexpr double STEP = SceneTree::PHYSICS_STEP;

TEST(SceneTree, ProcessRunsInPreOrderWithPriorityAndServicesFirst) {
    Journal j;
    SceneTree tree;
    auto main = std::make_unique<Recorder>("Main", &j);
    Recorder* a = main->add_child(std::make_unique<Recorder>("A", &j));
    a->add_child(std::make_unique<Recorder>("A1", &j));
    a->add_child(std::make_unique<Recorder>("A2", &j));
    Recorder* b = main->add_child(std::make_unique<Recorder>("B", &j));
    tree.set_current_scene(std::move(main));
    tree.process_frame(0.0);
    EXPECT_EQ(events(j, "process"), (Names{"Main", "A", "A1", "A2", "B"}));

    // Lower priorities run first and ties keep tree order: B (-1), then Main, A1 and A2 (0), then
    // A (1). A1 and A2 don't follow their parent to the end, so a priority belongs to one node and
    // not to its subtree.
    j.clear();
    b->set_process_priority(-1);
    a->set_process_priority(1);
    Recorder* svc = tree.add_service(std::make_unique<Recorder>("Svc", &j));
    svc->set_process_priority(5);  // still ahead of the scene
    tree.process_frame(0.0);
    EXPECT_EQ(events(j, "process"), (Names{"Svc", "B", "Main", "A1", "A2", "A"}));
    // The service was added after the scene but still becomes the root's first child, so tree
    // order agrees with process order.
    EXPECT_EQ(tree.get_root()->get_child(0), svc);
}

// Nodes that override no update are called once, found doing nothing and left out; the ones that
// do keep their order, and a node joining later is sorted out the same way.
TEST(SceneTree, NodesThatOverrideNoUpdateLeaveTheLists) {
    Journal j;
    SceneTree tree;
    auto main = std::make_unique<Recorder>("Main", &j);
    // This adds 100 nodes without an update, against three Recorders that must stay listed.
    for (int i = 0; i < 50; ++i) {
        Node3D* plain = main->add_child(std::make_unique<Node3D>());
        plain->add_child(std::make_unique<Node>());
    }
    Node* holder = main->add_child(std::make_unique<Node>("Holder"));
    // Deep sits under a plain Node, which checks that a parent leaving the lists does not take its
    // children with it.
    holder->add_child(std::make_unique<Recorder>("Deep", &j));
    main->add_child(std::make_unique<Recorder>("Last", &j));
    tree.set_current_scene(std::move(main));
    tree.process_frame(STEP);
    tree.process_frame(STEP);
    EXPECT_EQ(tree.get_process_list_size(), 3u);
    EXPECT_EQ(tree.get_physics_list_size(), 3u);
    j.clear();
    tree.process_frame(STEP);
    EXPECT_EQ(events(j, "process"), (Names{"Main", "Deep", "Last"}));
    EXPECT_EQ(events(j, "physics"), (Names{"Main", "Deep", "Last"}));

    // Of the two late nodes only the Recorder may stay, which takes each list from 3 to 4.
    holder->add_child(std::make_unique<Node3D>("Late"));
    holder->add_child(std::make_unique<Recorder>("LateRecorder", &j));
    tree.process_frame(STEP);
    tree.process_frame(STEP);
    EXPECT_EQ(tree.get_process_list_size(), 4u);
    EXPECT_EQ(tree.get_physics_list_size(), 4u);
}

TEST(SceneTree, ProcessModesFollowParentsAndPause) {
    struct Row {
        ProcessMode parent;
        ProcessMode child;
        bool paused;
        bool expected;
    };
    using M = ProcessMode;
    // Columns are parent mode, child mode, paused, expected to run. A child's own mode wins over
    // its parent's: Always under Disabled still runs, and Pausable under Always stops in a pause.
    // Only Inherit looks upwards, and with Inherit on both nodes the pair behaves as Pausable.
    const Row rows[] = {
        {M::Inherit, M::Inherit, false, true},    {M::Inherit, M::Inherit, true, false},
        {M::Always, M::Inherit, true, true},      {M::Always, M::Pausable, true, false},
        {M::Pausable, M::Always, true, true},     {M::Disabled, M::Inherit, false, false},
        {M::Disabled, M::Always, true, true},     {M::Inherit, M::Disabled, false, false},
        {M::Pausable, M::Inherit, false, true},
    };
    for (const Row& row : rows) {
        Journal j;
        SceneTree tree;
        auto parent = std::make_unique<Node>("P");
        parent->set_process_mode(row.parent);
        Recorder* child = parent->add_child(std::make_unique<Recorder>("C", &j));
        child->set_process_mode(row.child);
        tree.set_current_scene(std::move(parent));
        tree.set_paused(row.paused);
        // One event and one full step give each of the four callbacks exactly one chance to run,
        // so the counts below are 1 or 0 and must all agree with can_process().
        tree.push_input(InputEvent{});
        tree.process_frame(STEP);
        const size_t want = row.expected ? 1 : 0;
        EXPECT_EQ(child->can_process(), row.expected) << int(row.parent) << "/" << int(row.child) << "/" << row.paused;
        EXPECT_EQ(events(j, "process").size(), want);
        EXPECT_EQ(events(j, "physics").size(), want);
        EXPECT_EQ(events(j, "input").size(), want);
        EXPECT_EQ(events(j, "unhandled").size(), want);
    }
    // A mode set on an ancestor after the fact reaches descendants that inherit.
    SceneTree tree;
    Node* p = tree.get_root()->add_child(std::make_unique<Node>("P"));
    Node* c = p->add_child(std::make_unique<Node>("C"));
    tree.set_paused(true);
    // Asking once before the mode changes matters: an answer remembered from here would make the
    // check after set_process_mode fail.
    EXPECT_FALSE(c->can_process());
    p->set_process_mode(ProcessMode::Always);
    EXPECT_TRUE(c->can_process());
}

TEST(SceneTree, PauseReasonsAreCountedAndSetPausedOverrides) {
    SceneTree tree;
    LogCapture logs;
    // The counts go map 1, boon 1, map 2, then map 1, boon 0, so one request for "map" is still
    // open at the first check.
    tree.pause("map");
    tree.pause("boon");
    tree.pause("map");
    tree.unpause("map");
    tree.unpause("boon");
    EXPECT_TRUE(tree.is_paused());  // "map" was asked twice
    tree.unpause("map");
    EXPECT_FALSE(tree.is_paused());
    // Unpausing for a reason that is not held changes nothing but logs a warning that names the
    // reason.
    tree.unpause("never");
    EXPECT_EQ(logs.count(LogLevel::Warning, "never"), 1u);
    tree.pause("map");
    // One call drops the open "map" request, with no matching unpause needed.
    tree.set_paused(false);
    EXPECT_FALSE(tree.is_paused());
    tree.set_paused(true);
    EXPECT_TRUE(tree.is_paused());
}

TEST(SceneTree, QueueFreeFreesAtFrameEndAndRefsGoNull) {
    Journal j;
    SceneTree tree;
    Recorder* a = tree.get_root()->add_child(std::make_unique<Recorder>("A", &j));
    a->add_child(std::make_unique<Recorder>("A1", &j));
    // The NodeRef does not keep the node alive; it only reports whether the node still exists,
    // which makes it the probe for when the free happens.
    NodeRef<Recorder> ref(a);
    a->queue_free();
    a->queue_free();  // twice is once
    EXPECT_TRUE(ref.is_valid());
    EXPECT_TRUE(a->is_queued_for_deletion());
    bool alive_in_deferred = false;
    tree.call_deferred([&] { alive_in_deferred = ref.is_valid(); });
    tree.process_frame(0.0);
    EXPECT_TRUE(alive_in_deferred);  // deferred calls run before the frees
    EXPECT_FALSE(ref.is_valid());
    // A subclass destructor runs before the node's children are freed.
    EXPECT_EQ(events(j, "free"), (Names{"A", "A1"}));

    // A new node may take the freed slot; the old handle must not answer for it.
    std::vector<NodeRef<Node>> fresh;
    // The new nodes stay in the tree and hold their slots, so the loop moves through free slots
    // until it meets the old one. 64 tries bound the search.
    bool slot_reused = false;
    for (int i = 0; i < 64 && !slot_reused; ++i) {
        Node* n = tree.get_root()->add_child(std::make_unique<Node>("N"));
        fresh.emplace_back(n);
        slot_reused = n->get_instance_id().slot == ref.id().slot;
    }
    // The two checks below only prove something once a live node sits in the old slot, so a search
    // that never hits it has to fail the test.
    EXPECT_TRUE(slot_reused);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(NodeRef<Node>::from_id(ref.id()).get(), nullptr);
}

TEST(SceneTree, QueueFreeOutsideTheTreeWaitsUntilItEnters) {
    Journal j;
    SceneTree tree;
    auto n = std::make_unique<Recorder>("Loose", &j);
    // The request is remembered on the node while the unique_ptr still owns it. The frame in
    // between must not free it, and the first frame after it enters the tree must.
    n->queue_free();
    tree.process_frame(0.0);
    EXPECT_TRUE(events(j, "free").empty());
    tree.get_root()->add_child(std::move(n));
    tree.process_frame(0.0);
    EXPECT_EQ(events(j, "free"), (Names{"Loose"}));
}

TEST(SceneTree, DeferredCallOnAFreedTargetIsDropped) {
    SceneTree tree;
    Node* target = tree.get_root()->add_child(std::make_unique<Node>("T"));
    // Each callback adds a different power of ten, so the total alone tells which calls ran and
    // how often.
    int calls = 0;
    tree.call_deferred(target, [&] { ++calls; });
    tree.get_root()->remove_child(target).reset();  // freed at once, before the frame ends
    tree.call_deferred(nullptr, [&] { calls += 10; });  // no target: always runs
    tree.process_frame(0.0);
    EXPECT_EQ(calls, 10);

    // A call queued from an exit handler while frees run goes to the next round of the same frame.
    Node* b = tree.get_root()->add_child(std::make_unique<Node>("B"));
    Node* keep = tree.get_root()->add_child(std::make_unique<Node>("Keep"));
    // tree_exiting fires while the frees are under way. By the next round b is gone and its call
    // is dropped, while the call on keep runs, so the total goes from 10 to 1010 within one
    // process_frame.
    b->tree_exiting.connect([&] {
        tree.call_deferred(b, [&] { calls += 100; });
        tree.call_deferred(keep, [&] { calls += 1000; });
    });
    b->queue_free();
    tree.process_frame(0.0);
    EXPECT_EQ(calls, 1010);
}

TEST(SceneTree, RemovingANodeDuringProcessSkipsItForTheRestOfThePass) {
    Journal j;
    SceneTree tree;
    struct Remover : Node {
        using Node::Node;
        Node* victim = nullptr;
        // remove_child hands back ownership and reset() frees the node on the spot, while the
        // process pass is still walking its list. The victim is gone after the first call, so the
        // test runs one frame only.
        void _process(double) override { get_parent()->remove_child(victim).reset(); }
    };
    auto* r = tree.get_root()->add_child(std::make_unique<Remover>("R"));
    // V is added after R and so comes later in the pass; the other way round it would have been
    // processed before its removal.
    r->victim = tree.get_root()->add_child(std::make_unique<Recorder>("V", &j));
    tree.process_frame(0.0);
    EXPECT_EQ(events(j, "process"), Names{});
    EXPECT_EQ(events(j, "free"), (Names{"V"}));
}

TEST(SceneTree, FixedStepsCountUnevenDeltasAndCapAtEight) {
    struct Row {
        double time_scale;
        std::vector<double> deltas;
        std::vector<int> steps;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Time short of a step is carried over. With 0.01 s frames and a step of 1/60 s the sum goes
    // 0.01 (no step), 0.02 (one step, about 0.0033 left), 0.0133 (none), 0.0233 (one). After the
    // 1.0 s frame only 8 steps run and nothing is carried, so the next STEP gives 1 and not
    // another 8. Negative and NaN deltas count as no time and must not spoil the frame that
    // follows.
    const Row rows[] = {
        {1.0, {STEP, STEP, STEP}, {1, 1, 1}},
        {1.0, {1.0 / 30.0, 1.0 / 30.0}, {2, 2}},
        {1.0, {0.01, 0.01, 0.01, 0.01}, {0, 1, 0, 1}},
        {1.0, {STEP / 2, STEP / 2, STEP / 2, STEP / 2}, {0, 1, 0, 1}},
        {1.0, {1.0, STEP, 0.5 * STEP}, {8, 1, 0}},  // the excess of a long frame is dropped
        {1.0, {-1.0, nan, STEP}, {0, 0, 1}},
        {2.0, {STEP, STEP / 2}, {2, 1}},
        {0.0, {STEP, 1.0}, {0, 0}},
    };
    for (const Row& row : rows) {
        SceneTree tree;
        // A new capture for each row keeps the warning count of one row out of the next.
        LogCapture logs;
        tree.set_time_scale(row.time_scale);
        std::vector<int> got;
        for (double d : row.deltas) {
            // The physics frame counter rises by one a step, so the difference across a frame is
            // the number of steps it ran.
            const uint64_t before = tree.get_physics_frame();
            tree.process_frame(d);
            got.push_back(static_cast<int>(tree.get_physics_frame() - before));
            // The stepped time is the process time, less what a capped frame dropped.
            if (got.back() == SceneTree::MAX_PHYSICS_STEPS) {
                EXPECT_NEAR(tree.get_stepped_delta(), SceneTree::MAX_PHYSICS_STEPS * STEP, 1e-9);
            } else {
                // NaN never equals itself, so in the row with a NaN delta this also proves that
                // the NaN did not reach either value.
                EXPECT_EQ(tree.get_stepped_delta(), tree.get_process_delta());
            }
            // The fraction is the leftover time as a part of one step; a value of 1 would mean
            // that a due step was not run.
            EXPECT_GE(tree.get_physics_fraction(), 0.0);
            EXPECT_LT(tree.get_physics_fraction(), 1.0);
        }
        EXPECT_EQ(got, row.steps) << "scale " << row.time_scale;
        const bool capped = std::find(row.steps.begin(), row.steps.end(), 8) != row.steps.end();
        EXPECT_EQ(logs.count(LogLevel::Warning, "dropped"), capped ? 1u : 0u);
    }
}

TEST(SceneTree, TimersFollowPauseAndTimeScale) {
    struct Row {
        bool process_always;
        bool ignore_time_scale;
        bool paused;
        double time_scale;
        int fires_on_frame;  // frames of 0.25 s for a 1 s timer; 0 = not within 12 frames
    };
    // At scale 0.5 a frame adds 0.125 s and the timer fires on frame 8; at scale 2 it adds 0.5 s
    // and fires on frame 2. Ignoring the scale brings both back to frame 4. A frame of 0.25 s is
    // longer than 8 physics steps, so firing on frame 4 also shows that timers count the whole
    // frame and not the capped physics time.
    const Row rows[] = {
        {false, false, false, 1.0, 4}, {false, false, true, 1.0, 0},  {true, false, true, 1.0, 4},
        {false, false, false, 0.5, 8}, {false, true, false, 0.5, 4},  {false, false, false, 2.0, 2},
        {false, true, false, 2.0, 4},  {false, false, false, 0.0, 0}, {true, true, true, 0.0, 4},
    };
    for (const Row& row : rows) {
        SceneTree tree;
        tree.set_paused(row.paused);
        tree.set_time_scale(row.time_scale);
        auto timer = tree.create_timer(1.0, {.process_always = row.process_always,
                                             .ignore_time_scale = row.ignore_time_scale});
        int fired_on = 0;
        int fire_count = 0;
        timer->timeout.connect([&] {
            ++fire_count;
            fired_on = static_cast<int>(tree.get_frame());
        });
        // Twelve frames are 3 s of real time, enough for a repeating timer to fire again, so a
        // count of 1 shows that it fires once and then goes inactive.
        for (int f = 0; f < 12; ++f) tree.process_frame(0.25);
        EXPECT_EQ(fired_on, row.fires_on_frame)
            << row.process_always << row.ignore_time_scale << row.paused << " x" << row.time_scale;
        EXPECT_EQ(fire_count, row.fires_on_frame ? 1 : 0);
        EXPECT_EQ(timer->is_active(), row.fires_on_frame == 0);
    }
}

TEST(SceneTree, TimerWithAFreedOwnerOrCancelledNeverFires) {
    SceneTree tree;
    Node* owner = tree.get_root()->add_child(std::make_unique<Node>("Owner"));
    int fired = 0;
    // The owner is queued below and freed at the end of the first frame, at 0.25 s, before this
    // timer is due at 0.5 s.
    tree.create_timer(0.5, {.owner = owner})->timeout.connect([&] { ++fired; });
    auto cancelled = tree.create_timer(0.5);
    cancelled->timeout.connect([&] { fired += 10; });
    auto zero = tree.create_timer(0.0);
    zero->timeout.connect([&] { fired += 100; });
    owner->queue_free();
    cancelled->cancel();
    for (int f = 0; f < 4; ++f) tree.process_frame(0.25);
    // Only the zero-length timer fired, and only once; the owned one would have added 1 and the
    // cancelled one 10.
    EXPECT_EQ(fired, 100);
}

TEST(SceneTree, FrameStagesRunInOrder) {
    Journal j;
    SceneTree tree;
    Recorder* r = tree.get_root()->add_child(std::make_unique<Recorder>("N", &j));
    tree.gui_input_hook = [&](const InputEvent&) { j.push_back("gui"); };
    tree.add_animation_hook([&](double) { j.push_back("anim"); });
    tree.add_post_process_hook([&](double) { j.push_back("post"); });
    tree.add_animation_hook([&](double) { j.push_back("anim2"); });
    // The last argument ties the hook to r, so it goes when r is freed. It still runs in the order
    // it was added, after anim and anim2.
    const auto owned = tree.add_animation_hook([&](double) { j.push_back("owned"); }, r);
    (void)owned;
    tree.render_hook = [&](const SceneTree&) { j.push_back("render"); };
    // Audio gets the unscaled frame time: with a scale of 0.1 it must still see 0.5, and any other
    // value is journalled as "audio?" and fails the comparison.
    tree.audio_hook = [&](double real) { j.push_back(real == 0.5 ? "audio" : "audio?"); };
    tree.create_timer(0.0)->timeout.connect([&] { j.push_back("timer"); });
    tree.call_deferred([&] { j.push_back("deferred"); });
    tree.push_input(InputEvent{});
    tree.set_time_scale(0.1);
    // Entering the tree has already written entries for N; only the frame itself is to be
    // compared.
    j.clear();
    tree.process_frame(0.5);  // 0.05 s of game time: 3 physics steps
    EXPECT_EQ(j, (Journal{"N:input", "gui", "N:unhandled", "N:physics", "N:physics", "N:physics", "N:process",
                          "timer", "anim", "anim2", "owned", "post", "deferred", "render", "audio"}));
    // A hook whose owner was freed is dropped (it still ran in the frame whose end freed the owner).
    j.clear();
    r->queue_free();
    // The first frame runs the owned hook and then frees r, the second runs without it: one
    // "owned" against two "anim".
    tree.process_frame(0.0);
    tree.process_frame(0.0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "owned"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "anim"), 2);
}

TEST(SceneTree, InputGoesLastNodeFirstAndStopsWhenHandled) {
    Journal j;
    SceneTree tree;
    struct Taker : Recorder {
        using Recorder::Recorder;
        bool take = false;
        void _input(const InputEvent& e) override {
            // The event is recorded before it is taken, so the node that stops it still shows up
            // in the journal.
            Recorder::_input(e);
            if (take) get_tree()->set_input_as_handled();
        }
    };
    auto* a = tree.get_root()->add_child(std::make_unique<Taker>("A", &j));
    a->add_child(std::make_unique<Recorder>("A1", &j));
    auto* b = tree.get_root()->add_child(std::make_unique<Taker>("B", &j));
    // This switches off _input alone; B still gets the event in the unhandled pass, where it comes
    // first as the last node in the tree.
    b->set_process_input(false);
    tree.push_input(InputEvent{});
    tree.process_frame(0.0);
    EXPECT_EQ(events(j, "input"), (Names{"A1", "A"}));
    EXPECT_EQ(events(j, "unhandled"), (Names{"B", "A1", "A"}));

    j.clear();
    b->set_process_input(true);
    b->take = true;
    tree.gui_input_hook = [&](const InputEvent&) { j.push_back("gui"); };
    // B comes first and takes the event, so A1 and A never see it, and both the GUI hook and the
    // unhandled pass are skipped.
    tree.push_input(InputEvent{});
    tree.process_frame(0.0);
    EXPECT_EQ(events(j, "input"), (Names{"B"}));
    EXPECT_TRUE(events(j, "unhandled").empty());
    EXPECT_EQ(std::count(j.begin(), j.end(), "gui"), 0);
    EXPECT_TRUE(tree.is_input_handled());
}

TEST(SceneTree, ServicesSurviveSceneReloadAndRunWhilePaused) {
    Journal j;
    SceneTree tree;
    int builds = 0;
    // The tree is given a function that builds the scene, not a finished scene, and calls it again
    // on reload; builds counts those calls.
    tree.change_scene([&] {
        ++builds;
        return std::make_unique<Recorder>("Main", &j);
    });
    EXPECT_EQ(tree.get_current_scene(), nullptr);  // applied at the end of the frame
    tree.process_frame(0.0);
    ASSERT_NE(tree.get_current_scene(), nullptr);
    EXPECT_EQ(tree.get_current_scene()->get_path(), "/root/Main");
    Recorder* svc = tree.add_service(std::make_unique<Recorder>("Audio", &j));
    NodeRef<Node> first_scene(tree.get_current_scene());
    NodeRef<Recorder> svc_ref(svc);
    EXPECT_EQ(tree.get_service<Recorder>(), svc);
    EXPECT_EQ(tree.get_service("Audio"), svc);
    EXPECT_EQ(tree.get_service("Nope"), nullptr);

    // The return value only says that the request was accepted. The old scene is freed and the new
    // one built during the next frame.
    EXPECT_TRUE(tree.reload_current_scene());
    tree.process_frame(0.0);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(first_scene.is_valid());
    EXPECT_TRUE(svc_ref.is_valid());
    ASSERT_NE(tree.get_current_scene(), nullptr);
    EXPECT_EQ(tree.get_current_scene()->get_name(), "Main");
    EXPECT_EQ(tree.get_root()->get_child(0), svc);

    j.clear();
    tree.pause("menu");
    tree.process_frame(0.0);
    // No process mode was set on either node, so running through a pause is the default for a
    // service and not for the scene.
    EXPECT_EQ(events(j, "process"), (Names{"Audio"}));

    // A scene set directly cannot be rebuilt; the request says so and changes nothing.
    SceneTree plain;
    LogCapture logs;
    plain.set_current_scene(std::make_unique<Node>("S"));
    EXPECT_FALSE(plain.reload_current_scene());
    EXPECT_EQ(logs.count(LogLevel::Warning, "change_scene"), 1u);
}

TEST(SceneTree, QuitEndsTheLoopAndTheFirstCodeStands) {
    SceneTree tree;
    EXPECT_TRUE(tree.process_frame(STEP));
    tree.quit(3);
    tree.quit(0);
    // The frame in which the quit takes effect still runs in full count, so the frame number
    // reaches 2; only the return value tells the caller to stop.
    EXPECT_FALSE(tree.process_frame(STEP));
    EXPECT_EQ(tree.get_exit_code(), 3);
    EXPECT_EQ(tree.get_frame(), 2u);
}

// Busy for at least `ms` of the steady clock in its physics step or its process step.
class Busy : public Node {
public:
    double physics_ms = 0.0, process_ms = 0.0;
    // Polling the clock guarantees at least ms of elapsed time, but a busy machine can make it
    // longer, so the test below only checks lower bounds. With 0 it returns almost at once.
    static void spin(double ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    void _physics_process(double) override { spin(physics_ms); }
    void _process(double) override { spin(process_ms); }
};

TEST(SceneTree, FrameTimesSplitPhysicsFromProcess) {
    SceneTree tree;
    EXPECT_EQ(tree.get_frame_times().physics_ms, 0.0);
    Busy* b = tree.get_root()->add_child(std::make_unique<Busy>());
    b->physics_ms = 3.0;
    tree.process_frame(STEP);  // one physics step
    EXPECT_GE(tree.get_frame_times().physics_ms, 3.0);
    // Clearing the physics wait leaves _process as the only place where the 3 ms can come from.
    b->physics_ms = 0.0;
    b->process_ms = 3.0;
    tree.process_frame(STEP);
    EXPECT_GE(tree.get_frame_times().process_ms, 3.0);
}

// Moves one unit along x in every physics step.
class Mover : public Node3D {
public:
    using Node3D::Node3D;
    // The delta is ignored, so x counts the steps taken and the expected positions are whole
    // numbers.
    void _physics_process(double) override { set_position(get_position() + Vector3(1.0f, 0.0f, 0.0f)); }
};

TEST(SceneTree, InterpolationBlendsTheLastTwoStepsAndResetSnaps) {
    SceneTree tree;
    Mover* m = tree.get_root()->add_child(std::make_unique<Mover>("Body"));
    m->set_physics_interpolated(true);
    // Hand never gets interpolation switched on itself; it has to follow its parent, which the
    // 1.25 below confirms.
    auto* hand = m->add_child(std::make_unique<Node3D>("Hand"));
    hand->set_position({0.0f, 1.0f, 0.0f});
    auto x_drawn = [](const Node3D* n) { return n->get_global_transform_interpolated().origin.x; };

    tree.process_frame(STEP);  // step 1: x = 1, first snapshot (previous = current)
    EXPECT_FLOAT_EQ(x_drawn(m), 1.0f);
    tree.process_frame(STEP);  // step 2: previous 1, current 2, fraction 0
    EXPECT_NEAR(tree.get_physics_fraction(), 0.0, 1e-9);
    EXPECT_FLOAT_EQ(x_drawn(m), 1.0f);
    tree.process_frame(STEP / 4);
    EXPECT_NEAR(tree.get_physics_fraction(), 0.25, 1e-9);
    EXPECT_FLOAT_EQ(x_drawn(m), 1.25f);
    EXPECT_FLOAT_EQ(m->get_global_position().x, 2.0f);  // the step transform stays readable
    EXPECT_FLOAT_EQ(hand->get_global_transform_interpolated().origin.y, 1.0f);
    EXPECT_FLOAT_EQ(x_drawn(hand), 1.25f);

    m->set_global_position({100.0f, 0.0f, 0.0f});
    m->reset_physics_interpolation();
    EXPECT_FLOAT_EQ(x_drawn(m), 100.0f);  // no sweep from 2 to 100
    // The fraction was 0.25, and 0.75 of a step completes one more. The reset made 100 the
    // previous position, so at fraction 0 the body is drawn there and not at 101.
    tree.process_frame(STEP * 0.75);       // the step lands: x = 101, fraction back to 0
    EXPECT_NEAR(x_drawn(m), 100.0f, 1e-3f);

    hand->set_physics_interpolation(false);
    EXPECT_FLOAT_EQ(x_drawn(hand), 101.0f);
    // The switch on the tree overrides the body's own setting, which is still on, so the plain
    // step position is drawn.
    tree.set_physics_interpolation_enabled(false);
    EXPECT_FLOAT_EQ(x_drawn(m), 101.0f);
}

}  // namespace
}  // namespace engine
