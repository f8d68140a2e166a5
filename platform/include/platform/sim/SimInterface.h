#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "platform/sim/SimViews.h"

namespace platform::sim {

// The application of the unit tests: records the policy, activations and the
// end of the main loop.
class SimApplication : public Application {
  public:
    void activateIgnoringOtherApps(bool) override { ++activations; }
    // What the platform does when the program is launched again.
    void reopen() { notifyReopen(); }

    int activations = 0;
    bool stopped = false;
    std::vector<ActivationPolicy> appliedPolicies;
    bool visibleWindows = false;

  protected:
    void applyActivationPolicy(ActivationPolicy policy) override {
        appliedPolicies.push_back(policy);
    }
    bool hasVisibleWindows() const override { return visibleWindows; }
    void stop() override { stopped = true; }
};

class SimStatusItem : public StatusItem {
  public:
    void setImage(const std::string& resourceName, bool isTemplate) override {
        image = resourceName;
        imageIsTemplate = isTemplate;
    }
    void setToolTip(const std::string& text) override { toolTip = text; }
    void setHighlightMode(bool on) override { highlightMode = on; }
    void setMenu(std::shared_ptr<Menu> m) override { menu_ = std::move(m); }
    std::shared_ptr<Menu> menu() const override { return menu_; }
    bool hasButton() const override { return button; }
    std::optional<Rect> buttonFrame() const override {
        return button ? std::optional<Rect>(frame) : std::nullopt;
    }
    // Opens the menu; any popover that closes when its anchor is used closes.
    void performClick() override;

    std::string image;
    bool imageIsTemplate = false;
    std::string toolTip;
    bool highlightMode = false;
    bool button = true;
    Rect frame{1880, 0, 24, 24};
    int menuOpenCount = 0;
    double length = 0;

  private:
    std::shared_ptr<Menu> menu_;
};

class SimStatusBar : public StatusBar {
  public:
    std::shared_ptr<StatusItem> statusItemWithLength(double length) override;
    // The item made last, or null.
    SimStatusItem* lastItem() const;
    std::vector<std::weak_ptr<SimStatusItem>> items;
};

}  // namespace platform::sim
