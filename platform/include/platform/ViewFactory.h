#pragma once

#include <memory>
#include <string>

#include "platform/Alert.h"
#include "platform/LayoutView.h"
#include "platform/LayoutWindow.h"
#include "platform/SavePanel.h"

namespace platform {

class Popover;

// Makes the platform's popovers, layout views and titled windows, and holds
// its alerts, save panel and clipboard.
class ViewFactory {
  public:
    virtual ~ViewFactory() = default;
    virtual std::shared_ptr<Popover> makePopover() = 0;
    // The view of resources/layouts/<name>.ui.
    virtual std::unique_ptr<LayoutView> loadLayout(const std::string& name) = 0;
    // A titled, closable window holding that layout, titled by its
    // windowTitle; not shown yet.
    virtual std::unique_ptr<LayoutWindow> loadWindow(const std::string& name) = 0;
    virtual Alerts& alerts() = 0;
    virtual SavePanel& savePanel() = 0;
    virtual Pasteboard& pasteboard() = 0;
};

}  // namespace platform
