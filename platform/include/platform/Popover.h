#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/LayoutView.h"
#include "platform/ViewController.h"
#include "platform/ViewFactory.h"

namespace platform {

class StatusItem;

enum class PopoverBehavior {
    ApplicationDefined = 0,  // closes only from code
    Transient = 1,           // closes on any click outside it
    Semitransient = 2,       // closes when the user works the anchor (the status item)
};

// The light appearance that popovers use whatever the desktop's theme.
inline constexpr const char* kAppearanceNameAqua = "NSAppearanceNameAqua";

// A small frameless window shown next to an anchor (the status item's button).
// A shown popover keeps itself alive; once closed it lets go of its content
// controller on the next turn of the run loop.
class Popover : public std::enable_shared_from_this<Popover> {
  public:
    virtual ~Popover() = default;

    void setBehavior(PopoverBehavior behavior) { behavior_ = behavior; }
    PopoverBehavior behavior() const { return behavior_; }
    void setAppearance(std::string name) { appearance_ = std::move(name); }
    const std::string& appearance() const { return appearance_; }
    void setContentViewController(std::shared_ptr<ViewController> controller) {
        content_ = std::move(controller);
    }
    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }

    // Shows the content's view next to `rect` (global coordinates, empty when
    // the anchor has none) of the status item `anchor` (may be null).
    void showRelativeToRect(Rect rect, StatusItem* anchor, RectEdge edge);
    void close();
    bool isShown() const { return shown_; }
    // Run once when the popover closes, by code or by the user.
    void setDidClose(std::function<void()> didClose) { didClose_ = std::move(didClose); }

  protected:
    Popover() = default;
    virtual void present(LayoutView& view, Rect rect, StatusItem* anchor, RectEdge edge) = 0;
    virtual void dismiss() = 0;
    // For implementations: the user closed it (a click outside).
    void closedByUser() { close(); }

    friend class ShownPopovers;

  private:
    PopoverBehavior behavior_ = PopoverBehavior::ApplicationDefined;
    std::string appearance_;
    std::shared_ptr<ViewController> content_;
    std::function<void()> didClose_;
    std::shared_ptr<Popover> keepAlive_;
    bool shown_ = false;
};

// The popovers that are showing. A shown popover keeps itself alive; when the
// platform goes away (the program ends, a test finishes) this lets go of every
// one still showing, so none outlives it.
class ShownPopovers {
  public:
    ~ShownPopovers();
    void add(const std::shared_ptr<Popover>& popover);

  private:
    std::vector<std::weak_ptr<Popover>> popovers_;
};

}  // namespace platform
