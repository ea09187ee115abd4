#pragma once
// Turns raw finger events into the engine's touch events, with small finger indices (0 for the first
// finger down, the lowest free index for each further one), and emulates the mouse from the first
// finger. The emulated mouse events carry `emulated = true`, so a handler that counts taps takes a
// touch press or a non-emulated mouse press: one press per physical touch.
#include <cstdint>
#include <vector>

#include "engine/core/input_event.h"

namespace engine {

class TouchTracker {
public:
    enum class Phase { Down, Up, Motion };

    // Appends the events one raw finger event becomes. Positions are window pixels.
    void feed(int64_t finger_id, Phase phase, glm::vec2 position, std::vector<InputEvent>& out);

    // Releases every finger (focus lost, app paused), appending the release events.
    void release_all(std::vector<InputEvent>& out);

    int active_count() const;

private:
    struct Finger {
        int64_t id = 0;
        int index = 0;
        glm::vec2 position{0.0f};
    };
    std::vector<Finger> _fingers;
    int _mouse_finger = -1;  // index of the finger driving the emulated mouse, -1 for none

    int _lowest_free_index() const;
};

}  // namespace engine
