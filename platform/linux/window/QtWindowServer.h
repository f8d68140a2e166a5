#pragma once

#include <QObject>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Screens.h"
#include "platform/Window.h"

class QScreen;

namespace platform::real {

class QtWindowServer : public WindowServer {
  public:
    explicit QtWindowServer(const Clock& clock) : clock_(clock) {}
    std::unique_ptr<Window> makeWindow(const Rect& contentRect, unsigned styleMask,
                                       BackingStore backing, bool defer) override;
    std::shared_ptr<View> makeView(const Rect& frame) override;

  private:
    const Clock& clock_;
};

// Qt's screens (RandR monitors), the primary first. A burst of changes
// (a resize arrives as a removal and an addition) is posted once, after the
// desktop has settled.
class QtScreens : public Screens {
  public:
    explicit QtScreens(NotificationCenter& center);
    ~QtScreens() override;
    std::vector<Screen> screens() const override;

  private:
    void watch(QScreen* screen);
    NotificationCenter& center_;
    QObject context_;
    QTimer settle_;
};

}  // namespace platform::real
