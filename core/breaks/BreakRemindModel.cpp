/*
 * Keeps the break reminder's settings and counts down the work period. sharedInstance() loads the
 * JSON file once; setters that change a value schedule a save, and those for the switch or the
 * work time also restart the count. While the reminder is on, a one-second timer derives the time
 * left from initialTime_ and the clock, tells the delegate and posts the start of a break at the
 * period's end. Screen sleep stops the timer, and waking begins a new period.
 */
#include "core/breaks/BreakRemindModel.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/SettingsFileLoad.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace parvonel {

namespace {
constexpr const char* kSaveOperation = "saveRemindInfo";

// Numbers edited by hand may be huge: the product stops at the range's ends.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b) {
    // An overflow with equal signs is too large and gives the maximum, one with different signs
    // the minimum. 200'000'000'000'000 days in seconds is about 1.7e19, beyond the 9.2e18 limit,
    // and becomes the maximum.
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                                  : std::numeric_limits<std::int64_t>::min();
    return out;
}

// Floor division, for counting period ends on either side of the cycle start.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // C++ division rounds toward zero: -1 / 60 is 0 and is lowered to -1, while -60 / 60 is exact
    // and stays -1. b must not be zero.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
}  // namespace

BreakRemindModel& BreakRemindModel::sharedInstance() {
    auto& model = platform::shared<BreakRemindModel>();
    if (!model.loaded_)
        model.loadFromFile();
    return model;
}

BreakRemindModel::BreakRemindModel() {
    configureData();
}

// The timer and the observers capture `this`, so they are removed before the object goes. Without
// a platform there is no loop to detach from, and nothing is saved.
BreakRemindModel::~BreakRemindModel() {
    if (!platform::hasCurrent())
        return;
    // A change made in the last second before quitting is not lost.
    savePendingRemindInfo();
    platform::mainRunLoop().cancelAllPerforms(this);
    if (timer_)
        platform::mainRunLoop().invalidateTimer(*timer_);
    platform::current().workspaceCenter().removeObserver(this);
}

// The strings are the keys of the settings file; a renamed key no longer finds its stored value.
const JsonMapping<BreakRemindModel>& BreakRemindModel::jsonMapping() {
    using B = BreakRemindModel;
    static const auto mapping =
        JsonMapping<B>()
            .integer("initialTime", &B::initialTime, &B::setInitialTime)
            .flag("openBreakRemind", &B::openBreakRemind, &B::setOpenBreakRemind)
            .integer("windowType", &B::windowType, &B::setWindowType)
            .integer("workTimeNumber", &B::workTimeNumber, &B::setWorkTimeNumber)
            .integer("workTimeType", &B::workTimeType, &B::setWorkTimeType)
            .integer("breakTimeNumber", &B::breakTimeNumber, &B::setBreakTimeNumber)
            .integer("breakTimeType", &B::breakTimeType, &B::setBreakTimeType);
    return mapping;
}

std::string BreakRemindModel::breakRemindPath() {
    return platform::standardizePath(platform::current().documentsRoot() +
                                     "/Setting/BreakRemind.json");
}

// An unknown code counts as seconds, so the number 90 with such a unit lasts 90 s.
std::int64_t BreakRemindModel::secondsPerUnit(std::int64_t unitCode) {
    switch (unitCode) {
        case kUnitDays:
            return 86'400;
        case kUnitHours:
            return 3'600;
        case kUnitMinutes:
            return 60;
        default:
            return 1;
    }
}

std::int64_t BreakRemindModel::currentTimeInterval() {
    return static_cast<std::int64_t>(platform::now());
}

void BreakRemindModel::loadFromFile() {
    // Set before reading, so a sharedInstance() call made during the load does not start another.
    loaded_ = true;
    const auto outcome =
        loadSettingsFile(breakRemindPath(), "Break reminder file", [this](const std::string& text) {
            // With exceptions off, broken text gives a discarded value, which is_object() turns
            // down.
            const auto value = nlohmann::json::parse(text, nullptr, false);
            return value.is_object() && updateFromJSON(value);
        });
    // Makes saveRemindInfo() return early, so a file that was left alone is not overwritten.
    keepsUnreadableFile_ = outcome == SettingsFileLoad::LeftAlone;
}

// Writes the fields directly, because the setters would schedule a save of mere defaults. The zero
// start time is replaced at once by updateTimer().
void BreakRemindModel::configureData() {
    initialTime_ = 0;
    openBreakRemind_ = false;
    windowType_ = 0;
    workTimeNumber_ = 1;
    workTimeType_ = kUnitHours;
    breakTimeNumber_ = 3;
    breakTimeType_ = kUnitMinutes;
    updateTimer();
    auto& workspace = platform::current().workspaceCenter();
    auto handler = [this](const platform::Notification& n) { sleepUpAction(n); };
    workspace.addObserver(this, platform::kWorkspaceScreensDidWakeNotification, handler);
    workspace.addObserver(this, platform::kWorkspaceScreensDidSleepNotification, handler);
}

void BreakRemindModel::updateInitialTime() {
    initialTime_ = currentTimeInterval();
    lastEvaluated_.reset();
}

// Begins a new work period now. A running timer is kept and only the start moves; the last call
// reports the full period without waiting for a tick.
void BreakRemindModel::updateTimer() {
    updateInitialTime();
    if (openBreakRemind_) {
        if (!timer_) {
            timer_ = platform::mainRunLoop().scheduleTimer(
                1.0, true, [this] { nextBreakTimeLeftTime(); }, platform::RunLoopMode::Common);
        }
    } else {
        deleteTimer();
    }
    nextBreakTimeLeftTime();
}

void BreakRemindModel::deleteTimer() {
    if (timer_) {
        platform::mainRunLoop().invalidateTimer(*timer_);
        timer_.reset();
    }
    // Forgetting the last tick keeps the stopped time from counting as a missed period end.
    lastEvaluated_.reset();
    tellDelegate(0);
}

void BreakRemindModel::nextBreakTimeLeftTime() {
    if (!openBreakRemind_) {
        deleteTimer();
        return;
    }
    const std::int64_t now = currentTimeInterval();
    const std::int64_t work = workDurdation();
    // Sent to the delegate when the start, the work time or the break time is zero; 0 is sent when
    // the timer is stopped.
    std::int64_t left = -1;
    if (initialTime_ != 0 && work != 0 && breakDuration() != 0) {
        const std::int64_t elapsed = now - initialTime_;
        // With work = 3600, elapsed 0 gives 3600, 3599 gives 1, and 3600 starts again at 3600.
        left = work - elapsed % work;
        // The period's last second is elapsed = k * work - 1. A tick that came
        // late and passed over it still announces the break, once.
        bool passedOver = false;
        // The first tick after a restart has nothing to compare with, and a clock that was set
        // back passes no period end.
        if (lastEvaluated_ && *lastEvaluated_ < now && work > 0) {
            const std::int64_t before = *lastEvaluated_ - initialTime_;
            // With work = 60 and ticks at 58 and 61, 62 / 60 = 1 exceeds 59 / 60 = 0, so the break
            // is announced. The tick at 62 compares 1 with 1 and stays quiet.
            passedOver = floorDiv(elapsed + 1, work) > floorDiv(before + 1, work);
        }
        if (left == 1 || passedOver)
            platform::defaultCenter().post(kStartBreakRemindNotification);
    }
    lastEvaluated_ = now;
    tellDelegate(left);
}

// A preview leaves the running period alone; otherwise a new one starts now. Both post the
// notification, even with the reminder off.
void BreakRemindModel::startBreakNow(bool preview) {
    if (!preview)
        updateInitialTime();
    platform::defaultCenter().post(kStartBreakRemindNotification);
}

// Every change moves the save to one second after itself, so a burst of changes is written once.
// savePending_ lets savePendingRemindInfo() write earlier.
void BreakRemindModel::breakInfoRefreshed() {
    auto& loop = platform::mainRunLoop();
    loop.cancelPerforms(this, kSaveOperation);
    savePending_ = true;
    loop.performAfter(
        this, kSaveOperation, 1.0,
        [this] {
            savePending_ = false;
            saveRemindInfo();
        },
        platform::RunLoopMode::Default);
}

void BreakRemindModel::saveRemindInfo() {
    if (keepsUnreadableFile_)
        return;
    QorinCommon::writePreferencesCacheToFile(breakRemindPath(), toJSON());
}

void BreakRemindModel::savePendingRemindInfo() {
    if (!savePending_)
        return;
    // Without this the delayed save would write the file a second time.
    platform::mainRunLoop().cancelPerforms(this, kSaveOperation);
    savePending_ = false;
    saveRemindInfo();
}

// Sleep leaves openBreakRemind_ as it is, so waking can start the timer again. Work time from
// before the sleep is not carried over.
void BreakRemindModel::sleepUpAction(const platform::Notification& notification) {
    if (notification.name == platform::kWorkspaceScreensDidSleepNotification)
        deleteTimer();
    else if (notification.name == platform::kWorkspaceScreensDidWakeNotification)
        updateTimer();
}

std::int64_t BreakRemindModel::workDurdation() const {
    return saturatingProduct(workTimeNumber_, secondsPerUnit(workTimeType_));
}

std::int64_t BreakRemindModel::breakDuration() const {
    return saturatingProduct(breakTimeNumber_, secondsPerUnit(breakTimeType_));
}

void BreakRemindModel::tellDelegate(std::int64_t left) {
    if (auto delegate = delegate_.lock())
        delegate->remindLeftTimeRefreshed(left);
}

// --- Setters ---

void BreakRemindModel::setInitialTime(std::int64_t value) {
    // The last tick was measured from the old start and cannot be compared with the new one.
    // Neither the timer nor a save is touched.
    initialTime_ = value;
    lastEvaluated_.reset();
}

void BreakRemindModel::setOpenBreakRemind(bool value) {
    // An equal value must not restart the period or cause a save; the setters below do the same.
    if (openBreakRemind_ == value)
        return;
    openBreakRemind_ = value;
    updateTimer();
    breakInfoRefreshed();
}

void BreakRemindModel::setWorkTimeNumber(std::int64_t value) {
    if (workTimeNumber_ == value)
        return;
    workTimeNumber_ = value;
    updateTimer();
    breakInfoRefreshed();
}

void BreakRemindModel::setWorkTimeType(std::int64_t value) {
    if (workTimeType_ == value)
        return;
    workTimeType_ = value;
    updateTimer();
    breakInfoRefreshed();
}

void BreakRemindModel::setWindowType(std::int64_t value) {
    // The window type has no part in the countdown, so the period runs on.
    if (windowType_ == value)
        return;
    windowType_ = value;
    breakInfoRefreshed();
}

void BreakRemindModel::setBreakTimeNumber(std::int64_t value) {
    if (breakTimeNumber_ == value)
        return;
    // The work period is not restarted. The next tick reads the new break time, and zero makes it
    // report -1.
    breakTimeNumber_ = value;
    breakInfoRefreshed();
}

void BreakRemindModel::setBreakTimeType(std::int64_t value) {
    if (breakTimeType_ == value)
        return;
    breakTimeType_ = value;
    breakInfoRefreshed();
}

}  // namespace parvonel
