#pragma once

#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventMonitors.h"
#include "platform/sim/SimHttpTransport.h"
#include "platform/sim/SimInterface.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimMedia.h"
#include "platform/sim/SimRunLoop.h"
#include "platform/sim/SimWindowing.h"

namespace platform::sim {

// The deterministic platform of the unit tests: virtual time, in-memory user
// defaults, recorded notifications, URLs and log lines, a scripted open panel,
// and a Documents root in a fresh temporary folder. Becomes the current
// platform while it lives.
class SimPlatform : public Platform {
  public:
    SimPlatform();
    ~SimPlatform() override;

    // Moves virtual time, running what falls due.
    void advance(Seconds seconds) { simRunLoop().advance(seconds); }
    void runPending() { simRunLoop().runPending(); }

    SimRunLoop& simRunLoop() { return static_cast<SimRunLoop&>(mainRunLoop()); }
    VirtualTime& time() { return time_; }
    void setWallClock(double secondsSince1970) { time_.epoch = secondsSince1970 - time_.monotonic; }

    RecordingLogger& logLines() { return static_cast<RecordingLogger&>(logger()); }
    RecordingUserNotificationCenter& notifications() {
        return static_cast<RecordingUserNotificationCenter&>(userNotifications());
    }
    RecordingWorkspace& recordedWorkspace() {
        return static_cast<RecordingWorkspace&>(workspace());
    }
    ScriptedOpenPanel& scriptedOpenPanel() { return static_cast<ScriptedOpenPanel&>(openPanel()); }

    SimWindowList& simWindowList() { return static_cast<SimWindowList&>(windowList()); }
    SimPowerSource& simPowerSource() { return static_cast<SimPowerSource&>(powerSource()); }
    SimInputIdleTime& simIdleTime() { return static_cast<SimInputIdleTime&>(inputIdleTime()); }
    SimDesktopPicture& simDesktopPicture() {
        return static_cast<SimDesktopPicture&>(desktopPicture());
    }
    SimHotKeyCenter& simHotKeys() { return static_cast<SimHotKeyCenter&>(hotKeys()); }
    SimLoginItems& simLoginItems() { return static_cast<SimLoginItems&>(loginItems()); }
    SimEventMonitors& simEventMonitors() { return static_cast<SimEventMonitors&>(eventMonitors()); }
    SimScreens& simScreens() { return static_cast<SimScreens&>(screens()); }
    SimWindowServer& simWindowServer() { return static_cast<SimWindowServer&>(windowServer()); }
    SimMedia& simMedia() { return static_cast<SimMedia&>(media()); }
    SimStillFrames& simStillFrames() { return static_cast<SimStillFrames&>(stillFrames()); }
    SimApplication& simApplication() { return static_cast<SimApplication&>(application()); }
    SimStatusBar& simStatusBar() { return static_cast<SimStatusBar&>(statusBar()); }
    SimViews& simViews() { return static_cast<SimViews&>(views()); }
    SimHttpTransport& simHttp() { return static_cast<SimHttpTransport&>(httpTransport()); }
    // Integration tests put the real transport in the sim's place.
    void replaceHttpTransport(std::unique_ptr<HttpTransport> transport) {
        httpTransport_ = std::move(transport);
    }

    void setSystemVersion(int major, int minor = 0) { systemVersion_ = {major, minor}; }
    void setLocalization(Localization localization) { localization_ = std::move(localization); }
    void setBundle(Bundle bundle) { bundle_ = std::make_unique<Bundle>(std::move(bundle)); }

    // The temporary folder that holds this platform's files: made by the
    // constructor (which throws std::system_error when it cannot) and removed
    // with everything in it when the platform ends.
    const std::filesystem::path& sandbox() const { return sandbox_; }

  private:
    VirtualTime time_;
    std::filesystem::path sandbox_;
    Platform* previous_ = nullptr;
};

}  // namespace platform::sim
