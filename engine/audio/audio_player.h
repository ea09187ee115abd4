#pragma once
// AudioPlayer: a non-positional sound (interface clicks, music, ambience loops, pooled one-shots).
#include "engine/audio/audio_player_core.h"
#include "engine/scene/node.h"

namespace engine {

class AudioPlayer : public Node, public AudioPlayerCore {
public:
    AudioPlayer() = default;
    explicit AudioPlayer(std::string name) : Node(std::move(name)) {}
    const char* get_class() const override { return "AudioPlayer"; }

protected:
    void _on_tree_attach() override { _attach_voice(this, false); }
    void _on_tree_detach() override { _detach_voice(); }
};

}  // namespace engine
