#pragma once
// RescueScore: the run's rescue score and the people it is about.
//
// The stranded half (stranded.cpp): three other survivors wait on rooftops near camp, each under a
// HELP banner in one of four situations (signalling, sheltering in a tent, hiding from the
// looters, injured). They call out when the survivor comes near and ask for one water and one food
// (and a bandage for the injured one). Those helped are picked up by a passing boat before the
// water reaches them; the others are lost with their roof. The ginger cat of the LOST CAT posters
// can be fed a fish and taken along.
//
// The score half (rescue_score.cpp): twelve feats in three groups. During a run the score is a
// forecast (`live`): feats earned are banked, feats that count only on an escape are held; a feat
// newly earned is announced with the HUD's feat toast. At the run's end `compute` gives the final
// score and grade for the summary, the achievements and the leaderboards.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"
#include "game/frame/save_component.h"

namespace engine {
class AnimationPlayer;
class OmniLight3D;
}  // namespace engine

namespace game {

class Main;

// One stranded survivor.
class FaceRig;

struct StrandedRecord {
    engine::NodeRef<engine::Node3D> node;  // the camp holder ("Stranded%d"), the interactable
    engine::NodeRef<engine::Node3D> vis;   // the character
    engine::NodeRef<FaceRig> face;         // its face, when the model has one
    GroundRect roof;
    float h = 0.0f;  // the roof's height
    std::string kind;
    bool helped = false;
    bool gone = false;  // picked up or lost; the camp is hidden
    bool said = false;  // the call-out line was shown
    double cheer = 0.0;  // seconds left of the thank-you cheer
    float yaw0 = 0.0f;   // the resting heading
    float yaw = 0.0f;    // the heading shown now
    engine::NodeRef<engine::AnimationPlayer> anim;
    engine::NodeRef<engine::OmniLight3D> lamp;  // the shelter's lantern light
    double wince_t = 4.0;  // seconds to the injured one's next wince
    std::string clip;      // the clip playing
    double clip_clock = 0.0;  // day time of the signaller's last cold/look swap
};

// One row of a score.
struct FeatEntry {
    std::string group;  // "SURVIVOR", "EXPLORER" or "RESCUE"
    std::string label;
    int pts = 0;
    std::string prog;
    std::string state;  // live rows: "got", "escape", "lost" or "todo"
    std::string how;    // live rows: how to earn it
    bool got = false;   // final rows
};

struct LiveScore {
    std::vector<FeatEntry> feats;
    int banked = 0;
    int if_escape = 0;
    std::string grade;
    std::string next;
};

struct RescueResult {
    std::vector<FeatEntry> feats;
    int score = 0;
    std::string grade;
    // The record the run summary keeps: {score, grade, feats: [{group, label, pts, prog, got}]}.
    engine::Variant to_variant() const;
};

// What the score reads of the run that is not its own: kept apart so the rules can be checked on
// any state.
struct ScoreInputs {
    double health = 100.0;
    int day = 1;
    bool revive_used = false;
    int dive_buildings = 0;
    int landmarks = 0;  // claimed this run
    int placed = 0;     // stranded survivors placed
    int helped = 0;
    int gone = 0;
};

class RescueScore : public engine::Node, public SaveComponent {
public:
    // ---- The stranded survivors ----
    static constexpr int STRANDED_N = 3;
    static constexpr const char* KINDS[4] = {"signal", "shelter", "hide", "injured"};
    static constexpr const char* DRINK[2] = {"water", "clean_water"};
    static constexpr const char* FOOD[5] = {"canned", "cooked_fish", "tomatoes", "honey", "raw_fish"};
    static constexpr double NEAR_M = 60.0;         // behaviour and animation run within this
    static constexpr double LOOTER_NEAR = 32.0;    // m from a survivor
    static constexpr double CHEER_S = 5.0;
    static constexpr double FLOOD_MARGIN = 0.3;    // m above the roof
    static constexpr double UNSEEN_FAR = 90.0;     // m: beyond this a survivor counts as unseen
    static constexpr double TOAST_WITHIN = 140.0;  // m: the disappearance is told within this
    static double NOTICE(const std::string& kind);
    static std::string LINES(const std::string& kind);
    // The hiding survivor's cover, in front of them: each piece across (`side`, along the camp's
    // side vector), ahead, up, its turn from the camp's facing and its scale. The two crates and
    // the barrel stand apart in one row; the small crate sits on the big one's rim (0.47 m x 1.45).
    struct CoverPiece {
        const char* model;
        float side, ahead, up, turn, scale;
    };
    static constexpr CoverPiece HIDE_COVER[4] = {
        {"wooden_crate_02", -0.62f, 0.9f, 0.0f, 0.0f, 1.45f},
        {"barrel_03", 1.05f, 0.9f, 0.0f, 0.0f, 1.15f},
        {"wooden_crate_01", 0.25f, 0.9f, 0.0f, 0.2f, 1.3f},
        {"wooden_crate_02", -0.57f, 0.9f, 0.47f * 1.45f, -0.15f, 1.0f},
    };

    // ---- The score ----
    static constexpr int ROOFS_GOAL = 20;
    static constexpr int RESCUE_PTS = 1000;
    static constexpr int GRADE_COUNT = 5;
    static const std::pair<const char*, int> GRADES[GRADE_COUNT];
    static constexpr double WATCH_S = 0.5;

    RescueScore() { set_name("RescueScore"); }
    const char* get_class() const override { return "RescueScore"; }

    Main* main = nullptr;
    engine::Rng rng;
    std::vector<StrandedRecord> stranded;  // in placement order
    bool biscuit = false;                  // the cat has been taken

    bool never_sick = true;
    std::set<std::string> deep;   // dive-building types whose deepest floor was looted
    std::set<std::string> roofs;  // RoofKeys of roofs on which something was searched
    bool garden = false;
    bool hive = false;
    std::map<std::string, std::string> _seen;  // feat label -> last announced key
    bool _first_pass = false;
    double _watch_t = 0.0;

    // Names the survivors' holder and places the survivors (once a launch, in the world build,
    // right after the rescue plan's crates). The survivors take one fixed block of STRANDED_N uids.
    void setup(Main* m);

    // ---- Stranded survivors (stranded.cpp) ----
    // "GIVE SUPPLIES" for the holder of a survivor neither helped nor gone, else "".
    std::string action_for(engine::Node3D& node) const;
    // GIVE SUPPLIES; the toast text.
    std::string give(engine::Node3D& node);
    int helped_count() const;
    // "FEED CAT" while the cat is free and the bag holds a fish, else "".
    std::string cat_action() const;
    // FEED CAT; the toast text. `cat` is the cat's node (hidden when she comes along), if known.
    std::string feed_cat(engine::Node3D* cat = nullptr);
    // Re-poses the survivor at `index` in situation `kind` for a picture; [camera, look] points.
    std::pair<engine::Vector3, engine::Vector3> stage_option(int index, const std::string& kind);
    // Whether a looter is up and about within LOOTER_NEAR of `at`.
    bool looter_near(const engine::Vector3& at) const;
    // The roof floods now / soon, by the water level and the day (stranded survivors leave on it).
    bool roof_flooded(const StrandedRecord& r) const;
    bool roof_floods_soon(const StrandedRecord& r) const;
    void _update_stranded(double delta);
    // One survivor's gestures, turning, lantern and call-out for the survivor `d` m away on the
    // ground (within 60 m), in a frame of `step` s.
    void _behave(StrandedRecord& r, float d, double step);
    // The face: on within 22 m, turned to the survivor (or the looter) and given the kind's mood.
    void _face(StrandedRecord& r, float d, bool looter, bool cheering, double storm, double delta);
    static constexpr double FACE_ON = 22.0;   // m within which a face moves
    static constexpr double FACE_AIM = 14.0;  // m within which it turns to the survivor

    // ---- The score (rescue_score.cpp) ----
    void on_loot(engine::Node3D& node);
    void on_search(engine::Node3D& node);
    ScoreInputs inputs() const;
    LiveScore live() const;
    LiveScore live(const ScoreInputs& in) const;
    RescueResult compute(bool escaped, int days) const;
    RescueResult compute(bool escaped, int days, const ScoreInputs& in) const;
    static std::string grade_for(int score);
    void _announce();

    void reset();
    engine::Variant save_state() const override;
    void restore(const engine::Variant& part) override;

    void _process(double delta) override;

private:
    void _place(const std::vector<const NearRoof*>& roofs, int64_t first_uid);
    void _build_camp(int i, const NearRoof& roof, const engine::Vector3& spot);
    void _play(StrandedRecord& r, const std::string& clip, double from = 0.0);
    void _show(StrandedRecord& r, bool on);
};

}  // namespace game
