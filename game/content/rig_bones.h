#pragma once
// The character rigs' naming: bone names of the two rig families, finger chains, face bones, the
// face's blend shapes, the clip names and the material name rules. The character generator builds
// its models from these tables and the game looks bones up with them, so both always agree.
//
// Family A, "named-joint": has "Root_M"; body bones named by AS_BONES, fingers
// "<Finger>Finger<1..4>_<L|R>" (joint 4 is the end bone), seven face bones.
// Family B, "Bip01": game names with the prefix "Bip01 "; fingers "Bip01 <L|R> Finger<0..4>" plus
// "...1" and "...2" (0 is the thumb); eyes "Bip01 LEye" and "Bip01 REye"; a mesh "Face" carries
// the blend shapes.
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace game::rig {

// The game's own names of the body bones (the "Bip01" names without their prefix).
inline constexpr std::array<std::string_view, 19> GAME_BONES = {
    "Pelvis",    "Spine1",     "Spine2",  "Neck",   "Head",       "L UpperArm", "L Forearm",
    "L Hand",    "R UpperArm", "R Forearm", "R Hand", "L Thigh",  "L Calf",     "L Foot",
    "L Toe0",    "R Thigh",    "R Calf",  "R Foot", "R Toe0"};

// Family A's name of each game bone, index for index with GAME_BONES.
inline constexpr std::array<std::string_view, 19> AS_BONES = {
    "Root_M",  "Spine1_M",   "Chest_M", "Neck_M",  "Head_M", "Shoulder_L", "Elbow_L",
    "Wrist_L", "Shoulder_R", "Elbow_R", "Wrist_R", "Hip_L",  "Knee_L",     "Ankle_L",
    "Toes_L",  "Hip_R",      "Knee_R",  "Ankle_R", "Toes_R"};

inline constexpr std::string_view AS_ROOT = "Root_M";  // its presence marks family A
inline constexpr std::string_view BIP_ROOT = "Bip01";  // family B's top bone, above "Bip01 Pelvis"
inline constexpr std::string_view BIP_PREFIX = "Bip01 ";

// The skeleton's name of a game bone: the AS_BONES entry (the name itself when it has none) for
// family A, else "Bip01 " + the name.
inline std::string bone_name(std::string_view game_name, bool rig_as) {
    if (!rig_as) return std::string(BIP_PREFIX) + std::string(game_name);
    for (size_t i = 0; i < GAME_BONES.size(); ++i)
        if (GAME_BONES[i] == game_name) return std::string(AS_BONES[i]);
    return std::string(game_name);
}

// Fingers in family A's order; family B numbers them thumb 0, index 1, middle 2, ring 3, pinky 4.
inline constexpr std::array<std::string_view, 5> AS_FINGERS = {"Index", "Middle", "Ring", "Pinky", "Thumb"};
inline constexpr int AS_FINGER_JOINTS = 4;   // joints 1..4, 4 being the end bone
inline constexpr int BIP_FINGER_JOINTS = 3;  // joints 0..2

// "IndexFinger1_L": finger 0..4 in AS_FINGERS order, joint 1..4, side 'L' or 'R'.
inline std::string as_finger_bone(int finger, int joint, char side) {
    return std::string(AS_FINGERS[size_t(finger)]) + "Finger" + std::to_string(joint) + "_" + side;
}

// "Bip01 L Finger1", "Bip01 L Finger11", "Bip01 L Finger12": finger 0..4 (0 thumb), joint 0..2.
inline std::string bip_finger_bone(int finger, int joint, char side) {
    std::string n = std::string(BIP_PREFIX) + side + " Finger" + std::to_string(finger);
    if (joint > 0) n += std::to_string(joint);
    return n;
}

// Family A's face bones, in the order the bone-mode face rig looks them up.
inline constexpr std::array<std::string_view, 7> AS_FACE_BONES = {"Jaw_M",   "Corner_L", "Corner_R", "Blink_L",
                                                                  "Blink_R", "Eye_L",    "Eye_R"};
inline constexpr std::array<std::string_view, 2> BIP_EYE_BONES = {"Bip01 LEye", "Bip01 REye"};

// The mesh node that carries the blend shapes.
inline constexpr std::string_view FACE_MESH = "Face";

// Blend shapes that come as a pair X + "Left" / X + "Right" (the character's left and right).
inline constexpr std::array<std::string_view, 14> FACE_SHAPE_PAIRS = {
    "EyeBlink",   "EyeSquint",  "CheekSquint", "EyeWide",        "BrowDown",     "BrowOuterUp", "NoseSneer",
    "MouthStretch", "MouthPress", "MouthFrown", "MouthLowerDown", "MouthUpperUp", "MouthSmile",  "MouthDimple"};
inline constexpr std::array<std::string_view, 7> FACE_SHAPE_SINGLES = {
    "BrowInnerUp", "JawOpen", "MouthClose", "MouthFunnel", "MouthRollLower", "MouthRollUpper", "CheekPuff"};
inline constexpr size_t FACE_SHAPE_COUNT = FACE_SHAPE_PAIRS.size() * 2 + FACE_SHAPE_SINGLES.size();  // 35

// All 35 shape names: each pair's Left then Right, then the singles.
inline std::array<std::string, FACE_SHAPE_COUNT> face_shape_names() {
    std::array<std::string, FACE_SHAPE_COUNT> out;
    size_t k = 0;
    for (auto p : FACE_SHAPE_PAIRS) {
        out[k++] = std::string(p) + "Left";
        out[k++] = std::string(p) + "Right";
    }
    for (auto s : FACE_SHAPE_SINGLES) out[k++] = std::string(s);
    return out;
}

// Clips every character has (looping; walk and run travel forward on the pelvis bone).
inline constexpr std::array<std::string_view, 3> LOOP_CLIPS = {"idle", "walk", "run"};
// The stranded survivors' clips.
inline constexpr std::array<std::string_view, 11> STRANDED_CLIPS = {
    "idle", "cold", "crouch", "crouch_talk", "sit", "sit_look", "cheer", "look", "sad", "wave2", "nervous"};

// Material name rules. Skin: the name contains "head" in any case. Jacket (no wet shader): the
// name ends with "jacket", exact case. Hair: contains "hair" in any case; the hair fix (fixed look
// or hidden) touches only names ending with "hair", exact case.
inline bool _contains_nocase(std::string_view s, std::string_view word) {
    if (word.size() > s.size()) return false;
    for (size_t i = 0; i + word.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < word.size() &&
               std::tolower(static_cast<unsigned char>(s[i + k])) == std::tolower(static_cast<unsigned char>(word[k])))
            ++k;
        if (k == word.size()) return true;
    }
    return false;
}
inline bool is_skin_material(std::string_view name) { return _contains_nocase(name, "head"); }
inline bool is_jacket_material(std::string_view name) { return name.ends_with("jacket"); }
inline bool is_hair_material(std::string_view name) { return _contains_nocase(name, "hair"); }
inline bool is_fixed_hair_material(std::string_view name) { return name.ends_with("hair"); }

// Model paths below the asset root, as the game loads them (the loader adds ".glb").
inline constexpr std::string_view MODEL_SURVIVOR = "characters/survivor/survivor";
inline constexpr std::string_view MODEL_LIFEGUARD = "characters/lifeguard_rb/lifeguard";
inline constexpr std::string_view MODEL_NURSE = "characters/nurse/nurse";
inline constexpr std::string_view MODEL_LOOTER = "characters/looter/looter";
inline constexpr std::string_view MODEL_STRANDED_F = "characters/stranded_f/stranded_f";
inline constexpr std::string_view MODEL_STRANDED_M = "characters/stranded_m/stranded_m";
// The nurse jacket's normal map, also used by the tarps.
inline constexpr std::string_view JACKET_NORMAL_MAP = "characters/nurse/jacket_normal.png";

}  // namespace game::rig
