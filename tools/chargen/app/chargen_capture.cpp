// chargen_capture: draws the six character models side by side offscreen and saves the picture,
// for looking at the generator's output.
//
//     chargen_capture --assets <asset dir> --out row.png [--pose rest|clip] [--time 0.3] [--focus 0..5] [--hand | --body | --back]
//         [--shapes JawOpen,EyeBlinkLeft] [--clip run]
//
// With --pose clip each model plays "walk" (the stranded survivors their "sit" and "wave2"),
// stopped at --time seconds; --clip names one clip for every model that has it.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/anim/animation_player.h"
#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/renderer.h"
#include "engine/resource/gltf_importer.h"
#include "engine/resource/packed_scene.h"
#include "engine/scene/scene_tree.h"
#include "game/content/rig_bones.h"

int main(int argc, char** argv) {
    std::string assets, out = "characters.png", pose = "rest";
    double time = 0.3;
    int focus = -1;  // a model's face close up (0..5), or the whole row
    bool hand = false;  // with --focus: the model's left hand and shoulder instead of the face
    bool body = false;  // with --focus: the whole figure, from the front
    bool back = false;  // with --focus: the whole figure, from behind
    std::string shapes, only_clip;  // blend shapes set to full on every face, comma separated
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The flags without a value, anywhere on the line.
        if (!std::strcmp(a, "--hand") || !std::strcmp(a, "--body") || !std::strcmp(a, "--back")) {
            (a[2] == 'h' ? hand : a[3] == 'o' ? body : back) = true;
            continue;
        }
        if (i + 1 >= argc) break;
        const char* v = argv[++i];
        if (!std::strcmp(a, "--assets")) assets = v;
        else if (!std::strcmp(a, "--out")) out = v;
        else if (!std::strcmp(a, "--pose")) pose = v;
        else if (!std::strcmp(a, "--time")) time = std::atof(v);
        else if (!std::strcmp(a, "--focus")) focus = std::atoi(v);
        else if (!std::strcmp(a, "--shapes")) shapes = v;
        else if (!std::strcmp(a, "--clip")) only_clip = v;
    }
    if (assets.empty()) {
        std::fprintf(stderr, "usage: chargen_capture --assets <dir> --out <png> [--pose rest|clip] [--time s]\n");
        return 2;
    }
    constexpr int W = 1600, H = 560;
    engine::GlContext gl(W, H);
    if (!gl.ok()) return std::fprintf(stderr, "%s\n", gl.error.c_str()), 1;
    {
        engine::SceneTree tree;
        engine::Renderer renderer;
        renderer.viewport_size = [] { return engine::Vector2i(W, H); };
        if (!renderer.attach(tree, true)) return std::fprintf(stderr, "the GL device did not start\n"), 1;
        renderer.environment.ambient_color = engine::Color(0.45f, 0.47f, 0.5f);
        renderer.environment.background = engine::Color(0.55f, 0.6f, 0.66f, 1);
        auto* world = tree.get_root()->add_child(std::make_unique<engine::Node3D>("World"));
        auto* cam = world->add_child(std::make_unique<engine::Camera3D>("Cam"));
        cam->fov = 34.0f;
        cam->set_position({0, 1.3f, 9.0f});
        cam->look_at({0, 0.9f, 0});
        if (focus >= 0) {
            const float fx = -4.5f + 1.8f * float(focus);
            cam->set_position({fx + 0.25f, 1.68f, 0.7f});
            cam->look_at({fx, 1.6f, 0});
            if (hand) {
                cam->set_position({fx + 0.85f, 0.98f, 0.3f});
                cam->look_at({fx + 0.33f, 0.9f, 0});
            }
            if (body || back) {
                cam->set_position({fx + 0.9f, 1.3f, back ? -3.0f : 3.0f});
                cam->look_at({fx, 0.9f, 0});
            }
        }
        auto* sun = world->add_child(std::make_unique<engine::DirectionalLight3D>("Sun"));
        sun->set_position({2, 4, 5});
        sun->look_at({0, 0, 0});
        const std::string_view models[] = {game::rig::MODEL_SURVIVOR, game::rig::MODEL_LIFEGUARD, game::rig::MODEL_NURSE,
                                           game::rig::MODEL_LOOTER,   game::rig::MODEL_STRANDED_F, game::rig::MODEL_STRANDED_M};
        float x = -4.5f;
        for (std::string_view m : models) {
            std::string err;
            auto scene = engine::load_gltf_scene(assets + "/" + std::string(m) + ".glb", "assets/" + std::string(m), &err);
            if (!scene) return std::fprintf(stderr, "%s: %s\n", std::string(m).c_str(), err.c_str()), 1;
            auto node = scene->instantiate();
            auto* n3 = dynamic_cast<engine::Node3D*>(node.get());
            if (n3) n3->set_position({x, 0, 0});
            engine::Node* placed = world->add_child(std::move(node));
            if (pose == "clip") {
                auto* player = dynamic_cast<engine::AnimationPlayer*>(placed->find_child("AnimationPlayer"));
                std::string clip = m == game::rig::MODEL_STRANDED_F ? "sit" : m == game::rig::MODEL_STRANDED_M ? "wave2" : "walk";
                if (!only_clip.empty()) clip = only_clip;
                if (player && player->has_animation(clip)) {
                    player->play(clip, 0.0);
                    player->seek(time, true);
                    player->speed_scale = 0.0f;
                }
            }
            if (auto* face = dynamic_cast<engine::MeshInstance3D*>(placed->find_child(game::rig::FACE_MESH))) {
                size_t at = 0;
                while (at < shapes.size()) {
                    const size_t comma = std::min(shapes.find(',', at), shapes.size());
                    const int shape = face->find_blend_shape_by_name(shapes.substr(at, comma - at));
                    if (shape >= 0) face->set_blend_shape_value(shape, 1.0f);
                    at = comma + 1;
                }
            }
            x += 1.8f;
        }
        for (int i = 0; i < 3; ++i) tree.process_frame(1.0 / 60.0);
        if (!renderer.save_capture(out)) return std::fprintf(stderr, "could not save %s\n", out.c_str()), 1;
    }
    return 0;
}
