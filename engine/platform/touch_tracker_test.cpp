/*
 * Drives a TouchTracker with hand-made finger events and checks the InputEvents it appends: one
 * counted press per touch, index reuse, drag deltas, and stray or repeated input. Since feed
 * appends to the vector it is given, a test clears that vector once its setup events would blur
 * the next check.
 */
#include "engine/platform/touch_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

using Phase = TouchTracker::Phase;

int count_presses(const std::vector<InputEvent>& events) {
    // The rule tap handlers follow: a touch press, or a mouse press that was not made from a touch.
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const InputEvent& e) {
        return e.is_press() && (e.type == InputType::TouchPress || (e.type == InputType::MouseButton && !e.emulated));
    }));
}

TEST(TouchTracker, OneFingerDownIsOnePress) {
    TouchTracker t;
    std::vector<InputEvent> out;
    t.feed(987654321, Phase::Down, {10, 20}, out);
    EXPECT_EQ(count_presses(out), 1);
    // The emulated mouse still arrives for the widgets, marked as such.
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const InputEvent& e) {
        return e.type == InputType::MouseButton && e.pressed && e.emulated;
    }));
}

TEST(TouchTracker, FingersGetTheLowestFreeIndex) {
    TouchTracker t;
    std::vector<InputEvent> out;
    t.feed(500, Phase::Down, {0, 0}, out);
    t.feed(700, Phase::Down, {5, 5}, out);
    t.feed(500, Phase::Up, {0, 0}, out);
    out.clear();
    t.feed(900, Phase::Down, {9, 9}, out);
    // A fatal assert, because front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().type, InputType::TouchPress);
    EXPECT_EQ(out.front().index, 0);  // index 0 was freed, finger 700 keeps 1
    EXPECT_EQ(t.active_count(), 2);
}

TEST(TouchTracker, DragCarriesRelativeMotionAndOnlyFirstFingerMovesTheMouse) {
    TouchTracker t;
    std::vector<InputEvent> out;
    t.feed(1, Phase::Down, {10, 10}, out);
    t.feed(2, Phase::Down, {50, 50}, out);
    out.clear();
    t.feed(2, Phase::Motion, {53, 46}, out);
    // Exactly one event: finger 2 does not drive the mouse, so its motion must add no emulated
    // mouse event beside the drag.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputType::TouchDrag);
    EXPECT_EQ(out[0].index, 1);
    // Measured from the finger's previous position: 53 - 50 = 3 and 46 - 50 = -4.
    EXPECT_EQ(out[0].relative, glm::vec2(3, -4));
}

TEST(TouchTracker, StrayEventsAndReleaseAll) {
    TouchTracker t;
    std::vector<InputEvent> out;
    // Finger 42 never went down, so neither its release nor its motion may produce an event.
    t.feed(42, Phase::Up, {0, 0}, out);
    t.feed(42, Phase::Motion, {1, 1}, out);
    EXPECT_TRUE(out.empty());
    t.feed(1, Phase::Down, {0, 0}, out);
    t.feed(1, Phase::Down, {0, 0}, out);  // repeated down is ignored
    // The vector holds the output of both Downs here, so a press from the repeat would make this
    // 2.
    EXPECT_EQ(count_presses(out), 1);
    out.clear();
    t.release_all(out);
    EXPECT_EQ(t.active_count(), 0);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                            [](const InputEvent& e) { return e.type == InputType::TouchPress && !e.pressed; }));
}

}  // namespace
}  // namespace engine
