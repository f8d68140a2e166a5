#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/Menu.h"

namespace platform {

// The program's icon in the desktop's status area (the tray) with its menu.
// A click on the icon, either button, opens the menu.
class StatusItem {
  public:
    static constexpr double kVariableLength = -1;

    virtual ~StatusItem() = default;

    // The image resource by name (resources/<name>.png or .svg); a template
    // image is tinted by the desktop where it can.
    virtual void setImage(const std::string& resourceName, bool isTemplate) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
    virtual void setHighlightMode(bool highlight) = 0;
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
    virtual std::shared_ptr<Menu> menu() const = 0;

    // Whether the item has a button on screen; popovers anchor to it.
    virtual bool hasButton() const = 0;
    // The button's rectangle in global coordinates; nothing when the desktop
    // gives none.
    virtual std::optional<Rect> buttonFrame() const = 0;
    // Clicks the button from code: the menu opens.
    virtual void performClick() = 0;
};

class StatusBar {
  public:
    virtual ~StatusBar() = default;
    virtual std::shared_ptr<StatusItem> statusItemWithLength(double length) = 0;
};

}  // namespace platform
