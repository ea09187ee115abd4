#include "engine/platform/app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

class DeltaRecorder : public Node {
public:
    std::vector<double> deltas;
    int physics_steps = 0;
    void _process(double delta) override { deltas.push_back(delta); }
    void _physics_process(double) override { ++physics_steps; }
};

struct RunResult {
    std::vector<double> deltas;
    int physics_steps = 0;
};

RunResult run_fixed(int fps, int frames, std::chrono::microseconds render_cost) {
    AppOptions o;
    o.headless = true;
    o.fixed_fps = fps;
    o.quit_after = frames;
    App app(o);
    EXPECT_TRUE(app.init(nullptr));
    SceneTree tree;
    auto* rec = tree.get_root()->add_child(std::make_unique<DeltaRecorder>());
    int frame = 0;
    tree.render_hook = [&](const SceneTree&) {
        if (++frame % 2 == 0) std::this_thread::sleep_for(render_cost);  // an uneven, slow renderer
    };
    EXPECT_EQ(app.run(tree), 0);
    return {rec->deltas, rec->physics_steps};
}

// With a fixed frame rate, what a frame sees never depends on how long the machine took to draw it:
// a slow renderer and a fast one step the game identically.
TEST(App, FixedFrameRateIgnoresTheWallClock) {
    const RunResult fast = run_fixed(30, 12, std::chrono::microseconds(0));
    const RunResult slow = run_fixed(30, 12, std::chrono::microseconds(4000));
    ASSERT_EQ(fast.deltas.size(), 12u);
    EXPECT_EQ(fast.deltas, slow.deltas);
    EXPECT_EQ(fast.physics_steps, slow.physics_steps);
    for (double d : fast.deltas) EXPECT_DOUBLE_EQ(d, 1.0 / 30.0);
    EXPECT_EQ(fast.physics_steps, 24);  // two 60 Hz steps per 30 fps frame
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(App, OpenUrlTakesOnlyWebAddresses) {
    AppOptions o;
    o.headless = true;
    App app(o);
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "https://", "https://a b",
                            "http://example.org"}) {
        EXPECT_FALSE(app.open_url(url)) << url;
    }
    EXPECT_FALSE(app.open_url("https://example.org/licence"));  // headless: nothing to open it with
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(App, HeadlessViewportResizes) {
    AppOptions o;
    o.headless = true;
    App app(o);
    ASSERT_TRUE(app.init(nullptr));
    EXPECT_EQ(app.viewport_size(), Vector2i(1280, 720));
    app.set_window_size({2400, 1080});
    EXPECT_EQ(app.viewport_size(), Vector2i(2400, 1080));
    app.set_window_size({0, 100000});
    EXPECT_EQ(app.viewport_size(), Vector2i(1, 16384));
}

}  // namespace
}  // namespace engine
