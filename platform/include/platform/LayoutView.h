#pragma once

#include <functional>
#include <string>

namespace platform {

// A view built from a layout file of resources/layouts/, whose controls are
// reached by their outlet names. Controllers stay plain logic: they set and
// read values by name and receive each control's action.
class LayoutView {
  public:
    virtual ~LayoutView() = default;

    virtual const std::string& layoutName() const = 0;
    virtual bool hasControl(const std::string& name) const = 0;

    // The text of a label or text field, or the title of a button.
    virtual void setText(const std::string& control, const std::string& text) = 0;
    virtual std::string text(const std::string& control) const = 0;
    // The state of a check box or switch button (kControlStateOn / Off).
    virtual void setState(const std::string& control, int state) = 0;
    virtual int state(const std::string& control) const = 0;
    // The integer value of a slider.
    virtual void setIntValue(const std::string& control, int value) = 0;
    virtual int intValue(const std::string& control) const = 0;
    // Run when the user works the control (a click, a toggle, a slider move).
    virtual void setAction(const std::string& control, std::function<void()> action) = 0;
};

}  // namespace platform
