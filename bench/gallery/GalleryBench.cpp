// Times each rebuild of the Workshop tab caused by a user action (a filter, a
// category, a search text, a page) over the built-in workshop list, and
// prints the median and the worst.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "library/catalog/QorinDataManager.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "library/images/ImageLoader.h"
#include "platform/Menu.h"
#include "platform/sim/SimPlatform.h"

int main(int argc, char** argv) {
    // Text that is not a number gives 0 from atoi and is raised to 1, so the median below has
    // samples to read.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    platform::sim::SimPlatform sim;
    parvonel::ImageLoader::Options options;
    options.diskFolder = sim.sandbox() / "Cache";
    // Runs each job to its end on the calling thread, so work a step hands over counts in that
    // step's time.
    options.executor = [](std::function<void()> work) { work(); };
    parvonel::ImageLoader::sharedInstance().configure(options);

    auto list = parvonel::QorinDataManager::sharedInstance().allVideoListFromLocal();
    const parvonel::PopularVideoWindowController::Records records(list->begin(), list->end());
    parvonel::PopularVideoWindowController gallery(2);
    // The captured reference stays valid because records is declared before gallery and so
    // destroyed after it.
    gallery.videosList = [&records](bool exclusive) {
        return exclusive ? parvonel::PopularVideoWindowController::Records{} : records;
    };
    gallery.showWindowController();
    sim.runPending();
    auto& view = static_cast<platform::sim::RecordingLayoutView&>(gallery.window()->contentView());

    // The new state is worked out when the step runs, not when the list is built, so the same step
    // flips the button back on its next call.
    auto toggle = [&view](const char* button) {
        return [&view, button] {
            view.userSetState(button, view.state(button) == platform::kControlStateOn
                                          ? platform::kControlStateOff
                                          : platform::kControlStateOn);
        };
    };
    auto search = [&view](const char* text) {
        return [&view, text] {
            view.setText("searchField", text);
            view.click("searchField");
        };
    };
    // Fifteen steps a round: the default 50 rounds give 750 samples. The first button is flipped
    // once a round, so its state alternates from one round to the next; the other buttons are
    // flipped twice and the search text ends empty.
    const std::vector<std::function<void()>> steps = {
        toggle("buttonWorkFriendly"),
        toggle("buttonWide"),
        toggle("buttonWide"),
        toggle("button4k"),
        toggle("button4k"),
        toggle("buttonAudio"),
        toggle("buttonAudio"),
        toggle("buttonTypeAnime"),
        toggle("buttonTypeAnime"),
        search("a"),
        search("an"),
        search("ani"),
        search(""),
        [&view] { view.click("rightPagrButton"); },
        [&view] { view.click("leftPageButton"); },
    };
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        for (const auto& step : steps) {
            const auto start = std::chrono::steady_clock::now();
            step();
            const auto end = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            // Answers to the cells' picture requests, outside the timing.
            sim.simRunLoop().runPending();
            // Drops the recorded alerts so they do not pile up over the rounds; one still waiting
            // is answered before the next step.
            sim.simViews().alerts().shown.clear();
            if (sim.simViews().alerts().pending())
                sim.simViews().alerts().answer(platform::kAlertFirstButtonReturn);
        }
    }
    // In ascending order the worst time is last and the median sits at size / 2: index 375 of 750,
    // the upper of the two middle values.
    std::sort(ms.begin(), ms.end());
    std::printf("records %zu, rebuilds %zu, shown on the last page %zu\n", records.size(),
                ms.size(), gallery.pageDataArray().size());
    std::printf("rebuild median %.3f ms, worst %.3f ms (target: every rebuild under 5 ms)\n",
                ms[ms.size() / 2], ms.back());
    return 0;
}
