#pragma once

#include <memory>
#include <string>

#include "platform/LayoutView.h"
#include "platform/LayoutWindow.h"

namespace parvonel {

// Base of every window controller of the program: its window comes from the
// layout named after the concrete class (given by the subclass), loaded on
// first access and centred then; showing it brings the program forward and
// the window to the front as the key window.
class QorinBaseWindowController {
  public:
    explicit QorinBaseWindowController(std::string className);
    virtual ~QorinBaseWindowController();
    QorinBaseWindowController(const QorinBaseWindowController&) = delete;
    QorinBaseWindowController& operator=(const QorinBaseWindowController&) = delete;

    const std::string& className() const { return className_; }
    // Loads the window and runs windowDidLoad() the first time.
    platform::LayoutWindow* window();
    bool isWindowLoaded() const { return static_cast<bool>(window_); }

    // Activates the program, puts the window at the normal level, key and in front.
    void showWindowController();
    // Whenever the window becomes key: no control holds the keyboard focus.
    virtual void windowDidBecomeKey();

  protected:
    virtual void windowDidLoad();
    // The window's controls by outlet name.
    platform::LayoutView& view() { return window()->contentView(); }

  private:
    std::string className_;
    std::unique_ptr<platform::LayoutWindow> window_;
};

}  // namespace parvonel
