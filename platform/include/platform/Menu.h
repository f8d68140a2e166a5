#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Menu;

// States of a menu item, a check box or a switch button.
enum ControlState : int { kControlStateOff = 0, kControlStateOn = 1, kControlStateMixed = -1 };

// One entry of a menu: a titled item with an action, a separator, or the
// holder of a submenu. Plain data: the platform draws it when the menu opens.
class MenuItem {
  public:
    using Action = std::function<void(MenuItem& sender)>;

    explicit MenuItem(std::string title = {}, Action action = nullptr,
                      std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separatorItem();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    int state() const { return state_; }
    void setState(int state) { state_ = state; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSeparatorItem() const { return separator_; }
    bool hasAction() const { return static_cast<bool>(action_); }
    void setAction(Action action) { action_ = std::move(action); }
    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu) { submenu_ = std::move(submenu); }

    // What a click on the item does: runs the action of an enabled item.
    void performAction();

  private:
    std::string title_;
    std::string keyEquivalent_;
    Action action_;
    std::shared_ptr<Menu> submenu_;
    int state_ = kControlStateOff;
    bool enabled_ = true;
    bool separator_ = false;
};

class Menu {
  public:
    explicit Menu(std::string title = {}) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void addItem(std::shared_ptr<MenuItem> item) { items_.push_back(std::move(item)); }
    void removeAllItems() { items_.clear(); }
    std::size_t numberOfItems() const { return items_.size(); }
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    MenuItem* itemAtIndex(std::size_t index) const;
    // The first item with that title, searching submenus too.
    MenuItem* itemWithTitle(const std::string& title) const;

  private:
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
};

}  // namespace platform
