/*
 * Sends XCB requests on Qt's own connection to set the type, desktop, stacking, background and
 * activation of windows. Properties are written directly for a window about to be mapped, while
 * changes to a managed window go as client messages to the root, where the window manager picks
 * them up. Functions that change a window do nothing without a connection or a window id, and
 * flush at the end so that no request waits in XCB's output buffer.
 */
#include "X11Stacking.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::real::x11 {

namespace {
// XCB allocates replies with malloc and leaves freeing them to the caller.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Each call is a round trip to the server, as nothing is cached. The 0 for only_if_exists creates
// a missing atom, so XCB_ATOM_NONE means that the connection or the request failed.
xcb_atom_t atom(const char* name) {
    auto* c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The event names the window but is sent to the root; the substructure masks select the window
// manager as its receiver. The connection is not checked here, so callers must do that first.
void sendToRoot(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                std::uint32_t d2) {
    auto* c = connection();
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = type;
    e.data.data32[0] = d0;
    e.data.data32[1] = d1;
    e.data.data32[2] = d2;
    e.data.data32[3] = 1;  // source: an application
    xcb_send_event(c, 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
}

// The EWMH value for a window that shows on every desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
}  // namespace

xcb_connection_t* connection() {
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    // Null when Qt runs on another platform than xcb.
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow() {
    auto* c = connection();
    if (!c)
        return static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    // Takes the root of the first screen in the setup data.
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

void setDesktopProperties(xcb_window_t window, bool allDesktops) {
    auto* c = connection();
    if (!c || !window)
        return;
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &desktop);
    // The list replaces the whole property, so states set earlier on the window are dropped.
    std::vector<xcb_atom_t> states = {atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                      atom("_NET_WM_STATE_SKIP_PAGER")};
    if (allDesktops)
        states.push_back(atom("_NET_WM_STATE_STICKY"));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    if (allDesktops) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    } else {
        // Without the property the window manager chooses the desktop when the window is mapped.
        xcb_delete_property(c, window, atom("_NET_WM_DESKTOP"));
    }
    xcb_flush(c);
}

void requestAllDesktops(xcb_window_t window, bool allDesktops) {
    auto* c = connection();
    if (!c || !window)
        return;
    // In this message 1 adds the state and 0 removes it.
    sendToRoot(window, atom("_NET_WM_STATE"), allDesktops ? 1 : 0, atom("_NET_WM_STATE_STICKY"), 0);
    std::uint32_t desktop = kAllDesktops;
    // Leaving all desktops needs a definite one to go to: the current desktop, so 2 is sent while
    // desktop 2 shows. At least 4 bytes must have come back for one 32-bit value; otherwise
    // desktop 0 is used.
    if (!allDesktops) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(
                c,
                xcb_get_property(c, 0, rootWindow(), atom("_NET_CURRENT_DESKTOP"),
                                 XCB_ATOM_CARDINAL, 0, 1),
                nullptr),
            &std::free);
        desktop = (r && xcb_get_property_value_length(r.get()) >= 4)
                      ? *static_cast<std::uint32_t*>(xcb_get_property_value(r.get()))
                      : 0;
    }
    sendToRoot(window, atom("_NET_WM_DESKTOP"), desktop, 0, 0);
    xcb_flush(c);
}

// The flag counts at the moment a window is mapped, so on a mapped window it takes effect only
// after an unmap and a new map.
void setOverrideRedirect(xcb_window_t window, bool on) {
    auto* c = connection();
    if (!c || !window)
        return;
    const std::uint32_t value = on ? 1 : 0;
    xcb_change_window_attributes(c, window, XCB_CW_OVERRIDE_REDIRECT, &value);
    xcb_flush(c);
}

// Blocks the calling thread, asking for the parent about every 5 ms for up to 500 ms. It also
// returns when the window no longer exists or the time runs out, and the caller is not told which.
void waitUntilWithdrawn(xcb_window_t window) {
    auto* c = connection();
    if (!c || !window)
        return;
    const xcb_window_t root = rootWindow();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree || tree->parent == root)
            return;
        // The window manager is reparenting it back to the root; a few ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void raise(xcb_window_t window) {
    auto* c = connection();
    if (!c || !window)
        return;
    // With no sibling named, the window goes above all its siblings. For a managed window the
    // server would pass this to the window manager instead; restackManaged() serves those.
    const std::uint32_t mode = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    xcb_flush(c);
}

void restackManaged(xcb_window_t window, bool top) {
    auto* c = connection();
    if (!c || !window)
        return;
    // Source 2 (a pager): window managers honour it whatever the focus.
    sendToRoot(window, atom("_NET_RESTACK_WINDOW"), 2, XCB_WINDOW_NONE,
               top ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW);
    xcb_flush(c);
}

void requestActivate(xcb_window_t window) {
    auto* c = connection();
    if (!c || !window)
        return;
    // Source 2 (a pager), as restackManaged: focus-stealing prevention lets it through.
    sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
    xcb_flush(c);
}

void setBackgroundPixel(xcb_window_t window, std::uint32_t rgb) {
    auto* c = connection();
    if (!c || !window)
        return;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &rgb);
    // A new background alone leaves the pixels as they are; clearing paints them. Width and height
    // 0 reach to the window's edges.
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    xcb_flush(c);
}

void setBackgroundParentRelative(xcb_window_t window) {
    auto* c = connection();
    if (!c || !window)
        return;
    // X requires the window to have the same depth as its parent for this.
    const std::uint32_t relative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &relative);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    xcb_flush(c);
}

// A compositing manager owns the selection named after its screen, here screen 0. The owner is
// asked for at each call, so a manager started or stopped later is noticed.
bool compositorRunning() {
    auto* c = connection();
    if (!c)
        return false;
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_WM_CM_S0")),
                                      nullptr),
        &std::free);
    return r && r->owner != XCB_WINDOW_NONE;
}

}  // namespace platform::real::x11
