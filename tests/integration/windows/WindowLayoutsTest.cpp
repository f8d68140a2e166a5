// Every layout with its real Qt widgets on the offscreen platform: in English
// and in Chinese, with the normal and a large font (and, by the test's
// environment, at scale 1 and 2), every control's text fits and every outlet
// its controller names is there; the windows' controls reach their controller
// as the accessibility tree works them (state changes, not clicks).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/common/ImplementerSettings.h"
#include "core/settings/PreferencesModel.h"
#include "core/windows/HotkeyWindowController.h"
#include "core/windows/InfoAlertViewController.h"
#include "core/windows/PreferencesWindowController.h"
#include "core/windows/ScreenSaveWindowController.h"
#include "core/windows/StatusItemViewController.h"
#include "core/windows/VolumeViewController.h"
#include "platform/LayoutDescription.h"
#include "platform/Localization.h"
#include "platform/linux/AppServices.h"
#include "platform/linux/QtLayoutView.h"
#include "platform/linux/QtWindows.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

// The sim platform (virtual time, in-memory defaults) with the real views.
class QtViewsPlatform : public platform::sim::SimPlatform {
  public:
    // The base class is built first with its own views, and this replaces just those; the rest
    // stays simulated.
    QtViewsPlatform() { views_ = platform::real::makeQtViews(); }
    // Reads the table from the current bundle. Windows already loaded are not touched here, so the
    // language has to be chosen before a layout is loaded.
    void useLanguage(const std::string& language) {
        setLocalization(platform::Localization(
            platform::Localization::readTable(mainBundle().resourcesPath(), language), language));
    }
};

struct Look {
    const char* language;
    // 0 keeps the application's normal font.
    int pointSize;
};
// Both languages at both sizes, since a text that fits in one combination may be too long or too
// tall in another.
const Look kLooks[] = {{"en", 0}, {"zh", 0}, {"en", 18}, {"zh", 18}};

std::string describe(const QWidget* w) {
    return w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
}

// What does not fit in a shown widget tree: a control smaller than its size
// hint (a wrapped label: shorter than the height its width needs).
std::vector<std::string> clipped(QWidget* top) {
    std::vector<std::string> out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Passes over hidden widgets, unnamed ones such as the inner parts of Qt's own controls,
        // and classes that the layout description does not know.
        if (!w->isVisibleTo(top) || w->objectName().isEmpty() ||
            !platform::LayoutDescription::typeOfClass(w->metaObject()->className()))
            continue;
        QSize hint = w->sizeHint();
        auto* label = qobject_cast<QLabel*>(w);
        // A wrapped label can trade width for height, so its size hint is no measure. What counts
        // is the height it needs at the width it was really given, and the general check below is
        // skipped.
        if (label && label->wordWrap()) {
            if (label->heightForWidth(w->width()) > w->height())
                out.push_back(describe(w) + " needs height " +
                              std::to_string(label->heightForWidth(w->width())));
            continue;
        }
        // Only controls whose size follows from their text or icon are measured; a slider or a
        // line edit may be smaller than its hint without being reported.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
            qobject_cast<QComboBox*>(w)) {
            // Too small in either direction is enough, and the message gives both sizes so that
            // the layout can be corrected from the test output.
            if (hint.width() > w->width() || hint.height() > w->height())
                out.push_back(describe(w) + " needs " + std::to_string(hint.width()) + "x" +
                              std::to_string(hint.height()) + ", has " +
                              std::to_string(w->width()) + "x" + std::to_string(w->height()));
        }
    }
    return out;
}

// Controls without a text of their own need an accessible name.
std::vector<std::string> unnamed(QWidget* top) {
    std::vector<std::string> out;
    // Unlike clipped(), this does not skip hidden widgets, so a control that appears only later
    // needs its name too.
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() ||
            !platform::LayoutDescription::typeOfClass(w->metaObject()->className()))
            continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text().isEmpty() && l->pixmap().isNull() ? QString("-") : QString();
        // Line edits, combo boxes, sliders and image classes are held to this whatever they show,
        // because none of them sets text above unless it is also a label or button.
        bool needsName =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QLineEdit*>(w) ||
            std::string(w->metaObject()->className()).find("Image") != std::string::npos ||
            std::string(w->metaObject()->className()) == "QSlider";
        // A single character says little when read aloud, so a button "?" needs an accessible name
        // while "OK" does not.
        bool symbol = text.size() <= 1;  // "?", "✕"
        if (needsName && (text.isEmpty() || symbol) && w->accessibleName().isEmpty())
            out.push_back(describe(w));
    }
    return out;
}

// A layout with every kind of control, and the cell layout of its grid.
const char* const kEveryControl = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>EveryControl</class>
 <widget class="QWidget" name="EveryControl">
  <property name="windowTitle"><string>Preferences</string></property>
  <layout class="QVBoxLayout" name="column">
   <item><widget class="SegmentedControl" name="tabs">
    <property name="segments" stdset="0"><stringlist><string>General</string><string>Hot Keys</string></stringlist></property>
   </widget></item>
   <item><widget class="SearchField" name="search">
    <property name="placeholderText"><string>Mute</string></property></widget></item>
   <item><widget class="QProgressBar" name="progress"/></item>
   <item><widget class="QSlider" name="slider"><property name="orientation"><enum>Qt::Horizontal</enum></property></widget></item>
   <item><widget class="ImageView" name="image"/></item>
   <item><widget class="CellGrid" name="grid">
    <property name="cellLayout" stdset="0"><string>EveryControlCell</string></property>
    <property name="columns" stdset="0"><number>2</number></property></widget></item>
  </layout>
 </widget>
</ui>)";
// The grid above asks for this layout by name, so the name here, the cellLayout property and the
// file name used by the test have to stay the same.
const char* const kCell = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>EveryControlCell</class>
 <widget class="QWidget" name="EveryControlCell">
  <layout class="QVBoxLayout" name="column">
   <item><widget class="QLabel" name="title"><property name="text"><string>Mute</string></property></widget></item>
   <item><widget class="QPushButton" name="download"><property name="text"><string>OK</string></property></widget></item>
  </layout>
 </widget>
</ui>)";

class WindowLayoutsTest : public ::testing::Test {
  protected:
    // Runs the check once per look. An ASSERT that fails inside the check leaves only that call,
    // and the remaining looks still run.
    void forEachLook(const std::function<void()>& check) {
        const QFont normal = QApplication::font();
        for (const Look& look : kLooks) {
            SCOPED_TRACE(std::string(look.language) + " font " + std::to_string(look.pointSize));
            sim.useLanguage(look.language);
            // Starts from the saved font each time, so the large size of one look does not carry
            // over into the next.
            QFont font = normal;
            if (look.pointSize)
                font.setPointSize(look.pointSize);
            QApplication::setFont(font);
            check();
        }
        // The font belongs to the whole application and would otherwise leak into later tests. The
        // language needs no such step, as sim is made anew for each test.
        QApplication::setFont(normal);
    }
    // Shows the widget as a window, lets its layouts settle, checks it.
    void expectFits(QWidget* w) {
        w->show();
        // Sizes are final only after the pending layout events have run, so measuring straight
        // after show() would see stale geometry.
        QApplication::processEvents();
        // Comparing with an empty list, and not just asking whether it is empty, prints the
        // offending controls when it fails.
        EXPECT_EQ(clipped(w), std::vector<std::string>{});
        EXPECT_EQ(unnamed(w), std::vector<std::string>{});
    }

    // Holds real Qt views, so a QApplication must exist before the fixture is built; main() sees
    // to that.
    QtViewsPlatform sim;
};

TEST_F(WindowLayoutsTest, EveryLayoutFitsItsTextsInBothLanguages) {
    const fs::path layouts = sim.mainBundle().resourcesPath() / "layouts";
    int count = 0;
    forEachLook([&] {
        // Walks the directory and not a fixed list, so a newly added layout is tested without a
        // change here.
        for (const auto& entry : fs::directory_iterator(layouts)) {
            const std::string name = entry.path().stem().string();
            SCOPED_TRACE(name);
            // Loaded inside the look, so that texts and font are those of the language and size
            // under test.
            auto window = platform::real::loadQtWindow(name);
            QWidget* w = platform::real::qtWidgetOf(*window);
            ASSERT_NE(w, nullptr);
            // The file's controls are all there under their names.
            auto description =
                platform::LayoutDescription::load(sim.mainBundle().resourcesPath(), name);
            ASSERT_TRUE(description);
            for (const auto& control : description->controls)
                EXPECT_TRUE(window->contentView().hasControl(control.name)) << control.name;
            window->center();
            expectFits(w);
            window->close();
            ++count;
        }
    });
    // At least 7 layouts in 4 looks make 28 rounds. Without this bound an empty directory would
    // pass.
    EXPECT_GE(count, 7 * 4);
}

// Each controller's outlets are in its layout, in every look.
TEST_F(WindowLayoutsTest, ControllersFindEveryOutletTheyName) {
    forEachLook([&] {
        {
            PreferencesWindowController preferences;
            preferences.showWindowController();
            // The hot-key window belongs to the preferences controller, so it is reached through
            // it and not built on its own.
            preferences.kotkeyWindowCongtroller().showWindowController();
            for (QorinBaseWindowController* c : std::initializer_list<QorinBaseWindowController*>{
                     &preferences, &preferences.kotkeyWindowCongtroller()}) {
                auto& view = static_cast<platform::real::QtLayoutView&>(c->window()->contentView());
                // missingControls() lists names that were used on the view but are not in its
                // layout. Showing the controller first makes it use its outlets.
                EXPECT_EQ(view.missingControls(), std::vector<std::string>{}) << c->className();
                expectFits(view.widget());
            }
        }
        // These are factories and not finished controllers, so that each one is built and
        // destroyed within its own turn of the loop.
        for (auto make :
             std::initializer_list<std::function<std::unique_ptr<QorinBaseWindowController>()>>{
                 [] { return std::make_unique<ScreenSaveWindowController>(); },
                 [] { return std::make_unique<DeveloperWindowController>(); }}) {
            auto c = make();
            c->showWindowController();
            auto& view = static_cast<platform::real::QtLayoutView&>(c->window()->contentView());
            EXPECT_EQ(view.missingControls(), std::vector<std::string>{}) << c->className();
            expectFits(view.widget());
        }
        auto volume = VolumeViewController::showAlertPopoverOnView(nullptr, {});
        auto hint = StatusItemViewController::remindAlertPopover([] {});
        hint->showRelativeToRect({}, nullptr, platform::RectEdge::MaxY);
        auto confirm = InfoAlertViewController::infoAlertPopover("?", [] {});
        confirm->showRelativeToRect({}, nullptr, platform::RectEdge::MaxY);
        for (auto* popover : {volume.get(), hint.get(), confirm.get()}) {
            auto& view = static_cast<platform::real::QtLayoutView&>(
                popover->contentViewController()->view());
            EXPECT_EQ(view.missingControls(), std::vector<std::string>{}) << view.layoutName();
            // Measures the popover's whole top-level window, not just the content view inside it.
            expectFits(view.widget()->window());
            popover->close();
        }
        sim.runPending();
    });
}

template <class W>
W* child(QorinBaseWindowController& c, const char* name) {
    // Matches both type and name. A widget that is absent or of another class is reported under
    // its name and comes back as null.
    auto* w = platform::real::qtWidgetOf(*c.window())->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST_F(WindowLayoutsTest, PreferencesControlsReachTheSettingsAsTheAccessibilityTreeWorksThem) {
    auto& settings = PreferencesModel::sharedInstance();
    // The settings are shared by the whole process, so the starting values are fixed here. Both
    // boxes have to begin unchecked, or the calls below would change nothing and run no action.
    settings.setAspectRatio(false);
    settings.setShowAppIcon(false);
    PreferencesWindowController preferences;
    preferences.showWindowController();
    QWidget* w = platform::real::qtWidgetOf(*preferences.window());
    EXPECT_EQ(w->windowTitle(), "Preferences");

    // Toggle (a state change without a click) runs the action.
    child<QCheckBox>(preferences, "videomodeButton")->setChecked(true);
    EXPECT_TRUE(settings.aspectRatio());
    child<QCheckBox>(preferences, "iconButton")->toggle();
    EXPECT_TRUE(settings.showAppIcon());

    // Text set through the tree passes the filter.
    auto* idle = child<QLineEdit>(preferences, "idleTimeTextField");
    // The letter is dropped, and the remaining 12 is both shown and stored.
    idle->setText("12a");
    EXPECT_EQ(idle->text(), "12");
    EXPECT_EQ(settings.idlePauseTime(), 12);
    // Values above the upper limit are cut down to it, so 1500 turns into 1000.
    idle->setText("1500");
    EXPECT_EQ(idle->text(), "1000");

    // The colour well opens the colour dialog; pure red is stored whole.
    child<QPushButton>(preferences, "backgroundColorWell")->click();
    QColorDialog* dialog = nullptr;
    // The dialog is not a child known to the test, so it is looked for among the visible top-level
    // windows. This works only because the click returns while the dialog is still open.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QColorDialog*>(top); d && d->isVisible())
            dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(Qt::red);
    dialog->accept();
    EXPECT_EQ(settings.colorModel().r(), 255);
    EXPECT_EQ(settings.colorModel().g(), 0);
    EXPECT_EQ(settings.colorModel().b(), 0);
    // An opaque colour is stored with 100 here, while the colour channels go up to 255.
    EXPECT_EQ(settings.colorModel().a(), 100);

    // The hot-key button shows the hot-key window; a choice there is stored.
    child<QPushButton>(preferences, "hotkeyButton")->click();
    HotkeyWindowController* hotkeys = preferences.existingHotkeyWindowController();
    ASSERT_NE(hotkeys, nullptr);
    auto* mute = child<QComboBox>(*hotkeys, "muteButton");
    ASSERT_EQ(mute->count(), 13);
    // The position in the list matches the number of the function key, and that index is what gets
    // stored.
    EXPECT_EQ(mute->itemText(3), "F3");
    mute->setCurrentIndex(3);
    EXPECT_EQ(settings.hotkeyModel().mute(), 3);

    // The window manager's close drops the hot-key window's controller.
    QWidget* hotkeyWindow = platform::real::qtWidgetOf(*hotkeys->window());
    hotkeyWindow->close();
    EXPECT_EQ(preferences.existingHotkeyWindowController(), nullptr);
    EXPECT_FALSE(hotkeyWindow->isVisible());
}

TEST_F(WindowLayoutsTest, SheetIsWindowModalOnItsWindowAndClosesWithIt) {
    auto parent = platform::real::loadQtWindow("PreferencesWindowController");
    auto sheet = platform::real::loadQtWindow("HotkeyWindowController");
    parent->makeKeyAndOrderFront();
    int code = 0;
    // The callback gets the code with which the sheet ended. It is checked straight after
    // endSheet() with no events run in between, so it has to be called from within that call.
    parent->beginSheet(*sheet, [&](int c) { code = c; });
    QWidget* s = platform::real::qtWidgetOf(*sheet);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s->parentWidget(), platform::real::qtWidgetOf(*parent));
    parent->endSheet(*sheet, platform::kAlertFirstButtonReturn);
    EXPECT_EQ(code, platform::kAlertFirstButtonReturn);
    EXPECT_FALSE(s->isVisible());
    // The sheet is released from its parent, which lets the same one be opened again just below.
    EXPECT_EQ(s->parentWidget(), nullptr);

    // The window manager's close of the window ends its sheet.
    parent->beginSheet(*sheet, [&](int c) { code = c; });
    // code still holds the value from the first round, so the abort value shows that the callback
    // ran a second time.
    platform::real::qtWidgetOf(*parent)->close();
    EXPECT_EQ(code, platform::kModalResponseAbort);
    EXPECT_FALSE(parent->isVisible());
}

TEST_F(WindowLayoutsTest, EveryKindOfControlTakesValuesAndReportsTheUser) {
    // The layouts are written to the sandbox and the bundle is pointed there, which must happen
    // before loadQtWindow() looks for them.
    const fs::path resources = sim.sandbox() / "resources";
    fs::create_directories(resources / "layouts");
    std::ofstream(resources / "layouts" / "EveryControl.ui") << kEveryControl;
    std::ofstream(resources / "layouts" / "EveryControlCell.ui") << kCell;
    sim.setBundle(platform::Bundle(resources, {}));
    // A small table of its own keeps the expected texts independent of the program's real
    // translations.
    sim.setLocalization(platform::Localization({{"General", "通用"},
                                                {"Hot Keys", "快捷键"},
                                                {"Mute", "静音"},
                                                {"Preferences", "偏好设置"}},
                                               "zh"));
    auto window = platform::real::loadQtWindow("EveryControl");
    auto& v = window->contentView();
    EXPECT_EQ(window->title(), "偏好设置");
    QWidget* top = platform::real::qtWidgetOf(*window);

    int changes = 0;
    for (const char* name : {"tabs", "search", "slider"})
        v.setAction(name, [&] { ++changes; });
    // The search field has two actions on the same counter, one for the action and one for
    // editing, so a change that fired both would count twice.
    v.setEditAction("search", [&] { ++changes; });
    // Values from code report nothing.
    v.setIntValue("tabs", 1);
    // Setting values from code must stay silent, or a controller filling in its window would set
    // off its own actions.
    v.setText("search", "abc");
    v.setIntValue("slider", 40);
    v.setIntValue("progress", 70);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(v.intValue("tabs"), 1);
    EXPECT_EQ(v.text("search"), "abc");
    EXPECT_EQ(v.intValue("slider"), 40);
    EXPECT_EQ(v.intValue("progress"), 70);
    EXPECT_EQ(top->findChild<QLineEdit*>("search")->placeholderText(), "静音");

    // The user's changes do.
    auto segments = top->findChild<QWidget*>("tabs")->findChildren<QAbstractButton*>();
    // The segmented control is made of buttons inside the tabs widget, and this is how the test
    // reaches them.
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0]->text(), "通用");
    // Segment 1 was chosen from code above, so clicking segment 0 is a real change and is counted
    // once.
    segments[0]->click();
    EXPECT_EQ(v.intValue("tabs"), 0);
    EXPECT_EQ(changes, 1);
    // Set on the widget itself and not through the view, so it counts as the user's typing. The
    // total goes from 1 to 2, so just one of the field's two actions ran.
    top->findChild<QLineEdit*>("search")->setText("abcd");
    EXPECT_EQ(changes, 2);

    // A grid builds each cell from its own layout.
    v.setCellCount("grid", 3);
    // Three cells have the indexes 0 to 2, and asking for one past the end gives null.
    ASSERT_NE(v.cell("grid", 2), nullptr);
    EXPECT_EQ(v.cell("grid", 3), nullptr);
    EXPECT_EQ(v.cell("grid", 2)->layoutName(), "EveryControlCell");
    EXPECT_EQ(v.cell("grid", 2)->text("title"), "静音");
    int downloads = 0;
    v.cell("grid", 1)->setAction("download", [&] { ++downloads; });
    // The buttons in the cells share one name. The second match belongs to cell 1, the only one
    // given an action, so the count shows that cells keep their actions apart.
    top->findChildren<QPushButton*>("download")[1]->click();
    EXPECT_EQ(downloads, 1);
    // Shrinking the grid also takes away access to the cells beyond the new count.
    v.setCellCount("grid", 1);
    EXPECT_EQ(v.cell("grid", 1), nullptr);
    auto& qv = static_cast<platform::real::QtLayoutView&>(v);
    EXPECT_EQ(qv.missingControls(), std::vector<std::string>{});
    // Using an unknown name does not fail on the spot; it is noted in missingControls(), which is
    // what the outlet test above builds on.
    v.setText("nowhere", "x");
    EXPECT_EQ(qv.missingControls(), std::vector<std::string>{"nowhere"});
}

TEST_F(WindowLayoutsTest, ContactButtonPutsTheAddressOnTheClipboard) {
    // Set before the controller is made, so the window is sure to find it. The object is shared
    // and keeps this value after the test.
    ImplementerSettings::sharedInstance().contactEmail = "someone@example.org";
    DeveloperWindowController contact;
    contact.showWindowController();
    child<QPushButton>(contact, "copyEmailButton")->click();
    // Read through the platform's views, which are the real Qt ones here and not simulated.
    EXPECT_EQ(sim.views().pasteboard().string(), "someone@example.org");
}

}  // namespace
}  // namespace parvonel

int main(int argc, char** argv) {
    // Only a default: a platform named in the environment wins. It has to be set before the
    // QApplication is built, because that is when Qt picks its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of the arguments before the test framework reads them, and stays
    // alive until all tests are done. No event loop is started, so tests that need events
    // processed do it themselves.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
