/*
 * Drives the shared QorinDataManager's download queue against a simulated platform and storage
 * service, in virtual time. SetUp writes endpoints and a key file and stores three objects; a test
 * may then change the key file, a fault or the route before configured() builds the storage
 * clients. Downloads are queued with downloadVideo, and waitFor moves the clock until the queue or
 * the notifications reach the awaited state. Outcomes are read back from the queue, the log lines,
 * the Videos folder, the messages shown to the user and the posts observed under each key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/common/ImplementerSettings.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/storage/OssAccessKeyPair.h"
#include "library/storage/OssClient.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "unit/storage/SimStorageService.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using Fault = testing::SimStorageService::Fault;
using platform::sim::SimHttpAnswer;

constexpr const char* kFolder = "Tavrelle/CollectionVideos/Videos/";
const std::string kA = std::string(kFolder) + "1_100.mp4";
const std::string kB = std::string(kFolder) + "1_200.mp4";
const std::string kD = std::string(kFolder) + "1_400.mp4";

// Content that depends on both the key and the position, so a file saved under the wrong name or
// with misplaced blocks fails the comparison. Byte i is a character of the key plus i / 997, cut
// to a char: for kA, 42 characters long, byte 1994 is key[20] + 2, 'i' becoming 'k'. The key must
// not be empty, because its length is the divisor.
std::string body(const std::string& key) {
    std::string data(200 * 1024, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(key[i % key.size()] + i / 997);
    return data;
}

// Holds the simulated platform, the storage service and a record of the posts for each key. The
// objects go only into the Hong Kong bucket here, so tests that leave the route alone depend on
// that bucket being the one used.
class DownloadQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The two regions on endpoints of their own, so a request shows which client sent it.
        auto& settings = ImplementerSettings::sharedInstance();
        settings.mainland.endpoint = "https://oss-cn-hangzhou.aliyuncs.com";
        settings.hongkong.endpoint = "http://127.0.0.1:9002";
        // This is the same pair the service member was built with, so requests signed with it are
        // accepted. A test that needs another pair, or none, must change the file before it calls
        // configured().
        writeKeyPair("exampleSecretOf30CharactersXY1");
        for (const auto& key : {kA, kB, kD})
            put(settings.hongkong.bucket, key);
        for (const auto& key : {kA, kB, kD}) {
            // The manager posts under the video's key as the notification name. The state is read
            // inside the callback because a test needs to know what a listener would see at that
            // moment, not what holds later; only the state at the last post is kept.
            platform::defaultCenter().addObserver(
                this, key, [this](const platform::Notification& n) {
                    ++posted[n.name];
                    stateWhenPosted[n.name] = manager().fetchVideoState(n.name);
                });
        }
    }
    // The observers capture this fixture, so they have to go before its members do.
    void TearDown() override { platform::defaultCenter().removeObserver(this); }

    void writeKeyPair(const std::string& secret) {
        const fs::path file = fs::path(sim.configRoot()) / kOssCredentialsFileName;
        ASSERT_TRUE(platform::writeFileAtomically(
            file, R"({"access_key_id": "LTAI4Fexampleid24chars00", "access_key_secret": ")" +
                      secret + "\"}"));
        ::chmod(file.c_str(), 0600);
    }
    void put(const std::string& bucket, const std::string& key) {
        service.put(bucket, key, body(key));
    }

    QorinDataManager& manager() { return QorinDataManager::sharedInstance(); }
    // Called by the tests rather than by SetUp, which leaves them room to change the key file, the
    // route or the folder contents first.
    QorinDataManager& configured() {
        manager().configureStorageClients();
        return manager();
    }

    // Moves virtual time in steps of 0.01 s until the condition holds, at
    // most two minutes of it.
    bool waitFor(const std::function<bool()>& condition) {
        // Work that is already due runs before the first check, without moving the clock. The
        // condition is then tested before each step, so the clock stops within 0.01 s of the
        // change; the timing checks on the delayed post rely on that. 12000 steps of 0.01 s make
        // the two minutes.
        sim.runPending();
        for (int i = 0; i < 12000 && !condition(); ++i)
            sim.advance(0.01);
        // The condition is evaluated once more here, so it must not have side effects.
        return condition();
    }
    bool idle() { return manager().downloadingArray().empty(); }
    std::string head() {
        const auto& queue = manager().downloadingArray();
        return queue.empty() ? std::string() : queue.front();
    }
    std::size_t notificationCount() { return sim.notifications().delivered.size(); }
    auto& delivered() { return sim.notifications().delivered; }

    // The keys whose download really began, in order, taken from the log. The log is not cleared
    // between steps of a test, so a key started twice appears twice.
    std::vector<std::string> started() {
        std::vector<std::string> keys;
        for (const auto& line : sim.logLines().lines) {
            // The prefix is 21 characters long with its trailing space, which is why substr(21)
            // leaves the bare key. Searching backwards from position 0 matches only at the start
            // of the line.
            if (line.rfind("Will download video: ", 0) == 0)
                keys.push_back(line.substr(21));
        }
        return keys;
    }
    // Files lie directly in the Videos folder under the last part of the key, so kA is read from
    // "1_100.mp4". The result is empty when there is no such file to read.
    std::optional<std::string> videoFile(const std::string& key) {
        return platform::readFile(fs::path(QorinDataManager::videosFolder()) /
                                  fs::path(key).filename());
    }
    std::vector<std::string> videosEntries() {
        std::vector<std::string> names;
        std::error_code ec;
        // The error code keeps a missing folder from throwing; the loop then sees no entries.
        // Names that begin with a dot are listed too, so a leftover part file makes an exact
        // comparison fail.
        for (const auto& e : fs::directory_iterator(QorinDataManager::videosFolder(), ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the service, which is built from it, and therefore also destroyed after it.
    platform::sim::SimPlatform sim;
    testing::SimStorageService service{
        sim, OssAccessKeyPair{"LTAI4Fexampleid24chars00", "exampleSecretOf30CharactersXY1"}};
    std::map<std::string, int> posted;
    std::map<std::string, int> stateWhenPosted;
};

TEST_F(DownloadQueueTest, VideosDownloadOneAfterAnotherInQueueOrder) {
    auto& m = configured();
    m.downloadVideo(kA);
    m.downloadVideo(kB);
    m.downloadVideo(kD);
    m.downloadVideo(kB);  // already waiting: nothing changes
    EXPECT_EQ(m.downloadingArray(), (std::vector<std::string>{kA, kB, kD}));
    // Only the head of the queue runs; B and D wait without a request of their own.
    EXPECT_EQ(started(), std::vector<std::string>{kA});
    EXPECT_EQ(m.getDownloadingTaskProgress(kB), 0.0);
    // The states as numbers: 1 while the key is in the queue, 2 once its file is there, 0 when
    // neither holds.
    EXPECT_EQ(m.fetchVideoState(kB), 1);

    // The head changes when A leaves the queue, and by then its file must already be complete.
    ASSERT_TRUE(waitFor([&] { return head() != kA; }));
    EXPECT_EQ(videoFile(kA), body(kA));
    // A's closing notification comes 0.1 s after it left the queue.
    const int before = posted[kA];
    // Half the delay must bring no post and the second half exactly one. The count is compared
    // with a baseline because A may have been posted about while it was running.
    sim.advance(0.05);
    EXPECT_EQ(posted[kA], before);
    sim.advance(0.05);
    EXPECT_EQ(posted[kA], before + 1);
    EXPECT_EQ(stateWhenPosted[kA], 2);

    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(started(), (std::vector<std::string>{kA, kB, kD}));
    for (const auto& key : {kB, kD})
        EXPECT_EQ(videoFile(key), body(key));
    // The progress keeps its final value after the queue has emptied, and a successful download
    // shows the user no message.
    EXPECT_DOUBLE_EQ(m.downloadingProgress(), 1.0);
    EXPECT_EQ(notificationCount(), 0u);
    EXPECT_EQ(videosEntries(), (std::vector<std::string>{"1_100.mp4", "1_200.mp4", "1_400.mp4"}));
}

TEST_F(DownloadQueueTest, EachRouteDownloadsFromItsOwnBucketWithItsOwnClient) {
    auto& settings = ImplementerSettings::sharedInstance();
    struct Case {
        double route;
        std::string host;
        std::string bucket;
    };
    // The two routes also differ in how the bucket is addressed: the local endpoint keeps its
    // plain host, while the aliyuncs.com endpoint gets the bucket as a host prefix. The host
    // therefore tells which client was used.
    const Case cases[] = {
        {0.0, "127.0.0.1:9002", settings.hongkong.bucket},
        {1.0, settings.mainland.bucket + ".oss-cn-hangzhou.aliyuncs.com", settings.mainland.bucket},
    };
    const std::string key = std::string(kFolder) + "route.mp4";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // The object is left in the expected bucket alone, so a request to the other one would
        // fail and show up as a notification.
        service.remove(settings.mainland.bucket, key);
        service.remove(settings.hongkong.bucket, key);
        put(c.bucket, key);
        PreferencesModel::sharedInstance().setRounteLine(c.route);
        auto& m = configured();
        m.downloadVideo(key);
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        ASSERT_FALSE(service.seen().empty());
        EXPECT_EQ(service.seen().back().host, c.host);
        EXPECT_EQ(service.seen().back().bucket, c.bucket);
        EXPECT_EQ(videoFile(key), body(key));
        EXPECT_EQ(notificationCount(), 0u);
        // Both cases expect the same bytes, as these depend only on the key. Without the delete,
        // the file of the first route could satisfy the check for the second.
        m.deleteVideo(key);
    }
}

TEST_F(DownloadQueueTest, FailuresNotifyLeaveTheQueueAndStartTheNext) {
    struct Case {
        const char* name;
        Fault fault;
        // An empty message means that the exact wording is left open and only some text is
        // required.
        std::string message;
    } cases[] = {
        {"missing object", Fault::NotFound,
         R"({"Code":"NoSuchKey","Message":"The specified key does not exist."})"},
        {"server error", Fault::InternalError,
         R"({"Code":"InternalError","Message":"We encountered an internal error. Please try again."})"},
        {"empty body", Fault::Empty, "The downloaded object is empty."},
        {"cut-off body", Fault::CutOff, ""},
    };
    auto& m = configured();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts from zero again, so the previous case's messages and posts cannot
        // satisfy it.
        delivered().clear();
        posted.clear();
        service.setFault(kA, c.fault);
        m.downloadVideo(kA);
        m.downloadVideo(kB);
        // Waits for A alone to leave the queued state. B follows it without a fault, which shows
        // that a failure does not block the queue.
        ASSERT_TRUE(waitFor([&] { return m.fetchVideoState(kA) != 1; }));
        ASSERT_EQ(notificationCount(), 1u);
        EXPECT_EQ(delivered()[0].title, "Parvonel");
        if (!c.message.empty())
            EXPECT_EQ(delivered()[0].message, c.message);
        else
            EXPECT_FALSE(delivered()[0].message.empty());
        // The post for A comes 0.1 s after it left the queue, as it does on success, and a
        // listener must then see state 0.
        sim.advance(0.1);
        EXPECT_GE(posted[kA], 1);
        EXPECT_EQ(stateWhenPosted[kA], 0);
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        EXPECT_EQ(videoFile(kB), body(kB));
        EXPECT_EQ(m.fetchVideoState(kA), 0);
        // Nothing of A remains, not even a part file from the cut-off body.
        EXPECT_EQ(videosEntries(), std::vector<std::string>{"1_200.mp4"});
        // Removes B's file so that the next case has to download it again.
        m.deleteVideo(kB);
    }
}

TEST_F(DownloadQueueTest, FailureTextsCarryOnePrefixAndAreAlwaysValidText) {
    auto& settings = ImplementerSettings::sharedInstance();
    // The canned answer is looked up by this exact URL: the local endpoint, then the bucket and
    // the key as the path.
    const std::string url = "http://127.0.0.1:9002/" + settings.hongkong.bucket + "/" + kA;
    struct Case {
        const char* name;
        SimHttpAnswer answer;
        std::string message;
    };
    // Three ways a text is formed: a transport error gets the prefix once, a message that is not
    // UTF-8 is dropped while its valid code is kept, and a code with a colon and a space in it is
    // replaced by a sentence with the HTTP status.
    const Case cases[] = {
        {"reset connection",
         SimHttpAnswer::failing(platform::Error::make(platform::Error::Kind::Network,
                                                      "Recv failure: Connection reset by peer")),
         "The download failed: Recv failure: Connection reset by peer"},
        {"service message that is not UTF-8",
         SimHttpAnswer::with(403, "application/xml",
                             "<Error><Code>AccessDenied</Code><Message>\xff\xfe\xc3</Message>"
                             "</Error>"),
         R"({"Code":"AccessDenied"})"},
        {"service code that is not a word",
         SimHttpAnswer::with(403, "application/xml",
                             "<Error><Code>Date: Thu</Code><Message>m</Message></Error>"),
         "The storage service answered with HTTP status 403."},
    };
    auto& m = configured();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivered().clear();
        sim.simHttp().answer(url, c.answer);
        m.downloadVideo(kA);
        // Waits for both, since the queue may empty and the message may appear at different
        // moments.
        ASSERT_TRUE(waitFor([&] { return idle() && notificationCount() == 1; }));
        EXPECT_EQ(delivered()[0].message, c.message);
    }
}

TEST_F(DownloadQueueTest, AQueuedVideoReadsQueuedEvenWhenItsFileExists) {
    auto& m = configured();
    ASSERT_TRUE(platform::writeFileAtomically(
        fs::path(QorinDataManager::videosFolder()) / fs::path(kB).filename(), "an older copy"));
    EXPECT_EQ(m.fetchVideoState(kB), kVideoDownloaded);
    m.downloadVideo(kA);
    m.downloadVideo(kB);
    // The queue takes precedence over the file: the older copy reads as downloaded until its key
    // is queued, and again after the new bytes have replaced it.
    EXPECT_EQ(m.fetchVideoState(kB), kVideoQueued);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(m.fetchVideoState(kB), kVideoDownloaded);
    EXPECT_EQ(videoFile(kB), body(kB));
}

TEST_F(DownloadQueueTest, AnUnwritableVideosFolderTakesTheFailurePath) {
    auto& m = configured();
    fs::remove_all(QorinDataManager::videosFolder());
    // A plain file in the folder's place makes creating anything below it fail whatever the user's
    // rights, which removing write permission would not do for root.
    ASSERT_TRUE(platform::writeFileAtomically(QorinDataManager::videosFolder(), "not a folder"));
    m.downloadVideo(kA);
    ASSERT_TRUE(waitFor([&] { return idle() && notificationCount() == 1; }));
    EXPECT_EQ(delivered()[0].title, "Parvonel");
    EXPECT_NE(delivered()[0].message.find("Cannot create the download file"), std::string::npos);
    EXPECT_EQ(m.fetchVideoState(kA), 0);
}

TEST_F(DownloadQueueTest, CancellingWaitingAndRunningDownloads) {
    auto& m = configured();
    service.setFault(kA, Fault::Stall);
    m.downloadVideo(kA);
    m.downloadVideo(kB);
    m.downloadVideo(kD);
    // The stalled transfer delivers part of the body and then stops, so A stays at the head with a
    // progress between 0 and 1 while the queue is changed around it.
    ASSERT_TRUE(waitFor([&] { return m.getDownloadingTaskProgress(kA) > 0; }));
    EXPECT_LT(m.getDownloadingTaskProgress(kA), 1.0);
    EXPECT_EQ(m.getDownloadingTaskProgress(kD), 0.0);

    m.cancelDownloadingTask(kB);  // waiting: A keeps running
    EXPECT_EQ(m.downloadingArray(), (std::vector<std::string>{kA, kD}));
    EXPECT_EQ(started(), std::vector<std::string>{kA});

    m.cancelDownloadingTask(kA);  // running: D starts at once
    EXPECT_EQ(m.downloadingArray(), std::vector<std::string>{kD});
    EXPECT_EQ(started(), (std::vector<std::string>{kA, kD}));
    // One message in all: A's cancelled request reports itself, whereas B never had a request to
    // end and D succeeds.
    ASSERT_TRUE(waitFor([&] { return idle() && notificationCount() == 1; }));
    EXPECT_EQ(delivered()[0].message, "The download was cancelled.");
    EXPECT_FALSE(videoFile(kA));
    EXPECT_EQ(videoFile(kD), body(kD));
    EXPECT_EQ(videosEntries(), std::vector<std::string>{"1_400.mp4"});

    m.cancelDownloadingTask(kB);  // not queued: nothing changes
    EXPECT_TRUE(idle());
}

TEST_F(DownloadQueueTest, CancelAllStopsTheRunningDownloadAndStartsNothing) {
    auto& m = configured();
    // The request of a finished download stays stored until cancel-all.
    m.downloadVideo(kD);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    ASSERT_TRUE(m.currentRequest());
    m.cancelAllDownloadingTask();  // empty queue: only the request is cleared
    EXPECT_TRUE(idle());
    EXPECT_FALSE(m.currentRequest());
    EXPECT_EQ(videoFile(kD), body(kD));
    // D's file has to go because the test ends by expecting an empty folder.
    m.deleteVideo(kD);

    service.setFault(kA, Fault::Stall);
    m.downloadVideo(kA);
    m.downloadVideo(kB);
    ASSERT_TRUE(m.currentRequest());
    ASSERT_TRUE(waitFor([&] { return m.getDownloadingTaskProgress(kA) > 0; }));
    m.cancelAllDownloadingTask();  // as a change of route does
    EXPECT_TRUE(idle());
    EXPECT_FALSE(m.currentRequest());
    // The queue is empty at once, but the cancelled request ends later and reports then. Its late
    // end, and the 0.1 s after it, must not start B.
    ASSERT_TRUE(waitFor([&] { return notificationCount() == 1; }));
    sim.advance(0.1);
    EXPECT_TRUE(idle());
    // The log covers the whole test, so D from the first half comes first; B is absent because it
    // was dropped while waiting.
    EXPECT_EQ(started(), (std::vector<std::string>{kD, kA}));
    EXPECT_TRUE(videosEntries().empty());
}

TEST_F(DownloadQueueTest, ACancelledRequestDoesNotMoveTheQueueOfItsSuccessor) {
    auto& m = configured();
    service.setFault(kA, Fault::Stall);
    m.downloadVideo(kA);
    ASSERT_TRUE(waitFor([&] { return m.getDownloadingTaskProgress(kA) > 0; }));
    m.cancelDownloadingTask(kA);
    m.downloadVideo(kA);  // queued again before the cancelled request has ended
    // The message marks the end of the first request. The second one stalls as well, so kA can
    // still be queued afterwards only if the late end of the first did not remove it.
    ASSERT_TRUE(waitFor([&] { return notificationCount() == 1; }));
    sim.advance(0.1);
    EXPECT_EQ(m.downloadingArray(), std::vector<std::string>{kA});
    EXPECT_EQ(m.fetchVideoState(kA), 1);
    // The new request still owns the progress bar and can finish.
    service.setFault(kA, Fault::None);
    // Drops the stalled request, so the next one runs without the fault and can reach the end.
    m.cancelAllDownloadingTask();
    m.downloadVideo(kA);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(videoFile(kA), body(kA));
}

TEST_F(DownloadQueueTest, UnsignableRequestsTellTheUserTwice) {
    // SetUp has already written the file, so it is removed before configured() builds the clients.
    fs::remove(fs::path(sim.configRoot()) / kOssCredentialsFileName);
    auto& m = configured();
    m.downloadVideo(kA);
    ASSERT_TRUE(waitFor([&] { return idle() && notificationCount() == 2; }));
    EXPECT_EQ(delivered()[0].message, "Aliyun init failed");
    EXPECT_EQ(delivered()[1].message, "The request could not be signed.");
    // An unsigned request is never sent; the failure is found before anything reaches the service.
    EXPECT_TRUE(service.seen().empty());
    EXPECT_FALSE(videoFile(kA));
}

TEST_F(DownloadQueueTest, RefusedSignatureShowsNoSecretOrSignedText) {
    // The key id stays valid and only the other half differs from the pair the service holds, so
    // the request is sent and then refused for its signature.
    writeKeyPair("wrongSecretOf30CharactersXY123");
    auto& m = configured();
    m.downloadVideo(kA);
    ASSERT_TRUE(waitFor([&] { return idle() && notificationCount() == 1; }));
    const std::string& message = delivered()[0].message;
    EXPECT_NE(message.find("SignatureDoesNotMatch"), std::string::npos);
    // The error code may be shown, but not the key id, the name of the signed-text field or the
    // request verb that the signed text contains.
    EXPECT_EQ(message.find("LTAI4F"), std::string::npos);
    EXPECT_EQ(message.find("StringToSign"), std::string::npos);
    EXPECT_EQ(message.find("GET"), std::string::npos);
    // Both test key pairs contain this word with a capital S, so a log line that printed either
    // would be caught.
    for (const auto& line : sim.logLines().lines)
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
}

TEST_F(DownloadQueueTest, StalePartFilesGoAndUnsafeNamesAreRefused) {
    const fs::path videos = QorinDataManager::videosFolder();
    // Has the form of an unfinished download: a leading dot, the video's name, a random part and
    // ".part". Configuring the clients clears it away but must leave finished videos alone.
    ASSERT_TRUE(platform::writeFileAtomically(videos / ".1_100.mp4.Ab12Cd.part", "half"));
    ASSERT_TRUE(platform::writeFileAtomically(videos / "1_9.mp4", "mine"));
    auto& m = configured();
    EXPECT_EQ(videosEntries(), std::vector<std::string>{"1_9.mp4"});
    // The last part of this key is "..", which would name the folder above Videos, so the key is
    // refused before it is queued or logged.
    m.downloadVideo("Tavrelle/..");
    EXPECT_TRUE(idle());
    EXPECT_TRUE(started().empty());
}

}  // namespace
}  // namespace parvonel
