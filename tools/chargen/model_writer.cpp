/*
 * Builds one binary glTF from a character's rig, painted materials, skinned meshes and sampled
 * clips. Buffer data goes through a single GltfWriter, and the tables of the model refer to each
 * other by index, so the order of the steps matters. Materials come first because the surfaces
 * look theirs up by name; the root and joints come next because the skin and the animation
 * channels work out a joint's node number from its bone number. The meshes then hang beside the
 * skeleton under the root, and the clips are added last.
 */
#include "tools/chargen/model_writer.h"

#include <map>

#include "tools/chargen/textures.h"
#include "tools/common/gltf_writer.h"

#include "engine/resource/tinygltf_config.h"

namespace chargen {

using engine::Quaternion;
using engine::Vector3;

namespace {

// Byte sizes for uvs, bones and weights are worked out from the position count, so those arrays
// must hold at least one entry per vertex.
int add_primitive_arrays(tools::GltfWriter& pk, const engine::SurfaceArrays& a, tinygltf::Primitive& p) {
    const size_t n = a.positions.size();
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.attributes["POSITION"] = pk.add_vec3s(a.positions, true, TINYGLTF_TARGET_ARRAY_BUFFER);
    p.attributes["NORMAL"] = pk.add_vec3s(a.normals, false, TINYGLTF_TARGET_ARRAY_BUFFER);
    // Tangents are optional: a surface without exactly one per vertex is written without the
    // attribute.
    if (a.tangents.size() == n)
        p.attributes["TANGENT"] = pk.add_accessor(pk.add_view(a.tangents.data(), n * sizeof(engine::Vector4), TINYGLTF_TARGET_ARRAY_BUFFER),
                                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
    p.attributes["TEXCOORD_0"] = pk.add_accessor(pk.add_view(a.uvs.data(), n * sizeof(engine::Vector2), TINYGLTF_TARGET_ARRAY_BUFFER),
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
    p.attributes["JOINTS_0"] =
        pk.add_accessor(pk.add_view(a.bones.data(), n * sizeof(std::array<uint16_t, 4>), TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, n);
    p.attributes["WEIGHTS_0"] = pk.add_accessor(pk.add_view(a.weights.data(), n * sizeof(engine::Vector4), TINYGLTF_TARGET_ARRAY_BUFFER),
                                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
    p.indices = pk.add_accessor(pk.add_view(a.indices.data(), a.indices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, a.indices.size());
    return int(n);
}

}  // namespace

std::vector<uint8_t> write_model(const ModelParts& parts) {
    const Rig& rig = *parts.rig;
    tools::GltfWriter pk;
    tinygltf::Model& m = pk.model();
    m.asset.generator = "brinefall chargen";

    // Materials, each with its own painted texture; a normal map named by a material is embedded too.
    std::map<std::string, int> material_index;
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    m.samplers.push_back(sampler);
    // Embeds a PNG in the buffer and returns its texture index, which is what a material refers
    // to, not the image index.
    auto add_image = [&](const std::string& name, const std::vector<uint8_t>& png) {
        tinygltf::Image img;
        img.name = name;
        img.mimeType = "image/png";
        img.bufferView = pk.add_view(png.data(), png.size());
        m.images.push_back(img);
        tinygltf::Texture tex;
        tex.sampler = 0;
        tex.source = int(m.images.size()) - 1;
        m.textures.push_back(tex);
        return int(m.textures.size()) - 1;
    };
    for (const MaterialSpec& spec : parts.materials) {
        tinygltf::Material g;
        g.name = spec.name;
        // The factor multiplies the texture, so white leaves the painted colours as they are.
        g.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
        // Set explicitly because glTF takes a missing metallic factor as 1, full metal.
        g.pbrMetallicRoughness.metallicFactor = 0.0;
        g.pbrMetallicRoughness.roughnessFactor = spec.roughness;
        g.pbrMetallicRoughness.baseColorTexture.index = add_image(spec.name, encode(paint_albedo(spec, parts.brow)));
        // With MASK a texel is either dropped (alpha under the cutoff) or fully opaque, so the
        // cards need no depth sorting.
        if (spec.cards) {
            g.alphaMode = "MASK";
            g.alphaCutoff = 0.42;
            g.doubleSided = true;
        }
        if (!spec.normal_map.empty()) {
            tinygltf::Image img;
            img.name = spec.normal_map;
            // The image holds only a relative URI and no buffer view, so the map's file has to lie
            // beside the model.
            img.uri = spec.normal_map;
            m.images.push_back(img);
            tinygltf::Texture tex;
            tex.sampler = 0;
            tex.source = int(m.images.size()) - 1;
            m.textures.push_back(tex);
            g.normalTexture.index = int(m.textures.size()) - 1;
        }
        m.materials.push_back(g);
        // Surfaces find their material by this name; if two specs share one, both are written but
        // the later one is used.
        material_index[spec.name] = int(m.materials.size()) - 1;
    }

    // Nodes: the top node, then the joints (parents first), then the two meshes.
    pk.add_node({.name = parts.name});  // the scene's one root
    // The root is node 0, so bone i is node i + 1. Nothing else may be added before or between the
    // joints, or the skin and channels would point at the wrong nodes.
    const int first_joint = 1;
    for (size_t i = 0; i < rig.bones.size(); ++i) {
        const Bone& b = rig.bones[i];
        tinygltf::Node n;
        n.name = b.name;
        // Rest positions are in model space while a node's translation is relative to its parent.
        // Joints have no rest rotation, so a subtraction is enough: a parent at height 1.0 and a
        // child at 1.4 give 0.4.
        const Vector3 off = b.parent >= 0 ? b.rest - rig.bones[size_t(b.parent)].rest : b.rest;
        n.translation = {off.x, off.y, off.z};
        m.nodes.push_back(n);
        // The parent's node must already exist, hence parents first: bone 3 with parent 2 is node
        // 4, added to the children of node 3.
        if (b.parent >= 0) m.nodes[size_t(first_joint + b.parent)].children.push_back(first_joint + int(i));
        else m.nodes[0].children.push_back(first_joint + int(i));
    }

    tinygltf::Skin skin;
    skin.name = "Armature";
    std::vector<float> ibm;
    for (size_t i = 0; i < rig.bones.size(); ++i) {
        skin.joints.push_back(first_joint + int(i));
        const Vector3 r = rig.bones[i].rest;
        // Column-major, with the translation in the last four values. As the rest pose has no
        // rotation, the inverse bind is just a move by minus the rest position.
        const float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -r.x, -r.y, -r.z, 1};
        ibm.insert(ibm.end(), mat, mat + 16);
    }
    skin.inverseBindMatrices = pk.add_accessor(pk.add_view(ibm.data(), ibm.size() * sizeof(float)), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                               TINYGLTF_TYPE_MAT4, rig.bones.size());
    skin.skeleton = first_joint;
    m.skins.push_back(skin);

    auto add_mesh_node = [&](const engine::Mesh& mesh, const std::string& name, const std::vector<BlendShape>* shapes) {
        tinygltf::Mesh g;
        g.name = name;
        for (int s = 0; s < mesh.get_surface_count(); ++s) {
            const engine::Surface& surf = mesh.surface(s);
            tinygltf::Primitive p;
            add_primitive_arrays(pk, surf.arrays, p);
            auto mi = material_index.find(surf.name);
            // A surface with no matching material gets -1, which leaves it on glTF's default
            // material.
            p.material = mi == material_index.end() ? -1 : mi->second;
            // Each surface receives the whole delta list of each shape, and glTF wants as many
            // deltas as vertices, so a mesh with shapes should have one surface.
            if (shapes)
                for (const BlendShape& bs : *shapes) p.targets.push_back({{"POSITION", pk.add_vec3s(bs.deltas, true, TINYGLTF_TARGET_ARRAY_BUFFER)}});
            g.primitives.push_back(std::move(p));
        }
        if (shapes && !shapes->empty()) {
            // All shapes start at zero, the neutral face. glTF has no field for shape names, so
            // they go in extras under the customary "targetNames" key.
            g.weights.assign(shapes->size(), 0.0);
            tinygltf::Value::Array names;
            for (const BlendShape& bs : *shapes) names.emplace_back(bs.name);
            tinygltf::Value::Object extras;
            extras["targetNames"] = tinygltf::Value(names);
            g.extras = tinygltf::Value(extras);
        }
        m.meshes.push_back(std::move(g));
        tinygltf::Node n;
        n.name = name;
        n.mesh = int(m.meshes.size()) - 1;
        n.skin = 0;
        m.nodes.push_back(n);
        m.nodes[0].children.push_back(int(m.nodes.size()) - 1);
    };
    add_mesh_node(parts.meshes->body, "Body", nullptr);
    add_mesh_node(parts.meshes->face, "Face", &parts.meshes->shapes);

    // Clips: one sampler per moving bone; the pelvis always carries its travel.
    const int pelvis = rig.find(Role::Pelvis);
    for (const Clip& clip : *parts.clips) {
        tinygltf::Animation anim;
        anim.name = clip.name;
        std::vector<float> times;
        for (size_t i = 0; i < clip.frames.size(); ++i) times.push_back(float(i) / clip.fps);
        // All channels of a clip share this one time track. times.back() needs at least one frame.
        const int input = pk.add_accessor(pk.add_view(times.data(), times.size() * sizeof(float)), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                          TINYGLTF_TYPE_SCALAR, times.size(), {0.0}, {double(times.back())});
        auto channel = [&](int bone, const char* path, int output) {
            tinygltf::AnimationSampler s;
            s.input = input;
            s.output = output;
            s.interpolation = "LINEAR";
            anim.samplers.push_back(s);
            tinygltf::AnimationChannel c;
            c.sampler = int(anim.samplers.size()) - 1;
            c.target_node = first_joint + bone;
            c.target_path = path;
            anim.channels.push_back(c);
        };
        for (size_t b = 0; b < rig.bones.size(); ++b) {
            bool moves = false;
            // This tests for a turn away from rest, not for change over time, so a bone held bent
            // still gets a channel. Both w = 1 and w = -1 mean no rotation, and the tolerance
            // ignores turns under about 0.003 rad. A skipped bone stays at its node's rest
            // rotation.
            for (const Pose& f : clip.frames)
                if (std::abs(std::abs(f.local[b].w) - 1.0f) > 1e-6f) moves = true;
            if (!moves) continue;
            std::vector<float> q;
            Quaternion prev(1, 0, 0, 0);
            for (const Pose& f : clip.frames) {
                Quaternion r = f.local[b];
                if (glm::dot(r, prev) < 0.0f) r = -r;  // keep neighbours on the same side for interpolation
                prev = r;
                // glTF stores x, y, z, w, while the Quaternion constructor above takes w first.
                q.insert(q.end(), {r.x, r.y, r.z, r.w});
            }
            channel(int(b), "rotation",
                    pk.add_accessor(pk.add_view(q.data(), q.size() * sizeof(float)), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4,
                                    clip.frames.size()));
        }
        if (pelvis >= 0) {
            const Bone& pb = rig.bones[size_t(pelvis)];
            // An animated translation replaces the node's own, so the rest offset is added back
            // in. With default manners "walk" covers 1.15 m/s * 1.12 s = 1.288 m, so its last key
            // lies that far ahead of its first.
            const Vector3 base = pb.parent >= 0 ? pb.rest - rig.bones[size_t(pb.parent)].rest : pb.rest;
            std::vector<Vector3> t;
            for (const Pose& f : clip.frames) t.push_back(base + f.pelvis_offset);
            channel(pelvis, "translation", pk.add_vec3s(t, false, 0));
        }
        m.animations.push_back(std::move(anim));
    }

    return pk.to_glb();
}

}  // namespace chargen
