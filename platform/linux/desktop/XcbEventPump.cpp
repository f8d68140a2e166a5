#include "XcbEventPump.h"

#include <QSocketNotifier>
#include <cstdlib>

namespace platform::real {

XcbEventPump::XcbEventPump(Handler handler) : handler_(std::move(handler)) {}

XcbEventPump::~XcbEventPump() {
    // The notifier goes before the connection whose socket it watches.
    notifier_.reset();
}

xcb_connection_t* XcbEventPump::connection() {
    xcb_connection_t* c = connection_.get();
    const int fd = c != nullptr ? xcb_get_file_descriptor(c) : -1;
    if (notifier_ && notifier_->socket() != fd) {
        // Perhaps inside its own signal: let go of it on the next turn.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    if (c == nullptr)
        return nullptr;
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
    return c;
}

void XcbEventPump::drain() {
    // A broken connection is opened afresh (the owner selects its events again
    // on its next request); none stops the notifier from firing on a dead socket.
    xcb_connection_t* c = connection();
    if (c == nullptr)
        return;
    while (auto event = xcbReply(xcb_poll_for_event(c)))
        handler_(*event);
}

}  // namespace platform::real
