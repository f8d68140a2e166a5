// The configuration sheet from the module's own layout on a real desktop,
// over a view that plays: the mute box acts on the player at once, Cancel
// keeps it, OK stores the play mode, the import opens the Documents folder
// with xdg-open and plays a video from it, a missing layout is reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "saver/KovraScreenSaverView.h"
#include "saver/linux/MpvSaverPlayer.h"
#include "saver/linux/QtConfigureSheet.h"
#include "saver/linux/QtSaverHost.h"
#include "saver/linux/X11HostWindow.h"

namespace kovra::real {
namespace {

std::string storedValue(const char* key) {
    auto defaults = ScreenSaverDefaults::defaultsForModuleWithName(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        kModuleName);
    return defaults->stringForKey(key).value_or("<none>");
}

// mpv takes property changes on its own thread: waits until it reports the
// mute state (at most a second).
bool mpvReportsMuted(const MpvSaverPlayer& player, bool muted) {
    QElapsedTimer waited;
    waited.start();
    while (player.mutedInMpv() != muted) {
        if (waited.elapsed() > 1000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class ConfigureSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        window = X11HostWindow::open(X11HostWindow::Kind::Own, 0, error);
        ASSERT_NE(window, nullptr) << error;
    }
    std::unique_ptr<X11HostWindow> window;
};

TEST_F(ConfigureSheetTest, TheMuteBoxActsAtOnceAndOkStoresThePlayMode) {
    QtSaverHost host(*window, KOVRA_SAVER_BUNDLE);
    int ended = 0;
    host.setSheetEnded([&] { ++ended; });
    KovraScreenSaverView view(host, window->frame(), true);
    view.startAnimation();
    auto* player = dynamic_cast<MpvSaverPlayer*>(view.player());
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(mpvReportsMuted(*player, false));

    auto* sheet = dynamic_cast<QtConfigureSheet*>(view.configureSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->begin();
    auto* mute = sheet->dialog()->findChild<QCheckBox*>("videoMuteButton");
    auto* playMode = sheet->dialog()->findChild<QComboBox*>("playModePopUpButton");
    ASSERT_NE(mute, nullptr);
    ASSERT_NE(playMode, nullptr);
    EXPECT_FALSE(mute->isChecked());
    EXPECT_EQ(playMode->currentIndex(), 0);

    mute->click();
    EXPECT_TRUE(mpvReportsMuted(*player, true)) << "before any OK";
    EXPECT_EQ(storedValue(kMuteString), "1");

    playMode->setCurrentIndex(1);
    sheet->dialog()->findChild<QPushButton*>("cancelButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(sheet->dialog()->isVisible());
    EXPECT_TRUE(mpvReportsMuted(*player, true)) << "Cancel does not undo the mute box";
    EXPECT_EQ(storedValue(kPlayModelString), "<none>");

    // Shown again, the sheet reads the stored values.
    ASSERT_EQ(view.configureSheet(), sheet);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(playMode->currentIndex(), 0);
    sheet->begin();
    playMode->setCurrentIndex(1);
    sheet->dialog()->findChild<QPushButton*>("confirmButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(storedValue(kPlayModelString), "1");
    view.stopAnimation();
}

TEST_F(ConfigureSheetTest, ImportOpensTheDocumentsFolderAndPlaysAVideoFromIt) {
    // HOME is the test's own (see main); xdg-open is a stand-in that notes
    // its arguments.
    const std::string home = QDir::homePath().toStdString();
    const std::string documents = home + "/Documents";
    std::filesystem::create_directories(documents);
    std::filesystem::copy_file(std::string(KOVRA_SAVER_BUNDLE) + "/default.mp4",
                               documents + "/2.mp4",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string bin = home + "/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/opened.tmp\"\n"
                                     << "mv \"$HOME/opened.tmp\" \"$HOME/opened\"\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    qputenv("PATH", QByteArray::fromStdString(bin) + ":" + qgetenv("PATH"));

    QtSaverHost host(*window, KOVRA_SAVER_BUNDLE);
    KovraScreenSaverView view(host, window->frame(), true);
    view.startAnimation();
    auto* sheet = dynamic_cast<QtConfigureSheet*>(view.configureSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->dialog()->findChild<QPushButton*>("importButton")->click();
    // In loop mode without a "1.mp4" a video of the folder plays at once.
    EXPECT_EQ(storedValue(kVideoPathString), documents + "/2.mp4");
    EXPECT_EQ(view.hasPlayedList().back(), documents + "/2.mp4");

    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QString::fromStdString(home + "/opened")) && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::ifstream opened(home + "/opened");
    std::string argument;
    std::getline(opened, argument);
    EXPECT_EQ(argument, documents) << "one argument: the folder";
    EXPECT_FALSE(std::getline(opened, argument));
    view.stopAnimation();
}

TEST_F(ConfigureSheetTest, AMissingLayoutIsLoggedAndGivesNoSheet) {
    QtSaverHost host(*window, "/nonexistent-module-folder");
    KovraScreenSaverView view(host, window->frame(), true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(view.configureSheet(), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Failed to load configure sheet."), std::string::npos) << log;
}

}  // namespace
}  // namespace kovra::real

int main(int argc, char** argv) {
    // A home of the test's own, inside the desktop's temporary folder.
    const char* tmp = std::getenv("HEADLESS_DESKTOP_TMP");
    const std::string home = std::string(tmp ? tmp : "/tmp") + "/saver-configure-home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
