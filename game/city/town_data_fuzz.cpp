// Feeds arbitrary bytes to the town data readers (the near roofs file and the facade list) and
// names every roof read, as the city's build does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/city/town_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const game::TownData town = game::parse_town_data(text);
    for (const game::NearRoof& r : town.near_roofs) (void)game::roof_key(r.rect);
    for (const game::RoofRow& r : town.rects) (void)game::rounded_corner_key(r.rect.x, r.rect.z);
    if (!town.rects.empty()) (void)game::inside_any_footprint(town.rects, 0.0f, 0.0f);
    const game::FacadeList facades = game::parse_facades(text);
    (void)game::tank_records(facades);
    return 0;
}
