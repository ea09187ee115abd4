#pragma once
// An item id with a count: a survivor's start kit entry.
#include <string>

namespace game {

struct KitEntry {
    std::string id;
    int count = 1;

    friend bool operator==(const KitEntry&, const KitEntry&) = default;
};

}  // namespace game
