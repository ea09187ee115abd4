/*
 * Holds the looks of the cast as plain data and turns each one into a GLB file on disk. Control
 * starts in write_all, which walks the list from characters() and passes each entry to
 * build_model. That builds the rig first, because the meshes and the clips are both made from it,
 * then hands everything to write_model as one set of parts. Nothing is shared between characters,
 * so the order of the list decides only the order in which files are written.
 */
#include "tools/chargen/characters.h"

#include <filesystem>

#include "game/content/rig_bones.h"
#include "tools/chargen/body.h"
#include "tools/chargen/model_writer.h"
#include "tools/common/png_writer.h"

namespace chargen {

using engine::Color;

namespace {

// Builds a whole spec from scratch, so anything assigned to a material before this call is lost.
// Set cards, stubble or normal_map after it. The accent defaults to opaque black, and below it
// carries the lip colour, the iris colour and the second colour of the denim and the flannel.
MaterialSpec mat(std::string name, Color color, Pattern pattern, float roughness = 0.85f, Color accent = {0, 0, 0, 1}) {
    MaterialSpec m;
    m.name = std::move(name);
    m.color = color;
    m.pattern = pattern;
    m.roughness = roughness;
    m.accent = accent;
    return m;
}

// Skin and face share a tone; the face adds lips. Eyes take an iris colour.
void set_skin(Look& l, Color tone, Color lips, Color iris) {
    // All four specs are replaced here, the face included, so a block has to set face.stubble
    // after calling this.
    l.skin = mat("head_skin", tone, Pattern::Skin, 0.7f);
    l.face = mat("head_face", tone, Pattern::Face, 0.65f, lips);
    l.eyes = mat("eyes", Color(1, 1, 1), Pattern::Eyes, 0.3f, iris);
    l.mouth = mat("mouth", Color(0.25f, 0.08f, 0.08f), Pattern::Skin, 0.5f);
}

HeadLook head(float width, float jaw, float chin, float nose_length, float nose_width, float nose_bridge, float brow_ridge,
              float cheekbones, float lips, float ears, float neck) {
    return {width, jaw, chin, nose_length, nose_width, nose_bridge, brow_ridge, cheekbones, lips, ears, neck};
}

// Keeps the whole last path component; a dot in it would not be cut off, because filename() is
// used here and not stem().
std::string stem(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// Each block fills a fresh Character, so a field it does not mention keeps its default from the
// headers. A new entry also needs a row in the MODELS table of chargen_test.cpp, with the same
// family and stranded flag, or the model tests do not cover it.
std::vector<Character> characters() {
    std::vector<Character> out;
    {
        // The delivery rider: hoodie, work trousers, trainers and the square delivery pack.
        Character c;
        c.path = std::string(game::rig::MODEL_SURVIVOR);
        c.family = Family::NamedJoint;
        set_skin(c.look, Color(0.80f, 0.62f, 0.50f), Color(0.62f, 0.36f, 0.33f), Color(0.33f, 0.22f, 0.12f));
        // A young face: straight nose, a few days' stubble.
        c.look.head = head(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        // Comes after set_skin, which would otherwise reset it along with the rest of the face
        // material.
        c.look.face.stubble = 0.35f;
        c.look.hair = mat("rider_hair", Color(0.20f, 0.13f, 0.08f), Pattern::HairCards, 0.8f);
        c.look.hair.cards = true;
        // The backpack test finds this surface and the pack by the names "rider_hoodie" and
        // "rider_backpack", so renaming either one breaks it.
        c.look.top = mat("rider_hoodie", Color(0.15f, 0.45f, 0.42f), Pattern::Knit, 0.9f);
        c.look.bottoms = mat("rider_trousers", Color(0.22f, 0.23f, 0.25f), Pattern::Canvas, 0.85f);
        c.look.shoes = mat("rider_shoes", Color(0.85f, 0.84f, 0.8f), Pattern::Rubber, 0.6f);
        c.look.extras = {mat("rider_backpack", Color(0.9f, 0.5f, 0.1f), Pattern::Canvas, 0.75f)};
        c.look.backpack = true;
        out.push_back(c);
    }
    {
        // The lifeguard: red shorts, a vest top, bare feet in swim fins.
        Character c;
        c.path = std::string(game::rig::MODEL_LIFEGUARD);
        c.family = Family::Bip01;
        c.body.height = 1.78f;
        c.body.shoulder_half = 0.195f;
        c.look.girth = 1.05f;
        c.look.chest = 1.1f;  // a swimmer's build: deep chest, narrow waist
        c.look.waist = 0.93f;
        c.look.limbs = 1.06f;
        set_skin(c.look, Color(0.62f, 0.44f, 0.32f), Color(0.5f, 0.3f, 0.26f), Color(0.2f, 0.3f, 0.4f));
        // Square jaw and chin, a strong brow and a thick neck.
        c.look.head = head(1.03f, 1.3f, 1.25f, 1.05f, 1.1f, 1.25f, 1.35f, 1.1f, 0.9f, 1.05f, 1.15f);
        c.look.face.stubble = 0.12f;
        c.look.hair = mat("lifeguard_hair", Color(0.78f, 0.66f, 0.42f), Pattern::HairCards, 0.8f);
        c.look.hair.cards = true;
        c.look.hair_style = HairStyle::Cropped;
        c.look.top = mat("lifeguard_vest", Color(0.95f, 0.85f, 0.2f), Pattern::Scrubs, 0.8f);  // cotton jersey
        c.look.bottoms = mat("lifeguard_shorts", Color(0.85f, 0.12f, 0.1f), Pattern::Scrubs, 0.7f);
        c.look.sleeve = 0.0f;
        c.look.legs = 0.22f;
        // Makes build_model leave the shoes out of the material list, which is why this block sets
        // no shoes; the fins come in through extras.
        c.look.barefoot = true;
        c.look.fins = true;
        c.look.extras = {mat("lifeguard_fins", Color(0.1f, 0.25f, 0.6f), Pattern::Rubber, 0.4f)};
        c.manner.arm_swing = 1.1f;
        out.push_back(c);
    }
    {
        // The nurse: scrubs under a quilted jacket, hair in a bun.
        Character c;
        c.path = std::string(game::rig::MODEL_NURSE);
        c.family = Family::NamedJoint;
        // The tests want the Body mesh, hair and headgear included, to be between 1.64 and 1.86 m
        // tall, so changes to a height must stay inside that range.
        c.body.height = 1.70f;
        c.body.shoulder_half = 0.172f;
        c.body.hip_half = 0.095f;
        c.look.girth = 0.93f;
        c.look.hips = 1.06f;
        c.look.chest = 1.05f;
        set_skin(c.look, Color(0.86f, 0.70f, 0.60f), Color(0.7f, 0.38f, 0.4f), Color(0.25f, 0.35f, 0.2f));
        // A narrower jaw, high cheekbones, a short fine nose and fuller lips.
        c.look.head = head(0.97f, 0.85f, 0.85f, 0.88f, 0.86f, 0.9f, 0.55f, 1.25f, 1.25f, 0.92f, 0.86f);
        c.look.hair = mat("nurse_hair", Color(0.12f, 0.08f, 0.06f), Pattern::HairCards, 0.75f);
        c.look.hair.cards = true;
        c.look.hair_style = HairStyle::Bun;
        c.look.top = mat("nurse_jacket", Color(0.18f, 0.22f, 0.36f), Pattern::Canvas, 0.6f);
        // Set after mat(), which starts from an empty spec. The tests expect this exact file name
        // as the image's uri, and exactly one jacket material on the nurse and none on the other
        // models.
        c.look.top.normal_map = "jacket_normal.png";
        c.look.bottoms = mat("nurse_scrubs", Color(0.35f, 0.62f, 0.66f), Pattern::Scrubs, 0.8f);
        c.look.shoes = mat("nurse_clogs", Color(0.92f, 0.92f, 0.94f), Pattern::Rubber, 0.5f);
        c.manner.stride = 0.95f;
        out.push_back(c);
    }
    {
        // The looter: dark hoodie, cargo trousers, boots and a beanie over cropped hair.
        Character c;
        c.path = std::string(game::rig::MODEL_LOOTER);
        c.family = Family::Bip01;
        c.body.height = 1.80f;
        c.body.shoulder_half = 0.205f;
        c.look.girth = 1.08f;
        c.look.chest = 1.08f;  // heavy-set: broad, thick-armed, a little gut
        c.look.belly = 0.5f;
        c.look.limbs = 1.12f;
        set_skin(c.look, Color(0.72f, 0.56f, 0.46f), Color(0.52f, 0.34f, 0.3f), Color(0.2f, 0.16f, 0.1f));
        // Heavy jaw and brow, a broad flattened nose, a bull neck and heavy stubble.
        c.look.head = head(1.05f, 1.4f, 1.1f, 1.12f, 1.3f, 0.75f, 1.6f, 0.9f, 0.85f, 1.1f, 1.28f);
        c.look.face.stubble = 0.85f;
        // Unlike the other heads this one uses a cap and leaves cards unset. The tests require the
        // topmost surface of this model to be something other than fixed hair, so the beanie has
        // to reach higher than the cap.
        c.look.hair = mat("looter_hair", Color(0.1f, 0.08f, 0.06f), Pattern::HairCap, 0.6f);
        c.look.top = mat("looter_hoodie", Color(0.12f, 0.12f, 0.13f), Pattern::Knit, 0.9f);
        c.look.bottoms = mat("looter_cargo", Color(0.28f, 0.3f, 0.2f), Pattern::Canvas, 0.9f);
        c.look.shoes = mat("looter_boots", Color(0.2f, 0.14f, 0.1f), Pattern::Leather, 0.7f);
        c.look.extras = {mat("looter_beanie", Color(0.45f, 0.1f, 0.1f), Pattern::Knit, 0.95f)};
        c.look.beanie = true;
        c.manner.lean = 0.06f;
        c.manner.arm_swing = 1.2f;
        out.push_back(c);
    }
    {
        // A stranded woman: wool sweater, jeans, long hair on alpha cards.
        Character c;
        c.path = std::string(game::rig::MODEL_STRANDED_F);
        c.family = Family::Bip01;
        // Switches build_model to the stranded clip set. The tests also hold stranded models to
        // alpha-masked, double-sided hair.
        c.stranded = true;
        c.body.height = 1.68f;
        c.body.shoulder_half = 0.17f;
        c.body.hip_half = 0.094f;
        c.look.girth = 0.92f;
        c.look.limbs = 0.92f;  // slight
        c.look.hips = 1.07f;
        c.look.chest = 1.06f;
        set_skin(c.look, Color(0.88f, 0.72f, 0.62f), Color(0.7f, 0.4f, 0.4f), Color(0.3f, 0.45f, 0.55f));
        c.look.head = head(0.98f, 0.9f, 0.95f, 0.95f, 0.92f, 1.1f, 0.65f, 1.0f, 1.1f, 0.95f, 0.88f);
        c.look.hair = mat("stranded_f_hair", Color(0.45f, 0.28f, 0.14f), Pattern::HairCards, 0.75f);
        c.look.hair.cards = true;
        c.look.hair_style = HairStyle::Long;
        c.look.top = mat("stranded_f_sweater", Color(0.7f, 0.62f, 0.5f), Pattern::Knit, 0.95f);
        c.look.bottoms = mat("stranded_f_jeans", Color(0.2f, 0.28f, 0.45f), Pattern::Denim, 0.85f, Color(0.6f, 0.65f, 0.75f));
        c.look.shoes = mat("stranded_f_boots", Color(0.35f, 0.22f, 0.14f), Pattern::Leather, 0.7f);
        out.push_back(c);
    }
    {
        // A stranded man: flannel shirt, work trousers, boots, short hair with card tufts.
        Character c;
        c.path = std::string(game::rig::MODEL_STRANDED_M);
        c.family = Family::Bip01;
        c.stranded = true;
        c.body.height = 1.76f;
        c.body.shoulder_half = 0.19f;
        c.look.girth = 1.04f;
        c.look.belly = 1.0f;  // older, softer: a paunch
        c.look.limbs = 0.96f;
        set_skin(c.look, Color(0.55f, 0.38f, 0.28f), Color(0.42f, 0.25f, 0.22f), Color(0.18f, 0.12f, 0.08f));
        // Older: a longer, broader nose, bigger ears, a softer chin, grey stubble.
        c.look.head = head(1.02f, 1.1f, 0.9f, 1.15f, 1.2f, 1.0f, 1.2f, 0.85f, 0.9f, 1.15f, 1.1f);
        c.look.face.stubble = 0.6f;
        c.look.hair = mat("stranded_m_hair", Color(0.08f, 0.07f, 0.06f), Pattern::HairCards, 0.75f);
        c.look.hair.cards = true;
        c.look.top = mat("stranded_m_flannel", Color(0.6f, 0.12f, 0.1f), Pattern::Flannel, 0.9f, Color(0.08f, 0.08f, 0.1f));
        c.look.bottoms = mat("stranded_m_trousers", Color(0.36f, 0.3f, 0.22f), Pattern::Canvas, 0.9f);
        c.look.shoes = mat("stranded_m_boots", Color(0.25f, 0.18f, 0.12f), Pattern::Leather, 0.75f);
        out.push_back(c);
    }
    // Names are derived in one place once all paths are set, so a block cannot give a name that
    // disagrees with its file. The reference matters: a copy would leave the entries unnamed.
    for (Character& c : out) c.name = stem(c.path);
    return out;
}

// Builds everything in memory and touches no file. The same Character must give the same bytes on
// each call, because a test compares two builds with each other and with the file on disk.
std::vector<uint8_t> build_model(const Character& c) {
    const Rig rig = build_rig(c.family, c.body);
    const BodyMeshes meshes = build_body(rig, c.look);
    const std::vector<Clip> clips = c.stranded ? make_stranded_clips(rig, c.manner) : make_loop_clips(rig, c.manner);
    ModelParts parts;
    parts.name = c.name;
    // The parts hold pointers to the local rig, meshes and clips, so these must stay alive until
    // write_model has returned.
    parts.rig = &rig;
    parts.meshes = &meshes;
    // Eyebrows follow the hair colour, so no block sets them separately.
    parts.brow = c.look.hair.color;
    parts.clips = &clips;
    const Look& l = c.look;
    // The body's surfaces are named after their materials, so a material used by the mesh has to
    // be in this list. Shoes and extras are appended because not every character has them.
    parts.materials = {l.skin, l.face, l.eyes, l.mouth, l.hair, l.top, l.bottoms};
    if (!l.barefoot) parts.materials.push_back(l.shoes);
    for (const MaterialSpec& e : l.extras) parts.materials.push_back(e);
    return write_model(parts);
}

bool write_all(const std::string& asset_dir, std::string* error) {
    namespace fs = std::filesystem;
    for (const Character& c : characters()) {
        // The extension is joined to the string, so a dot inside a path would survive.
        const fs::path file = fs::path(asset_dir) / (c.path + ".glb");
        std::error_code ec;
        // The error code keeps this call from throwing. It is not examined, since a folder that
        // could not be made shows up as a failed write on the next line, which reports the reason.
        fs::create_directories(file.parent_path(), ec);
        // Stops at the first failure; models written before it stay on disk.
        if (!tools::write_file_bytes(file.string(), build_model(c), error)) return false;
    }
    return true;
}

}  // namespace chargen
