/*
 * Imitates the status bar: a click on an item is counted and closes popovers, and the bar
 * remembers its items without owning them.
 */
#include "platform/sim/SimInterface.h"

#include <algorithm>

#include "platform/Platform.h"

namespace platform::sim {

void SimStatusItem::performClick() {
    ++menuOpenCount;
    // Using the anchor closes the popovers that are not application-defined.
    auto& views = static_cast<SimViews&>(current().views());
    // The list is a copy, so closing a popover cannot disturb the walk.
    for (SimPopover* popover : views.shownPopovers()) {
        if (popover->behavior() != PopoverBehavior::ApplicationDefined)
            popover->close();
    }
}

std::shared_ptr<StatusItem> SimStatusBar::statusItemWithLength(double length) {
    auto item = std::make_shared<SimStatusItem>();
    item->length = length;
    items.push_back(item);
    return item;
}

SimStatusItem* SimStatusBar::lastItem() const {
    // Newest first, skipping items whose owners have let them go.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (auto item = it->lock())
            return item.get();
    }
    return nullptr;
}

}  // namespace platform::sim
