#pragma once
// AnimationPlayer: plays named clips on the nodes below its root node (its parent by default).
//
//   player->add_animation("walk", clip);        // clips are shared, never copied
//   player->set_animation_loop("walk", true);   // on the shared clip: every instance sees it
//   player->play("walk", 0.25);                 // cross-fade from the current clip over 0.25 s
//   player->speed_scale = 1.4f;
//
// Time: the clip position advances by delta * speed_scale; a looping clip wraps, another stops at
// its end (animation_finished is emitted once). A cross-fade lasts `blend` seconds of the frame's
// delta, whatever the speed scale; during it the previous clip keeps playing and each value is
// mixed prev -> new by elapsed / blend (rotations along the shorter arc). A value that only one of
// the two clips keys is mixed with the bone's rest (a node's current value, weight 0 for a blend
// shape).
//
// The tree advances players in its animation stage (before skeleton modifiers). Out of a tree,
// advance() does it by hand. An inactive or paused player leaves its targets alone.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace engine {

class AnimationPlayer : public Node {
public:
    AnimationPlayer() : Node("AnimationPlayer") {}
    explicit AnimationPlayer(std::string name) : Node(std::move(name)) {}
    const char* get_class() const override { return "AnimationPlayer"; }

    std::string root_node = "..";  // the node track paths start from
    float speed_scale = 1.0f;
    bool active = true;
    double default_blend_time = 0.0;  // seconds, used by play() when no blend is given

    Signal<std::string> animation_finished;  // a non-looping clip reached its end

    // ---- Clips ----
    void add_animation(const std::string& name, std::shared_ptr<Animation> clip);
    void remove_animation(const std::string& name);
    bool has_animation(const std::string& name) const { return _clips.count(name) != 0; }
    std::shared_ptr<Animation> get_animation(const std::string& name) const;
    std::vector<std::string> get_animation_list() const;  // sorted
    void set_animation_loop(const std::string& name, bool loop);

    // ---- Playback ----
    // Starts `name` (a negative blend takes default_blend_time). Playing the clip that is already
    // playing changes nothing; on a paused player it resumes. An unknown name is ignored (logged
    // once).
    void play(const std::string& name, double blend = -1.0);
    // Starts `name` at `position` seconds (clamped to the clip).
    void play_from(const std::string& name, double position, double blend = -1.0);
    void seek(double position, bool update = true);
    void pause() { _paused = true; }
    void resume() { _paused = false; }
    // Stops and forgets the current clip; the targets keep their last values.
    void stop();
    bool is_playing() const { return _current.clip && _playing && !_paused; }
    bool is_paused() const { return _paused; }
    const std::string& get_current_animation() const { return _current.name; }
    double get_current_animation_position() const { return _current.position; }
    double get_current_animation_length() const { return _current.clip ? _current.clip->length : 0.0; }
    // Weight of the current clip in the cross-fade (1 when none is under way).
    double get_blend_weight() const;

    // Steps time by `delta` seconds and writes the poses.
    void advance(double delta);

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    struct Playback {
        std::string name;
        std::shared_ptr<Animation> clip;
        double position = 0.0;
    };
    struct Target {
        NodeRef<Node> node;
        int index = -1;  // bone or blend shape; -1 for the node itself
        uint32_t generation = 0;
        bool tried = false;
    };
    struct Mix {
        Target* target = nullptr;
        TrackType type = TrackType::Position;
        Vector4 from{0.0f};
        Vector4 to{0.0f};
        bool has_from = false;
        bool has_to = false;
    };

    std::unordered_map<std::string, std::shared_ptr<Animation>> _clips;
    std::unordered_map<const Animation*, std::vector<Target>> _targets;
    std::vector<Mix> _mix;  // scratch, kept between frames
    Playback _current;
    Playback _previous;
    double _fade_length = 0.0;
    double _fade_elapsed = 0.0;
    bool _playing = false;
    bool _paused = false;
    SceneTree::HookId _hook = 0;

    void _start(const std::string& name, double position, double blend);
    static bool _step(Playback& p, double delta);  // true when a non-looping clip just ended
    std::vector<Target>& _targets_of(const Animation& clip);
    bool _resolve(Target& t, const AnimationTrack& track);
    void _apply();
    Vector4 _rest_value(const Mix& m) const;
    void _write(const Mix& m, const Vector4& v);
};

}  // namespace engine
