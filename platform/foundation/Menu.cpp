/*
 * Runs the action of a menu item and finds items by position or title. The pointers returned by
 * the lookups stay owned by the menu, so they are good only while the item remains in it.
 */
#include "platform/Menu.h"

namespace platform {

MenuItem::MenuItem(std::string title, Action action, std::string keyEquivalent)
    : title_(std::move(title)),
      keyEquivalent_(std::move(keyEquivalent)),
      action_(std::move(action)) {}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
    auto item = std::make_shared<MenuItem>();
    item->separator_ = true;
    return item;
}

void MenuItem::performAction() {
    if (!enabled_ || separator_ || !action_)
        return;
    // The action may replace itself (or the menu may drop the item) meanwhile.
    Action action = action_;
    action(*this);
}

MenuItem* Menu::itemAtIndex(std::size_t index) const {
    return index < items_.size() ? items_[index].get() : nullptr;
}

MenuItem* Menu::itemWithTitle(const std::string& title) const {
    // The search goes depth first: a match inside an earlier item's submenu wins over a later item
    // on this level.
    for (const auto& item : items_) {
        if (!item->isSeparatorItem() && item->title() == title)
            return item.get();
        if (item->submenu()) {
            if (MenuItem* found = item->submenu()->itemWithTitle(title))
                return found;
        }
    }
    return nullptr;
}

}  // namespace platform
