/*
 * Builds the Linux implementations of the platform services in one constructor and publishes the
 * finished object with setCurrent. The order of the steps carries dependencies: the bundle comes
 * before the parts that read its names or resources, and the run loop and clock come before the
 * parts that are handed references to them. Two helpers find the running program and its login
 * helper for the autostart entry.
 */
#include "platform/linux/LinuxPlatform.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/linux/AppServices.h"
#include "platform/linux/CurlHttpTransport.h"
#include "platform/linux/DesktopServices.h"
#include "platform/linux/InputServices.h"
#include "platform/linux/QtRunLoop.h"
#include "platform/linux/WindowingServices.h"

namespace platform::real {

namespace {
class SystemClock : public Clock {
  public:
    // Seconds since the Unix epoch, with the fraction kept. This is wall time, so it can jump when
    // the system clock is set.
    double now() const override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

std::filesystem::path ownExecutable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

// The login helper beside the program: <prefix>/bin/parvonel has it in
// <prefix>/libexec/parvonel/, the build folder in its own libexec/parvonel/.
std::filesystem::path loginHelperBeside(const std::filesystem::path& program) {
    // For /usr/bin/parvonel, folder is /usr/bin, so /usr/libexec/parvonel is tried first and
    // /usr/bin/libexec/parvonel second.
    const auto folder = program.parent_path();
    for (const auto& candidate : {folder.parent_path() / "libexec/parvonel/kovra-login-helper",
                                  folder / "libexec/parvonel/kovra-login-helper"}) {
        // With an error code the check does not throw: a missing or unreadable candidate just
        // counts as not found.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

std::unique_ptr<LoginItems> makeLoginItems(const Bundle& bundle) {
    auto program = ownExecutable();
    return std::make_unique<XdgAutostartLoginItems>(
        defaultAutostartFolder(), bundle.infoValue("CFBundleIdentifier").value_or("parvonel"),
        bundle.infoValue("CFBundleName").value_or("Parvonel"), program,
        "quillmere.KovraLoginHelper", loginHelperBeside(program));
}

}  // namespace

LinuxPlatform::LinuxPlatform() {
    runLoop_ = std::make_unique<QtRunLoop>();
    clock_ = std::make_unique<SystemClock>();
    documentsRoot_ = defaultDocumentsRoot();
    configRoot_ = defaultConfigRoot();
    // Needs configRoot_, set one step earlier.
    userDefaults_ =
        std::make_unique<UserDefaults>(std::filesystem::path(configRoot_) / "defaults.json");
    bundle_ = std::make_unique<Bundle>(Bundle::mainBundle());
    logger_ = std::make_unique<StderrLogger>();
    localization_ = Localization::fromEnvironment(bundle_->resourcesPath());
    userNotifications_ =
        makeDbusUserNotifications(bundle_->infoValue("CFBundleName").value_or("Parvonel"));
    workspace_ = std::make_unique<DesktopWorkspace>();
    openPanel_ = makeQtOpenPanel();
    systemVersion_ = {26, 0};
    windowList_ = makeX11WindowList(bundle_->infoValue("CFBundleName").value_or("Parvonel"));
    powerSource_ = makeSysfsPowerSource(defaultPowerSupplyRoot());
    inputIdleTime_ = makeX11InputIdleTime();
    desktopPicture_ = makeX11DesktopPicture();
    hotKeys_ = makeX11HotKeyCenter();
    loginItems_ = makeLoginItems(*bundle_);
    eventMonitors_ = makeXInputEventMonitors();
    screens_ = makeQtScreens(defaultCenter_);
    windowServer_ = makeQtWindowServer(*clock_);
    media_ = makeMpvMedia(*runLoop_, defaultCenter_);
    stillFrames_ = makeFfmpegStillFrames(*runLoop_);
    imageCodec_ = makeTurboJpegCodec();
    application_ = makeQtApplication();
    statusBar_ = makeQtStatusBar(*runLoop_);
    views_ = makeQtViews();
    httpTransport_ = std::make_unique<CurlHttpTransport>(*runLoop_);
    systemEvents_ = makeSystemEventSource(workspaceCenter_, distributedCenter_);
    screensSleep_ = makeX11ScreensSleepSource(workspaceCenter_);
    // Comes last, so code that asks for the current platform finds the services above already
    // made.
    setCurrent(this);
}

LinuxPlatform::~LinuxPlatform() {
    // Members are destroyed after this body, so the services still exist during the call.
    destroySharedInstances();
}

}  // namespace platform::real
