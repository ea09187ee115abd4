#pragma once
// MetaUI: the meta screens (revive offer, survivors, summary, boon pick). Until they land it keeps
// what it was asked to open and close; the screens replace this header keeping these names.
namespace game {

class MetaUI {
public:
    bool revive_open = false;
    int reroll_day = -1;  // the day of the last boon reroll; one reroll a day
    int survivors_closed = 0;

    void open_revive() { revive_open = true; }
    void close_revive() { revive_open = false; }
    void close_survivors() { ++survivors_closed; }
};

}  // namespace game
