#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/LayoutDescription.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"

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

class SimViews;

// A layout view that keeps every value in memory and lets the test work the
// controls as a user would. It knows its layout file: touching a control that
// the layout does not have is recorded in unknownControls.
class RecordingLayoutView : public LayoutView {
  public:
    RecordingLayoutView(SimViews& owner, std::string name, std::optional<LayoutDescription> layout);
    ~RecordingLayoutView() override;

    const std::string& layoutName() const override { return name_; }
    bool hasControl(const std::string& control) const override;
    void setText(const std::string& control, const std::string& text) override;
    std::string text(const std::string& control) const override;
    void setState(const std::string& control, int state) override;
    int state(const std::string& control) const override;
    void setIntValue(const std::string& control, int value) override;
    int intValue(const std::string& control) const override;
    void setAction(const std::string& control, std::function<void()> action) override;

    // The user's side: a click, a toggle of a check box, a slider moved.
    void click(const std::string& control);
    void userSetState(const std::string& control, int state);
    void userSetIntValue(const std::string& control, int value);

    bool layoutFound() const { return layout_.has_value(); }
    std::vector<std::string> unknownControls;

  private:
    void touch(const std::string& control);
    struct Values {
        std::string text;
        int state = 0;
        int intValue = 0;
        std::function<void()> action;
    };
    SimViews& owner_;
    std::string name_;
    std::optional<LayoutDescription> layout_;
    std::map<std::string, Values> values_;
};

class SimPopover : public Popover {
  public:
    SimPopover() = default;
    // A click somewhere else: a transient popover closes.
    void clickOutside();

    int presentCount = 0;
    Rect shownRect;
    StatusItem* shownAnchor = nullptr;
    RectEdge shownEdge = RectEdge::MinX;

  protected:
    void present(LayoutView& view, Rect rect, StatusItem* anchor, RectEdge edge) override;
    void dismiss() override {}

  private:
    friend class SimStatusItem;
};

class SimViews : public ViewFactory {
  public:
    std::shared_ptr<Popover> makePopover() override;
    std::unique_ptr<LayoutView> loadLayout(const std::string& name) override;

    // Popovers made so far (they may be gone).
    std::vector<std::weak_ptr<SimPopover>> popovers;
    // The popovers that are shown now, oldest first.
    std::vector<SimPopover*> shownPopovers() const;
    // The living view of that layout made last, or null.
    RecordingLayoutView* lastView(const std::string& name) const;

  private:
    friend class RecordingLayoutView;
    std::vector<RecordingLayoutView*> views_;
};

}  // namespace platform::sim
