// The screen-saver module's program: XScreenSaver starts it with the window to
// draw into and ends it with SIGTERM; `--configure` shows its settings.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "saver/KovraScreenSaverView.h"
#include "saver/SaverArguments.h"
#include "saver/linux/QtConfigureSheet.h"
#include "saver/linux/QtSaverHost.h"
#include "saver/linux/X11HostWindow.h"

namespace {

// The read end goes to the notifier in main and the write end to onSignal. The pair sits at file
// scope because a signal handler is given nothing but the signal's number.
int signalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions. write() is one and QCoreApplication::quit()
// is not, so the quit is left to the main loop. The result can be dropped because a full pipe
// already holds bytes that wake the notifier.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

bool catchEndSignals() {
    // The pipe comes before the handlers, so onSignal has a real descriptor from its first call.
    // O_NONBLOCK keeps it from hanging on a full pipe, and O_CLOEXEC closes both ends in programs
    // started with exec.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(sig, &action, nullptr) != 0)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* hostWindow = std::getenv("XSCREENSAVER_WINDOW");
    // An unset variable becomes nullopt, while one that is set but empty is passed on as an empty
    // string.
    const auto parsed = kovra::parseSaverArguments(
        args, hostWindow ? std::optional<std::string>(hostWindow) : std::nullopt);
    if (parsed.help) {
        std::fputs(kovra::kSaverUsage, stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "KovraScreenSaver: %s\n%s", parsed.error.c_str(), kovra::kSaverUsage);
        return 1;
    }
    // A signal that comes during the set-up below leaves its byte in the pipe, and the notifier
    // reports it once exec() runs.
    if (!catchEndSignals()) {
        std::perror("KovraScreenSaver: signals");
        return 1;
    }

    // The sheet needs widgets; playing needs no more than a main loop.
    std::unique_ptr<QCoreApplication> app;
    // Declared after app so that it is destroyed first: a widget must not outlive the
    // QApplication.
    std::unique_ptr<QWidget> preview;
    using Kind = kovra::real::X11HostWindow::Kind;
    Kind kind = Kind::Own;
    std::uint32_t windowId = parsed.windowId;
    if (parsed.configure) {
        app = std::make_unique<QApplication>(argc, argv);
        // The sheet is shown over a preview of the module, so that what it
        // changes can be seen and heard at once.
        preview = std::make_unique<QWidget>();
        preview->setWindowTitle("KovraScreenSaver");
        preview->setAttribute(Qt::WA_NativeWindow);
        preview->resize(640, 360);
        preview->show();
        kind = Kind::Given;
        windowId = static_cast<std::uint32_t>(preview->winId());
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
        switch (parsed.target) {
            case kovra::SaverArguments::Target::GivenWindow:
                kind = Kind::Given;
                break;
            case kovra::SaverArguments::Target::RootWindow:
                kind = Kind::Root;
                break;
            case kovra::SaverArguments::Target::OwnWindow:
                kind = Kind::Own;
                break;
        }
    }
    QCoreApplication::setApplicationName("KovraScreenSaver");

    std::string error;
    auto window = kovra::real::X11HostWindow::open(kind, windowId, error);
    if (!window) {
        std::fprintf(stderr, "KovraScreenSaver: %s\n", error.c_str());
        return 1;
    }
    kovra::real::QtSaverHost host(*window);
    // With --configure the kind is Given, so the flag has to be tested as well for the view to
    // count as a preview.
    const bool isPreview = parsed.configure || kind == Kind::Own;
    auto view = std::make_unique<kovra::KovraScreenSaverView>(host, window->frame(), isPreview);

    // The host's stop: SIGTERM (or another end signal), or the window gone.
    QSocketNotifier endSignals(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&endSignals, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    window->setCallbacks({[&view](double w, double h) { view->setFrameSize(w, h); },
                          [] { QCoreApplication::quit(); }});

    view->startAnimation();
    if (parsed.configure) {
        host.setSheetParent(preview.get());
        host.setSheetEnded([] { QCoreApplication::quit(); });
        // A null sheet and a sheet of another type both come out of the cast as null, and the
        // program then ends with status 1.
        auto* sheet = dynamic_cast<kovra::real::QtConfigureSheet*>(view->configureSheet());
        if (!sheet)
            return 1;
        sheet->begin();
    }
    const int status = QCoreApplication::exec();
    // The view was built on host and window, so it is stopped and destroyed while both still
    // exist.
    view->stopAnimation();
    view.reset();
    return status;
}
