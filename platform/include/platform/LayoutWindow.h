#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Alert.h"

#include "platform/LayoutView.h"
#include "platform/View.h"
#include "platform/Window.h"

namespace platform {

// The buttons of a window's title bar.
enum class WindowButton { Close, Miniaturize, Zoom };

// A titled window whose content comes from a layout file (Qt Designer .ui):
// the program's settings windows, galleries and sheets. Main thread only.
//
// Closing, by the title bar's close button, the window manager or close():
// the window is taken off the screen, then kWindowWillCloseNotification is
// posted on the default centre with the window as its object. An observer may
// destroy the window's owner (and so the window) from that notification;
// nothing touches the window afterwards.
class LayoutWindow {
  public:
    // A sheet or sheet parent going away unhooks the other side (no completion).
    virtual ~LayoutWindow();

    virtual LayoutView& contentView() = 0;
    const std::string& layoutName() { return contentView().layoutName(); }

    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual unsigned styleMask() const = 0;
    virtual WindowLevel level() const = 0;
    virtual void setLevel(WindowLevel level) = 0;

    // Centres the window on its screen (the primary one before it is shown).
    virtual void center() = 0;
    // The window's frame in global screen coordinates, the window manager's
    // title bar included once it is known; setting it moves and resizes the
    // window (display: drawn again at once).
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame, bool display) = 0;
    // A hidden title-bar button is not offered (nor its window-manager action).
    virtual void setStandardButtonHidden(WindowButton button, bool hidden) = 0;
    virtual bool isStandardButtonHidden(WindowButton button) const = 0;
    // A view (a video) filling the content area behind the layout's
    // controls, kept filling it, and its player layer with it, as the window
    // changes size; the controls stay in front of it, drawn on the window's
    // background. nullptr removes it.
    virtual void setBackgroundView(std::shared_ptr<View> view) = 0;
    virtual std::shared_ptr<View> backgroundView() const = 0;
    // Shows the window in front of the others and makes it the key window; on
    // X11 through the window manager (_NET_ACTIVE_WINDOW), which lets it
    // through focus-stealing prevention.
    virtual void makeKeyAndOrderFront() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isKeyWindow() const = 0;
    // Gives the keyboard focus to the window itself: no control holds it.
    virtual void makeFirstResponderTheWindow() = 0;
    virtual bool windowIsFirstResponder() const = 0;

    // Run whenever the window becomes key (the controller's windowDidBecomeKey).
    void setDidBecomeKey(std::function<void()> f) { didBecomeKey_ = std::move(f); }

    // As the close button does.
    void close();

    // Sheets: another layout window shown window-modal on this one (input to
    // this window waits until it ends). endSheet() takes it off and runs the
    // completion with the code; closing this window ends it with
    // kModalResponseAbort. One sheet at a time; a second waits for nothing
    // and is refused (its completion runs at once with kModalResponseAbort).
    void beginSheet(LayoutWindow& sheet, std::function<void(int)> completion);
    void endSheet(LayoutWindow& sheet, int returnCode);
    LayoutWindow* attachedSheet() const { return sheet_; }
    // The window this one is a sheet on, or null. Closing a sheet ends it
    // with kModalResponseAbort.
    LayoutWindow* sheetParent() const { return sheetParent_; }

  protected:
    // Takes the window off the screen without posting.
    virtual void orderOut() = 0;
    // Shows `sheet` modal on this window / takes it off again.
    virtual void presentSheet(LayoutWindow& sheet) = 0;
    virtual void dismissSheet(LayoutWindow& sheet) = 0;
    // For implementations: the window became key / the user closed it.
    void becameKey() {
        if (didBecomeKey_)
            didBecomeKey_();
    }
    void closedByUser() { close(); }

  private:
    std::function<void()> didBecomeKey_;
    LayoutWindow* sheet_ = nullptr;
    LayoutWindow* sheetParent_ = nullptr;
    std::function<void(int)> sheetCompletion_;
};

}  // namespace platform
