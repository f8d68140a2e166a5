#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/common/ImplementerSettings.h"
#include "core/common/Notifications.h"
#include "library/remote/QorinWebPreferenceModel.h"
#include "platform/sim/SimPlatform.h"
#include "unit/net/TestHttpServer.h"

namespace parvonel {
namespace {

using testing::TestHttpServer;

const std::string kMainland = "/hz/Tavrelle/web_preferences.json";
const std::string kHongkong = "/hk/Tavrelle/web_preferences.json";

TestHttpServer::Answer json(const std::string& body) {
    return {200, "application/json", body};
}
TestHttpServer::Answer version(const std::string& v) {
    return json("{\"kovra_current_version\":\"" + v + "\",\"other\":[1,2]}");
}

struct RemoteWorld {
    platform::sim::SimPlatform sim;
    TestHttpServer server;
    int announced = 0;

    RemoteWorld() {
        auto& s = ImplementerSettings::sharedInstance();
        s.mainland.accelerationBase = server.url("/hz/");
        s.hongkong.accelerationBase = server.url("/hk/");
        sim.defaultCenter().addObserver(this, kQorinWebPreferenceRefeshed,
                                        [this](const platform::Notification&) { ++announced; });
    }
    ~RemoteWorld() { sim.defaultCenter().removeObserver(this); }
    QorinWebPreferenceModel& model() { return QorinWebPreferenceModel::sharedInstance(); }
    bool settle() {
        return testing::runUntil(sim, [&] { return model().pendingFetchCount() == 0; });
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
    struct Case {
        const char* name;
        TestHttpServer::Answer mainland;
        TestHttpServer::Answer hongkong;
        const char* held;
        int announced;
    };
    const TestHttpServer::Answer missing{404, "text/plain", ""};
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
         {200, "text/plain", "{\"kovra_current_version\":\"9\"}"},
         missing,
         "1.0",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteWorld world;
        world.server.set(kMainland, c.mainland);
        auto held = c.hongkong;
        held.gated = true;
        world.server.set(kHongkong, held);
        world.model().updateWebSetting();
        ASSERT_TRUE(
            testing::runUntil(world.sim, [&] { return world.model().pendingFetchCount() == 1; }));
        world.server.open();
        ASSERT_TRUE(world.settle());
        EXPECT_EQ(world.model().kovra_current_version(), c.held);
        EXPECT_EQ(world.announced, c.announced);
    }
}

TEST(RemoteSettings, AFailedFetchIsAskedAgainEveryTenSeconds) {
    RemoteWorld world;
    world.server.set(kMainland, {503, "application/json", "{}"});
    world.server.set(kHongkong, version("1.02"));
    world.model().updateWebSetting();
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.model().kovra_current_version(), "1.02");  // the other bucket is used at once
    EXPECT_EQ(world.server.hits(kMainland), 1);

    ASSERT_TRUE(world.advance(9.9));
    EXPECT_EQ(world.server.hits(kMainland), 1);
    ASSERT_TRUE(world.advance(0.1));
    EXPECT_EQ(world.server.hits(kMainland), 2);
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.server.hits(kMainland), 3);

    // Once it answers, the retries stop.
    world.server.set(kMainland, version("1.1"));
    ASSERT_TRUE(world.advance(10));
    ASSERT_TRUE(world.advance(30));
    EXPECT_EQ(world.server.hits(kMainland), 4);
    EXPECT_EQ(world.server.hits(kHongkong), 1);
    EXPECT_EQ(world.model().kovra_current_version(), "1.1");
    EXPECT_EQ(world.announced, 2);
}

TEST(RemoteSettings, ALaterRequestJoinsTheWaitingRetryInsteadOfStartingAnotherChain) {
    RemoteWorld world;
    world.server.set(kMainland, {404, "text/plain", ""});
    world.server.set(kHongkong, version("1.0"));
    world.model().updateWebSetting();
    ASSERT_TRUE(world.settle());
    world.model().updateWebSetting();  // mainland's retry is waiting
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.server.hits(kMainland), 1);
    EXPECT_EQ(world.server.hits(kHongkong), 2);

    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.server.hits(kMainland), 2);
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.server.hits(kMainland), 3);  // one chain, not two
}

TEST(RemoteSettings, AnUnacceptableAnswerIsRetriedButAListIsNot) {
    RemoteWorld world;
    world.server.set(kMainland, {200, "text/plain", "{}"});
    world.server.set(kHongkong, json("[1]"));
    world.model().updateWebSetting();
    ASSERT_TRUE(world.settle());
    ASSERT_TRUE(world.advance(10));
    EXPECT_EQ(world.server.hits(kMainland), 2);
    EXPECT_EQ(world.server.hits(kHongkong), 1);
}

}  // namespace
}  // namespace parvonel
