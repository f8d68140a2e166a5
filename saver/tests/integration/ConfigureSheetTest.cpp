// The configuration sheet from the module's own layout on a real desktop,
// over a view that plays: the mute box acts on the player at once, Cancel
// keeps it, OK stores the play mode, a missing layout is reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>
#include <cstdlib>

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
    EXPECT_EQ(player->mutedInMpv(), false);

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
    EXPECT_EQ(player->mutedInMpv(), true) << "before any OK";
    EXPECT_EQ(storedValue(kMuteString), "1");

    playMode->setCurrentIndex(1);
    sheet->dialog()->findChild<QPushButton*>("cancelButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(sheet->dialog()->isVisible());
    EXPECT_EQ(player->mutedInMpv(), true) << "Cancel does not undo the mute box";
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
