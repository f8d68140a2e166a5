/*
 * Fills the break settings window from the shared model and writes control changes back to it.
 * Loading the window registers the controller as the model's delegate, copies the model's values
 * into the controls and then attaches the actions. The two number lists work by position, with
 * kNumbers translating between a list index and the stored number, while the unit and window-type
 * lists pass their index through as the model's code. In the other direction the model reports the
 * seconds left, which become the countdown text.
 */
#include "core/windows/BreakRemindWindowController.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/Alert.h"
#include "platform/Menu.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
// The items of the number and unit lists (the layout holds the same titles;
// a unit's index is its unit code).
constexpr std::int64_t kNumbers[] = {1, 2, 3, 5, 10, 12, 20, 24, 30, 40, 45, 50, 60};
constexpr const char* kUnits[] = {"Days", "Hours", "Minutes", "Seconds"};

// Gives the list position of a number, or -1 when the model holds one that the list does not
// offer: 20 gives 6, 7 gives -1.
int numberIndex(std::int64_t number) {
    auto it = std::find(std::begin(kNumbers), std::end(kNumbers), number);
    return it == std::end(kNumbers) ? -1 : static_cast<int>(it - std::begin(kNumbers));
}

// A unit list with no item chosen reads as seconds, as the model counts any
// code it does not know.
std::string unitTitle(int index) {
    // Both ends are checked before the subscript, so -1 or 4 falls back to the seconds code
    // instead of reading outside the array.
    if (index < 0 || index >= static_cast<int>(std::size(kUnits)))
        index = static_cast<int>(BreakRemindModel::kUnitSeconds);
    return platform::localized(kUnits[index]);
}
}  // namespace

void BreakRemindWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    window()->center();
    // weak_from_this gives an empty pointer unless a shared_ptr already owns the controller, so it
    // must be created through one before its window loads.
    BreakRemindModel::sharedInstance().setDelegate(weak_from_this());
    configureView();
    configureData();
}

void BreakRemindWindowController::configureView() {
    auto& model = BreakRemindModel::sharedInstance();
    view().setState("openRemindButton", model.openBreakRemind() ? platform::kControlStateOn
                                                                : platform::kControlStateOff);
    view().setIntValue("windowTypeButton", static_cast<int>(model.windowType()));
    view().setIntValue("workNumberButton", numberIndex(model.workTimeNumber()));
    view().setIntValue("breakNumberButton", numberIndex(model.breakTimeNumber()));
    view().setIntValue("workTypeButton", static_cast<int>(model.workTimeType()));
    view().setIntValue("breakTypeButton", static_cast<int>(model.breakTimeType()));
}

void BreakRemindWindowController::configureData() {
    using B = BreakRemindWindowController;
    // Pairs each outlet with its handler, so the loop below can bind them all alike; a further
    // control needs only a row here.
    const std::pair<const char*, void (B::*)()> actions[] = {
        {"openRemindButton", &B::openRemindButtonAction},
        {"windowTypeButton", &B::windowTypeButtonAction},
        {"workNumberButton", &B::workNumberButtonAction},
        {"workTypeButton", &B::workTypeButtonAcion},
        {"breakNumberButton", &B::breakNumberButtonAction},
        {"breakTypeButton", &B::breakTypeButtonAction},
        {"previewButton", &B::previewButtonAction},
        {"breakNowButton", &B::breakNowAction},
        {"introductionButton", &B::breakIntroduction}};
    for (const auto& entry : actions) {
        const auto action = entry.second;
        // The member pointer is captured by value because the table is local to this call and gone
        // by the time a control is used.
        view().setAction(entry.first, [this, action] { (this->*action)(); });
    }
}

void BreakRemindWindowController::openRemindButtonAction() {
    BreakRemindModel::sharedInstance().setOpenBreakRemind(view().state("openRemindButton") ==
                                                          platform::kControlStateOn);
}

void BreakRemindWindowController::windowTypeButtonAction() {
    BreakRemindModel::sharedInstance().setWindowType(view().intValue("windowTypeButton"));
}

void BreakRemindWindowController::workNumberButtonAction() {
    const int index = view().intValue("workNumberButton");
    // An index outside the list leaves the stored number as it was; index 4 stores 10.
    if (index >= 0 && index < static_cast<int>(std::size(kNumbers)))
        BreakRemindModel::sharedInstance().setWorkTimeNumber(kNumbers[index]);
}

void BreakRemindWindowController::workTypeButtonAcion() {
    BreakRemindModel::sharedInstance().setWorkTimeType(view().intValue("workTypeButton"));
}

void BreakRemindWindowController::breakNumberButtonAction() {
    const int index = view().intValue("breakNumberButton");
    if (index >= 0 && index < static_cast<int>(std::size(kNumbers)))
        BreakRemindModel::sharedInstance().setBreakTimeNumber(kNumbers[index]);
}

void BreakRemindWindowController::breakTypeButtonAction() {
    BreakRemindModel::sharedInstance().setBreakTimeType(view().intValue("breakTypeButton"));
}

void BreakRemindWindowController::previewButtonAction() {
    // The flag is all that separates the two buttons here: true for the preview, false for a break
    // now.
    BreakRemindModel::sharedInstance().startBreakNow(true);
}

void BreakRemindWindowController::breakNowAction() {
    BreakRemindModel::sharedInstance().startBreakNow(false);
}

std::string BreakRemindWindowController::introductionText() {
    auto& model = BreakRemindModel::sharedInstance();
    // The spaces inside the keys are part of the lookup text and also separate the words. With 45
    // and 5 in the model and index 2 chosen in both unit lists, the untranslated text begins
    // "Every 45 Minutes break for 5 Minutes".
    return platform::localized("Every ") + std::to_string(model.workTimeNumber()) + " " +
           unitTitle(view().intValue("workTypeButton")) + platform::localized(" break for ") +
           std::to_string(model.breakTimeNumber()) + " " +
           unitTitle(view().intValue("breakTypeButton")) +
           platform::localized(". When the screen sleeps, the timer will restart.");
}

void BreakRemindWindowController::breakIntroduction() {
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Informational;
    alert.messageText = introductionText();
    alert.buttons = {platform::localized("OK")};
    platform::current().views().alerts().beginSheet(alert, window(), [](int) {});
}

void BreakRemindWindowController::remindLeftTimeRefreshed(std::int64_t left) {
    // Zero and negative counts end here, so the divisions below work on at least 1 and give no
    // negative field.
    if (left < 1) {
        view().setText("countdownLabel", "00:00:00");
        return;
    }
    char text[64];
    // 3725 seconds gives 01:02:05. The hours do not wrap at a day, and the width is only a
    // minimum: 360000 seconds gives 100:00:00.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(left / 3600),
                  static_cast<long long>((left % 3600) / 60), static_cast<long long>(left % 60));
    view().setText("countdownLabel", text);
}

}  // namespace parvonel
