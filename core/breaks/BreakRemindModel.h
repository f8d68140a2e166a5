#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/QorinBaseModel.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace parvonel {

// Told how many seconds of the work period are left: 1 up to the work
// duration; -1 when no period can be computed; 0 when the timer stopped.
class BreakRemindModelDelegate {
  public:
    virtual ~BreakRemindModelDelegate() = default;
    virtual void remindLeftTimeRefreshed(std::int64_t left) = 0;
};

// The break reminder: work periods of a chosen length, a break announced
// (kStartBreakRemindNotification) in the last second of each. Keeps its
// settings in "Setting/BreakRemind.json"; one shared instance, main thread.
class BreakRemindModel : public QorinBaseModel<BreakRemindModel> {
  public:
    // Unit codes of the work and break lengths; any other code is seconds.
    static constexpr std::int64_t kUnitDays = 0;
    static constexpr std::int64_t kUnitHours = 1;
    static constexpr std::int64_t kUnitMinutes = 2;
    static constexpr std::int64_t kUnitSeconds = 3;

    // The shared model, read from its file on the first call.
    static BreakRemindModel& sharedInstance();
    static const JsonMapping<BreakRemindModel>& jsonMapping();
    static std::string breakRemindPath();
    // Seconds per unit of a unit code.
    static std::int64_t secondsPerUnit(std::int64_t unitCode);
    // Whole seconds since 1970, the fraction cut off toward zero.
    static std::int64_t currentTimeInterval();

    BreakRemindModel();
    ~BreakRemindModel();
    BreakRemindModel(BreakRemindModel&&) = delete;

    void configureData();
    void updateInitialTime();
    void updateTimer();
    void deleteTimer();
    void nextBreakTimeLeftTime();
    // A break at once; a preview (YES) leaves the cycle where it is.
    void startBreakNow(bool preview);
    void breakInfoRefreshed();
    void saveRemindInfo();
    // Writes a save that is still waiting (at quit).
    void savePendingRemindInfo();
    bool hasPendingSave() const { return savePending_; }
    void sleepUpAction(const platform::Notification& notification);

    std::int64_t workDurdation() const;
    std::int64_t breakDuration() const;

    std::int64_t initialTime() const { return initialTime_; }
    void setInitialTime(std::int64_t value);
    bool openBreakRemind() const { return openBreakRemind_; }
    void setOpenBreakRemind(bool value);
    std::int64_t windowType() const { return windowType_; }
    void setWindowType(std::int64_t value);
    std::int64_t workTimeNumber() const { return workTimeNumber_; }
    void setWorkTimeNumber(std::int64_t value);
    std::int64_t workTimeType() const { return workTimeType_; }
    void setWorkTimeType(std::int64_t value);
    std::int64_t breakTimeNumber() const { return breakTimeNumber_; }
    void setBreakTimeNumber(std::int64_t value);
    std::int64_t breakTimeType() const { return breakTimeType_; }
    void setBreakTimeType(std::int64_t value);

    void setDelegate(std::weak_ptr<BreakRemindModelDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Whether the one-second timer runs.
    bool hasTimer() const { return timer_.has_value(); }

  private:
    void loadFromFile();
    void tellDelegate(std::int64_t left);

    std::optional<platform::TimerId> timer_;
    std::int64_t initialTime_ = 0;
    bool openBreakRemind_ = false;
    std::int64_t windowType_ = 0;
    std::int64_t workTimeNumber_ = 1;
    std::int64_t workTimeType_ = kUnitHours;
    std::int64_t breakTimeNumber_ = 3;
    std::int64_t breakTimeType_ = kUnitMinutes;
    std::weak_ptr<BreakRemindModelDelegate> delegate_;

    // The second of the previous evaluation in this cycle: a tick that comes
    // late still sees the period's last second it passed over.
    std::optional<std::int64_t> lastEvaluated_;
    bool loaded_ = false;
    bool keepsUnreadableFile_ = false;  // the file is not ours to write over this run
    bool savePending_ = false;
};

}  // namespace parvonel
