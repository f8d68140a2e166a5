/*
 * Builds a complete set of simulated services around one virtual time and a temporary folder, and
 * makes itself the current platform. The run loop and the clock are created first because later
 * services take references to them. On destruction it hands the current place back to the platform
 * before it and deletes the folder.
 */
#include "platform/sim/SimPlatform.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace platform::sim {

namespace {
std::filesystem::path makeSandbox() {
    auto base = std::filesystem::temp_directory_path() / "parvonel-sim-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Without a folder of its own the sim cannot run: it never borrows one,
    // since it removes its folder when it ends.
    if (::mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a sim folder in " + base.parent_path().string());
    return name.data();
}
}  // namespace

SimPlatform::SimPlatform() : sandbox_(makeSandbox()) {
    runLoop_ = std::make_unique<SimRunLoop>(time_);
    clock_ = std::make_unique<SimClock>(time_);
    userDefaults_ = std::make_unique<UserDefaults>();
    bundle_ = std::make_unique<Bundle>(Bundle::mainBundle());
    logger_ = std::make_unique<RecordingLogger>();
    // A fixed seed gives the same random sequence in each run.
    random_.seed(12345);
    userNotifications_ = std::make_unique<RecordingUserNotificationCenter>();
    workspace_ = std::make_unique<RecordingWorkspace>();
    openPanel_ = std::make_unique<ScriptedOpenPanel>();
    systemVersion_ = {26, 0};
    windowList_ = std::make_unique<SimWindowList>();
    powerSource_ = std::make_unique<SimPowerSource>();
    inputIdleTime_ = std::make_unique<SimInputIdleTime>(*clock_);
    desktopPicture_ = std::make_unique<SimDesktopPicture>();
    hotKeys_ = std::make_unique<SimHotKeyCenter>();
    loginItems_ = std::make_unique<SimLoginItems>();
    eventMonitors_ = std::make_unique<SimEventMonitors>();
    screens_ = std::make_unique<SimScreens>(defaultCenter_);
    windowServer_ = std::make_unique<SimWindowServer>(*clock_);
    media_ = std::make_unique<SimMedia>(*runLoop_, *clock_, defaultCenter_);
    stillFrames_ = std::make_unique<SimStillFrames>(*runLoop_);
    imageCodec_ = std::make_unique<SimImageCodec>();
    application_ = std::make_unique<SimApplication>();
    statusBar_ = std::make_unique<SimStatusBar>();
    views_ = std::make_unique<SimViews>();
    httpTransport_ = std::make_unique<SimHttpTransport>(*runLoop_, time_);
    documentsRoot_ = (sandbox_ / "Documents").string();
    configRoot_ = (sandbox_ / "Config").string();
    // Read before setCurrent replaces it, so simulated platforms can be nested and must end in
    // reverse order.
    previous_ = hasCurrent() ? &current() : nullptr;
    setCurrent(this);
}

SimPlatform::~SimPlatform() {
    // Runs while this platform is still current and its services still exist.
    destroySharedInstances();
    setCurrent(previous_);
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(sandbox_, ec);
}

}  // namespace platform::sim
