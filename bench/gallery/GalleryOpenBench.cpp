// Opens the gallery on the Workshop tab on the real platform against the
// local storage server and reports, as one line of "name=value" pairs: the
// time until all 40 pictures are shown, the peak RSS with them, and the main
// thread's longest stall. Run it twice with the same cache folder to time the
// second opening from the disk cache (run-gallery-open-bench.sh does).
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/catalog/QorinDataManager.h"
#include "library/common/QorinLibraryServices.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "library/images/ImageLoader.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs the event loop for a while (or until done() answers true), timing the
// gaps between turns of a 1 ms timer: the longest is the longest stall.
struct StallProbe {
    double longest = 0;
    Clock::time_point last;

    bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        bool finished = false;
        last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longest = std::max(longest, msBetween(last, now));
            last = now;
            if (done && done()) {
                finished = true;
                loop.quit();
            }
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        tick.start();
        loop.exec();
        return finished;
    }
};

long peakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    parvonel::QorinLibraryServices library;
    parvonel::LibraryServicesInstallation libraryInstalled(library);
    platform::real::LinuxPlatform linuxPlatform;

    // The catalog as the program has it when the gallery opens after launch.
    parvonel::QorinDataManager::sharedInstance().commInit();
    // The same probe with nothing to do: what the machine itself costs.
    StallProbe settle;
    settle.runUntil({}, 300);
    StallProbe idle;
    idle.runUntil({}, 500);
    const long rssBefore = peakRssKib();

    using Gallery = parvonel::PopularVideoWindowController;
    auto gallery = std::make_unique<Gallery>(2);
    auto& loader = parvonel::ImageLoader::sharedInstance();
    auto addresses = [&gallery] {
        std::vector<std::string> out;
        for (const auto& record : gallery->pageDataArray())
            out.push_back(parvonel::percentEncodedAddress(
                parvonel::previewImageAddress(record.videoObjectKey(), 10)));
        return out;
    };
    std::vector<std::string> page;
    auto shownCount = [&] {
        int shown = 0;
        for (const auto& address : page)
            shown += loader.isInMemory(address) ? 1 : 0;
        return shown;
    };

    const auto opened = Clock::now();
    gallery->showWindowController();
    const auto shownWindow = Clock::now();

    // The grid is filled one turn later; the pictures come after.
    StallProbe fill;
    const bool filled =
        fill.runUntil([&] { return gallery->pageDataArray().size() == Gallery::kPageSize; }, 20000);
    const auto gridFilled = Clock::now();
    page = addresses();
    StallProbe pictures;
    double firstMs = -1;
    const bool all = pictures.runUntil(
        [&] {
            const int shown = shownCount();
            if (shown > 0 && firstMs < 0)
                firstMs = msBetween(gridFilled, Clock::now());
            return shown == Gallery::kPageSize && loader.pendingCount() == 0;
        },
        60000);
    const auto picturesShown = Clock::now();
    // One more turn paints them.
    QApplication::processEvents();
    const auto painted = Clock::now();

    std::printf(
        "complete=%d pictures=%d window_ms=%.1f grid_fill_ms=%.1f pictures_ms=%.1f "
        "first_picture_ms=%.1f all_shown_ms=%.1f stall_fill_ms=%.1f stall_pictures_ms=%.1f "
        "stall_idle_ms=%.1f peak_rss_kib=%ld "
        "rss_before_kib=%ld\n",
        filled && all ? 1 : 0, shownCount(), msBetween(opened, shownWindow),
        msBetween(shownWindow, gridFilled), msBetween(gridFilled, picturesShown), firstMs,
        msBetween(opened, painted), fill.longest, pictures.longest, idle.longest, peakRssKib(),
        rssBefore);
    gallery->clickClosed();
    gallery.reset();
    return filled && all ? 0 : 1;
}
