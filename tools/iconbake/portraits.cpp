/*
 * Loads each survivor's model, aims the view at its head and saves the baked picture as a PNG.
 * bake_portraits walks the PORTRAITS table; for each row bake_portrait gives the baker the loaded
 * model and frame_portrait as the callback that sets the view. An empty image means failure, which
 * is counted without stopping the remaining portraits.
 */
#include "tools/iconbake/portraits.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/anim/skeleton_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"

namespace iconbake {

using engine::Vector3;

namespace {

std::unique_ptr<engine::Node3D> load_character(std::string_view model) {
    const std::string path = "assets/" + std::string(model);
    const auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
    if (!scene || !scene->can_instantiate()) return nullptr;
    std::unique_ptr<engine::Node> node = scene->instantiate();
    // Checked while node still owns the tree, so a root that is not a Node3D is freed on return;
    // release() runs only once the cast is known to hold.
    if (!dynamic_cast<engine::Node3D*>(node.get())) return nullptr;
    return std::unique_ptr<engine::Node3D>(static_cast<engine::Node3D*>(node.release()));
}

}  // namespace

bool frame_portrait(engine::Node3D& model, IconView& out) {
    bool found = false;
    Vector3 head(0.0f);
    model.for_each_descendant<engine::Skeleton3D>([&](engine::Skeleton3D* s) {
        // The first skeleton with a known head bone wins; later ones are passed over.
        if (found) return;
        int bone = s->find_bone("Bip01 Head");
        if (bone < 0) bone = s->find_bone("Head_M");
        if (bone < 0) return;
        // The bone's pose is relative to its skeleton, so the skeleton's global transform has to
        // carry it into world space.
        head = s->get_global_transform().xform(s->get_bone_global_pose(bone).origin);
        found = true;
    });
    if (!found) return false;
    // The characters face +z; the eye stands a little to their left and above the eyes' height.
    const Vector3 to_eye = glm::normalize(Vector3(0.3f, 0.1f, 1.0f));
    out.target = head + Vector3(0.0f, 0.03f, 0.0f);
    // Half the span over the tangent of half the lens angle: 0.31 / tan(12 degrees) puts the eye
    // about 1.46 m from the target.
    out.distance = PORTRAIT_SPAN * 0.5f / std::tan(PORTRAIT_FOV_DEG * 0.5f * 3.14159265f / 180.0f);
    out.eye = out.target + to_eye * out.distance;
    return true;
}

engine::Image bake_portrait(IconBaker& baker, const PortraitModel& p) {
    return baker.bake_posed(load_character(p.model), 1.2, frame_portrait, PORTRAIT_FOV_DEG);
}

int bake_portraits(IconBaker& baker, const std::string& out_dir, bool quiet) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    int failed = 0;
    for (const PortraitModel& p : PORTRAITS) {
        const engine::Image img = bake_portrait(baker, p);
        const std::string file = out_dir + "/" + std::string(p.id) + ".png";
        if (img.is_empty() || !img.save_png(file)) {
            std::fprintf(stderr, "iconbake: no portrait for %s (model %s)\n", std::string(p.id).c_str(), std::string(p.model).c_str());
            ++failed;
        } else if (!quiet) {
            std::printf("iconbake: %s\n", file.c_str());
        }
    }
    std::printf("iconbake: %zu portraits, %d failed\n", std::size(PORTRAITS), failed);
    return failed;
}

}  // namespace iconbake
