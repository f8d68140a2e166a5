#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "platform/LayoutDescription.h"
#include "platform/LayoutView.h"
#include "platform/Popover.h"

namespace platform::real {

// A layout file's controls as Qt widgets (labels, push buttons, check boxes,
// sliders) at the layout's positions. Values set from code do not run the
// controls' actions; only the user's changes do.
class QtLayoutView : public LayoutView {
  public:
    explicit QtLayoutView(const LayoutDescription& layout);
    ~QtLayoutView() override;

    const std::string& layoutName() const override { return name_; }
    bool hasControl(const std::string& name) const override { return controls_.count(name) != 0; }
    void setText(const std::string& control, const std::string& text) override;
    std::string text(const std::string& control) const override;
    void setState(const std::string& control, int state) override;
    int state(const std::string& control) const override;
    void setIntValue(const std::string& control, int value) override;
    int intValue(const std::string& control) const override;
    void setAction(const std::string& control, std::function<void()> action) override;

    QWidget* widget() const { return widget_; }
    QWidget* control(const std::string& name) const;

  private:
    std::string name_;
    QPointer<QWidget> widget_;
    std::map<std::string, QPointer<QWidget>> controls_;
};

// Closes every shown popover that working the status item closes (all but
// application-defined ones).
void closeAnchoredPopovers();

// The view of a layout that the resources lack: an empty view, logged.
std::unique_ptr<LayoutView> loadQtLayout(const std::string& name);

}  // namespace platform::real
