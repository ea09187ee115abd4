#pragma once
// FirstRunGuide: the first-run tips. Until they land it only counts the runs it was asked to begin
// at; the guide replaces this header keeping these names.
namespace game {

class FirstRunGuide {
public:
    int begun = 0;
    void begin_if_needed() { ++begun; }
    int restarted = 0;
    void restart() { ++restarted; }
};

}  // namespace game
