#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenPanel.h"
#include "platform/Popover.h"
#include "platform/RunLoop.h"
#include "platform/StatusItem.h"
#include "platform/UserNotifications.h"
#include "platform/Workspace.h"

namespace platform::real {

// The desktop-facing services of the real application (Qt, D-Bus, X11).
std::unique_ptr<Application> makeQtApplication();
std::unique_ptr<StatusBar> makeQtStatusBar(RunLoop& runLoop);
std::unique_ptr<ViewFactory> makeQtViews();
// org.freedesktop.Notifications on the session bus.
std::unique_ptr<UserNotificationCenter> makeDbusUserNotifications(const std::string& appName);
// The user's Videos folder (xdg-user-dirs), or the home folder without one;
// the import's file chooser opens there.
std::filesystem::path videosFolder();

// Opens addresses with xdg-open (an argument list, never a shell, and an
// environment without the storage key pair); without xdg-open it logs one
// line and tells the user. The review request opens `reviewURL` when one is set.
class DesktopWorkspace : public Workspace {
  public:
    bool openURL(const std::string& url) override;
    void requestReview() override;
    void setReviewURL(std::string url) { reviewURL_ = std::move(url); }
    // Only web and mail addresses are handed on, mail addresses with no
    // header fields but a subject and a body.
    static bool isOpenableURL(const std::string& url);

  private:
    std::string reviewURL_;
};
std::unique_ptr<OpenPanel> makeQtOpenPanel();

// Watches the desktop and posts its events into the centres under the names
// of SystemEvents.h: logind's Lock / Unlock, PrepareForSleep and
// PrepareForShutdown (system bus), the ScreenSaver ActiveChanged signals of
// freedesktop, GNOME and Xfce (session bus), each only from the owner of its
// well-known name, and a change of virtual desktop (_NET_CURRENT_DESKTOP).
class SystemEventSource {
  public:
    virtual ~SystemEventSource() = default;
};
std::unique_ptr<SystemEventSource> makeSystemEventSource(NotificationCenter& workspace,
                                                         NotificationCenter& distributed);

// The object path logind gives a session id ("2" gives ".../session/_32").
std::string logindSessionPath(const std::string& sessionId);

}  // namespace platform::real
