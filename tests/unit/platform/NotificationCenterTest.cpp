/*
 * Drives a NotificationCenter with handlers that record or count their calls. Observers are
 * identified by the address of a local int, and a post reaches those registered under its name
 * whose object filter is unset or matches. The removal test keeps one running total, so its later
 * checks build on the earlier posts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotificationCenter.h"

namespace {

TEST(NotificationCenterTest, DeliversByNameAndObjectFilterInRegistrationOrder) {
    platform::NotificationCenter center;
    std::vector<std::string> got;
    int a = 0, b = 0, itemA = 0, itemB = 0;
    center.addObserver(&a, "end", [&](const auto&) { got.push_back("a:any"); });
    center.addObserver(
        &b, "end", [&](const auto&) { got.push_back("b:itemA"); }, &itemA);
    center.addObserver(&a, "other", [&](const auto&) { got.push_back("a:other"); });
    // itemB does not match b's filter, so just the unfiltered handler runs.
    center.post("end", &itemB);
    EXPECT_EQ(got, (std::vector<std::string>{"a:any"}));
    got.clear();
    center.post("end", &itemA);
    EXPECT_EQ(got, (std::vector<std::string>{"a:any", "b:itemA"}));
}

TEST(NotificationCenterTest, CarriesTheTextObject) {
    platform::NotificationCenter center;
    std::string tag;
    int o = 0;
    center.addObserver(&o, "k", [&](const platform::Notification& n) { tag = n.text; });
    center.post("k", nullptr, "refresh_volume_level");
    EXPECT_EQ(tag, "refresh_volume_level");
}

TEST(NotificationCenterTest, RemovalByNameOrAllAndFromInsideAHandler) {
    platform::NotificationCenter center;
    int a = 0, b = 0;
    int calls = 0;
    center.addObserver(&a, "x", [&](const auto&) {
        ++calls;
        center.removeObserver(&b);  // b must not run in this very post
    });
    center.addObserver(&b, "x", [&](const auto&) { calls += 100; });
    center.addObserver(&a, "y", [&](const auto&) { calls += 10; });
    center.post("x");
    EXPECT_EQ(calls, 1);
    // b is already gone, so x now reaches nobody, and y adds 10 to the earlier 1.
    center.removeObserver(&a, "x");
    center.post("x");
    center.post("y");
    EXPECT_EQ(calls, 11);
    center.removeObserver(&a);
    EXPECT_EQ(center.observerCount(), 0u);
    // An observer that removes itself mid-delivery.
    center.addObserver(&a, "z", [&](const auto&) {
        ++calls;
        center.removeObserver(&a);
    });
    // The first post adds 1 and removes the handler, so the second changes nothing: 11 becomes 12.
    center.post("z");
    center.post("z");
    EXPECT_EQ(calls, 12);
}

}  // namespace
