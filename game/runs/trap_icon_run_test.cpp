// The trap icon tool draws into the folder it is given and nowhere else: the four icons as
// 192-pixel pictures on a transparent background, each filling the square alike; with no folder it
// writes nothing, and never the asset folder the game reads its item pictures from. Drawn on an
// offscreen GL context; skipped without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/platform/gl_context.h"
#include "engine/render/image_decode.h"
#include "engine/render/renderer.h"
#include "game/frame/run_scene_test_util.h"
#include "game/runs/trap_icon_run.h"
#include "game/threats/traps.h"

namespace game {
namespace {

namespace fs = std::filesystem;

std::optional<engine::Image> read_png(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::decode_png(bytes);
}

// The share of the picture's width and height that the drawn (not transparent) pixels span.
float drawn_span(const engine::Image& img) {
    int x0 = img.get_width(), x1 = -1, y0 = img.get_height(), y1 = -1;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x)
            if (img.get_pixel(x, y).a > 0.1f) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return 0.0f;
    return float(std::max(x1 - x0 + 1, y1 - y0 + 1)) / float(img.get_width());
}

struct IconScene {
    engine::GlContext gl{1280, 720, engine::GlContextBuffers::game_window()};
    std::optional<test::RunScene> s;
    engine::Renderer renderer;
    bool ok = false;

    IconScene() {
        if (!gl.ok()) return;
        s.emplace();
        renderer.viewport_size = [] { return engine::Vector2i(64, 64); };
        if (!renderer.attach(s->tree, true)) return;
        s->tree.render_hook = [this](const engine::SceneTree&) { renderer.render_frame(); };
        ok = true;
    }
    ~IconScene() {
        if (ok) renderer.detach();
    }
    // Runs the tool with `folder` until it is done.
    void run(const std::string& folder) {
        auto run = std::make_unique<TrapIconRun>();
        run->main = s->m;
        run->run = "trapicons";
        run->out_dir = folder;
        s->m->add_child(std::move(run));
        s->run_for(2.5, 1.0 / 30.0);
    }
};

TEST(TrapIcons, TheFourIconsGoIntoTheFolderGivenAndFillTheSquareAlike) {
    IconScene scene;
    if (!scene.ok) GTEST_SKIP() << "no GL context";
    const fs::path dir = scene.s->user_dir.dir / "icons" / "nested";
    scene.run(dir.string());
    for (const char* id : Traps::KINDS) {
        const std::optional<engine::Image> img = read_png(dir / (std::string(id) + ".png"));
        ASSERT_TRUE(img) << id;
        EXPECT_EQ(img->get_width(), TrapIconRun::SIZE) << id;
        EXPECT_EQ(img->get_height(), TrapIconRun::SIZE) << id;
        EXPECT_LT(img->get_pixel(0, 0).a, 0.05f) << id << ": the background is transparent";
        const float span = drawn_span(*img);
        EXPECT_GT(span, 0.6f) << id << ": the camera's distance follows the model's size";
    }
}

TEST(TrapIcons, WithNoFolderNothingIsWrittenAndTheGamesItemPicturesAreLeftAlone) {
    IconScene scene;
    if (!scene.ok) GTEST_SKIP() << "no GL context";
    // The item pictures the bag and the craft wheel read, as the game finds them from where it runs.
    const fs::path items = fs::path("assets") / "ui" / "items";
    struct Was {
        bool exists;
        fs::file_time_type at;
    };
    std::vector<Was> before;
    for (const char* id : Traps::KINDS) {
        const fs::path f = items / (std::string(id) + ".png");
        std::error_code ec;
        const bool e = fs::exists(f, ec);
        before.push_back({e, e ? fs::last_write_time(f, ec) : fs::file_time_type{}});
    }
    scene.run("");
    for (size_t i = 0; i < Traps::KINDS.size(); ++i) {
        const fs::path f = items / (std::string(Traps::KINDS[i]) + ".png");
        std::error_code ec;
        const bool e = fs::exists(f, ec);
        EXPECT_EQ(e, before[i].exists) << f;
        if (e && before[i].exists) {
            EXPECT_EQ(fs::last_write_time(f, ec), before[i].at) << f;
        }
    }
}

}  // namespace
}  // namespace game
