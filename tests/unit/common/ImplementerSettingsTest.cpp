/*
 * Checks how the implementer settings are built from a bundled JSON file with an optional user
 * file laid over it, and which addresses they accept. The loading tests create a simulated
 * platform first, because both the resource path and the sandbox that holds the user file come
 * from it. They then load the pair and compare single fields. The address test calls a static
 * check and needs no platform.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/common/ImplementerSettings.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"

namespace {

using parvonel::ImplementerSettings;

TEST(ImplementerSettingsTest, ResourcesGiveEveryValueAndTheUserFileOverrides) {
    platform::sim::SimPlatform sim;
    auto& s = ImplementerSettings::sharedInstance();
    EXPECT_FALSE(s.hongkong.bucket.empty());
    EXPECT_FALSE(s.mainland.httpsBase.empty());
    EXPECT_EQ(s.listPassword.size(), 11u);
    EXPECT_FALSE(s.storeIdentifier.empty());

    auto user = sim.sandbox() / "user-settings.json";
    // One nested address and one value of the wrong kind: a single load shows an override, an
    // untouched neighbour and a rejected entry.
    platform::writeFileAtomically(
        user, R"({"regions":{"hongkong":{"https_base":"http://127.0.0.1:8080/"}},"store":7})");
    auto merged = ImplementerSettings::load(
        sim.mainBundle().resourcesPath() / "config" / "settings.json", user);
    EXPECT_EQ(merged.hongkong.httpsBase, "http://127.0.0.1:8080/");
    // The bucket belongs to the same region as the overridden address, so regions are merged key
    // by key and not replaced whole.
    EXPECT_EQ(merged.hongkong.bucket, s.hongkong.bucket);
    EXPECT_EQ(merged.storeIdentifier, s.storeIdentifier);  // a wrong kind is ignored
}

TEST(ImplementerSettingsTest, BaseAddressesAlwaysEndInASlash) {
    platform::sim::SimPlatform sim;
    auto user = sim.sandbox() / "user-settings.json";
    platform::writeFileAtomically(user, R"({"regions":{
        "hongkong":{"https_base":"https://hk.example","acceleration_base":"https://acc.example/x"},
        "mainland":{"https_base":"https://hz.example/","acceleration_base":""}}})");
    const auto s = ImplementerSettings::load(
        sim.mainBundle().resourcesPath() / "config" / "settings.json", user);
    EXPECT_EQ(s.hongkong.httpsBase, "https://hk.example/");
    EXPECT_EQ(s.hongkong.accelerationBase, "https://acc.example/x/");
    EXPECT_EQ(s.mainland.httpsBase, "https://hz.example/");
    // An empty address stays empty; it does not become "/".
    EXPECT_EQ(s.mainland.accelerationBase, "");
}

TEST(ImplementerSettingsTest, OnlyHttpsOrLoopbackHttpAddressesAreAllowed) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://tavrelle-hk.oss-cn-hongkong.aliyuncs.com/", true},
        {"http://127.0.0.1:8080/Tavrelle/x.zqt", true},
        {"http://localhost/x", true},
        {"http://[::1]:9/x", true},
        {"http://example.com/x", false},
        {"http://127.0.0.1.evil.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https://", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImplementerSettings::isAllowedAddress(c.url), c.allowed) << c.url;
    }
}

}  // namespace

namespace {

TEST(ImplementerSettingsTest, AUserFileThatIsNoRegularFileIsIgnored) {
    platform::sim::SimPlatform sim;
    const auto resources = sim.mainBundle().resourcesPath() / "config" / "settings.json";
    // Loading without a user file gives the baseline that the ignored one must leave unchanged.
    const auto plain = ImplementerSettings::load(resources, std::nullopt);
    auto user = sim.sandbox() / "user-settings.json";
    ASSERT_EQ(::mkfifo(user.c_str(), 0600), 0);  // read as a file, it would block for good
    EXPECT_EQ(ImplementerSettings::load(resources, user).hongkong.httpsBase,
              plain.hongkong.httpsBase);
}

}  // namespace
