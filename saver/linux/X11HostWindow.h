#pragma once

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "saver/SaverHost.h"

namespace kovra::real {

// A black child window of the host window; the player's picture goes in it.
class X11ChildWindow : public SaverSurface {
  public:
    X11ChildWindow(xcb_connection_t* connection, xcb_window_t id, const Rect& frame)
        : connection_(connection), id_(id), frame_(frame) {}
    ~X11ChildWindow() override;
    void setFrame(const Rect& frame) override;
    Rect bounds() const override { return Rect{0, 0, frame_.width, frame_.height}; }
    std::uint32_t window() const { return id_; }

  private:
    xcb_connection_t* connection_;
    xcb_window_t id_;
    Rect frame_;
};

// The window the module draws into (the host's, the root, or one of its own),
// on a connection of the module's own. It reports the window's size and its
// end (destroyed, or closed by the user when it is the module's own), and
// makes the child windows that carry the player's picture.
class X11HostWindow {
  public:
    enum class Kind { Given, Root, Own };
    struct Callbacks {
        std::function<void(double width, double height)> resized;
        std::function<void()> gone;
    };

    // Null with `error` set when the display or the window cannot be used.
    static std::unique_ptr<X11HostWindow> open(Kind kind, std::uint32_t windowId,
                                               std::string& error);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    std::uint32_t window() const { return window_; }
    Rect frame() const { return frame_; }

    // Lives no longer than this object.
    std::unique_ptr<X11ChildWindow> makeChild(const Rect& frame);

  private:
    X11HostWindow(xcb_connection_t* connection, xcb_screen_t* screen);
    void readEvents();
    void flush();

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::uint32_t window_ = 0;
    bool ownWindow_ = false;
    xcb_atom_t deleteWindowAtom_ = XCB_ATOM_NONE;
    Rect frame_;
    Callbacks callbacks_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool gone_ = false;
};

}  // namespace kovra::real
