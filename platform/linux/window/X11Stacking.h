#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace platform::real::x11 {

// EWMH settings of our own top-level windows, on Qt's X connection. Needs the
// QGuiApplication on the xcb platform; every call does nothing otherwise.
xcb_connection_t* connection();
xcb_window_t rootWindow();

// Properties for a window about to be mapped (the window manager reads them
// when it takes the window on): type DESKTOP, skip taskbar and pager, and
// sticky on every desktop when allDesktops.
void setDesktopProperties(xcb_window_t window, bool allDesktops);
// The same for a mapped, managed window (client messages to the window manager).
void requestAllDesktops(xcb_window_t window, bool allDesktops);
// Override-redirect: the window manager leaves the window alone, and a mapped
// override-redirect window lies above every managed one.
void setOverrideRedirect(xcb_window_t window, bool on);
// After an unmap, waits (briefly) until the window manager has let go of the
// window, so that it can be mapped again under other rules.
void waitUntilWithdrawn(xcb_window_t window);
// Puts an override-redirect window above every other window.
void raise(xcb_window_t window);
// Asks the window manager to restack a managed window at the top (or the
// bottom) of its layer.
void restackManaged(xcb_window_t window, bool top);
// Asks the window manager to activate a managed window (focus and front).
void requestActivate(xcb_window_t window);
// What the X server fills the window with (a 0xRRGGBB pixel of a TrueColor
// visual), repainted at once; or the parent's background.
void setBackgroundPixel(xcb_window_t window, std::uint32_t rgb);
void setBackgroundParentRelative(xcb_window_t window);
// Whether a compositing manager runs (windows can then be translucent).
bool compositorRunning();

}  // namespace platform::real::x11
