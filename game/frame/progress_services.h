#pragma once
// What the run frame tells the platform services when progress is made: analytics events, the
// achievements checks and the cloud-save request. The platform services implement it; without one
// these calls go nowhere.
#include <string_view>

#include "engine/core/variant.h"

namespace game {

class Meta;

class ProgressServices {
public:
    virtual ~ProgressServices() = default;
    virtual void event(std::string_view name, const engine::Dictionary& params) = 0;
    virtual void check_meta(const Meta& meta) = 0;  // achievements earned by the meta record
    virtual void check_days(int days_survived) = 0;  // achievements for days survived
    virtual void request_save() = 0;                 // a cloud upload soon
};

}  // namespace game
