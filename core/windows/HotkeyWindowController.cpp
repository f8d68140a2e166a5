/*
 * Drives the pop-up lists from one table that ties each list's outlet name to its getter and
 * setter in the hot-key model and to its action. Loading the window shows the stored values and
 * binds the actions. Each action only names its list and goes through choose(), which edits a copy
 * of the model, clears duplicates and stores the result.
 */
#include "core/windows/HotkeyWindowController.h"

#include "core/settings/PreferencesModel.h"

namespace parvonel {

namespace {
// The lists in order, each with its slot of the hot-key model.
struct Slot {
    const char* outlet;
    // Pointers to members let the same loops serve properties with different names; the getter and
    // setter in a row must belong to the same property.
    std::int64_t (QorinHotkeyModel::*get)() const;
    void (QorinHotkeyModel::*set)(std::int64_t);
    void (HotkeyWindowController::*action)();
};
const Slot kSlots[] = {
    {"lastButton", &QorinHotkeyModel::lastWallpaper, &QorinHotkeyModel::setLastWallpaper,
     &HotkeyWindowController::lastButtonAction},
    {"nextButton", &QorinHotkeyModel::nextWallpaper, &QorinHotkeyModel::setNextWallpaper,
     &HotkeyWindowController::nextButtonAction},
    {"pauseButton", &QorinHotkeyModel::pauseResume, &QorinHotkeyModel::setPauseResume,
     &HotkeyWindowController::pauseButtonAction},
    {"muteButton", &QorinHotkeyModel::mute, &QorinHotkeyModel::setMute,
     &HotkeyWindowController::muteButtonAction},
    {"hideDesktopButton", &QorinHotkeyModel::hideDesktopIcon, &QorinHotkeyModel::setHideDesktopIcon,
     &HotkeyWindowController::hideDesktopButtonAction},
    {"inappScreensaverButton", &QorinHotkeyModel::inappScreesaver,
     &QorinHotkeyModel::setInappScreesaver, &HotkeyWindowController::inappScreenSaverButton},
};

// Finds the row by comparing outlet names; an unknown name gives nullptr, which makes choose()
// return without touching the settings.
const Slot* slotOf(const std::string& list) {
    for (const Slot& slot : kSlots) {
        if (list == slot.outlet)
            return &slot;
    }
    return nullptr;
}
}  // namespace

void HotkeyWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    const QorinHotkeyModel& model = PreferencesModel::sharedInstance().hotkeyModel();
    for (const Slot& slot : kSlots) {
        view().setIntValue(slot.outlet, static_cast<int>((model.*slot.get)()));
        view().setAction(slot.outlet, [this, action = slot.action] { (this->*action)(); });
    }
}

void HotkeyWindowController::choose(const std::string& list) {
    const Slot* slot = slotOf(list);
    if (!slot)
        return;
    // Working on a copy lets the new choice and the cleared duplicates reach the settings
    // together, in the single setHotkeyModel call at the end.
    QorinHotkeyModel model = PreferencesModel::sharedInstance().hotkeyModel();
    (model.*slot->set)(view().intValue(list));
    checkSameIndex(list, model);
    PreferencesModel::sharedInstance().setHotkeyModel(model);
}

void HotkeyWindowController::checkSameIndex(const std::string& list, QorinHotkeyModel& model) {
    const int chosen = view().intValue(list);
    for (const Slot& slot : kSlots) {
        // The comparison uses what the lists show, not the model. If mute shows 5 and the user
        // picks 5 for pause, mute's list and slot both go to 0. Choosing 0 matches the lists
        // already at 0, which simply get 0 again.
        if (list == slot.outlet || view().intValue(slot.outlet) != chosen)
            continue;
        view().setIntValue(slot.outlet, 0);
        (model.*slot.set)(0);
    }
}

void HotkeyWindowController::lastButtonAction() {
    choose("lastButton");
}
void HotkeyWindowController::nextButtonAction() {
    choose("nextButton");
}
void HotkeyWindowController::pauseButtonAction() {
    choose("pauseButton");
}
void HotkeyWindowController::muteButtonAction() {
    choose("muteButton");
}
void HotkeyWindowController::hideDesktopButtonAction() {
    choose("hideDesktopButton");
}
void HotkeyWindowController::inappScreenSaverButton() {
    choose("inappScreensaverButton");
}

}  // namespace parvonel
