// Reads every generated character model back from its GLB file with tinygltf and checks what the
// game relies on: the bone names of its rig family and the finger chains, the 35 blend shapes on
// "Face", the clip names and that their loops close, the material name rules, the height and
// proportions, and that the walk's feet plant at a believable step rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation.h"
#include "engine/render/material.h"
#include "engine/resource/gltf_importer.h"
#include "game/content/rig_bones.h"
#include "tools/chargen/characters.h"

#include "engine/resource/tinygltf_config.h"

namespace {

using glm::quat;
using glm::vec3;
namespace rig = game::rig;

// A parsed model with two lookups that glTF does not provide directly: node index by name, and the
// parent of each node. Both are filled by load and hold indices into model.nodes.
struct Loaded {
    tinygltf::Model model;
    // If two nodes share a name, the later one replaces the earlier.
    std::map<std::string, int> node_by_name;
    std::vector<int> parent;
};

// A file that cannot be opened gives an empty vector and no error; SetUp turns that into the
// "missing" message. Binary mode keeps the bytes from being translated on platforms that convert
// line ends.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Parses GLB bytes and then builds the lookups. On a parse error it returns false with the text in
// err and leaves the lookups empty. Warnings are collected but do not fail the load.
bool load(const std::vector<uint8_t>& bytes, Loaded& out, std::string* err) {
    tinygltf::TinyGLTF loader;
    // The pictures are not looked at here; an external one (the jacket's normal map) is not read.
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                             void*) { return true; },
                          nullptr);
    std::string warn;
    if (!loader.LoadBinaryFromMemory(&out.model, err, &warn, bytes.data(), unsigned(bytes.size()))) return false;
    // glTF nodes list their children, while the tests walk from a bone up to the root, so the
    // links are reversed here. Nodes that are no one's child keep -1, which ends those walks.
    out.parent.assign(out.model.nodes.size(), -1);
    for (size_t i = 0; i < out.model.nodes.size(); ++i) {
        out.node_by_name[out.model.nodes[i].name] = int(i);
        for (int c : out.model.nodes[i].children) out.parent[size_t(c)] = int(i);
    }
    return true;
}

// Copies an accessor's elements out as T. T must match the stored component type and count
// exactly, and the elements must lie back to back, since no stride is applied: 100 vec3 positions
// are read as 1200 consecutive bytes. The copy also avoids any alignment demand on the buffer.
template <class T>
std::vector<T> read_accessor(const tinygltf::Model& m, int index) {
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const uint8_t* p = m.buffers[size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    std::vector<T> out(a.count);
    std::memcpy(out.data(), p, a.count * sizeof(T));
    return out;
}

// One animated channel; times and values run in parallel, with one value per key. Rotations keep
// glTF's x, y, z, w order, and translations leave w at zero.
struct Track {
    std::vector<float> times;
    std::vector<glm::vec4> values;  // xyz(w)
    // Tells sample whether to blend along the arc or in a straight line.
    bool rotation = false;
};

// Per clip: node → its rotation and translation tracks.
struct ClipTracks {
    float length = 0.0f;
    std::map<int, Track> rot, pos;
};

// Gathers the rotation and translation channels of each animation, keyed by target node. Channels
// of another kind are not stored, though their times still count toward the clip's length. Sampler
// interpolation modes are not consulted, because sample treats the keys as linear.
std::map<std::string, ClipTracks> read_clips(const tinygltf::Model& m) {
    std::map<std::string, ClipTracks> out;
    for (const tinygltf::Animation& a : m.animations) {
        ClipTracks& ct = out[a.name];
        for (const tinygltf::AnimationChannel& c : a.channels) {
            const tinygltf::AnimationSampler& s = a.samplers[size_t(c.sampler)];
            Track t;
            t.times = read_accessor<float>(m, s.input);
            // glTF key times increase, so the last key is the channel's end; the longest channel
            // sets the clip's length.
            ct.length = std::max(ct.length, t.times.back());
            if (c.target_path == "rotation") {
                t.values = read_accessor<glm::vec4>(m, s.output);
                t.rotation = true;
                ct.rot[c.target_node] = t;
            } else if (c.target_path == "translation") {
                for (const vec3& v : read_accessor<vec3>(m, s.output)) t.values.emplace_back(v, 0.0f);
                ct.pos[c.target_node] = t;
            }
        }
    }
    return out;
}

// Gives a track's value at a time, holding the first or last key outside the range. With keys at
// 0, 0.5 and 1 and a time of 0.75, the scan stops at i = 1 and u is 0.5. The two early returns
// ensure there is a key after i, and they also cover a track with one key.
glm::vec4 sample(const Track& t, float time) {
    if (time <= t.times.front()) return t.values.front();
    if (time >= t.times.back()) return t.values.back();
    size_t i = 0;
    while (t.times[i + 1] < time) ++i;
    const float u = (time - t.times[i]) / (t.times[i + 1] - t.times[i]);
    if (!t.rotation) return glm::mix(t.values[i], t.values[i + 1], u);
    const glm::vec4 a = t.values[i], b = t.values[i + 1];
    // glm's quaternion constructor takes w first while the track stores it last, hence the
    // reordering here and in the return below.
    const quat q = glm::slerp(quat(a.w, a.x, a.y, a.z), quat(b.w, b.x, b.y, b.z), u);
    return {q.x, q.y, q.z, q.w};
}

// The model-space position of a node at a clip time (the rest pose when `clip` is null).
vec3 node_position(const Loaded& L, int node, const ClipTracks* clip, float time) {
    vec3 pos(0.0f);
    quat rot(1, 0, 0, 0);
    // Starts at the node's own origin and carries that point out through each ancestor's frame.
    // For a child at (0,1,0) under a parent at (0,2,0) turned 90 degrees about z, the point is
    // (0,1,0) after the first pass and (-1,2,0) after the second. Scales and node matrices are not
    // read. A node of -1 skips the loop and gives the origin, so a misspelled bone name appears as
    // a point at zero.
    for (int n = node; n >= 0; n = L.parent[size_t(n)]) {
        const tinygltf::Node& nd = L.model.nodes[size_t(n)];
        vec3 t(0.0f);
        quat r(1, 0, 0, 0);
        if (nd.translation.size() == 3) t = vec3(nd.translation[0], nd.translation[1], nd.translation[2]);
        if (nd.rotation.size() == 4) r = quat(float(nd.rotation[3]), float(nd.rotation[0]), float(nd.rotation[1]), float(nd.rotation[2]));
        if (clip) {
            // A track replaces the rest value and is not added to it; a bone without a track keeps
            // its rest transform.
            if (auto it = clip->pos.find(n); it != clip->pos.end()) t = vec3(sample(it->second, time));
            if (auto it = clip->rot.find(n); it != clip->rot.end()) {
                const glm::vec4 v = sample(it->second, time);
                r = quat(v.w, v.x, v.y, v.z);
            }
        }
        // Walking up: the point so far is in this node's frame.
        pos = t + r * pos;
        rot = r * rot;
    }
    return pos;
}

// What the tests need to know about one model in advance. PrintTo makes googletest show the path
// in its messages where it would otherwise dump raw bytes.
struct Expect {
    std::string path;
    bool named_joint;
    bool stranded;
    friend void PrintTo(const Expect& e, std::ostream* os) { *os << e.path; }
};

// Must agree with characters(): the first flag is true where the family is NamedJoint, the second
// where stranded is set.
const std::vector<Expect> MODELS = {
    {std::string(rig::MODEL_SURVIVOR), true, false},    {std::string(rig::MODEL_LIFEGUARD), false, false},
    {std::string(rig::MODEL_NURSE), true, false},       {std::string(rig::MODEL_LOOTER), false, false},
    {std::string(rig::MODEL_STRANDED_F), false, true},  {std::string(rig::MODEL_STRANDED_M), false, true},
};

// Each test below runs once for each row of MODELS and loads the file anew, so no state passes
// between tests. The files come from the asset folder and are not built here, so after a change to
// the generator the models have to be written again before these results mean anything.
class CharacterModels : public ::testing::TestWithParam<Expect> {
protected:
    void SetUp() override {
        const std::vector<uint8_t> bytes = read_file(std::string(BF_ASSET_DIR) + "/" + GetParam().path + ".glb");
        // A fatal failure in SetUp keeps the test body from running on an empty model.
        ASSERT_FALSE(bytes.empty()) << "missing " << GetParam().path;
        std::string err;
        ASSERT_TRUE(load(bytes, L, &err)) << err;
    }
    bool has(const std::string& name) const { return L.node_by_name.count(name) > 0; }
    // Returns -1 for an unknown name; check it before using the result as an index.
    int node(const std::string& name) const { return has(name) ? L.node_by_name.at(name) : -1; }
    vec3 rest(const std::string& name) const { return node_position(L, node(name), nullptr, 0.0f); }
    // Lets the tests use one set of bone names, such as "L Hand", for both rig families.
    std::string game_bone(const std::string& g) const { return rig::bone_name(g, GetParam().named_joint); }
    Loaded L;
};

TEST_P(CharacterModels, BonesOfItsFamilyAndFingerChains) {
    const bool as = GetParam().named_joint;
    ASSERT_EQ(L.model.skins.size(), 1u);
    std::set<std::string> joints;
    // Names come from the skin's joint list and not from all nodes, so a bone that exists but is
    // not part of the skin counts as absent.
    for (int j : L.model.skins[0].joints) joints.insert(L.model.nodes[size_t(j)].name);
    for (auto g : rig::GAME_BONES) EXPECT_TRUE(joints.count(game_bone(std::string(g)))) << game_bone(std::string(g));
    // Exactly one of the two family roots may be present; a rig carrying both would fail here.
    EXPECT_EQ(joints.count(std::string(rig::AS_ROOT)), as ? 1u : 0u);
    EXPECT_EQ(joints.count(std::string(rig::BIP_ROOT)), as ? 0u : 1u);
    for (char side : {'L', 'R'})
        for (int f = 0; f < 5; ++f)
            for (int j = 0; j < (as ? rig::AS_FINGER_JOINTS : rig::BIP_FINGER_JOINTS); ++j) {
                // The families count joints differently: for the first joint, j = 0, one function
                // is given 1 and the other 0. The expected parent below follows the same shift.
                const std::string n = as ? rig::as_finger_bone(f, j + 1, side) : rig::bip_finger_bone(f, j, side);
                // Has to be fatal, since the next statement uses the node's index to look up its
                // parent.
                ASSERT_TRUE(joints.count(n)) << n;
                // Each joint hangs from the one before it (or from the wrist).
                const std::string parent = L.model.nodes[size_t(L.parent[size_t(node(n))])].name;
                const std::string expect = j == 0 ? game_bone(std::string(1, side) + " Hand")
                                                  : (as ? rig::as_finger_bone(f, j, side) : rig::bip_finger_bone(f, j - 1, side));
                EXPECT_EQ(parent, expect) << n;
            }
    if (as)
        for (auto b : rig::AS_FACE_BONES) EXPECT_TRUE(joints.count(std::string(b))) << b;
    else
        for (auto b : rig::BIP_EYE_BONES) EXPECT_TRUE(joints.count(std::string(b))) << b;
    EXPECT_TRUE(as || joints.count("Bip01 L Finger1")) << "the hand grip needs the left index finger";
}

TEST_P(CharacterModels, FaceCarriesAllBlendShapesOnTheirOwnSide) {
    const int face = node(std::string(rig::FACE_MESH));
    ASSERT_GE(face, 0);
    const tinygltf::Node& fn = L.model.nodes[size_t(face)];
    ASSERT_GE(fn.mesh, 0);
    EXPECT_EQ(fn.skin, 0) << "the face follows the head";
    const tinygltf::Mesh& mesh = L.model.meshes[size_t(fn.mesh)];
    // Morph targets have no names of their own in glTF. The list in the mesh's extras pairs with
    // the targets by index, so its length and its order both matter.
    ASSERT_TRUE(mesh.extras.Has("targetNames"));
    const tinygltf::Value& names = mesh.extras.Get("targetNames");
    const auto expect = rig::face_shape_names();
    ASSERT_EQ(names.ArrayLen(), expect.size());
    ASSERT_EQ(mesh.primitives.size(), 1u);
    const tinygltf::Primitive& prim = mesh.primitives[0];
    // The loop indexes names and targets together, so both counts are settled first.
    ASSERT_EQ(prim.targets.size(), expect.size());
    const std::vector<vec3> pos = read_accessor<vec3>(L.model, prim.attributes.at("POSITION"));
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(names.Get(int(i)).Get<std::string>(), expect[i]);
        const std::vector<vec3> d = read_accessor<vec3>(L.model, prim.targets[i].at("POSITION"));
        ASSERT_EQ(d.size(), pos.size());
        // Sums of how far the vertices move on each side, and the largest single move. A vertex
        // exactly on the midline is added to the right.
        float left = 0.0f, right = 0.0f, peak = 0.0f;
        for (size_t v = 0; v < d.size(); ++v) {
            const float len = glm::length(d[v]);
            (pos[v].x > 0.0f ? left : right) += len;
            peak = std::max(peak, len);
        }
        // Positions are in metres, so a shape's strongest vertex must move between 1 mm and 3 cm.
        EXPECT_GT(peak, 0.001f) << expect[i] << " moves nothing";
        EXPECT_LT(peak, 0.03f) << expect[i] << " tears the face";
        // "Left" is the character's left, +x for a model facing +z.
        if (expect[i].ends_with("Left")) {
            // A factor and not zero, because a shape may spill a little over the midline. Sums of
            // 0.40 on the left and 0.05 on the right pass, as 0.40 exceeds 0.25. Shapes with
            // neither suffix are held to the range check alone.
            EXPECT_GT(left, 5.0f * right) << expect[i];
        } else if (expect[i].ends_with("Right")) {
            EXPECT_GT(right, 5.0f * left) << expect[i];
        }
    }
}

// The mouth is a slit: its two edges share positions, and opening the jaw moves only the lower.
TEST_P(CharacterModels, JawOpenPartsTheLips) {
    const tinygltf::Mesh& mesh = L.model.meshes[size_t(L.model.nodes[size_t(node(std::string(rig::FACE_MESH)))].mesh)];
    const tinygltf::Primitive& prim = mesh.primitives[0];
    const auto names = rig::face_shape_names();
    // The position in the name list doubles as the target's index, which holds as long as targets
    // are written in the order of face_shape_names().
    const size_t jaw = size_t(std::find(names.begin(), names.end(), "JawOpen") - names.begin());
    const std::vector<vec3> pos = read_accessor<vec3>(L.model, prim.attributes.at("POSITION"));
    const std::vector<vec3> d = read_accessor<vec3>(L.model, prim.targets[jaw].at("POSITION"));
    // Groups vertices by exact position, with no tolerance. That works because the two edges of
    // the slit carry identical coordinates, so a pair shows up as a list of two.
    std::map<std::tuple<float, float, float>, std::vector<size_t>> at;
    for (size_t v = 0; v < pos.size(); ++v) at[{pos[v].x, pos[v].y, pos[v].z}].push_back(v);
    int parted = 0;
    // A pair counts as parted if its two vertices travel distances more than 4 mm apart, for
    // example 0 for the upper lip and 10 mm for the lower. Other coincident vertices that move
    // together add nothing.
    for (const auto& [p, list] : at)
        if (list.size() == 2 && std::abs(glm::length(d[list[0]]) - glm::length(d[list[1]])) > 0.004f) ++parted;
    EXPECT_GE(parted, 5) << "the lips do not part";
}

// Where the face meets the body's head, no shape may move a vertex: the seam would open.
TEST_P(CharacterModels, FaceSeamStaysShut) {
    // The face and the head are separate meshes, so a shared edge can be recognised only by equal
    // coordinates. Exact comparison is intended: the builder has to give both meshes the same
    // floats.
    std::set<std::tuple<float, float, float>> body;
    for (const auto& p : L.model.meshes[size_t(L.model.nodes[size_t(node("Body"))].mesh)].primitives)
        for (const vec3& v : read_accessor<vec3>(L.model, p.attributes.at("POSITION"))) body.insert({v.x, v.y, v.z});
    const tinygltf::Primitive& prim = L.model.meshes[size_t(L.model.nodes[size_t(node(std::string(rig::FACE_MESH)))].mesh)].primitives[0];
    const std::vector<vec3> pos = read_accessor<vec3>(L.model, prim.attributes.at("POSITION"));
    int seam = 0;
    for (size_t t = 0; t < prim.targets.size(); ++t) {
        const std::vector<vec3> d = read_accessor<vec3>(L.model, prim.targets[t].at("POSITION"));
        for (size_t v = 0; v < pos.size(); ++v) {
            if (!body.count({pos[v].x, pos[v].y, pos[v].z})) continue;
            // Counted during the first target alone, otherwise each seam vertex would be counted
            // once for every shape.
            seam += t == 0;
            ASSERT_LT(glm::length(d[v]), 1e-4f) << rig::face_shape_names()[t] << " opens the seam";  // 0.1 mm
        }
    }
    // Guards against an empty pass: if the two edges stopped matching exactly, the loop would skip
    // each vertex and find nothing wrong.
    EXPECT_GT(seam, 20) << "the face shares its edge with the head";
}

TEST_P(CharacterModels, ClipsAreNamedAndLoopsClose) {
    const auto clips = read_clips(L.model);
    std::set<std::string> names;
    for (const auto& [n, c] : clips) names.insert(n);
    std::set<std::string> expect;
    if (GetParam().stranded)
        for (auto n : rig::STRANDED_CLIPS) expect.insert(std::string(n));
    else
        for (auto n : rig::LOOP_CLIPS) expect.insert(std::string(n));
    // Comparing whole sets catches an extra or misspelled clip as well as a missing one.
    EXPECT_EQ(names, expect);
    const int pelvis = node(game_bone("Pelvis"));
    for (const auto& [name, c] : clips) {
        for (const auto& [n, t] : c.rot) {
            const glm::vec4 a = t.values.front(), b = t.values.back();
            // The absolute value is needed because q and -q are the same rotation. A dot of
            // 0.99999 allows about half a degree between the first and last key.
            EXPECT_GT(std::abs(glm::dot(a, b)), 0.99999f) << name << " " << L.model.nodes[size_t(n)].name;
            // Neighbouring keys stay on one side, so linear interpolation takes the short way.
            for (size_t i = 1; i < t.values.size(); ++i) ASSERT_GE(glm::dot(t.values[i - 1], t.values[i]), 0.0f);
        }
        // Fatal, since the track is fetched with at() on the next line.
        ASSERT_TRUE(c.pos.count(pelvis)) << name << " has no pelvis track";
        const Track& p = c.pos.at(pelvis);
        // Last key minus first, in the pelvis's parent frame. Sideways and vertical movement must
        // come back to zero in all clips; forward travel is allowed in walk and run alone. A walk
        // that moves 1.3 m in one second has a speed of 1.3 m/s and passes.
        const vec3 drift = vec3(p.values.back() - p.values.front());
        const bool travels = name == "walk" || name == "run";
        EXPECT_NEAR(drift.x, 0.0f, 1e-5f) << name;
        EXPECT_NEAR(drift.y, 0.0f, 1e-5f) << name;
        // The game's natural speed: the forward travel over the clip's length.
        const float speed = drift.z / c.length;
        if (!travels) {
            EXPECT_NEAR(drift.z, 0.0f, 1e-5f) << name;
        } else if (name == "walk") {
            EXPECT_TRUE(speed > 0.8f && speed < 1.6f) << speed;
        } else {
            EXPECT_TRUE(speed > 2.2f && speed < 3.8f) << speed;
        }
    }
}

// The footfall detector on the walk's ankles: a step is a foot rising 4.5 cm over its floor and
// coming back within 1.2 cm.
TEST_P(CharacterModels, WalkFeetPlantAtAStepRate) {
    // The stranded clip set has no "walk", so the at() below would throw for those models.
    if (GetParam().stranded) GTEST_SKIP() << "the stranded survivors do not walk";
    const auto clips = read_clips(L.model);
    const ClipTracks& walk = clips.at("walk");
    int steps = 0;
    for (const char* foot : {"L Foot", "R Foot"}) {
        const int f = node(game_bone(foot));
        std::vector<float> y;
        const int samples = 240;
        // A first cycle lets the detector settle, as it does in the game; two more are counted.
        for (int cycle = 0; cycle < 3; ++cycle)
            for (int i = 0; i < samples; ++i) y.push_back(node_position(L, f, &walk, walk.length * float(i) / samples).y);
        // The lowest height the ankle joint reaches, not the ground itself; the thresholds below
        // are measured from it.
        const float floor = *std::min_element(y.begin(), y.end());
        const float top = *std::max_element(y.begin(), y.end());
        // A smaller lift could not re-arm the detector, and the footfall count would then fail
        // without saying why.
        EXPECT_GE(top - floor, 0.045f) << foot << " never lifts";
        EXPECT_LT(floor, 0.12f) << foot << " floats";
        // Starts as lifted, so the first dip is registered during the settling cycle, whose
        // landings are not counted.
        bool up = true;
        int downs = 0;
        for (size_t i = 0; i < y.size(); ++i) {
            // Two thresholds keep small wobbles from counting twice. With a floor of 0.08 m, a
            // foot lands below 0.092 and can land again after rising above 0.125.
            if (up && y[i] < floor + 0.012f) {
                up = false;
                // Adds one only from the second cycle on, that is from sample 240.
                downs += i >= size_t(samples);
            } else if (!up && y[i] > floor + 0.045f) {
                up = true;
            }
        }
        EXPECT_EQ(downs, 2) << foot << ": one footfall a cycle";
        steps += downs;
    }
    // Two feet over two counted cycles normally give four steps, so a walk of one second yields 2
    // steps a second. The bounds therefore keep the clip between about 0.63 and 1.67 seconds.
    const float per_second = float(steps) / (2.0f * walk.length);
    EXPECT_GT(per_second, 1.2f);
    EXPECT_LT(per_second, 3.2f);
}

// Standing clips keep both feet where they are: the legs are solved to the planted ankles.
TEST_P(CharacterModels, StandingClipsKeepTheFeetPlanted) {
    const auto clips = read_clips(L.model);
    for (const auto& [name, clip] : clips) {
        // These two move the feet on purpose; what remains, the seated clips included, has to hold
        // them still.
        if (name == "walk" || name == "run") continue;
        for (const char* foot : {"L Foot", "R Foot"}) {
            const int f = node(game_bone(foot));
            const vec3 start = node_position(L, f, &clip, 0.0f);
            float worst = 0.0f;
            // Samples fall between keys as well as on them. The legs may be right at each key and
            // still let the ankle drift in between, as joint angles are blended and not foot
            // positions.
            for (int i = 1; i <= 40; ++i)
                worst = std::max(worst, glm::length(node_position(L, f, &clip, clip.length * float(i) / 40.0f) - start));
            EXPECT_LT(worst, 0.015f) << name << " " << foot << " slides";
            EXPECT_LT(start.y, 0.12f) << name << " " << foot << " off the ground";
        }
    }
}

// The game's hand grip finds each palm from the knuckles and the thumb; a fist must close toward
// the palm, and the palm must face the body with the arms hanging.
TEST_P(CharacterModels, FingersCurlTowardThePalm) {
    const bool as = GetParam().named_joint;
    for (char side : {'L', 'R'}) {
        // Hides the families' finger numbering: one counts the thumb as 4 and the index finger as
        // 0, the other starts with the thumb at 0. So finger(1, 0) asks for finger 0, joint 1 in
        // the first and finger 1, joint 0 in the second.
        auto finger = [&](int f, int j) {  // f: 0 thumb, 1 index .. 4 pinky; j 0-based
            return rest(as ? rig::as_finger_bone(f == 0 ? 4 : f - 1, j + 1, side) : rig::bip_finger_bone(f, j, side));
        };
        const vec3 wrist = rest(game_bone(std::string(1, side) + " Hand"));
        // First joints of the index, pinky and middle fingers stand for the knuckles. The thumb's
        // last joint has a different number because the families have thumb chains of different
        // length.
        const vec3 i1 = finger(1, 0), p1 = finger(4, 0), m1 = finger(2, 0), t4 = finger(0, as ? 3 : 2);
        // The line across the knuckles crossed with the line from wrist to middle knuckle is
        // perpendicular to the palm. Its sign differs between the mirrored hands, so the next line
        // turns it to the side where the thumb lies.
        vec3 nrm = glm::normalize(glm::cross(i1 - p1, m1 - wrist));
        if (glm::dot(nrm, t4 - (i1 + p1) * 0.5f) < 0.0f) nrm = -nrm;
        // The left hand hangs at +x, so the body lies toward -x from it; for the right hand it is
        // the reverse. A value above 0.5 means within 60 degrees of facing the body.
        const float toward_body = side == 'L' ? -nrm.x : nrm.x;
        EXPECT_GT(toward_body, 0.5f) << side << ": the palm faces away from the body";
        EXPECT_GT(i1.z, p1.z) << side << ": the index finger is in front of the pinky";
        // Turning the index finger's first joint about its curl axis brings its tip toward the palm side.
        const vec3 j1 = finger(1, 0), tip = finger(1, 2);
        const vec3 d = glm::normalize(finger(1, 1) - j1);
        // Rotating about d cross nrm swings the finger from its own direction toward the palm
        // normal, by one radian here. With d pointing down and nrm at -x, the tip moves toward -x.
        // The fixed joint j1 is the pivot, so vectors relative to it are enough.
        const vec3 bent = glm::angleAxis(1.0f, glm::normalize(glm::cross(d, nrm))) * (tip - j1);
        EXPECT_GT(glm::dot(bent - (tip - j1), nrm), 0.0f) << side;
    }
}

TEST_P(CharacterModels, HeightProportionsAndFacing) {
    const int body = node("Body");
    ASSERT_GE(body, 0);
    // Starts inverted, so the first primitive replaces both corners.
    vec3 lo(1e9f), hi(-1e9f);
    for (const auto& p : L.model.meshes[size_t(L.model.nodes[size_t(body)].mesh)].primitives) {
        // Uses the bounds stored with the accessor, which glTF requires for positions, so no
        // vertex data is read.
        const tinygltf::Accessor& a = L.model.accessors[size_t(p.attributes.at("POSITION"))];
        lo = glm::min(lo, vec3(a.minValues[0], a.minValues[1], a.minValues[2]));
        hi = glm::max(hi, vec3(a.maxValues[0], a.maxValues[1], a.maxValues[2]));
    }
    const float h = hi.y - lo.y;
    EXPECT_NEAR(lo.y, 0.0f, 0.02f) << "origin at the feet";
    EXPECT_TRUE(h > 1.64f && h < 1.86f) << h;
    EXPECT_LT(hi.z - lo.z, h) << "a standing body is taller than deep";
    // Joint heights as fractions of the mesh's height, so the same limits fit all six statures. A
    // pelvis at 0.95 m on a 1.75 m body gives 0.54.
    const float pelvis = rest(game_bone("Pelvis")).y / h, head = rest(game_bone("Head")).y / h;
    EXPECT_TRUE(pelvis > 0.5f && pelvis < 0.6f) << pelvis;
    EXPECT_TRUE(head > 0.82f && head < 0.92f) << head;
    // Left is +x, forward is +z.
    EXPECT_GT(rest(game_bone("L UpperArm")).x, 0.1f);
    EXPECT_LT(rest(game_bone("R UpperArm")).x, -0.1f);
    EXPECT_GT(rest(game_bone("L Toe0")).z, rest(game_bone("L Foot")).z + 0.05f);
    // The hands hang to about mid-thigh: arm length from shoulder to wrist.
    const float arm = glm::length(rest(game_bone("L Hand")) - rest(game_bone("L UpperArm")));
    // On a 1.75 m body this allows about 0.47 to 0.61 m from shoulder to wrist.
    EXPECT_TRUE(arm / h > 0.27f && arm / h < 0.35f) << arm / h;
}

TEST_P(CharacterModels, MaterialsFollowTheNameRules) {
    const std::string& path = GetParam().path;
    // Tallies over all materials. One material may raise more than one of them, since the name
    // rules are tested independently.
    int skin = 0, hair = 0, fixed_hair = 0, jacket = 0, wet_look = 0;
    for (const tinygltf::Material& m : L.model.materials) {
        skin += rig::is_skin_material(m.name);
        hair += rig::is_hair_material(m.name);
        fixed_hair += rig::is_fixed_hair_material(m.name);
        jacket += rig::is_jacket_material(m.name);
        // tinygltf marks an absent texture with -1.
        const bool textured = m.pbrMetallicRoughness.baseColorTexture.index >= 0;
        const bool opaque = m.alphaMode.empty() || m.alphaMode == "OPAQUE";
        // Counts textured opaque materials other than the jacket, so turning one to masked or
        // dropping its texture lowers the rider's count below.
        wet_look += textured && opaque && !rig::is_jacket_material(m.name);
        if (rig::is_fixed_hair_material(m.name) && GetParam().stranded) {
            EXPECT_EQ(m.alphaMode, "MASK") << m.name << ": hair cards";
            EXPECT_TRUE(m.doubleSided) << m.name;
        }
        if (rig::is_jacket_material(m.name)) {
            // Fatal because the index is used right after. The texture leads to its image through
            // source, and the image must name the external file by uri.
            ASSERT_GE(m.normalTexture.index, 0) << m.name;
            const auto& img = L.model.images[size_t(L.model.textures[size_t(m.normalTexture.index)].source)];
            EXPECT_EQ(img.uri, "jacket_normal.png");
        }
    }
    EXPECT_GE(skin, 1);
    EXPECT_GE(hair, 1);
    EXPECT_GE(fixed_hair, 1);
    // Also fails if a new material on another model happens to match the jacket rule.
    EXPECT_EQ(jacket, path == rig::MODEL_NURSE ? 1 : 0);
    if (path == rig::MODEL_SURVIVOR) {
        EXPECT_GE(wet_look, 5) << "wet-look materials";
    }
}

// Only the looter hides his hair; a hat in another material must still cover his head.
TEST_P(CharacterModels, HeadTopIsNotHiddenHair) {
    const tinygltf::Mesh& mesh = L.model.meshes[size_t(L.model.nodes[size_t(node("Body"))].mesh)];
    float top = -1e9f;
    std::string top_material;
    for (const auto& p : mesh.primitives) {
        const double y = L.model.accessors[size_t(p.attributes.at("POSITION"))].maxValues[1];
        // Compares the highest vertex of each primitive; on an exact tie the earlier primitive
        // keeps the title.
        if (y > top) top = float(y), top_material = L.model.materials[size_t(p.material)].name;
    }
    // If the game hid this model's hair and hair were the topmost surface, the head would be left
    // open. The other models must end in hair, which also proves that it reaches over the skull.
    if (GetParam().path == rig::MODEL_LOOTER) {
        EXPECT_FALSE(rig::is_fixed_hair_material(top_material)) << top_material;
    } else {
        EXPECT_TRUE(rig::is_hair_material(top_material)) << top_material;
    }
}

// The scalp's hair ends in a smooth line over the forehead (no stairs of whole grid rows), and
// the head has ears standing out at its sides.
TEST_P(CharacterModels, SmoothHairlineAndEars) {
    const tinygltf::Mesh& mesh = L.model.meshes[size_t(L.model.nodes[size_t(node("Body"))].mesh)];
    const vec3 head = rest(game_bone("Head")) + vec3(0.0f, 0.1f, 0.017f);  // the skull's centre, above the head joint
    std::map<int, float> lowest;  // hair's lowest point over the forehead, per 2 cm across
    float ear_x = 0.0f, lo_y = 1e9f, hi_y = -1e9f;
    for (const auto& p : mesh.primitives) {
        const tinygltf::Accessor& a = L.model.accessors[size_t(p.attributes.at("POSITION"))];
        lo_y = std::min(lo_y, float(a.minValues[1])), hi_y = std::max(hi_y, float(a.maxValues[1]));
    }
    const float k = (hi_y - lo_y) / 1.75f;  // the body's scale: the skull is 7.6 cm wide a side at 1.75 m
    for (const auto& p : mesh.primitives) {
        const std::string& material = L.model.materials[size_t(p.material)].name;
        const std::vector<vec3> pos = read_accessor<vec3>(L.model, p.attributes.at("POSITION"));
        if (rig::is_fixed_hair_material(material) && GetParam().path != rig::MODEL_LOOTER)
            for (const vec3& v : pos) {
                // Keeps hair in front of the skull's centre by at least 5 cm, within 5 cm of the
                // midline and above the centre, so strands at the sides and back do not enter the
                // measurement.
                if (v.z < head.z + 0.05f || std::abs(v.x - head.x) > 0.05f || v.y < head.y) continue;
                // floor and not a plain cast, which rounds toward zero and would merge the bins on
                // either side of the midline: x offsets of -0.01 and 0.01 belong to bins -1 and 0.
                const int bin = int(std::floor((v.x - head.x) / 0.02f));
                // emplace leaves an existing entry alone and reports whether it inserted, so the
                // minimum is taken only for a bin that was already there.
                auto [it, fresh] = lowest.emplace(bin, v.y);
                if (!fresh) it->second = std::min(it->second, v.y);
            }
        if (rig::is_skin_material(material))
            for (const vec3& v : pos)
                if (std::abs(v.y - head.y) < 0.05f && std::abs(v.z - head.z) < 0.05f) ear_x = std::max(ear_x, std::abs(v.x - head.x));
    }
    // Scaled by body size: at a mesh height of 1.68 m, k is 0.96 and an ear has to reach about 7.9
    // cm from the centre.
    EXPECT_GT(ear_x, 0.082f * k) << "ears stand out past the skull's sides";
    // A row of the head's grid is about 1.5 cm high: a staircase edge jumps by that between
    // neighbouring columns, a smooth line by well under a centimetre.
    if (lowest.size() < 4) return;  // no fringe over the forehead (a hat, or hair swept back)
    for (auto it = std::next(lowest.begin()); it != lowest.end(); ++it) {
        // Bins with no hair between them are not neighbours, and the height difference across such
        // a gap says nothing about steps.
        if (it->first != std::prev(it)->first + 1) continue;
        EXPECT_LT(std::abs(it->second - std::prev(it)->second), 0.01f) << "a step in the hairline at x bin " << it->first;
    }
}

// Weights that do not add up to one would pull a vertex toward or away from the origin as the
// bones move. Joint numbers index the skin's joint list, not the model's nodes, so that list's
// size is the limit.
TEST_P(CharacterModels, SkinWeightsAreWhole) {
    const size_t joints = L.model.skins[0].joints.size();
    for (const auto& mesh : L.model.meshes)
        for (const auto& p : mesh.primitives) {
            const auto w = read_accessor<glm::vec4>(L.model, p.attributes.at("WEIGHTS_0"));
            const auto j = read_accessor<std::array<uint16_t, 4>>(L.model, p.attributes.at("JOINTS_0"));
            ASSERT_EQ(w.size(), j.size());
            for (size_t v = 0; v < w.size(); ++v) {
                ASSERT_NEAR(w[v].x + w[v].y + w[v].z + w[v].w, 1.0f, 1e-4f) << mesh.name;
                for (int k = 0; k < 4; ++k) ASSERT_LT(j[v][size_t(k)], joints);
            }
        }
}

// Where the skin puts each vertex of a primitive with some bones turned (local rotations, in the
// model's axes: every rest rotation is the identity), through the skin's inverse bind matrices.
std::vector<vec3> skinned(const Loaded& L, const tinygltf::Primitive& p, const std::map<int, quat>& turns) {
    const tinygltf::Skin& skin = L.model.skins[0];
    // One matrix for each joint, in the order of skin.joints, so both are indexed by the same
    // number.
    const auto ibm = read_accessor<glm::mat4>(L.model, skin.inverseBindMatrices);
    // Remembers each node's global matrix. Without it the chain up to the root would be multiplied
    // again for four joints of every vertex.
    std::map<int, glm::mat4> global;
    std::function<glm::mat4(int)> world = [&](int n) -> glm::mat4 {
        if (n < 0) return glm::mat4(1.0f);
        if (auto it = global.find(n); it != global.end()) return it->second;
        const tinygltf::Node& nd = L.model.nodes[size_t(n)];
        glm::mat4 local(1.0f);
        if (nd.translation.size() == 3) local = glm::translate(local, vec3(nd.translation[0], nd.translation[1], nd.translation[2]));
        // Applied after the translation, so a bone turns about its own joint and carries its
        // children along.
        if (auto it = turns.find(n); it != turns.end()) local = local * glm::mat4_cast(it->second);
        return global[n] = world(L.parent[size_t(n)]) * local;
    };
    const auto pos = read_accessor<vec3>(L.model, p.attributes.at("POSITION"));
    const auto w = read_accessor<glm::vec4>(L.model, p.attributes.at("WEIGHTS_0"));
    const auto j = read_accessor<std::array<uint16_t, 4>>(L.model, p.attributes.at("JOINTS_0"));
    std::vector<vec3> out;
    for (size_t v = 0; v < pos.size(); ++v) {
        glm::vec4 sum(0.0f);
        for (int k = 0; k < 4; ++k) {
            const int joint = j[v][size_t(k)];
            // Linear blend skinning: the inverse bind matrix takes the rest position into the
            // bone's frame, and the bone's current matrix brings it back to the model. With no
            // turns the two cancel, and vertices stay at rest if the bind matrices match the rest
            // pose.
            sum += w[v][k] * (world(skin.joints[size_t(joint)]) * ibm[size_t(joint)] * glm::vec4(pos[v], 1.0f));
        }
        out.push_back(vec3(sum));
    }
    return out;
}

// Distance from a point to a triangle (the closest point of the triangle, edges included).
float point_triangle_distance(const vec3& p, const vec3& a, const vec3& b, const vec3& c) {
    const vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    // Behind both edges that leave a, so a itself is closest. The tests for b and c work the same
    // way.
    if (d1 <= 0 && d2 <= 0) return glm::length(ap);
    const vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return glm::length(bp);
    const float vc = d1 * d4 - d3 * d2;
    // vc is the weight of corner c; zero or less puts the point beyond edge ab. The divisor d1 -
    // d3 equals the squared length of ab, so it is positive whenever a and b differ.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return glm::length(p - (a + ab * (d1 / (d1 - d3))));
    const vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return glm::length(cp);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return glm::length(p - (a + ac * (d2 / (d2 - d6))));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return glm::length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    // The point projects inside, and the three weights are scaled to add up to one.
    const float den = 1.0f / (va + vb + vc);
    return glm::length(p - (a + ab * (vb * den) + ac * (vc * den)));
}

// The delivery pack lies on the back at rest and stays on it with the spine bent forward or
// arched back (swimming flat, the leap, a crouch): its face toward the body keeps within
// two centimetres of the back it rests on.
TEST_P(CharacterModels, BackpackStaysOnTheBack) {
    if (GetParam().path != rig::MODEL_SURVIVOR) GTEST_SKIP() << "only the rider wears a pack";
    const tinygltf::Mesh& mesh = L.model.meshes[size_t(L.model.nodes[size_t(node("Body"))].mesh)];
    // Both primitives are found by material name, as the whole outfit is one mesh. The pointers
    // refer into the loaded model, which outlives them.
    const tinygltf::Primitive *pack = nullptr, *back = nullptr;
    for (const auto& p : mesh.primitives) {
        const std::string& m = L.model.materials[size_t(p.material)].name;
        if (m == "rider_backpack") pack = &p;
        if (m == "rider_hoodie") back = &p;
    }
    ASSERT_TRUE(pack && back);
    const auto rest_pack = read_accessor<vec3>(L.model, pack->attributes.at("POSITION"));
    // The pack is behind the spine, at negative z, so its side toward the body is the one with the
    // largest z. Vertices above 1.4 m are left out of this search.
    float front = -1e9f;  // the pack's face toward the body, at rest
    for (const vec3& v : rest_pack)
        if (v.z < 0.0f && v.y < 1.4f) front = std::max(front, v.z);
    const int sp1 = node(game_bone("Spine1")), sp2 = node(game_bone("Spine2")), pelvis = node(game_bone("Pelvis"));
    struct Bend { const char* name; float angle; };
    for (const Bend& bend : {Bend{"rest", 0.0f}, Bend{"bent forward", 0.6f}, Bend{"arched back", -0.6f}}) {
        const quat turn = glm::angleAxis(bend.angle, vec3(1, 0, 0));
        // The pelvis takes 0.3 of the angle, which is 0.18 rad for a bend of 0.6, and the two
        // spine bones take all of it. A positive turn about x tips the upper body toward +z, which
        // is forward.
        const std::map<int, quat> turns = {{pelvis, glm::angleAxis(bend.angle * 0.3f, vec3(1, 0, 0))}, {sp1, turn}, {sp2, turn}};
        const std::vector<vec3> p = skinned(L, *pack, turns), b = skinned(L, *back, turns);
        const auto rest_back = read_accessor<vec3>(L.model, back->attributes.at("POSITION"));
        const auto tri = read_accessor<uint32_t>(L.model, back->indices);
        float worst = 0.0f;
        int checked = 0;
        for (size_t v = 0; v < p.size(); ++v) {
            // The inner face's middle line, where the spine is under it: halfway between a vertex
            // of its left edge and the matching one of its right.
            const vec3 r = rest_pack[v];
            // Selection uses rest positions, so each pose checks the same vertices. Taking x above
            // zero visits each left and right pair once.
            if (std::abs(r.z - front) > 0.003f || r.y < 1.08f || r.y > 1.4f || r.x <= 0.0f) continue;
            // The size of the list stands for "no twin found"; a vertex without a mirror partner
            // within 0.1 mm is passed over.
            size_t twin = p.size();
            for (size_t u = 0; u < p.size(); ++u)
                if (glm::length(rest_pack[u] - vec3(-r.x, r.y, r.z)) < 1e-4f) twin = u;
            if (twin == p.size()) continue;
            // Averages the posed positions, not the rest ones, so the point follows the bent pack.
            const vec3 mid = (p[v] + p[twin]) * 0.5f;
            float nearest = 1e9f;
            // Measures to triangles and not to vertices: on a low-poly back the nearest vertex can
            // be far away although the surface is close. Triangles whose first vertex is at the
            // front of the torso at rest are left out.
            for (size_t t = 0; t + 2 < tri.size(); t += 3)
                if (rest_back[tri[t]].z < 0.0f)
                    nearest = std::min(nearest, point_triangle_distance(mid, b[tri[t]], b[tri[t + 1]], b[tri[t + 2]]));
            worst = std::max(worst, nearest);
            ++checked;
        }
        // Makes sure the height and depth filters still match something; otherwise worst would
        // stay zero and the check below would pass with nothing measured.
        EXPECT_GT(checked, 3) << bend.name;
        EXPECT_LT(worst, 0.02f) << bend.name << ": the pack stands off the back";
    }
}

TEST_P(CharacterModels, SittingPelvisFitsTheSeat) {
    if (!GetParam().stranded) GTEST_SKIP() << "only the stranded survivors sit";
    const auto clips = read_clips(L.model);
    for (const char* name : {"sit", "sit_look"}) {
        const ClipTracks& sit = clips.at(name);
        // Looks at the start and the middle of the clip, so a pose that sinks or rises while
        // seated is noticed as well.
        for (float t : {0.0f, sit.length * 0.5f}) {
            const float y = node_position(L, node("Bip01 Pelvis"), &sit, t).y;
            EXPECT_TRUE(y > 0.4f && y < 0.7f) << name << " " << y;
        }
    }
}

// The same file through the engine's own importer: the skeleton, the face's shapes, the clips
// (with the walk's and run's speed measured the way the game does) and the material names.
TEST_P(CharacterModels, ImportsIntoTheEngine) {
    std::string err;
    const std::string file = std::string(BF_ASSET_DIR) + "/" + GetParam().path + ".glb";
    const auto scene = engine::load_gltf_scene(file, "res://" + GetParam().path, &err);
    ASSERT_TRUE(scene) << err;
    const engine::SceneNodeRecord* skel = nullptr;
    const engine::SceneNodeRecord* face = nullptr;
    const engine::SceneNodeRecord* player = nullptr;
    // If several nodes share a kind, the last one is kept.
    for (const auto& r : scene->nodes) {
        if (r.kind == engine::SceneNodeKind::Skeleton3D) skel = &r;
        if (r.kind == engine::SceneNodeKind::MeshInstance3D && r.name == rig::FACE_MESH) face = &r;
        if (r.kind == engine::SceneNodeKind::AnimationPlayer) player = &r;
    }
    ASSERT_TRUE(skel && face && player);
    EXPECT_EQ(skel->name, "Skeleton3D");
    EXPECT_EQ(player->name, "AnimationPlayer");
    std::set<std::string> bones;
    for (const auto& b : skel->bones) bones.insert(b.name);
    for (auto g : rig::GAME_BONES) EXPECT_TRUE(bones.count(game_bone(std::string(g)))) << g;
    ASSERT_TRUE(face->mesh);
    // Negative would mean that the face is not bound to a skeleton and would stay behind when the
    // head turns.
    EXPECT_GE(face->skeleton, 0);
    for (const std::string& shape : rig::face_shape_names()) EXPECT_GE(face->mesh->find_blend_shape(shape), 0) << shape;
    // Both possible carriers of travel are listed for either family, so the list need not depend
    // on the rig.
    const std::vector<std::string> roots = {game_bone("Pelvis"), std::string(rig::BIP_ROOT)};
    std::set<std::string> clip_names;
    for (const auto& clip : player->clips) {
        clip_names.insert(clip->name);
        if (clip->name != "walk" && clip->name != "run") continue;
        // The call gets a copy, so the imported clip stays as it was loaded.
        engine::Animation copy = *clip;
        const float speed = engine::strip_root_travel(copy, roots, true);
        if (clip->name == "walk") {
            EXPECT_TRUE(speed > 0.8f && speed < 1.6f) << speed;
        } else {
            EXPECT_TRUE(speed > 2.2f && speed < 3.8f) << speed;
        }
    }
    // Counts distinct names only; ClipsAreNamedAndLoopsClose compares the names themselves.
    EXPECT_EQ(clip_names.size(), GetParam().stranded ? rig::STRANDED_CLIPS.size() : rig::LOOP_CLIPS.size());
    bool any_skin = false;
    for (const auto& m : scene->get_materials()) {
        ASSERT_TRUE(m);
        any_skin = any_skin || rig::is_skin_material(m->name);
    }
    EXPECT_TRUE(any_skin);
}

// Labels each run with the last part of its path. googletest accepts only letters, digits and
// underscores there, so a model file name needs to keep to them. A path without a slash is used
// whole, because npos + 1 wraps to zero.
INSTANTIATE_TEST_SUITE_P(Chargen, CharacterModels, ::testing::ValuesIn(MODELS),
                         [](const auto& info) { return info.param.path.substr(info.param.path.rfind('/') + 1); });

// Two builds in one process expose anything that varies from run to run of the builder. The
// comparison with the file on disk then fails whenever the generator changed and the models were
// not written again.
TEST(Chargen, SameInputGivesTheSameBytes) {
    for (const chargen::Character& c : chargen::characters()) {
        if (c.path != rig::MODEL_LIFEGUARD && c.path != rig::MODEL_NURSE) continue;  // one of each family
        const std::vector<uint8_t> a = chargen::build_model(c);
        EXPECT_EQ(a, chargen::build_model(c)) << c.name;
        EXPECT_EQ(a, read_file(std::string(BF_ASSET_DIR) + "/" + c.path + ".glb")) << c.name << " on disk";
    }
}

}  // namespace
