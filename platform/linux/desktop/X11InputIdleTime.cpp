#include <xcb/screensaver.h>

#include "XcbConnection.h"
#include "platform/linux/DesktopServices.h"

namespace platform::real {

namespace {

// The X server's own count of milliseconds since the last key or pointer event.
class X11InputIdleTime : public InputIdleTime {
  public:
    double secondsSinceLastInputEvent() override {
        xcb_connection_t* c = connection_.get();
        if (c == nullptr)
            return 0;
        auto reply = xcbReply(xcb_screensaver_query_info_reply(
            c, xcb_screensaver_query_info(c, connection_.root()), nullptr));
        if (!reply)
            return 0;
        return reply->ms_since_user_input / 1000.0;
    }

  private:
    XcbConnection connection_;
};

}  // namespace

std::unique_ptr<InputIdleTime> makeX11InputIdleTime() {
    return std::make_unique<X11InputIdleTime>();
}

}  // namespace platform::real
