/*
 * Drives the remote preference model against scripted HTTP answers from two addresses, mainland
 * and Hong Kong. A test sets an answer per address, calls updateWebSetting, then moves virtual
 * time and looks at the held version, the announcements and the request counts. Those counts
 * reveal the retry behaviour: a failed fetch is asked again after ten seconds, while one that was
 * answered acceptably is left alone. Answers have to be in place before the step that delivers
 * them, and changing one affects the requests that follow.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/common/ImplementerSettings.h"
#include "core/common/Notifications.h"
#include "library/remote/QorinWebPreferenceModel.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

using platform::sim::SimHttpAnswer;

// These must equal the acceleration bases set in RemoteWorld plus the path that preferencesURL
// appends, or the scripted answers would never be matched.
const std::string kMainland = "https://hz.example/Tavrelle/web_preferences.json";
const std::string kHongkong = "https://hk.example/Tavrelle/web_preferences.json";

SimHttpAnswer json(const std::string& body) {
    return SimHttpAnswer::with(200, "application/json", body);
}
// The extra list under another key shows that unrelated content does not disturb reading the
// version.
SimHttpAnswer version(const std::string& v) {
    return json("{\"kovra_current_version\":\"" + v + "\",\"other\":[1,2]}");
}

// One simulated platform with both addresses configured and an observer counting announcements.
// Each test, and each table row, builds its own so that counts and scripted answers start afresh.
struct RemoteWorld {
    platform::sim::SimPlatform sim;
    int announced = 0;

    RemoteWorld() {
        auto& s = ImplementerSettings::sharedInstance();
        s.mainland.accelerationBase = "https://hz.example/";
        s.hongkong.accelerationBase = "https://hk.example/";
        sim.defaultCenter().addObserver(this, kQorinWebPreferenceRefeshed,
                                        [this](const platform::Notification&) { ++announced; });
    }
    // The destructor body runs before the members are destroyed, so the centre still exists here
    // and no callback can reach a dead object.
    ~RemoteWorld() { sim.defaultCenter().removeObserver(this); }
    QorinWebPreferenceModel& model() { return QorinWebPreferenceModel::sharedInstance(); }
    void set(const std::string& url, SimHttpAnswer answer) {
        sim.simHttp().answer(url, std::move(answer));
    }
    std::size_t hits(const std::string& url) { return sim.simHttp().requestCount(url); }
    // Runs what is due now: answers without a delay arrive.
    bool settle() {
        sim.runPending();
        // True means no fetch is in progress. A retry that is only waiting for its time does not
        // count, so this is also true straight after a failure.
        return model().pendingFetchCount() == 0;
    }
    // Advances virtual time and lets the fetches it starts finish.
    bool advance(double seconds) {
        sim.advance(seconds);
        return settle();
    }
};

TEST(RemoteSettings, StartsAtOneAndReadsTheAccelerationAddresses) {
    platform::sim::SimPlatform sim;
    EXPECT_EQ(QorinWebPreferenceModel::sharedInstance().kovra_current_version(), "1.0");
    EXPECT_EQ(QorinWebPreferenceModel::preferencesURL("https://b.example/"),
              "https://b.example/Tavrelle/web_preferences.json");
}

// The Hong Kong answer is held until the mainland one has been handled.
TEST(RemoteSettings, ANewerVersionByAtLeastOneHundredthIsTakenAndAnnounced) {
    // Each row gives the two answers in the order they are handled, then the version held at the
    // end and the number of announcements. With 1.02 from both, the first is taken and the second
    // is not at least 0.01 higher, so there is one; 1.2 followed by 1.5 gives two.
    struct Case {
        const char* name;
        SimHttpAnswer mainland;
        SimHttpAnswer hongkong;
        const char* held;
        int announced;
    };
    // A failure leaves the held version alone, so rows using it show the effect of the mainland
    // answer by itself.
    const SimHttpAnswer missing = SimHttpAnswer::with(404, "text/plain", "");
    const Case cases[] = {
        {"both at 1.02", version("1.02"), version("1.02"), "1.02", 1},
        {"1.01 is below 1.0 + 0.01 as floats", version("1.01"), version("1.01"), "1.0", 0},
        {"never down", version("0.9"), missing, "1.0", 0},
        {"no key keeps 1.0", json("{\"other\":1}"), missing, "1.0", 0},
        {"a list is ignored", json("[\"2.0\"]"), missing, "1.0", 0},
        {"higher, then lower", version("1.5"), version("1.2"), "1.5", 1},
        {"higher, then higher still", version("1.2"), version("1.5"), "1.5", 2},
        {"leading number of the text", version("2.0beta"), missing, "2.0beta", 1},
        {"a number value", json("{\"kovra_current_version\":3.25}"), missing, "3.25", 1},
        {"text/plain is a failure",
         SimHttpAnswer::with(200, "text/plain", "{\"kovra_current_version\":\"9\"}"), missing,
         "1.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteWorld world;
        world.set(kMainland, c.mainland);
        // The row is const, so the delay goes on a copy. One second puts this answer after the
        // mainland one and stays well short of the ten second retry of a failed mainland fetch.
        auto held = c.hongkong;
        held.delay = 1;
        world.set(kHongkong, held);
        world.model().updateWebSetting();
        // The mainland answer has been handled and the delayed one is still out, which makes
        // settle return false and leaves exactly one fetch pending.
        EXPECT_FALSE(world.settle());
        EXPECT_EQ(world.model().pendingFetchCount(), 1u);
        ASSERT_TRUE(world.advance(1));
        EXPECT_EQ(world.model().kovra_current_version(), c.held);
        EXPECT_EQ(world.announced, c.announced);
    }
}

TEST(RemoteSettings, AFailedFetchIsAskedAgainEveryTenSeconds) {
    RemoteWorld world;
    // The body is valid JSON with the right content type, so the status alone makes this a
    // failure.
    world.set(kMainland, SimHttpAnswer::with(503, "application/json", "{}"));
    world.set(kHongkong, version("1.02"));
    world.model().updateWebSetting();
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.model().kovra_current_version(), "1.02");  // the other bucket is used at once
    EXPECT_EQ(world.hits(kMainland), 1u);

    // Just short of the retry at 10 s; the further 0.1 reaches it. The following one comes at 20
    // s, which shows that the interval stays the same.
    ASSERT_TRUE(world.advance(9.9));
    EXPECT_EQ(world.hits(kMainland), 1u);
    ASSERT_TRUE(world.advance(0.1));
    EXPECT_EQ(world.hits(kMainland), 2u);
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.hits(kMainland), 3u);

    // Once it answers, the retries stop.
    world.set(kMainland, version("1.1"));
    // The fourth request goes out at 30 s and succeeds. The next 30 s would have room for three
    // more, so an unchanged count proves that the chain ended.
    ASSERT_TRUE(world.advance(10));
    ASSERT_TRUE(world.advance(30));
    EXPECT_EQ(world.hits(kMainland), 4u);
    EXPECT_EQ(world.hits(kHongkong), 1u);
    EXPECT_EQ(world.model().kovra_current_version(), "1.1");
    // One announcement for 1.02 and one for 1.1; the failures in between announced nothing.
    EXPECT_EQ(world.announced, 2);
}

TEST(RemoteSettings, ALaterRequestFetchesAtOnceInPlaceOfTheWaitingRetry) {
    RemoteWorld world;
    world.set(kMainland, SimHttpAnswer::with(404, "text/plain", ""));
    world.set(kHongkong, version("1.0"));
    world.model().updateWebSetting();
    ASSERT_TRUE(world.settle());
    // Halfway to the retry due at 10 s, so that the old and the new schedule can be told apart.
    ASSERT_TRUE(world.advance(5));
    world.model().updateWebSetting();  // mainland's retry is waiting: it is asked now
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.hits(kMainland), 2u);
    // This address had already answered, and a new request asks it again: success ends the retries
    // but does not block later updates.
    EXPECT_EQ(world.hits(kHongkong), 2u);

    // The old retry is gone; the new failure's retry comes 10 s after it.
    ASSERT_TRUE(world.advance(5));
    // The clock is at 10 s, when the replaced retry would have fired. The second failure was at 5
    // s, so its retry is due at 15 s.
    EXPECT_EQ(world.hits(kMainland), 2u);
    ASSERT_TRUE(world.advance(5));
    EXPECT_EQ(world.hits(kMainland), 3u);
    // From 15 s to 25 s exactly one more request is due. A surviving old chain would have added
    // its own.
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.hits(kMainland), 4u);  // one chain, not two
}

TEST(RemoteSettings, AFetchUnderWayIsNotDoubledAndATricklingOneEndsAtItsDeadline) {
    RemoteWorld world;
    // 64 bytes every 20 s: never a stall, but never done either.
    SimHttpAnswer trickle;
    trickle.contentType = "application/json";
    // The declared length matches the 1000 chunks of 64 bytes, so the body is not complete until
    // 20,000 s have passed.
    trickle.contentLength = 64 * 1000;
    for (int i = 0; i < 1000; ++i)
        trickle.chunks.push_back({20, std::string(64, ' ')});
    world.set(kMainland, trickle);
    world.set(kHongkong, version("1.0"));
    world.model().updateWebSetting();
    // This steps the platform directly, since settle would report false while the slow answer is
    // still arriving.
    world.sim.advance(30);
    world.model().updateWebSetting();  // mainland still under way: no second fetch
    world.sim.runPending();
    EXPECT_EQ(world.hits(kMainland), 1u);
    EXPECT_EQ(world.model().pendingFetchCount(), 1u);

    world.sim.advance(30);  // 60 s: the deadline fails it, the retry follows 10 s later
    // The failed fetch is no longer pending although its retry is already waiting.
    EXPECT_EQ(world.model().pendingFetchCount(), 0u);
    // The good answer is put in place before the retry at 70 s, which then picks it up.
    world.set(kMainland, version("1.5"));
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.hits(kMainland), 2u);
    EXPECT_EQ(world.model().kovra_current_version(), "1.5");
}

TEST(RemoteSettings, AnUnacceptableAnswerIsRetriedButAListIsNot) {
    RemoteWorld world;
    world.set(kMainland, SimHttpAnswer::with(200, "text/plain", "{}"));
    // A list is valid JSON of an accepted type, so the fetch counts as done even though no version
    // can be read from it. The mainland answer fails on its content type and is therefore asked
    // again.
    world.set(kHongkong, json("[1]"));
    world.model().updateWebSetting();
    ASSERT_TRUE(world.settle());
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.hits(kMainland), 2u);
    EXPECT_EQ(world.hits(kHongkong), 1u);
}

}  // namespace
}  // namespace parvonel
