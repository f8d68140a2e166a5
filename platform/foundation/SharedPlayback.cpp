/*
 * Fits pictures into rectangles and works out which wishes can share one playback core. planCore()
 * gathers equal wishes into groups and names the one that keeps the core, while canJoin() tests a
 * single wish against it. Results depend on the arguments alone.
 */
#include "platform/SharedPlayback.h"

#include <algorithm>
#include <cmath>

namespace platform::sharing {

namespace {
bool known(Size picture) {
    return picture.width > 0 && picture.height > 0;
}

// For bounds 1920x1080 and a 1000x1000 picture, fitting scales by 1.08 to 1080x1080 at x offset
// 420; covering scales by 1.92 to 1920x1920 at y offset -420, overhanging top and bottom.
Rect scaledCentred(const Rect& bounds, Size picture, double scale) {
    const double w = std::round(picture.width * scale);
    const double h = std::round(picture.height * scale);
    return {bounds.x + std::floor((bounds.width - w) / 2),
            bounds.y + std::floor((bounds.height - h) / 2), w, h};
}
}  // namespace

Rect fittedRect(const Rect& bounds, Size picture) {
    if (!known(picture) || bounds.isEmpty())
        return bounds;
    return scaledCentred(bounds, picture,
                         std::min(bounds.width / picture.width, bounds.height / picture.height));
}

Rect coverRect(const Rect& bounds, Size picture) {
    if (!known(picture) || bounds.isEmpty())
        return bounds;
    return scaledCentred(bounds, picture,
                         std::max(bounds.width / picture.width, bounds.height / picture.height));
}

CorePlan planCore(const CoreState& core, const std::vector<PlayerWish>& wishes) {
    CorePlan plan;
    // keys[g] is the wish groups[g] stands for, so both must grow together; wishes A, B, A give
    // groups {0, 2} and {1}.
    std::vector<const PlayerWish*> keys;
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        auto it = std::find_if(keys.begin(), keys.end(),
                               [&](const PlayerWish* k) { return *k == wishes[i]; });
        if (it == keys.end()) {
            keys.push_back(&wishes[i]);
            plan.groups.push_back({i});
        } else {
            plan.groups[static_cast<std::size_t>(it - keys.begin())].push_back(i);
        }
    }
    // A group that continues what the core plays wins whatever its size.
    for (std::size_t g = 0; g < keys.size(); ++g) {
        if (keys[g]->path == core.path && keys[g]->rate == core.rate && !keys[g]->fromStart) {
            plan.keeper = g;
            return plan;
        }
    }
    // Strictly greater, so a tie stays with the earlier group.
    for (std::size_t g = 1; g < plan.groups.size(); ++g) {
        if (plan.groups[g].size() > plan.groups[plan.keeper].size())
            plan.keeper = g;
    }
    return plan;
}

// An absent coreTime passes the time test.
bool canJoin(const CoreState& core, std::optional<double> coreTime, const PlayerWish& wish,
             double start) {
    return core.path == wish.path && core.rate == wish.rate && start < kJoinWindowSeconds &&
           (!coreTime || *coreTime < kJoinWindowSeconds);
}

}  // namespace platform::sharing
