/*
 * Passes launch, reopen, screen-change and quit events on to the application's delegate. The
 * object observes the default notification center only while a delegate is set, and once
 * terminate() has begun, reopen and screen-change events no longer reach the delegate.
 */
#include "platform/Application.h"

#include "platform/Platform.h"
#include "platform/Screens.h"

namespace platform {

Application::~Application() {
    if (center_)
        center_->removeObserver(this);
}

void Application::setDelegate(ApplicationDelegate* delegate) {
    delegate_ = delegate;
    if (center_)
        center_->removeObserver(this);
    center_ = nullptr;
    if (!delegate)
        return;
    center_ = &current().defaultCenter();
    center_->addObserver(this, kApplicationDidChangeScreenParametersNotification,
                         [this](const Notification&) {
                             if (delegate_ && !terminating_)
                                 delegate_->applicationDidChangeScreenParameters();
                         });
}

bool Application::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
    applyActivationPolicy(policy);
    return true;
}

void Application::terminate() {
    if (terminating_)
        return;
    // Set before the delegate is called, so a terminate() made from inside
    // applicationWillTerminate() returns at once and the delegate is told only once.
    terminating_ = true;
    if (delegate_)
        delegate_->applicationWillTerminate();
    stop();
}

void Application::notifyDidFinishLaunching() {
    if (delegate_)
        delegate_->applicationDidFinishLaunching();
}

void Application::notifyReopen() {
    if (delegate_ && !terminating_)
        delegate_->applicationShouldHandleReopen(hasVisibleWindows());
}

}  // namespace platform
