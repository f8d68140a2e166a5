// The popovers' real Qt views, on the offscreen platform: each layout's
// controls are there and wired to their controller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "core/windows/InfoAlertViewController.h"
#include "core/windows/StatusItemViewController.h"
#include "core/windows/VolumeViewController.h"
#include "platform/linux/AppServices.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

// The sim platform (virtual time, in-memory defaults) with the real views.
class QtViewsPlatform : public platform::sim::SimPlatform {
  public:
    // The base constructor has already run at this point, so the Qt views take the place of
    // whatever it put in views_.
    QtViewsPlatform() { views_ = platform::real::makeQtViews(); }
};

// Finds a control by its object name and type among the visible top-level windows, at any depth
// below them. A closed popover is skipped even if its widgets still exist, so a null result also
// tells a test that the popover is gone.
template <class W>
W* shownControl(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto* w = top->findChild<W*>(name))
            return w;
    }
    return nullptr;
}

class PopoverViewsTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each test gets its own platform.
    QtViewsPlatform sim;
};

TEST_F(PopoverViewsTest, VolumePopoverShowsAndWritesTheSettings) {
    auto& settings = PreferencesModel::sharedInstance();
    // Set before the popover opens, so the controls can show 35 and a checked box only if the view
    // takes its first values from the settings.
    settings.setVolumeLevel(35);
    settings.setIsVideoMute(true);
    auto popover = VolumeViewController::showAlertPopoverOnView(nullptr, {});
    auto* slider = shownControl<QSlider>("volumeSlider");
    auto* mute = shownControl<QCheckBox>("videoMutedButton");
    auto* label = shownControl<QLabel>("volumeInfoLabel");
    // A fatal check, as the pointers are dereferenced below.
    ASSERT_TRUE(slider && mute && label);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 35);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(label->text(), "35");

    // A changed value makes the slider emit valueChanged, the signal that dragging gives too. 60
    // differs from 35, so it does fire.
    slider->setValue(60);  // as the user drags it
    EXPECT_EQ(settings.volumeLevel(), 60);
    EXPECT_EQ(label->text(), "60");
    // The box starts checked, so one click must write false.
    mute->click();
    EXPECT_FALSE(settings.isVideoMute());

    shownControl<QPushButton>("closeButton")->click();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(shownControl<QSlider>("volumeSlider"), nullptr);
}

TEST_F(PopoverViewsTest, ConfirmationShowsItsMessageAndConfirms) {
    int confirmed = 0;
    // Counts the calls, so that a handler run twice would fail as well as one not run.
    auto popover = InfoAlertViewController::infoAlertPopover("Hide it?", [&] { ++confirmed; });
    popover->showRelativeToRect({100, 0, 24, 24}, nullptr, platform::RectEdge::MaxY);
    auto* info = shownControl<QLabel>("infoTextfield");
    auto* confirm = shownControl<QPushButton>("confirmButton");
    ASSERT_TRUE(info && confirm && shownControl<QPushButton>("cancelButton"));
    EXPECT_EQ(info->text(), "Hide it?");
    EXPECT_EQ(confirm->text(), "Confirm");
    EXPECT_EQ(shownControl<QPushButton>("cancelButton")->text(), "Cancel");
    // Placed under its anchor.
    QWidget* window = confirm->window();
    // The anchor starts at y 0 and is 24 high, so a window below it starts at y 24 or lower.
    EXPECT_GE(window->y(), 24);
    confirm->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(popover->isShown());
}

TEST_F(PopoverViewsTest, HintButtonTurnsTheHintOff) {
    int clicked = 0;
    auto popover = StatusItemViewController::remindAlertPopover([&] { ++clicked; });
    popover->showRelativeToRect({}, nullptr, platform::RectEdge::MaxY);
    auto* text = shownControl<QLabel>("infoTextField");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text().isEmpty());
    shownControl<QPushButton>("noLongerRemindButton")->click();
    // The button must both store the choice, read back here, and call the handler, counted below.
    EXPECT_FALSE(QorinCommon::shouldShowViewType(QorinCommon::kStatusHintView));
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(popover->isShown());
}

TEST(LogindSessionPathTest, EscapesAsLogindDoes) {
    struct Case {
        const char* id;
        const char* path;
    };
    // A byte is written as "_" and two hex digits if it is not a letter or digit, or if it is a
    // digit in first place: "2" is 0x32 and gives "_32", "-" gives "_2d", while the 1 in "c1"
    // stays. An empty id becomes a lone "_".
    for (Case c : {Case{"2", "/org/freedesktop/login1/session/_32"},
                   Case{"c1", "/org/freedesktop/login1/session/c1"},
                   Case{"a-b", "/org/freedesktop/login1/session/a_2db"},
                   Case{"", "/org/freedesktop/login1/session/_"}}) {
        EXPECT_EQ(platform::real::logindSessionPath(c.id), c.path) << c.id;
    }
}

}  // namespace
}  // namespace parvonel

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
