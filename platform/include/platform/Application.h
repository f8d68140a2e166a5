#pragma once

#include <memory>

#include "platform/Menu.h"

namespace platform {

class NotificationCenter;

// Whether the program shows as an ordinary application (a task-bar entry with
// a launcher window) or only as its status item.
enum class ActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

// What the program answers to its application's life cycle.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillTerminate() {}
    virtual void applicationDidChangeScreenParameters() {}
    // The program was started again or its task-bar entry was activated.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) {
        (void)hasVisibleWindows;
        return true;
    }
    virtual std::shared_ptr<Menu> applicationDockMenu() { return nullptr; }
};

// The shared application: its delegate, activation policy and termination.
// The platform drives the delegate through the notify...() calls; a display
// change reaches it as kApplicationDidChangeScreenParametersNotification
// (Screens.h) on the default centre.
class Application {
  public:
    Application() = default;
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void setDelegate(ApplicationDelegate* delegate);
    ApplicationDelegate* delegate() const { return delegate_; }

    bool setActivationPolicy(ActivationPolicy policy);
    ActivationPolicy activationPolicy() const { return policy_; }
    virtual void activateIgnoringOtherApps(bool flag) = 0;

    // Ends the program: the delegate tears down, then the main loop stops and
    // the process exits with status 0. Later calls do nothing.
    void terminate();
    bool isTerminating() const { return terminating_; }

    void notifyDidFinishLaunching();
    void notifyReopen();

  protected:
    virtual void applyActivationPolicy(ActivationPolicy policy) = 0;
    virtual bool hasVisibleWindows() const { return false; }
    // Stops the main loop once the delegate has torn down.
    virtual void stop() = 0;

  private:
    ApplicationDelegate* delegate_ = nullptr;
    NotificationCenter* center_ = nullptr;
    ActivationPolicy policy_ = ActivationPolicy::Regular;
    bool terminating_ = false;
};

}  // namespace platform
