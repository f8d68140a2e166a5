#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <memory>

#include "XcbConnection.h"

class QSocketNotifier;

namespace platform::real {

// A private X connection whose events are handed, on the main thread, to one
// handler as they arrive (a socket notifier in Qt's event loop). Make it on the
// main thread after the QGuiApplication.
class XcbEventPump {
  public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    explicit XcbEventPump(Handler handler);
    ~XcbEventPump();
    XcbEventPump(const XcbEventPump&) = delete;
    XcbEventPump& operator=(const XcbEventPump&) = delete;

    // The connection, or nullptr when no X server can be reached.
    xcb_connection_t* connection();
    xcb_window_t root() const { return connection_.root(); }
    // Hands over the events that xcb has already read (a reply wait reads
    // events into xcb's queue, where the socket notifier does not see them).
    void drain();

  private:
    XcbConnection connection_;
    Handler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::real
