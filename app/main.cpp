// The program: the system's application delegate on the real Linux platform.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/app/AppDelegate.h"
#include "core/common/ImplementerSettings.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/common/QorinLibraryServices.h"
#include "platform/Format.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LostConnection.h"
#include "platform/linux/SingleInstance.h"

namespace {

// Started without standard input (or output), the first connection opened
// would take descriptor 0, and libraries that read "standard input" would
// read from it: keep 0, 1 and 2 on /dev/null when they are closed.
void keepStandardDescriptorsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool wantsX11() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    return !qpa || !*qpa || std::strncmp(qpa, "xcb", 3) == 0;
}

// The store's review page from the implementer's settings, when configured.
std::string reviewURL() {
    const auto& settings = parvonel::ImplementerSettings::sharedInstance();
    if (settings.storeReviewHost.empty() || settings.storeIdentifier.empty())
        return {};
    return platform::format("%@://%@/app/id%@?action=write-review", settings.storeScheme,
                            settings.storeReviewHost, settings.storeIdentifier);
}

// With PARVONEL_STARTUP_TRACE set, the steps of the start are written to
// standard error with the milliseconds since the process began (the kernel
// keeps that moment to a clock tick, 10 ms).
class StartupTrace {
  public:
    StartupTrace() : on_(std::getenv("PARVONEL_STARTUP_TRACE") != nullptr) {
        if (on_)
            startMs_ = processStartMs();
    }
    void step(const char* what) const {
        if (on_)
            std::fprintf(stderr, "start-up: %-22s %7.1f ms\n", what, bootClockMs() - startMs_);
    }

  private:
    static double bootClockMs() {
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    // Field 22 of /proc/self/stat, after the command name in parentheses.
    static double processStartMs() {
        std::ifstream stat("/proc/self/stat");
        std::string line;
        std::getline(stat, line);
        const auto end = line.rfind(')');
        if (end == std::string::npos)
            return bootClockMs();
        std::istringstream fields(line.substr(end + 2));
        std::string field;
        for (int i = 3; i <= 22 && fields >> field; ++i) {
        }
        return std::atof(field.c_str()) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    bool on_;
    double startMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const StartupTrace trace;
    trace.step("main");
    keepStandardDescriptorsOpen();
    if (wantsX11() && !std::getenv("DISPLAY")) {
        std::fprintf(stderr,
                     "Parvonel needs an X11 desktop: no DISPLAY is set.\n"
                     "Run it from a desktop session, or start one first, for example:\n"
                     "  Xvfb :5 -screen 0 1920x1080x24 -nolisten tcp -noreset &\n"
                     "  DISPLAY=:5 openbox --sm-disable &\n"
                     "  DISPLAY=:5 %s\n",
                     argv[0]);
        return 1;
    }
    if (wantsX11() && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // mpv's GPU output, torn down in two players of one process at once, races
    // inside the GL driver and closes descriptors that are not its own (the X
    // connection among them): the plain X11 output unless asked otherwise.
    setenv("PARVONEL_MPV_VO", "x11", 0);

    QApplication application(argc, argv);
    trace.step("application made");
    QApplication::setApplicationName("Parvonel");
    QApplication::setQuitOnLastWindowClosed(false);
    // libmpv reads numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    platform::real::SingleInstance instance;
    if (!instance.problem().empty()) {
        std::fprintf(stderr, "%s\n", instance.problem().c_str());
        return 1;
    }
    if (instance.notifyRunningInstance()) {
        std::printf("Parvonel is already running: its menu is open.\n");
        return 0;
    }

    // Core asks the library through the services installed here.
    parvonel::QorinLibraryServices library;
    parvonel::LibraryServicesInstallation libraryInstalled(library);
    platform::real::LinuxPlatform linuxPlatform;
    linuxPlatform.desktopWorkspace().setReviewURL(reviewURL());
    auto& app = linuxPlatform.application();
    trace.step("platform made");
    // The catalog's lists are not needed for the first frame: read them beside it.
    parvonel::QorinDataManager::sharedInstance().readLocalListsOffMainThread(true);

    parvonel::AppDelegate delegate;
    app.setDelegate(&delegate);
    if (!instance.listen([&app] { app.notifyReopen(); }))
        platform::log("Could not listen for other launches.");
    platform::real::installTerminationSignals([&app] { app.terminate(); });

    // Losing the X server or the bus ends the program with the waiting save written.
    platform::real::LostConnectionGuard lostConnection([&linuxPlatform] {
        if (auto* settings = linuxPlatform.sharedIfMade<parvonel::PreferencesModel>())
            settings->savePendingPreferences();
    });

    QTimer::singleShot(0, &application, [&app, &trace] {
        trace.step("launch begins");
        app.notifyDidFinishLaunching();
        trace.step("launch done");
    });
    int status = QApplication::exec();
    // The event loop can also end without Quit (the session closes it).
    app.terminate();
    app.setDelegate(nullptr);
    return status;
}
