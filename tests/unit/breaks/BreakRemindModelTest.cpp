/*
 * Tests the break reminder model and its countdown timer on a simulated clock: when breaks are
 * announced, what the delegate is told, and how the settings file is read, saved and set aside.
 * Most tests set the lengths and switch reminders on through one helper, advance the clock, and
 * compare the delegate's last report with the break notifications counted. The remaining time
 * comes from the wall clock, so tests can move that clock alone to imitate a stalled process or a
 * changed time. File tests create a second platform per case, because the model reads its file
 * when the shared instance is first used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/breaks/BreakRemindModel.h"
#include "core/breaks/QorinTimer.h"
#include "core/common/Notifications.h"
#include "platform/SystemEvents.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

// Keeps the reported seconds in order, so tests can check both the latest value and how many
// reports came.
class RecordingDelegate : public BreakRemindModelDelegate {
  public:
    void remindLeftTimeRefreshed(std::int64_t left) override { reports.push_back(left); }
    std::vector<std::int64_t> reports;
};

class BreakRemindModelTest : public ::testing::Test {
  protected:
    BreakRemindModelTest() {
        // A whole second, so that every tick lands on one.
        sim.setWallClock(1'766'000'000);
        // Counts announced breaks. Tests that loop over cases set the counter back to zero
        // themselves.
        sim.defaultCenter().addObserver(this, kStartBreakRemindNotification,
                                        [this](const platform::Notification&) { ++breaks; });
    }
    ~BreakRemindModelTest() override { sim.defaultCenter().removeObserver(this); }

    BreakRemindModel& model() {
        auto& m = BreakRemindModel::sharedInstance();
        // Set on each access, so whichever test touches the model first already has its reports
        // recorded.
        m.setDelegate(delegate);
        return m;
    }
    // Work and break lengths, then reminders on.
    BreakRemindModel& running(std::int64_t work, std::int64_t workUnit, std::int64_t pause = 10,
                              std::int64_t pauseUnit = BreakRemindModel::kUnitSeconds) {
        auto& m = model();
        m.setWorkTimeNumber(work);
        m.setWorkTimeType(workUnit);
        m.setBreakTimeNumber(pause);
        m.setBreakTimeType(pauseUnit);
        // Cleared just before the switch goes on, so the first entry is the report made by
        // switching on.
        delegate->reports.clear();
        m.setOpenBreakRemind(true);
        return m;
    }
    fs::path filePath() { return BreakRemindModel::breakRemindPath(); }
    void writeFile(const std::string& text) {
        fs::create_directories(filePath().parent_path());
        std::ofstream(filePath()) << text;
    }
    Json storedFile() {
        std::ifstream in(filePath());
        return Json::parse(in);
    }
    // Needs at least one report; running() provides it, since switching on reports at once.
    std::int64_t lastReport() { return delegate->reports.back(); }

    platform::sim::SimPlatform sim;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    int breaks = 0;
};

TEST_F(BreakRemindModelTest, UnitCodesGiveSecondsPerUnit) {
    struct Case {
        std::int64_t code;
        std::int64_t seconds;
    };
    // Codes 0 to 3 stand for days, hours, minutes and seconds. Any other code, here 7 and -1,
    // counts as seconds, so a number of 2 gives 2 seconds.
    for (Case c :
         {Case{0, 86'400}, Case{1, 3'600}, Case{2, 60}, Case{3, 1}, Case{7, 1}, Case{-1, 1}}) {
        SCOPED_TRACE(c.code);
        auto& m = model();
        m.setWorkTimeNumber(2);
        m.setWorkTimeType(c.code);
        m.setBreakTimeNumber(3);
        m.setBreakTimeType(c.code);
        EXPECT_EQ(m.workDurdation(), 2 * c.seconds);
        EXPECT_EQ(m.breakDuration(), 3 * c.seconds);
    }
}

TEST_F(BreakRemindModelTest, FirstLaunchHasTheDefaultsNoTimerAndWritesNothing) {
    auto& m = model();
    EXPECT_FALSE(m.openBreakRemind());
    EXPECT_FALSE(m.hasTimer());
    // The defaults are one hour of work and a three-minute break.
    EXPECT_EQ(m.workDurdation(), 3'600);
    EXPECT_EQ(m.breakDuration(), 180);
    sim.advance(5);
    // Reading the defaults must not count as a change, or a save would have written the file
    // within these five seconds.
    EXPECT_FALSE(fs::exists(filePath()));
    EXPECT_EQ(breaks, 0);
}

TEST_F(BreakRemindModelTest, ACycleOfFortyFiveMinutesAndTenSecondsBreaksOnItsLastSecond) {
    // 45 * 60 gives a period of 2700 seconds. The break is announced when 1 second is left, not
    // when the period rolls over, and its own 10 seconds add nothing to the period.
    running(45, BreakRemindModel::kUnitMinutes, 10, BreakRemindModel::kUnitSeconds);
    EXPECT_EQ(delegate->reports, std::vector<std::int64_t>{2'700});  // at once
    sim.advance(1);
    EXPECT_EQ(lastReport(), 2'699);
    sim.advance(2'697);
    EXPECT_EQ(lastReport(), 2);
    EXPECT_EQ(breaks, 0);
    sim.advance(1);
    EXPECT_EQ(lastReport(), 1);
    EXPECT_EQ(breaks, 1);
    sim.advance(1);
    EXPECT_EQ(lastReport(), 2'700);  // the next period; the break does not shift it
    sim.advance(2'699);
    EXPECT_EQ(breaks, 2);
    // 1 + 2697 + 1 + 1 + 2699 makes 5399 ticks, plus the report at switching on.
    EXPECT_EQ(delegate->reports.size(), 1u + 5'399);  // at once, then every second
}

TEST_F(BreakRemindModelTest, ALateTickStillAnnouncesAPassedOverBreakOnce) {
    struct Case {
        const char* label;
        int before;     // seconds ticked normally in a 60-second period
        int skipped;    // seconds the tick comes late by
        int announced;  // breaks on that late tick
        std::int64_t left;
    };
    // The time left is 60 minus the elapsed seconds modulo 60. In the second case 50 + 15 + 1 is
    // 66 elapsed, 6 into the next period, so 54 are left. In the third, 181 elapsed leaves 59, and
    // although several breaks were passed over, only one is announced.
    for (Case c : {Case{"no boundary passed", 10, 20, 0, 29},
                   Case{"the last second passed over", 50, 15, 1, 54},
                   Case{"two periods passed over", 50, 130, 1, 59},
                   Case{"landing on the last second", 50, 8, 1, 1},
                   Case{"landing on the next period's start", 50, 9, 1, 60}}) {
        SCOPED_TRACE(c.label);
        auto& m = running(1, BreakRemindModel::kUnitMinutes);
        sim.advance(c.before);
        ASSERT_EQ(breaks, 0);
        // The process stood still: the wall clock moved, no tick ran.
        sim.time().epoch += c.skipped;
        sim.advance(1);
        EXPECT_EQ(breaks, c.announced);
        EXPECT_EQ(lastReport(), c.left);
        // The cycle itself goes on as before.
        sim.advance(1);
        // The tick after the late one must add nothing. In the fourth case it is the tick from 1
        // to 60, where the break has just been announced.
        EXPECT_EQ(breaks, c.announced);
        // Switching off ends this cycle, so the next case begins a full 60-second period.
        m.setOpenBreakRemind(false);
        breaks = 0;
    }
}

TEST_F(BreakRemindModelTest, AClockSetBackNeverAnnounces) {
    running(1, BreakRemindModel::kUnitMinutes);
    sim.advance(5);
    sim.time().epoch -= 30;
    sim.advance(1);
    // 5 - 30 + 1 puts the clock 24 seconds before the start of the cycle. The remainder keeps its
    // sign in C++, so -24 % 60 is -24 and the report is 84.
    EXPECT_EQ(lastReport(), 60 - (-24 % 60));  // beyond the work duration
    EXPECT_EQ(breaks, 0);
}

TEST_F(BreakRemindModelTest, ScreensSleepStopsTheTimerAndWakeRestartsTheCycle) {
    auto& m = running(1, BreakRemindModel::kUnitHours);
    sim.advance(100);
    EXPECT_EQ(lastReport(), 3'500);
    auto& workspace = sim.workspaceCenter();
    workspace.post(platform::kWorkspaceScreensDidSleepNotification);
    // Sleep reports zero and drops the timer but leaves the setting alone, which is how waking
    // knows to start again.
    EXPECT_EQ(lastReport(), 0);
    EXPECT_FALSE(m.hasTimer());
    EXPECT_TRUE(m.openBreakRemind());  // the setting stays on
    const auto count = delegate->reports.size();
    sim.advance(4'000);
    EXPECT_EQ(delegate->reports.size(), count);
    EXPECT_EQ(breaks, 0);
    // The model listens on the same center as other workspace events; one that is neither sleep
    // nor wake must change nothing.
    workspace.post("NSWorkspaceDidActivateApplicationNotification");
    EXPECT_EQ(delegate->reports.size(), count);
    workspace.post(platform::kWorkspaceScreensDidWakeNotification);
    EXPECT_TRUE(m.hasTimer());
    // A full hour again, not the 3500 seconds that were left before the sleep.
    EXPECT_EQ(lastReport(), 3'600);
    sim.advance(1);
    EXPECT_EQ(lastReport(), 3'599);
}

TEST_F(BreakRemindModelTest, SettingChangesKeepOrRestartThePeriod) {
    struct Case {
        const char* label;
        void (*change)(BreakRemindModel&);
        std::int64_t left;
    };
    // The left value is what remains right after the change. Ten seconds into an hour that is 3590
    // if the period is kept; a work number of 2 starts a new one of 7200, and minutes as the work
    // unit one of 60.
    for (Case c :
         {Case{"break number keeps it", [](BreakRemindModel& m) { m.setBreakTimeNumber(5); },
               3'590},
          Case{"break unit keeps it", [](BreakRemindModel& m) { m.setBreakTimeType(1); }, 3'590},
          Case{"window type keeps it", [](BreakRemindModel& m) { m.setWindowType(1); }, 3'590},
          Case{"work number restarts it", [](BreakRemindModel& m) { m.setWorkTimeNumber(2); },
               7'200},
          Case{"work unit restarts it", [](BreakRemindModel& m) { m.setWorkTimeType(2); }, 60}}) {
        SCOPED_TRACE(c.label);
        auto& m = running(1, BreakRemindModel::kUnitHours, 3, BreakRemindModel::kUnitMinutes);
        sim.advance(10);
        c.change(m);
        sim.advance(1);
        // One second has passed since the change, hence one less than the table says.
        EXPECT_EQ(lastReport(), c.left - 1);
        m.setOpenBreakRemind(false);
        m.setWorkTimeNumber(1);
        m.setWorkTimeType(1);
        // The helper sets the lengths but not the window type, so this has to be put back by hand.
        m.setWindowType(0);
    }
}

TEST_F(BreakRemindModelTest, ABreakOnRequestRestartsTheCycleAPreviewDoesNot) {
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview);
        auto& m = running(1, BreakRemindModel::kUnitHours);
        sim.advance(600);
        m.startBreakNow(preview);
        EXPECT_EQ(breaks, 1);
        sim.advance(1);
        // After 600 seconds 3000 are left. A preview lets them run on to 2999, while a real break
        // starts the hour again and gives 3599. Both send the break notification.
        EXPECT_EQ(lastReport(), preview ? 2'999 : 3'599);
        m.setOpenBreakRemind(false);
        breaks = 0;
    }
}

TEST_F(BreakRemindModelTest, ZeroDurationsReportMinusOneAndNeverAnnounce) {
    for (bool zeroWork : {true, false}) {
        // First a work time of 0 minutes, then a break of 0 seconds. Either one being zero is
        // enough to turn the reports to -1.
        auto& m = zeroWork ? running(0, 2, 10, 3) : running(1, 2, 0, 3);
        // Two full one-minute periods, so the second case would have announced a break if a zero
        // break length were let through.
        sim.advance(120);
        EXPECT_EQ(lastReport(), -1);
        EXPECT_EQ(breaks, 0);
        m.setOpenBreakRemind(false);
    }
}

TEST_F(BreakRemindModelTest, SwitchingOffReportsZeroAndWritesTheFileASecondLater) {
    auto& m = running(1, BreakRemindModel::kUnitHours);
    sim.advance(5);
    // The settings made by running() have been saved by now. Removing that file means the one
    // found later can only come from switching off.
    fs::remove(filePath());
    m.setOpenBreakRemind(false);
    EXPECT_EQ(lastReport(), 0);
    EXPECT_FALSE(m.hasTimer());
    sim.advance(0.9);
    EXPECT_FALSE(fs::exists(filePath()));
    // 0.9 + 0.2 passes the one-second delay between a change and its save.
    sim.advance(0.2);
    const Json stored = storedFile();
    // The switch is stored as a number, 0 or 1, and the break values are the defaults of
    // running(): 10 with unit 3, seconds.
    EXPECT_EQ(stored, (Json{{"initial_time", m.initialTime()},
                            {"open_break_remind", 0},
                            {"window_type", 0},
                            {"work_time_number", 1},
                            {"work_time_type", 1},
                            {"break_time_number", 10},
                            {"break_time_type", 3}}));
}

TEST_F(BreakRemindModelTest, TheFileIsReadThroughTheSettersOrKeptAsideWhenRejected) {
    struct Case {
        const char* label;
        const char* text;
        bool accepted;
        bool open;
        std::int64_t work;
        std::int64_t pause;
    };
    // In the first case unit 7 counts as seconds, giving 5, and the number in quotes is still
    // read, so 2 minutes give 120. Keys left out keep their defaults: 2 with the default hours is
    // 7200. In the last case the valid switch comes before the bad value and is still not applied,
    // so a file is taken as a whole or not at all.
    for (Case c : {Case{"hand-edited", R"({"open_break_remind": 1, "work_time_number": 5,
               "work_time_type": 7, "break_time_number": "2", "break_time_type": 2})",
                        true, true, 5, 120},
                   Case{"some keys", R"({"work_time_number": 2})", true, false, 7'200, 180},
                   Case{"not JSON", "{ open", false, false, 3'600, 180},
                   Case{"a list", "[1, 2]", false, false, 3'600, 180},
                   Case{"a wrong kind", R"({"open_break_remind": 1, "work_time_number": [5]})",
                        false, false, 3'600, 180}}) {
        SCOPED_TRACE(c.label);
        std::optional<platform::sim::SimPlatform> own;
        // A new platform per case brings a new shared model. The file must be written before the
        // model is first asked for, since it is read then.
        own.emplace();
        writeFile(c.text);
        auto& m = BreakRemindModel::sharedInstance();
        EXPECT_EQ(m.openBreakRemind(), c.open);
        EXPECT_EQ(m.hasTimer(), c.open);
        EXPECT_EQ(m.workDurdation(), c.work);
        EXPECT_EQ(m.breakDuration(), c.pause);
        EXPECT_EQ(fs::exists(filePath()), c.accepted);
        EXPECT_EQ(fs::exists(filePath().string() + ".corrupt"), !c.accepted);
        own.reset();
    }
}

TEST_F(BreakRemindModelTest, ARejectedFileIsNeverDeletedAndAnUnreadableOneNeverWrittenOver) {
    // Earlier rejected copies stay; a folder in the way of the first name is skipped.
    {
        std::optional<platform::sim::SimPlatform> own;
        own.emplace();
        writeFile("{ open");
        // A directory under the first backup name forces the model on to the next one, .corrupt.1.
        fs::create_directories(filePath().string() + ".corrupt");
        BreakRemindModel::sharedInstance();
        EXPECT_FALSE(fs::exists(filePath()));
        EXPECT_TRUE(fs::is_directory(filePath().string() + ".corrupt"));
        std::ifstream kept(filePath().string() + ".corrupt.1");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{ open");
    }
    // A FIFO stays as it is, and no save replaces it this run.
    {
        std::optional<platform::sim::SimPlatform> own;
        own.emplace();
        fs::create_directories(filePath().parent_path());
        // Opening a FIFO for reading normally blocks until a writer appears, so the model has to
        // recognise it without a plain open or this test would hang.
        ASSERT_EQ(::mkfifo(filePath().c_str(), 0600), 0);
        auto& m = BreakRemindModel::sharedInstance();
        m.setBreakTimeNumber(4);
        // The setter above left a change to save, so this call is a real attempt to write.
        m.savePendingRemindInfo();
        EXPECT_TRUE(fs::is_fifo(filePath()));
        EXPECT_FALSE(fs::exists(filePath().string() + ".corrupt"));
    }
}

TEST_F(BreakRemindModelTest, AWaitingSaveIsWrittenAtQuitOnce) {
    auto& m = model();
    m.savePendingRemindInfo();  // nothing waiting
    EXPECT_FALSE(fs::exists(filePath()));
    m.setBreakTimeNumber(4);
    EXPECT_TRUE(m.hasPendingSave());
    m.savePendingRemindInfo();
    EXPECT_EQ(storedFile()["break_time_number"], 4);
    EXPECT_FALSE(m.hasPendingSave());
    // Three seconds is past the save delay. If the save at quit had left the delayed one waiting,
    // the file would come back.
    fs::remove(filePath());
    sim.advance(3);
    EXPECT_FALSE(fs::exists(filePath()));
}

TEST_F(BreakRemindModelTest, ACountdownReportsEachSecondAndStartsOverAfterItsTimeOut) {
    struct Case {
        std::int64_t length;
        std::vector<std::int64_t> reports;  // 0 stands for a time-out
    };
    // A length of 3 reports 2 and 1, times out on the third second and begins again. With a length
    // of 1 or less there is nothing to count down, so each tick is a time-out.
    for (const Case& c :
         {Case{3, {2, 1, 0, 2, 1, 0}}, Case{1, {0, 0, 0}}, Case{0, {0, 0}}, Case{-2, {0}}}) {
        SCOPED_TRACE(c.length);
        std::vector<std::int64_t> seen;
        auto timer = QorinTimer::initWithTimeLength(c.length);
        timer->setTimeLeftBlock([&](std::int64_t left) { seen.push_back(left); });
        timer->setTimeOutBlock([&] { seen.push_back(0); });
        EXPECT_TRUE(seen.empty());  // the first evaluation reported to nobody
        // One second for each expected report.
        sim.advance(static_cast<double>(c.reports.size()));
        EXPECT_EQ(seen, c.reports);
        std::weak_ptr<QorinTimer> weak = timer;
        timer.reset();
        EXPECT_FALSE(weak.expired());  // the running timer keeps it
        // The locked pointer lives until the end of this statement, which keeps the timer alive
        // while it removes itself. After that nothing owns it.
        weak.lock()->removeTimers();
        EXPECT_TRUE(weak.expired());
        sim.advance(3);
        EXPECT_EQ(seen, c.reports);
    }
}

}  // namespace
}  // namespace parvonel
