#pragma once
// One slot of the bag, and the same shape for the camp stash and the run save's "bag" and "stash"
// lists: an item id, a count (1 up to the item's stack) and the uses left for a tool with
// durability (0 for items without it). A slot never holds two ids.
#include <string>

namespace game {

struct BagSlot {
    std::string id;
    int n = 1;
    int dur = 0;

    friend bool operator==(const BagSlot&, const BagSlot&) = default;
};

}  // namespace game
