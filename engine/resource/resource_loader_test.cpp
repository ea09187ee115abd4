/*
 * Drives the static ResourceLoader against real files in a temporary asset folder and checks path
 * lookup, caching, background loads, failures and folder listing. The fixture builds the folder
 * and points the loader at it; each test then writes its files, loads or requests them, and polls
 * through settle() where a worker is involved. Small importers registered by the tests stand in
 * for slow, throwing or endless decoders, with promises holding a load at a known point instead of
 * timing. The loader's state is shared by the whole process and TearDown resets only the asset
 * folder, so each custom extension is used by one test only.
 */
#include "engine/resource/resource_loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/core/user_files.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/gltf_test_fixture.h"
#include "engine/resource/packed_scene.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A crate: one named node with a mesh and a material "Wood".
void write_crate(const fs::path& file) {
    // The builder hands out indices that later calls refer to: the material index goes into the
    // triangle mesh, and the mesh index is stored on the node.
    test::GltfFixture f;
    const int m = f.triangle("crate", f.material("Wood", {0.5, 0.3, 0.1, 1.0}));
    const int n = f.node("Crate");
    f.model.nodes[size_t(n)].mesh = m;
    f.scene({n});
    // A failed ASSERT leaves only this helper; the calling test carries on and fails at its first
    // load of the file.
    ASSERT_TRUE(f.write(file));
}

// Waits until the request leaves InProgress (the worker always finishes; no clock involved).
LoadStatus settle(const std::string& path) {
    // Polling also does the main-thread part of the load, so once Loaded comes back the upload
    // hook has run. Call it from the test's own thread. A path that was never requested gives
    // InvalidResource and ends the loop at once.
    LoadStatus s;
    while ((s = ResourceLoader::load_threaded_get_status(path)) == LoadStatus::InProgress) std::this_thread::yield();
    return s;
}

class ResourceLoaderTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folders.
    // root must be declared before assets, since members are initialised in that order.
    fs::path root = fs::temp_directory_path() / ("bf_loader_" + std::to_string(getpid()));
    fs::path assets = root / "assets";

    void SetUp() override {
        // Creates root, assets and props in one call; the tests write straight into them.
        fs::create_directories(assets / "props");
        ResourceLoader::set_asset_dir(assets);
    }
    void TearDown() override {
        // An empty path puts the default asset folder back, so the loader no longer points at the
        // folder deleted next.
        ResourceLoader::set_asset_dir({});
        fs::remove_all(root);
    }
};

TEST_F(ResourceLoaderTest, PathsResolveWithImpliedExtensionsInOrder) {
    write_crate(assets / "props/crate.gltf");
    write_crate(assets / "props/both.gltf");
    write_crate(assets / "props/both.glb");
    struct Row {
        const char* path;
        const char* resolved;
    };
    const Row rows[] = {
        {"assets/props/crate", "assets/props/crate.gltf"},
        {"assets/props/both", "assets/props/both.glb"},  // .glb wins over .gltf
        {"assets/props/crate.gltf", "assets/props/crate.gltf"},
        {"assets/props/crate.glb", ""},  // an explicit extension is not swapped
        {"assets/props/none", ""},
        {"", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ResourceLoader::resolve(r.path), r.resolved) << r.path;
        // The expected answer comes from the first character of the resolved path: "" starts with
        // the terminator, so exists() must be false for that row.
        EXPECT_EQ(ResourceLoader::exists(r.path), *r.resolved != '\0') << r.path;
    }
    // globalize_path only builds the path; x.glb is never written. The second case lacks the
    // assets/ prefix, so it lands beside the asset folder, in root.
    EXPECT_EQ(ResourceLoader::globalize_path("assets/props/x.glb"), assets / "props/x.glb");
    EXPECT_EQ(ResourceLoader::globalize_path("scenes/main"), root / "scenes/main");
    EXPECT_FALSE(ResourceLoader::load("assets/props/none"));
}

TEST_F(ResourceLoaderTest, CacheHoldsWhileReferencedAndInstancesShareData) {
    write_crate(assets / "props/crate.glb");
    // This pointer keeps the scene alive. The cache holds weak references, so without it the next
    // load could decode again and return a different object.
    auto scene = ResourceLoader::load_as<PackedScene>("assets/props/crate");
    ASSERT_TRUE(scene);
    // Loaded without the extension above and with it here: both spellings must reach the same
    // cache entry.
    EXPECT_EQ(ResourceLoader::load_as<PackedScene>("assets/props/crate.glb"), scene);
    EXPECT_FALSE(ResourceLoader::load("assets/props/crate").as<Texture>());  // wrong kind: null

    std::unique_ptr<Node> a = scene->instantiate();
    std::unique_ptr<Node> b = scene->instantiate();
    auto* ma = a->get_node_as<MeshInstance3D>("Crate");
    auto* mb = b->get_node_as<MeshInstance3D>("Crate");
    ASSERT_TRUE(ma && mb);
    // Each instance has its own nodes, while the mesh behind them is one shared object.
    EXPECT_NE(ma, mb);
    EXPECT_EQ(ma->mesh, mb->mesh);
    // The source path carries the resolved extension, although the scene was asked for without it.
    EXPECT_EQ(get_scene_source_path(b.get()), "assets/props/crate.glb");
    // Soaking the shared material shows on both copies.
    auto wood = std::dynamic_pointer_cast<StandardMaterial>(ma->get_active_material(0));
    ASSERT_TRUE(wood);
    EXPECT_EQ(wood->name, "Wood");
    // Written through the first instance and read back through the second, which works only if
    // both point to one material.
    wood->roughness = 0.1f;
    EXPECT_FLOAT_EQ(std::static_pointer_cast<StandardMaterial>(mb->get_active_material(0))->roughness, 0.1f);

    // Once nothing holds it, the next load decodes a fresh copy.
    ma = mb = nullptr;
    // Every owner has to go before the cache entry can expire: both instances, the material and
    // the scene itself.
    a.reset();
    b.reset();
    wood.reset();
    scene.reset();
    EXPECT_FALSE(ResourceLoader::get_cached("assets/props/crate"));
    auto again = ResourceLoader::load_as<PackedScene>("assets/props/crate");
    ASSERT_TRUE(again);
    // Roughness 1.0 instead of the 0.1 written earlier shows that the file was decoded again and
    // the edited material was not reused.
    EXPECT_FLOAT_EQ(std::static_pointer_cast<StandardMaterial>(again->get_materials()[0])->roughness, 1.0f);
}

TEST_F(ResourceLoaderTest, BackgroundRequestReportsProgressThenLoaded) {
    // The importer waits on this gate in the worker, so the request stays InProgress until
    // set_value() and the checks in between cannot race. The future is shared because the lambda
    // is stored in a std::function, which needs a copyable callable, and std::future can only be
    // moved.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    ResourceLoader::add_importer({".slow"}, [gate](const fs::path&, const std::string&) -> ImportResult {
        gate.wait();
        return {std::make_shared<std::string>("done"), LoadError::Ok, {}};
    });
    // The file has to exist or the request returns FileNotFound; the importer ignores its content.
    ASSERT_TRUE(write_file_atomic(assets / "big.slow", "x"));
    int uploads = 0;
    // A plain int is enough because the hook runs on the main thread. The hook refers to this
    // local, so it is cleared at the end of the test.
    ResourceLoader::set_upload_hook([&](const ResourceRef&) { ++uploads; });

    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/big.slow"), LoadStatus::InvalidResource);
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/big.slow"), LoadError::Ok);
    EXPECT_EQ(ResourceLoader::load_threaded_request("assets/big.slow"), LoadError::Ok);  // already under way
    // Starts at -1 so that reading 0 proves the status call wrote the value.
    float progress = -1.0f;
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/big.slow", &progress), LoadStatus::InProgress);
    EXPECT_FLOAT_EQ(progress, 0.0f);
    EXPECT_EQ(uploads, 0);
    release.set_value();
    EXPECT_EQ(settle("assets/big.slow"), LoadStatus::Loaded);
    // Asking again after Loaded must not finish the load a second time, which the upload count of
    // 1 confirms.
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/big.slow", &progress), LoadStatus::Loaded);
    EXPECT_FLOAT_EQ(progress, 1.0f);
    EXPECT_EQ(uploads, 1);  // the main thread finished it once
    // The fetch forgets the request, so the next status is InvalidResource, but r still holds the
    // object and keeps it cached.
    ResourceRef r = ResourceLoader::load_threaded_get("assets/big.slow");
    ASSERT_TRUE(r.as<std::string>());
    EXPECT_EQ(*r.as<std::string>(), "done");
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/big.slow"), LoadStatus::InvalidResource);
    // Held, so a new request is served from the cache.
    EXPECT_EQ(ResourceLoader::load_threaded_request("assets/big.slow", true), LoadError::Ok);
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/big.slow"), LoadStatus::Loaded);
    // ResourceRef equality compares pointers, so this demands the very same object, not another
    // string reading "done".
    EXPECT_EQ(ResourceLoader::load_threaded_get("assets/big.slow"), r);
    ResourceLoader::set_upload_hook(nullptr);
}

TEST_F(ResourceLoaderTest, BrokenOrMissingFilesFailWithoutThrowing) {
    ASSERT_TRUE(write_file_atomic(assets / "props/broken.glb", "glTF but not really"));
    ASSERT_TRUE(write_file_atomic(assets / "props/odd.xyz", "?"));
    // A missing file and an unknown extension are both refused at the request. The broken file is
    // accepted, because its fault shows only when it is decoded.
    EXPECT_EQ(ResourceLoader::load_threaded_request("assets/props/missing"), LoadError::FileNotFound);
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/props/missing"), LoadStatus::InvalidResource);
    EXPECT_EQ(ResourceLoader::load_threaded_request("assets/props/odd.xyz"), LoadError::FileUnrecognized);
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/props/broken"), LoadError::Ok);
    EXPECT_EQ(settle("assets/props/broken"), LoadStatus::Failed);
    // Read the reason before the fetch, which forgets the request along with its failure.
    EXPECT_FALSE(ResourceLoader::get_load_failure("assets/props/broken").empty());
    EXPECT_FALSE(ResourceLoader::load_threaded_get("assets/props/broken"));
    // An importer that throws is stopped at the loader.
    ResourceLoader::add_importer(
        {"THROW"}, [](const fs::path&, const std::string&) -> ImportResult { throw std::runtime_error("boom"); });
    ASSERT_TRUE(write_file_atomic(assets / "x.throw", "1"));
    EXPECT_FALSE(ResourceLoader::load("assets/x.throw"));
}

TEST_F(ResourceLoaderTest, RequestsWithoutSubThreadsRunOneAtATime) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Atomic because a worker writes it while the test thread reads it.
    std::atomic<bool> second_started{false};
    ResourceLoader::add_importer({".gate"}, [gate](const fs::path&, const std::string&) -> ImportResult {
        gate.wait();
        return {std::make_shared<int>(1), LoadError::Ok, {}};
    });
    ResourceLoader::add_importer({".mark"}, [&second_started](const fs::path&, const std::string&) -> ImportResult {
        second_started = true;
        return {std::make_shared<int>(2), LoadError::Ok, {}};
    });
    ResourceLoader::add_importer({".quick"}, [](const fs::path&, const std::string&) -> ImportResult {
        return {std::make_shared<int>(3), LoadError::Ok, {}};
    });
    for (const char* f : {"a.gate", "b.mark", "c.quick"}) ASSERT_TRUE(write_file_atomic(assets / f, "x"));
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/a.gate"), LoadError::Ok);
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/b.mark"), LoadError::Ok);
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/c.quick", true), LoadError::Ok);
    // The warm load passes the blocked one; the second plain request waits for the first.
    EXPECT_EQ(settle("assets/c.quick"), LoadStatus::Loaded);
    // b.mark queues behind a.gate, which is still blocked, so its importer cannot have started. A
    // queued request already reports InProgress.
    EXPECT_FALSE(second_started);
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("assets/b.mark"), LoadStatus::InProgress);
    // Open the gate before fetching: b.mark waits for a.gate, so load_threaded_get would otherwise
    // block forever.
    release.set_value();
    // Fetched in a different order from the requests; a finished load waits until its own path is
    // fetched.
    EXPECT_EQ(*ResourceLoader::load_threaded_get("assets/b.mark").as<int>(), 2);
    EXPECT_EQ(*ResourceLoader::load_threaded_get("assets/a.gate").as<int>(), 1);
    EXPECT_EQ(*ResourceLoader::load_threaded_get("assets/c.quick").as<int>(), 3);
}

TEST_F(ResourceLoaderTest, MainThreadImportersRunWhenTheMainThreadFinishes) {
    // A default id matches no running thread, so the later comparison also proves that the
    // importer ran. It needs no lock, as the importer runs on this thread.
    std::thread::id ran_on;
    ResourceLoader::add_importer(
        {".face"},
        [&ran_on](const fs::path&, const std::string&) -> ImportResult {
            ran_on = std::this_thread::get_id();
            return {std::make_shared<int>(7), LoadError::Ok, {}};
        },
        /*main_thread=*/true);
    ASSERT_TRUE(write_file_atomic(assets / "ui.face", "x"));
    // Asking for sub-threads does not move a main-thread importer to a worker; it runs inside the
    // status calls made by settle().
    ASSERT_EQ(ResourceLoader::load_threaded_request("assets/ui.face", true), LoadError::Ok);
    // Another spelling of the same file shares the request.
    ASSERT_EQ(ResourceLoader::load_threaded_request(ResourceLoader::globalize_path("assets/ui.face").string()),
              LoadError::Ok);
    EXPECT_EQ(settle("assets/ui.face"), LoadStatus::Loaded);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    // Pointers are compared, so decoding once per spelling would fail here even though both ints
    // would be 7.
    EXPECT_EQ(ResourceLoader::load_threaded_get("assets/ui.face"),
              ResourceLoader::load_threaded_get(ResourceLoader::globalize_path("assets/ui.face").string()));
}

TEST_F(ResourceLoaderTest, ManyRequestsWithAndWithoutSubThreadsAllLoad) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        const std::string p = "assets/props/crate" + std::to_string(i);
        write_crate(ResourceLoader::globalize_path(p + ".glb"));
        paths.push_back(p);
        // Even numbers ask for sub-threads and odd ones do not, so six warm loads run alongside
        // six that go one at a time.
        ASSERT_EQ(ResourceLoader::load_threaded_request(p, i % 2 == 0), LoadError::Ok);
    }
    for (const std::string& p : paths) {
        EXPECT_EQ(settle(p), LoadStatus::Loaded) << p;
        EXPECT_TRUE(ResourceLoader::load_threaded_get(p).as<PackedScene>()) << p;
    }
}

// Quitting (the loader's end at exit) while an importer never returns: the process still ends,
// leaving the stuck load behind, instead of waiting on it for good.
TEST_F(ResourceLoaderTest, QuittingDoesNotWaitOnALoadThatNeverEnds) {
    // The child runs this test again from the start, so SetUp gives it a folder named after its
    // own process id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, with a loader of its own
    // Passes only if the child exits with code 0 and its error output contains "did not end".
    // Codes 2 and 3 mark a failed setup, and _Exit leaves without running the loader's shutdown.
    // The child deletes its folder itself, since std::exit skips TearDown.
    EXPECT_EXIT(
        {
            static std::atomic<bool> entered{false};
            ResourceLoader::add_importer({".stuck"}, [](const fs::path&, const std::string&) -> ImportResult {
                // Set from inside the importer, so the exit begins while the load is truly running
                // and not just queued. The flag is static because the worker may still be alive
                // during the exit.
                entered = true;
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
            if (!write_file_atomic(assets / "never.stuck", "x")) std::_Exit(2);
            if (ResourceLoader::load_threaded_request("assets/never.stuck") != LoadError::Ok) std::_Exit(3);
            while (!entered) std::this_thread::yield();
            fs::remove_all(root);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "did not end");
}

TEST_F(ResourceLoaderTest, ListsFoldersFromTheManifestWithPackedSuffixesStripped) {
    write_crate(assets / "props/b.glb");
    write_crate(assets / "props/a.glb");
    // No manifest: the folder itself, sorted.
    EXPECT_EQ(ResourceLoader::list_dir("assets/props"), (std::vector<std::string>{"a.glb", "b.glb"}));
    // Once a manifest exists it replaces the look at the disk: neither z.glb nor the sky folder is
    // ever created, and b.glb is on disk but not listed.
    ASSERT_TRUE(write_file_atomic(assets / ASSET_MANIFEST_NAME,
                                  "# listing\nprops/z.glb.import\nprops/a.glb\r\nprops/sub/deep.glb\n\nsky/x.hdr\n"));
    ResourceLoader::reload_manifest();
    // Of the props lines, z.glb.import loses its suffix, a.glb loses its carriage return, and
    // sub/deep.glb is left out because it lies one folder deeper. z stays before a, as in the
    // manifest, and the trailing slash on the folder makes no difference.
    EXPECT_EQ(ResourceLoader::list_dir("assets/props/"), (std::vector<std::string>{"z.glb", "a.glb"}));
    EXPECT_EQ(ResourceLoader::list_dir("assets/sky"), (std::vector<std::string>{"x.hdr"}));
    EXPECT_TRUE(ResourceLoader::list_dir("assets/none").empty());
}

TEST_F(ResourceLoaderTest, ImagesShadersAndRegisteredScenes) {
    Image img(2, 1, ImageFormat::RGBA8);
    img.set_pixel(1, 0, Color(1, 0, 0, 1));
    ASSERT_TRUE(img.save_png((assets / "tex.png").string()));
    // A 2x1 Radiance file, flat scanline: (1, 1, 1) and (0.5, 0, 0) in RGBE.
    std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
    // The length 8 is needed because the data contains zero bytes; without it the string would
    // stop after five. Each channel is mantissa / 256 * 2^(exponent - 128): 128 / 256 * 2 = 1.0
    // for the first pixel and 128 / 256 * 1 = 0.5 for the second.
    hdr += std::string("\x80\x80\x80\x81\x80\x00\x00\x80", 8);
    ASSERT_TRUE(write_file_atomic(assets / "sky.hdr", hdr));
    ASSERT_TRUE(write_file_atomic(assets / "water.glsl",
                                  "uniform float depth = 1.0;\nvoid fragment() { ALBEDO = vec3(depth); }\n"));

    auto tex = ResourceLoader::load_as<Texture>("assets/tex.png");
    ASSERT_TRUE(tex && tex->image);
    EXPECT_EQ(tex->get_width(), 2);
    EXPECT_FLOAT_EQ(tex->image->get_pixel(1, 0).r, 1.0f);
    auto sky = ResourceLoader::load_as<Texture>("assets/sky.hdr");
    ASSERT_TRUE(sky && sky->image);
    EXPECT_EQ(sky->image->get_format(), ImageFormat::RGBAF);
    // The tolerance leaves room for decoders that add half a step to the mantissa: 128.5 / 256 * 2
    // is about 1.004.
    EXPECT_NEAR(sky->image->get_pixel(0, 0).r, 1.0f, 0.02f);
    EXPECT_NEAR(sky->image->get_pixel(1, 0).r, 0.5f, 0.02f);
    auto shader = ResourceLoader::load_as<Shader>("assets/water.glsl");
    ASSERT_TRUE(shader);
    // The source text never says "water", so the name has to come from the file name.
    EXPECT_EQ(shader->name, "water");
    EXPECT_TRUE(shader->find_uniform("depth"));

    auto main = std::make_shared<PackedScene>();
    // With a factory the scene needs no file: instantiate() gets its root node from this function.
    main->factory = [] { return std::make_unique<Node>("Main"); };
    ResourceLoader::register_resource("scenes/main", main);
    EXPECT_TRUE(ResourceLoader::exists("scenes/main"));
    std::unique_ptr<Node> n = ResourceLoader::load_as<PackedScene>("scenes/main")->instantiate();
    EXPECT_EQ(n->get_name(), "Main");
    // A null resource withdraws the registration. The path then falls back to files, and none
    // exists there. Without this the scene would stay registered after the test.
    ResourceLoader::register_resource("scenes/main", {});
    EXPECT_FALSE(ResourceLoader::exists("scenes/main"));
}

}  // namespace
}  // namespace engine
