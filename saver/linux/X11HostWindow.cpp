/*
 * Connects to the X server for one window (a given one, the root or its own) and turns its events
 * into the resized and gone callbacks. open sets up the window, selects its events, reads its size
 * and hooks the connection's socket into Qt's loop. From then on readEvents drains the queue when
 * the socket has data and after each flush of the host. Child windows borrow the host's
 * connection, so they must be destroyed before it.
 */
#include "saver/linux/X11HostWindow.h"

#include <cstdlib>
#include <cstring>

namespace kovra::real {

namespace {

// xcb hands over replies, errors and events as malloc memory, which must go back through free, not
// delete.
template <typename T>
struct FreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Waits for the server's answer. The 0 makes the server create an atom that does not exist yet; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// X refuses a window with a zero side, so 0.4 becomes 1; fractions are cut, so 959.7 becomes 959.
std::uint16_t clampSize(double v) {
    if (v < 1)
        return 1;
    if (v > 32767)
        return 32767;
    return static_cast<std::uint16_t>(v);
}

}  // namespace

X11ChildWindow::~X11ChildWindow() {
    xcb_destroy_window(connection_, id_);
    xcb_flush(connection_);
}

void X11ChildWindow::setFrame(const Rect& frame) {
    if (frame == frame_)
        return;
    frame_ = frame;
    // Going through int keeps the bits of a negative position: -10 is sent as 0xFFFFFFF6, which
    // the server reads as -10. Casting a negative double straight to unsigned is undefined. The
    // order x, y, width, height must follow the mask bits.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<int>(frame.x)),
                                    static_cast<std::uint32_t>(static_cast<int>(frame.y)),
                                    clampSize(frame.width), clampSize(frame.height)};
    xcb_configure_window(connection_, id_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection_);
}

X11HostWindow::X11HostWindow(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen) {}

std::unique_ptr<X11HostWindow> X11HostWindow::open(Kind kind, std::uint32_t windowId,
                                                   std::string& error) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        error = "cannot open the display";
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks the list of roots to the screen that the display name selected.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    // The host owns the connection from here on, so the later error return disconnects through its
    // destructor.
    std::unique_ptr<X11HostWindow> host(new X11HostWindow(c, it.data));

    switch (kind) {
        case Kind::Given:
            host->window_ = windowId;
            break;
        case Kind::Root:
            host->window_ = it.data->root;
            break;
        case Kind::Own: {
            host->window_ = xcb_generate_id(c);
            host->ownWindow_ = true;
            const std::uint32_t values[] = {it.data->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, host->window_, it.data->root, 0, 0, 960, 540,
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
            const char title[] = "KovraScreenSaver";
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, host->window_, XCB_ATOM_WM_NAME,
                                XCB_ATOM_STRING, 8, sizeof title - 1, title);
            // WM_CLASS holds two null-terminated strings, instance and class, so the length
            // includes the final null, unlike the title's.
            const char wmClass[] = "KovraScreenSaver\0KovraScreenSaver";
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, host->window_, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
            const xcb_atom_t protocols = internAtom(c, "WM_PROTOCOLS");
            host->deleteWindowAtom_ = internAtom(c, "WM_DELETE_WINDOW");
            // With this protocol announced, the window manager asks for a close by client message
            // instead of cutting the connection.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, host->window_, protocols, XCB_ATOM_ATOM,
                                32, 1, &host->deleteWindowAtom_);
            xcb_map_window(c, host->window_);
            break;
        }
    }

    // Size changes and the window's end arrive as structure events.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The checked form brings a bad window id back here as an error; otherwise it would turn up
    // later in the event queue. Event masks are kept per client, so selecting on a given window
    // leaves its owner's selection alone.
    xcb_void_cookie_t select =
        xcb_change_window_attributes_checked(c, host->window_, XCB_CW_EVENT_MASK, &mask);
    Reply<xcb_generic_error_t> selectError(xcb_request_check(c, select));
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, host->window_), nullptr));
    if (selectError || !geometry) {
        error = "no such window";
        return nullptr;
    }
    host->frame_ =
        Rect{0, 0, static_cast<double>(geometry->width), static_cast<double>(geometry->height)};

    // Must exist before the flush below, since readEvents switches the notifier off when the
    // connection is dead.
    host->notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(host->notifier_.get(), &QSocketNotifier::activated,
                     [raw = host.get()] { raw->readEvents(); });
    host->flush();
    return host;
}

X11HostWindow::~X11HostWindow() {
    // The notifier must go before xcb_disconnect closes the socket it watches.
    notifier_.reset();
    if (ownWindow_ && !gone_)
        xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
}

void X11HostWindow::flush() {
    xcb_flush(connection_);
    // Replies read while flushing may leave events queued that the socket
    // will not announce again.
    readEvents();
}

void X11HostWindow::readEvents() {
    bool ended = false;
    // Polling does not block. Null means an empty queue or a broken connection, which the check
    // after the loop tells apart.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        Reply<xcb_generic_event_t> event(raw);
        // The top bit marks events sent by another client. Masking it off lets client messages and
        // a window manager's configure events match their cases.
        switch (event->response_type & 0x7f) {
            case XCB_CONFIGURE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event.get());
                // A move also arrives as a configure event; only a new size is stored and passed
                // on.
                if (e->window == window_ &&
                    (e->width != frame_.width || e->height != frame_.height)) {
                    frame_.width = e->width;
                    frame_.height = e->height;
                    if (callbacks_.resized)
                        callbacks_.resized(frame_.width, frame_.height);
                }
                break;
            }
            case XCB_DESTROY_NOTIFY:
                if (reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window == window_) {
                    gone_ = true;
                    ended = true;
                }
                break;
            case XCB_CLIENT_MESSAGE: {
                auto* e = reinterpret_cast<xcb_client_message_event_t*>(event.get());
                // A close request leaves gone_ unset, because the window still exists and the
                // destructor has to destroy it.
                if (ownWindow_ && e->window == window_ && e->data.data32[0] == deleteWindowAtom_)
                    ended = true;
                break;
            }
            default:
                break;
        }
    }
    if (xcb_connection_has_error(connection_)) {
        // The socket of a dead connection could stay readable and wake the loop again and again.
        notifier_->setEnabled(false);
        gone_ = true;
        ended = true;
    }
    // Called after the queue is drained, so several end events in one pass give a single call.
    if (ended && callbacks_.gone)
        callbacks_.gone();
}

std::unique_ptr<X11ChildWindow> X11HostWindow::makeChild(const Rect& frame) {
    const xcb_window_t id = xcb_generate_id(connection_);
    // On the root itself the child is a top-level window: kept from the window
    // manager and put below every other window, as the root's own picture.
    const bool onRoot = window_ == screen_->root;
    // Values follow the order of their mask bits: background pixel, then override-redirect.
    const std::uint32_t values[] = {screen_->black_pixel, onRoot ? 1u : 0u};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, window_,
                      static_cast<std::int16_t>(frame.x), static_cast<std::int16_t>(frame.y),
                      clampSize(frame.width), clampSize(frame.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (onRoot) {
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(connection_, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    }
    xcb_map_window(connection_, id);
    // Flushing also reads events, so the resized or gone callback may run before the child is
    // returned.
    flush();
    return std::make_unique<X11ChildWindow>(connection_, id, frame);
}

}  // namespace kovra::real
