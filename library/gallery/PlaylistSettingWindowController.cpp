/*
 * Shows the stored playback preferences in the controls of a sheet and writes a control's value
 * back as soon as it changes. Nothing is held here between calls: the actions read the view and
 * write straight to the shared PreferencesModel, so closing the sheet has nothing to save or undo.
 * Speeds are stored as numbers but chosen by title, so loading and storing must parse titles the
 * same way.
 */
#include "library/gallery/PlaylistSettingWindowController.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "platform/Menu.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
constexpr char kPlayMode[] = "playModelButton";
constexpr char kNumber[] = "numberTextfield";
constexpr char kUnit[] = "timeButton";
constexpr char kSpeed[] = "playbackSpeedButton";
constexpr char kFade[] = "fadeInOutButton";

// A rate title as a 32-bit float widened to 64 bits (0 when it is no number),
// so that a stored rate finds its item again.
double rateOfTitle(const std::string& title) {
    // Parsed as float on purpose: "1.1" becomes about 1.10000002 after widening, which differs
    // from the double 1.1. Both the stored value and the one compared at load come through here.
    float value = 0;
    // from_chars ignores the locale and stops at the first character that is not part of the
    // number, so "1.25x" gives 1.25, while "x1.25" is an error and gives 0.
    const auto [end, error] = std::from_chars(title.data(), title.data() + title.size(), value);
    (void)end;
    return error == std::errc() ? static_cast<double>(value) : 0.0;
}

// The field's integer value: its leading digits, 0 without any.
std::int64_t integerValue(const std::string& text) {
    // strtoll stops at the first non-digit ("12ab" gives 12) and saturates on overflow instead of
    // wrapping.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value < 0 ? 0 : value;
}
}  // namespace

PlaylistSettingWindowController::PlaylistSettingWindowController()
    : QorinBaseWindowController("PlaylistSettingWindowController") {}

void PlaylistSettingWindowController::windowDidLoad() {
    QorinBaseWindowController::windowDidLoad();
    auto& settings = PreferencesModel::sharedInstance();
    auto& v = view();
    v.setIntValue(kPlayMode, static_cast<int>(settings.playlistMode()));
    v.setRomanInputOnly(kNumber);
    v.setText(kNumber, std::to_string(settings.autoChangeCount()));
    v.setEditAction(kNumber, [this] { controlTextDidChange(); });
    // The position of a title is the numeric value of the stored unit: typeButtonAction casts the
    // index straight back, so reordering the titles changes what stored settings mean.
    v.setItems(kUnit, {platform::localized("Days"), platform::localized("Hours"),
                       platform::localized("Minutes"), platform::localized("Seconds")});
    v.setIntValue(kUnit, static_cast<int>(settings.autoChangeType()));
    const auto speeds = v.items(kSpeed);
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        // An exact comparison works because playbackButtonAction stores the result of rateOfTitle.
        // When no title matches, the selection stays as the layout has it.
        if (rateOfTitle(speeds[i]) == settings.playbackSpeed())
            v.setIntValue(kSpeed, static_cast<int>(i));
    }
    updateIntervalControlsEnabled();
    v.setState(kFade,
               settings.videoFadeInOut() ? platform::kControlStateOn : platform::kControlStateOff);
    v.setAction(kPlayMode, [this] { playModelButtonAction(); });
    v.setAction(kNumber, [this] { numberChangedAction(); });
    v.setAction(kUnit, [this] { typeButtonAction(); });
    v.setAction(kSpeed, [this] { playbackButtonAction(); });
    v.setAction(kFade, [this] { fadeInOutButtonAction(); });
    v.setAction("volumeButton", [this] { volumeButtonAction(); });
    v.setAction("confirmButton", [this] { confirmButtonAction(); });
}

void PlaylistSettingWindowController::updateIntervalControlsEnabled() {
    // Play mode 0 is the one without an automatic change by interval, so count and unit are
    // disabled for it. This runs at load and after every change of mode.
    const bool enabled = view().intValue(kPlayMode) != 0;
    view().setEnabled(kNumber, enabled);
    view().setEnabled(kUnit, enabled);
}

void PlaylistSettingWindowController::playModelButtonAction() {
    PreferencesModel::sharedInstance().setPlaylistMode(
        static_cast<PlaylistMode>(view().intValue(kPlayMode)));
    updateIntervalControlsEnabled();
}

void PlaylistSettingWindowController::numberChangedAction() {
    updateNumberTextAction();
}

void PlaylistSettingWindowController::controlTextDidChange() {
    updateNumberTextAction();
}

void PlaylistSettingWindowController::updateNumberTextAction() {
    const std::string text = QorinCommon::validCharecter(view().text(kNumber));
    // The filtered text goes back into the field before it is stored, so the field and the setting
    // agree. An empty result is stored as 0.
    view().setText(kNumber, text);
    PreferencesModel::sharedInstance().setAutoChangeCount(integerValue(text));
}

void PlaylistSettingWindowController::typeButtonAction() {
    PreferencesModel::sharedInstance().setAutoChangeType(
        static_cast<AutoChangeUnit>(view().intValue(kUnit)));
}

void PlaylistSettingWindowController::playbackButtonAction() {
    const auto items = view().items(kSpeed);
    const int index = view().intValue(kSpeed);
    // The negative case is tested first because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return;
    PreferencesModel::sharedInstance().setPlaybackSpeed(
        rateOfTitle(items[static_cast<std::size_t>(index)]));
}

void PlaylistSettingWindowController::fadeInOutButtonAction() {
    PreferencesModel::sharedInstance().setVideoFadeInOut(view().state(kFade) ==
                                                         platform::kControlStateOn);
}

void PlaylistSettingWindowController::volumeButtonAction() {
    platform::defaultCenter().post(kQorinShowVolumWindow);
}

void PlaylistSettingWindowController::confirmButtonAction() {
    // An edit in progress ends; every keystroke was already filtered and stored.
    window()->makeFirstResponderTheWindow();
    window()->close();
}

}  // namespace parvonel
