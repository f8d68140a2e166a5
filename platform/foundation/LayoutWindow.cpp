#include "platform/LayoutWindow.h"

#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace platform {

void LayoutWindow::close() {
    if (!isVisible())
        return;
    orderOut();
    // Last: an observer may destroy this window's owner.
    defaultCenter().post(kWindowWillCloseNotification, this);
}

}  // namespace platform
