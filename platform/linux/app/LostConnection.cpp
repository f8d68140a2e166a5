#include "platform/linux/LostConnection.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

namespace platform::real {

namespace {
// Reached from Xlib's error handler, atexit and other threads, so plain state.
std::function<void()> saveWork;
std::atomic<bool> armed{false};
std::atomic<bool> ending{false};
std::thread::id mainThread;
pid_t armedProcess = 0;  // a forked child's exit() is not ours
int wakePipe[2] = {-1, -1};
std::atomic<const char*> lostWhat{"the X server"};

[[noreturn]] void endOnMainThread(const char* what) {
    if (!ending.exchange(true)) {
        std::fprintf(stderr, "Lost the connection to %s: Parvonel ends.\n", what);
        if (saveWork)
            saveWork();
    }
    std::fflush(nullptr);
    ::_exit(1);
}

// From any thread; never returns. Another thread hands the end to the main
// thread and waits there, giving up after a few seconds.
[[noreturn]] void lost(const char* what) {
    if (std::this_thread::get_id() == mainThread)
        endOnMainThread(what);
    lostWhat = what;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wakePipe[1], &byte, 1);
    timespec wait{5, 0};
    while (::nanosleep(&wait, &wait) != 0) {
    }
    std::fflush(nullptr);
    ::_exit(1);
}

void lostX() {
    lost("the X server");
}

// Qt ends the process with exit(1) when its X connection breaks.
void onExit() {
    if (armed && ::getpid() == armedProcess)
        lost("the X server");
}

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::unique_ptr<QTimer> watch;
std::unique_ptr<QSocketNotifier> wake;
}  // namespace

LostConnectionGuard::LostConnectionGuard(std::function<void()> save) {
    mainThread = std::this_thread::get_id();
    armedProcess = ::getpid();
    saveWork = std::move(save);
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    if (wakePipe[0] >= 0) {
        wake = std::make_unique<QSocketNotifier>(wakePipe[0], QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated,
                         [] { endOnMainThread(lostWhat); });
    }
    installXlibIOErrorHandler(lostX);
    static bool registered = false;
    if (!registered)
        registered = std::atexit(onExit) == 0;
    // The bus disconnects quietly; the X connection is checked here too, so
    // that the end comes from this loop rather than from inside Qt.
    const bool hadBus = QDBusConnection::sessionBus().isConnected();
    watch = std::make_unique<QTimer>();
    QObject::connect(watch.get(), &QTimer::timeout, [hadBus] {
        if (auto* connection = qtConnection(); connection && xcb_connection_has_error(connection))
            endOnMainThread("the X server");
        if (hadBus && !QDBusConnection::sessionBus().isConnected())
            endOnMainThread("the session bus");
    });
    watch->start(500);
    armed = true;
}

LostConnectionGuard::~LostConnectionGuard() {
    armed = false;
    watch.reset();
    wake.reset();
    saveWork = nullptr;
}

}  // namespace platform::real
