#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/app/AppDelegate.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainVideoView.h"
#include "core/wallpaper/MainWindow.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel::testing {

// The delegate with the gallery opener and the library's start recorded, so
// that unit tests reach no network; the gallery opens only when asked for.
class RecordingAppDelegate : public AppDelegate {
  public:
    void goPopularWindowController() override {
        ++galleryOpenings;
        if (opensGallery)
            AppDelegate::goPopularWindowController();
    }
    bool opensGallery = false;
    // Holds a controller as its opener would.
    template <class C>
    void holdController(WindowSlot slot, std::shared_ptr<C> controller) {
        slotToHold(slot).hold(std::move(controller));
    }
    int galleryOpenings = 0;
    int catalogStarts = 0;
    int webSettingRequests = 0;

  protected:
    void startCatalog() override { ++catalogStarts; }
    void updateWebSetting() override { ++webSettingRequests; }
};

// A launched program on the sim platform: two 1920x1080 displays side by side
// unless a test lays them out otherwise before launch().
class AppDelegateFixture : public ::testing::Test {
  protected:
    static constexpr platform::Rect kLeft{0, 0, 1920, 1080};
    static constexpr platform::Rect kRight{1920, 0, 1920, 1080};

    AppDelegateFixture() { useScreens({kLeft, kRight}); }

    void useScreens(std::vector<platform::Rect> frames) {
        std::vector<platform::Screen> screens;
        for (const auto& f : frames)
            screens.push_back({f, f});
        sim.simScreens().setScreens(std::move(screens));
    }

    void launch() {
        app = std::make_unique<RecordingAppDelegate>();
        sim.application().setDelegate(app.get());
        sim.simApplication().notifyDidFinishLaunching();
    }

    PreferencesModel& settings() { return PreferencesModel::sharedInstance(); }
    MainWindow& window(std::size_t i) { return *app->windows().at(i); }
    platform::Player& player(std::size_t i) { return *window(i).mainVideoView().player(); }
    bool muted(std::size_t i) { return player(i).isMuted(); }
    bool playing(std::size_t i) { return player(i).rate() > 0; }
    double alpha(std::size_t i) { return window(i).window().alphaValue(); }
    platform::sim::SimStatusItem& statusItem() { return *sim.simStatusBar().lastItem(); }
    platform::MenuItem& displayItem(std::size_t i) {
        return *app->screenControlMenu()->itemAtIndex(i);
    }

    platform::sim::SimPlatform sim;
    std::unique_ptr<RecordingAppDelegate> app;
};

}  // namespace parvonel::testing
