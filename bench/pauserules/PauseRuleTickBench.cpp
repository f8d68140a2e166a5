// One tick of the pause rules on the real X desktop with 50 windows of another
// program open: the window list read over xcb, the power source and the idle
// time, and the decision. Run inside headless-desktop.sh (run-pauserules-bench.sh).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/app/AppDelegate.h"
#include "core/settings/PreferencesModel.h"
#include "platform/linux/DesktopServices.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

constexpr int kOtherWindows = 50;

// Another program with `count` mapped windows, until it is killed.
pid_t startOtherProgram(int count) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char wmClass[] = "other\0Other";
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(20 * i),
                          static_cast<int16_t>(10 * i), 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof(wmClass), wmClass);
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    for (;;)
        pause();
}

std::size_t managedWindows() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr);
    std::size_t n = 0;
    if (atom != nullptr) {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (reply != nullptr)
            n = static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4;
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return n;
}

parvonel::AppDelegate* delegate = nullptr;

void pauseRuleTick(benchmark::State& state) {
    auto& settings = parvonel::PreferencesModel::sharedInstance();
    // Every rule but the first: the window list is read, nothing answers yes,
    // and the power source and idle time are asked too.
    settings.setAutoModeControl(false);
    settings.setPauseVideoWhenFullScreen(true);
    settings.setPauseVideoWhenNoCharged(true);
    settings.setPauseVideoWhenIdleTime(true);
    settings.setIdlePauseTime(1000);
    state.counters["windows"] =
        static_cast<double>(platform::current().windowList().copyOnScreenWindows().size());
    for (auto _ : state)
        delegate->checkAutoPauseVideoAction();
}
BENCHMARK(pauseRuleTick)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly();

// The parts of a tick on their own.
void windowListOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::current().windowList().copyOnScreenWindows());
}
BENCHMARK(windowListOnly)->Unit(benchmark::kMicrosecond);
// The same list by a full query on every call, for the ratio.
void windowListFullQueryOnly(benchmark::State& state) {
    auto list = platform::real::makeX11WindowList(
        "Parvonel", platform::real::WindowListUpdates::FullQueryEachCall);
    for (auto _ : state)
        benchmark::DoNotOptimize(list->copyOnScreenWindows());
}
BENCHMARK(windowListFullQueryOnly)->Unit(benchmark::kMicrosecond);
void idleOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::current().inputIdleTime().secondsSinceLastInputEvent());
}
BENCHMARK(idleOnly)->Unit(benchmark::kMicrosecond);
void powerOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::current().powerSource().timeRemainingEstimate());
}
BENCHMARK(powerOnly)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    const pid_t other = startOtherProgram(kOtherWindows);
    for (int i = 0; i < 200 && managedWindows() < kOtherWindows; ++i)
        usleep(20'000);
    int status = 0;
    {
        QApplication application(argc, argv);
        platform::real::LinuxPlatform linuxPlatform;
        auto app = std::make_unique<parvonel::AppDelegate>();
        delegate = app.get();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        app.reset();
    }
    kill(other, SIGTERM);
    waitpid(other, &status, 0);
    return 0;
}
