/*
 * Checks the shared helpers of the application: one-time hints, install age, list merging, version
 * comparison, store links, localization, JSON files and notifications. Each test prepares the
 * simulated platform (clock, defaults, bundle, system version), calls a helper and reads the
 * effect back from the platform's records or from disk. Where a helper takes its input from the
 * platform, that input has to be set before the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <tuple>

#include "core/common/ImplementerSettings.h"
#include "core/common/QorinCommon.h"
#include "core/common/QorinNotificationManager.h"
#include "library/remote/QorinWebPreferenceModel.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"

namespace {

using parvonel::Json;
using parvonel::QorinCommon;

// GoogleTest builds a new fixture object for each test, so each one gets its own simulated
// platform and sets up the state it needs itself.
class QorinCommonTest : public ::testing::Test {
  protected:
    platform::sim::SimPlatform sim;
};

TEST_F(QorinCommonTest, OneTimeHintsAreBitsThatAreWrittenOnce) {
    auto& defaults = sim.userDefaults();
    // The argument is a bit value, not an index. A hint is due as long as its bit is clear in the
    // stored integer.
    for (std::int64_t bit : {2, 8, 64})
        EXPECT_TRUE(QorinCommon::shouldShowViewType(bit)) << bit;
    QorinCommon::showViewDidShowed(8);
    EXPECT_FALSE(QorinCommon::shouldShowViewType(8));
    EXPECT_TRUE(QorinCommon::shouldShowViewType(2));
    EXPECT_TRUE(QorinCommon::shouldShowViewType(64));
    const int writes = defaults.writeCount();
    const auto stored = defaults.integerForKey("kViewShowOnceKey");
    QorinCommon::showViewDidShowed(8);
    // The bit is already set, so marking the hint again must not cost another write to the
    // defaults.
    EXPECT_EQ(defaults.writeCount(), writes);
    QorinCommon::showViewDidShowed(64);
    // The new bit is added to the stored ones: with 8 stored, 8 | 64 gives 72, and hint 8 stays
    // marked as shown.
    EXPECT_EQ(defaults.integerForKey("kViewShowOnceKey"), stored | 64);
    EXPECT_FALSE(QorinCommon::shouldShowViewType(64));
}

TEST_F(QorinCommonTest, TheFirstRequestRecordsTheInstallTimeAndDaysCountFromIt) {
    // The clock is set before the first sharedInstance() call, since that call records the time.
    // The fraction is dropped: 1'700'000'000.75 is stored as 1'700'000'000.
    sim.setWallClock(1'700'000'000.75);
    EXPECT_FALSE(sim.userDefaults().hasKey("kQorinInstallTimeKey"));
    auto& common = QorinCommon::sharedInstance();
    EXPECT_EQ(sim.userDefaults().integerForKey("kQorinInstallTimeKey"), 1'700'000'000);
    EXPECT_EQ(common.appInstallDays(), 0);
    // One second short of a day. Days are whole days of 86'400 s, so 86'399 s still count as 0 and
    // the next second makes it 1.
    sim.advance(86'399);
    EXPECT_EQ(common.appInstalledInterval(), 86'399);
    EXPECT_EQ(common.appInstallDays(), 0);
    sim.advance(1);
    EXPECT_EQ(common.appInstallDays(), 1);
    common.commInit();  // a later start keeps the stored time
    EXPECT_EQ(sim.userDefaults().integerForKey("kQorinInstallTimeKey"), 1'700'000'000);
}

TEST_F(QorinCommonTest, AStoredInstallTimeIsKeptAndANegativeOneCountsAsNone) {
    sim.setWallClock(1'000'000.0);
    // Stored before the shared instance is first asked for, which must then keep it. The value
    // lies 259'200 s before the clock, which is 3 days.
    sim.userDefaults().setInteger("kQorinInstallTimeKey", 1'000'000 - 3 * 86'400);
    EXPECT_EQ(QorinCommon::sharedInstance().appInstallDays(), 3);
    // Taken at face value, -5 would give an age of 1'000'005 s, or 11 days; a negative time has to
    // read as 0 instead.
    sim.userDefaults().setInteger("kQorinInstallTimeKey", -5);
    EXPECT_EQ(QorinCommon::sharedInstance().appInstalledInterval(), 0);
    EXPECT_EQ(QorinCommon::sharedInstance().appInstallDays(), 0);
}

TEST_F(QorinCommonTest, MergingInterleavesTwoWorkshopEntriesWithOneExclusive) {
    using L = std::vector<std::string>;
    struct Case {
        L workshop;
        L exclusive;
        L merged;
    };
    // Two workshop entries are followed by one exclusive entry for as long as both lists last.
    // When one list runs out, the rest of the other follows in its own order, so no entry is
    // dropped: with a single "w0", all three exclusive entries come right after it.
    const Case cases[] = {
        {{"w0", "w1", "w2", "w3", "w4"},
         {"e0", "e1", "e2", "e3"},
         {"w0", "w1", "e0", "w2", "w3", "e1", "w4", "e2", "e3"}},
        {{}, {"e0", "e1"}, {"e0", "e1"}},
        {{"w0", "w1"}, {}, {"w0", "w1"}},
        {{"w0"}, {"e0", "e1", "e2"}, {"w0", "e0", "e1", "e2"}},
        {{"w0", "w1", "w2", "w3", "w4", "w5"}, {"e0"}, {"w0", "w1", "e0", "w2", "w3", "w4", "w5"}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        // The copy taken before the call shows that merging leaves its input as it was.
        const L workshop = c.workshop;
        EXPECT_EQ(QorinCommon::mergeWorkshop(c.workshop, c.exclusive), c.merged);
        EXPECT_EQ(c.workshop, workshop);
    }
}

TEST_F(QorinCommonTest, VersionChecksReadBothVersionsAsSinglePrecision) {
    struct Case {
        const char* local;
        const char* remote;
        bool old;     // margin 0.11
        bool outOld;  // margin 0.21
    };
    // A version is old when the remote number exceeds the local one by more than the margin, and
    // rounding to single precision decides the edges. 3.61 is stored slightly below its decimal
    // value, so 3.61 - 3.5 stays under 0.11; 3.71 is stored slightly above, so 3.71 - 3.5 passes
    // 0.21. Only the leading number counts: "5.2.1" reads as 5.2 and "3.62beta" as 3.62, while
    // text without a number reads as 0.
    const Case cases[] = {
        {"3.5", "3.61", false, false},     {"3.5", "3.62", true, false},
        {"3.5", "3.71", true, true},       {"1.0", "1.0", false, false},
        {"2.4", "1.0", false, false},      {"5.2.1", "5.32", true, false},
        {"", "0.2", true, false},          {"x", "abc", false, false},
        {" 3.5", "3.62beta", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QorinCommon::isVersionOlder(c.local, c.remote, 0.11), c.old)
            << c.local << " vs " << c.remote;
        EXPECT_EQ(QorinCommon::isVersionOlder(c.local, c.remote, 0.21), c.outOld)
            << c.local << " vs " << c.remote;
    }
    // The remote version is "1.0" before any fetch: never old at 1.0 or above.
    EXPECT_FALSE(QorinCommon::isOldVersion());
    EXPECT_FALSE(QorinCommon::isOutOldVersion());

    // From here the local version comes from the bundle and the remote one from the web preference
    // model, so the same edges are tested through the calls without arguments.
    sim.setBundle(platform::Bundle(sim.sandbox(), {{"CFBundleShortVersionString", "3.5"}}));
    auto& remote = parvonel::QorinWebPreferenceModel::sharedInstance();
    const std::tuple<const char*, bool, bool> remotes[] = {
        {"3.61", false, false}, {"3.62", true, false}, {"3.71", true, true}};
    for (const auto& [version, old, outOld] : remotes) {
        remote.setKovra_current_version(version);
        EXPECT_EQ(QorinCommon::isOldVersion(), old) << version;
        EXPECT_EQ(QorinCommon::isOutOldVersion(), outOld) << version;
    }
}

TEST_F(QorinCommonTest, StoreLinksUseTheConfiguredStore) {
    const auto& store = parvonel::ImplementerSettings::sharedInstance();
    EXPECT_EQ(QorinCommon::kRateAppId(), store.storeIdentifier);
    QorinCommon::updateApp();
    const std::string id = "/app/id" + store.storeIdentifier;
    ASSERT_EQ(sim.recordedWorkspace().openedURLs.size(), 1u);
    EXPECT_EQ(sim.recordedWorkspace().openedURLs[0],
              store.storeScheme + "://" + store.storeProductPageHost + id + "?mt=12");

    // From 10.14 on the review request is queued, not run in the caller.
    QorinCommon::rateApp();
    EXPECT_EQ(sim.recordedWorkspace().reviewRequests, 0);
    sim.runPending();
    EXPECT_EQ(sim.recordedWorkspace().reviewRequests, 1);
    EXPECT_EQ(sim.recordedWorkspace().openedURLs.size(), 1u);

    // Below 10.14 the review page is opened as a link instead: the request count stays at 1 and a
    // second address appears.
    sim.setSystemVersion(10, 13);
    QorinCommon::rateApp();
    sim.runPending();
    EXPECT_EQ(sim.recordedWorkspace().reviewRequests, 1);
    ASSERT_EQ(sim.recordedWorkspace().openedURLs.size(), 2u);
    EXPECT_EQ(sim.recordedWorkspace().openedURLs[1],
              store.storeScheme + "://" + store.storeReviewHost + id + "?action=write-review");
}

TEST_F(QorinCommonTest, VersionAndLanguageComeFromTheBundleAndLocalization) {
    sim.setBundle(platform::Bundle(sim.sandbox(), {{"CFBundleShortVersionString", "3.5"}}));
    EXPECT_EQ(QorinCommon::versionString(), "3.5");
    sim.setBundle(platform::Bundle(sim.sandbox(), {}));
    // A bundle without the version key gives no value at all, which differs from an empty string.
    EXPECT_EQ(QorinCommon::versionString(), std::nullopt);

    EXPECT_FALSE(QorinCommon::isChineseVersion());
    sim.setLocalization(platform::Localization({{"english_faq", "chinese_faq"}}, "zh"));
    EXPECT_TRUE(QorinCommon::isChineseVersion());
    // The shipped Chinese table is what makes the test true.
    auto zh = Json::parse(*platform::readFile(platform::Bundle::mainBundle().resourcesPath() /
                                              "localization" / "zh.json"));
    EXPECT_EQ(zh["english_faq"], "chinese_faq");
    // The keys are the English texts themselves, so a single changed letter or full stop would
    // miss its entry.
    for (const char* key :
         {"Parvonel", "Import Local Video failed.", "Select a local video.(mpg, mov, mp4)"})
        EXPECT_TRUE(zh.contains(key)) << key;
}

TEST_F(QorinCommonTest, JsonFilesReadAsMissingBrokenOrAnyValueAndWriteWhole) {
    const std::string path = (sim.sandbox() / "Documents" / "Setting" / "x.json").string();
    // A missing file reads as an empty object, while a broken one gives no value, so callers can
    // tell the two apart.
    EXPECT_EQ(QorinCommon::readJsonDictionaryFromFile(path), Json::object());
    ASSERT_TRUE(QorinCommon::writePreferencesCacheToFile(path, Json{{"a", 1}}));
    EXPECT_EQ(QorinCommon::readJsonDictionaryFromFile(path), (Json{{"a", 1}}));
    EXPECT_NE(platform::readFile(path)->find('\n'), std::string::npos);  // pretty-printed

    ASSERT_TRUE(platform::writeFileAtomically(path, "[1, 2]"));
    // Despite the function's name, the top level need not be an object; an array is returned as it
    // stands.
    EXPECT_EQ(QorinCommon::readJsonDictionaryFromFile(path), Json::array({1, 2}));
    // This cut-off text stays on disk and serves below as the old file that a failed write must
    // not touch.
    ASSERT_TRUE(platform::writeFileAtomically(path, "{\"a\": "));
    EXPECT_EQ(QorinCommon::readJsonDictionaryFromFile(path), std::nullopt);

    // A value that cannot be serialised keeps the old file.
    EXPECT_FALSE(QorinCommon::writePreferencesCacheToFile(path, Json{{"bad", "\xff"}}));
    EXPECT_EQ(platform::readFile(path), "{\"a\": ");
    EXPECT_EQ(QorinCommon::homeDictPath(), sim.documentsRoot());

    // Only regular files are read: a FIFO would block, a device never end.
    std::filesystem::remove(path);
    // The name has to be free before a link can be made there. The link shows that the kind of its
    // target counts, not that of the path itself.
    std::filesystem::create_symlink("/dev/zero", path);
    EXPECT_EQ(QorinCommon::readJsonDictionaryFromFile(path), std::nullopt);
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(QorinCommon::readJsonDictionaryFromFile(path), std::nullopt);
}

TEST_F(QorinCommonTest, NotificationsAreDeliveredAndLogged) {
    parvonel::QorinNotificationManager::sharedInstance().sendNotification("Parvonel", "Done.");
    // A fatal check, because the next lines index the first element.
    ASSERT_EQ(sim.notifications().delivered.size(), 1u);
    EXPECT_EQ(sim.notifications().delivered[0].title, "Parvonel");
    EXPECT_EQ(sim.notifications().delivered[0].message, "Done.");
    EXPECT_EQ(sim.logLines().lines.back(), "Send notification success.");
}

TEST_F(QorinCommonTest, ARefusedNotificationIsNotLoggedAsSent) {
    sim.notifications().refuses = true;
    const auto before = sim.logLines().lines.size();
    parvonel::QorinNotificationManager::sharedInstance().sendNotification("Parvonel", "Done.");
    EXPECT_TRUE(sim.notifications().delivered.empty());
    // The line count is compared, not the last line, so a refusal must leave the log without any
    // new entry.
    EXPECT_EQ(sim.logLines().lines.size(), before);
}

}  // namespace
