/*
 * Checks that core code reaches the library through whichever LibraryServices object is installed
 * at the moment. A fake with fixed answers is put in place by a LibraryServicesInstallation, and
 * core classes are then asked for values that can only come from it, or counted when they call it.
 * The fake is declared before the installation, so it is destroyed after it and the installed
 * reference stays valid throughout.
 */
#include "core/common/LibraryServices.h"

#include <gtest/gtest.h>

#include "core/app/AppDelegate.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Paths.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

// A library of the test's own: fixed answers, calls counted.
class FakeLibrary final : public LibraryServices {
  public:
    std::string videosFolder() const override { return folder; }
    int fetchVideoState(const std::string&) const override { return 2; }
    void commInit() override { ++catalogStarts; }
    void updateWebSetting() override { ++webSettingRequests; }
    std::string kovra_current_version() const override { return "9.9"; }
    std::shared_ptr<GalleryWindowController> makePopularWindowController(std::int64_t) override {
        return nullptr;
    }
    std::shared_ptr<GalleryWindowController> makeExclusiveWindowController() override {
        return nullptr;
    }

    std::string folder;
    int catalogStarts = 0;
    int webSettingRequests = 0;
};

TEST(LibraryServicesTest, CoreAsksTheInstalledLibraryUntilTheInstallationEnds) {
    platform::sim::SimPlatform sim;
    // Kept by reference so that the end of the test can compare addresses: the very same object
    // has to come back.
    LibraryServices& before = libraryServices();
    FakeLibrary fake;
    fake.folder = platform::standardizePath(sim.sandbox().string() + "/Elsewhere");
    {
        LibraryServicesInstallation installed(fake);
        EXPECT_EQ(&libraryServices(), &fake);
        EXPECT_EQ(PreferencesModel::sharedInstance().videoPathWithLastPath("a.mp4"),
                  fake.folder + "/a.mp4");
        EXPECT_TRUE(QorinCommon::isOldVersion());  // "1.0" here against "9.9"
    }
    EXPECT_EQ(&libraryServices(), &before);
    // The same call now answers differently, so the library's version is asked for on each call
    // and not remembered from the fake.
    EXPECT_FALSE(QorinCommon::isOldVersion());
}

TEST(LibraryServicesTest, StartUpStartsTheLibrarysCatalogAndRemoteSettings) {
    platform::sim::SimPlatform sim;
    FakeLibrary fake;
    fake.folder = platform::standardizePath(sim.sandbox().string() + "/Videos");
    LibraryServicesInstallation installed(fake);
    AppDelegate app;
    // The delegate has to be set before the launch notice is sent, or the notice would find no
    // delegate to start the library.
    sim.application().setDelegate(&app);
    sim.simApplication().notifyDidFinishLaunching();
    EXPECT_EQ(fake.catalogStarts, 1);
    EXPECT_EQ(fake.webSettingRequests, 1);
}

}  // namespace
}  // namespace parvonel
