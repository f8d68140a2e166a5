/*
 * Drives the simulated player, screens, still frames and views, and checks the results that tests
 * built on them depend on. Playback tests get a player from makePlayer, move time with sim.advance
 * and read the item's time and the player's rate. The fixture listens for end-of-item
 * notifications and collects the posting objects in ends, so a test can tell how many items ended
 * and which ones. The last two tests use the screen, still-frame and view parts of the same
 * platform and need no player.
 */
#include <gtest/gtest.h>

#include "platform/Player.h"
#include "platform/sim/SimPlatform.h"

// The sim twins keep the contract the wallpaper relies on and that the real
// platform implements the same way.
namespace {

using platform::ActionAtItemEnd;
using platform::sim::SimPlayer;
using platform::sim::SimPlayerItem;

class SimPlaybackTest : public ::testing::Test {
  protected:
    SimPlaybackTest() {
        sim.defaultCenter().addObserver(
            this, platform::kPlayerItemDidPlayToEndTimeNotification,
            [this](const platform::Notification& n) { ends.push_back(n.object); });
    }
    // The observer captures this and writes to ends, so it has to go before the members do. The
    // destructor body runs while sim is still alive, which makes the removal possible here.
    ~SimPlaybackTest() override { sim.defaultCenter().removeObserver(this); }
    // The fixture holds just the latest player, so a second call lets go of the earlier one. Don't
    // use a reference from an earlier call after that.
    SimPlayer& makePlayer(const std::string& path = "/v/a.mp4") {
        player = std::static_pointer_cast<SimPlayer>(sim.media().makePlayer(path));
        return *player;
    }

    platform::sim::SimPlatform sim;
    std::shared_ptr<SimPlayer> player;
    std::vector<const void*> ends;
};

TEST_F(SimPlaybackTest, APlayerStartsPausedAndTimeMovesOnlyWhilePlayingAtItsRate) {
    auto& p = makePlayer();
    auto* item = p.simItem();
    EXPECT_EQ(p.rate(), 0.0f);
    sim.advance(2.0);
    EXPECT_EQ(item->currentTime(), 0.0);
    p.play();
    sim.advance(2.0);
    p.setRate(2.0f);
    // 2 s at rate 1 and 1 s at rate 2 give 2 + 2 = 4 s of item time. The 2 s before play() add
    // nothing.
    sim.advance(1.0);
    EXPECT_DOUBLE_EQ(*item->currentTime(), 4.0);
    p.pause();
    sim.advance(3.0);
    EXPECT_DOUBLE_EQ(*item->currentTime(), 4.0);
    EXPECT_EQ(item->duration(), SimPlayerItem::kDefaultDuration);
}

TEST_F(SimPlaybackTest, EndOfItemPostsOnceWithTheItemAndTheEndActionDecidesTheRate) {
    for (auto action : {ActionAtItemEnd::None, ActionAtItemEnd::Pause}) {
        SCOPED_TRACE(static_cast<int>(action));
        ends.clear();
        auto& p = makePlayer();
        p.setActionAtItemEnd(action);
        p.play();
        // The item lasts 10 s, so this stops just before the end and the next 0.01 s reaches it.
        sim.advance(9.99);
        EXPECT_TRUE(ends.empty());
        sim.advance(0.01);
        ASSERT_EQ(ends.size(), 1u);
        // The notification carries an untyped pointer. The cast to the base class comes first
        // because a derived object and its base part may have different addresses once turned into
        // void pointers.
        EXPECT_EQ(ends[0], static_cast<const platform::PlayerItem*>(p.simItem()));
        sim.advance(5.0);  // stays at the end
        EXPECT_EQ(ends.size(), 1u);
        EXPECT_DOUBLE_EQ(*p.simItem()->currentTime(), 10.0);
        EXPECT_EQ(p.rate(), action == ActionAtItemEnd::None ? 1.0f : 0.0f);

        p.simItem()->seekToZero();  // plays on only when the rate was kept
        sim.advance(10.0);
        // With None the rate is still 1, so 10 s more reach the end a second time. With Pause the
        // rate is 0 and the item stays at zero.
        EXPECT_EQ(ends.size(), action == ActionAtItemEnd::None ? 2u : 1u);
    }
}

TEST_F(SimPlaybackTest, ReplacingTheItemKeepsThePlayersStateAndSilencesTheOldItem) {
    auto& p = makePlayer();
    // A non-zero rate starts playback without play(). After 3 s the first item is at 3 * 1.5 = 4.5
    // s, where it must stay once it is replaced.
    p.setRate(1.5f);
    sim.advance(3.0);
    auto old = p.currentItem();
    p.replaceCurrentItem(sim.media().makePlayerItem("/v/b.mp4"));
    EXPECT_EQ(p.rate(), 1.5f);
    sim.advance(20.0);
    ASSERT_EQ(ends.size(), 1u);  // the new item, after 10 / 1.5 s; never the old one
    EXPECT_EQ(ends[0], static_cast<const platform::PlayerItem*>(p.simItem()));
    EXPECT_DOUBLE_EQ(*std::static_pointer_cast<SimPlayerItem>(old)->currentTime(), 4.5);

    p.pause();
    p.replaceCurrentItem(sim.media().makePlayerItem("/v/c.mp4"));
    sim.advance(20.0);
    EXPECT_EQ(p.rate(), 0.0f);
    EXPECT_EQ(p.simItem()->currentTime(), 0.0);
}

TEST_F(SimPlaybackTest, TestsCanEndItemsAndHideTheirTimes) {
    auto& p = makePlayer();
    auto* item = p.simItem();
    // The end is posted although the player is paused and no time has passed.
    item->finishPlaying();
    EXPECT_EQ(ends.size(), 1u);
    item->setCurrentTime(std::nullopt);
    EXPECT_FALSE(item->currentTime().has_value());
    item->setDuration(std::nullopt);
    p.play();
    sim.advance(100.0);  // no known end, no notification
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(SimPlaybackTest, ScreensAndStillFramesReportAsTheDesktopWould) {
    int changes = 0;
    // The address of the local counter serves as the observer key. The block refers to that
    // counter, so it is removed by the same key before the test returns.
    sim.defaultCenter().addObserver(&changes,
                                    platform::kApplicationDidChangeScreenParametersNotification,
                                    [&](const platform::Notification&) { ++changes; });
    ASSERT_EQ(sim.screens().screens().size(), 1u);
    sim.simScreens().addScreen({1920, 0, 1280, 1024});
    sim.simScreens().removeScreen(0);
    EXPECT_EQ(changes, 2);
    // With the first screen gone, the added one moves down to index 0.
    EXPECT_EQ(sim.screens().screens().at(0).frame, (platform::Rect{1920, 0, 1280, 1024}));
    sim.defaultCenter().removeObserver(&changes);

    sim.simStillFrames().frameSizes["/v/a.mp4"] = {32, 18};
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // i is captured by value because the blocks run after the loop has ended. The other
        // captures outlive runPending, so references are enough for them.
        sim.stillFrames().generateImageAtTime("/v/a.mp4", i, {}, [&, i](auto image) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->pixelsWide(), 32);
            order.push_back(i);
        });
    }
    EXPECT_TRUE(order.empty());  // delivered on the main run loop
    sim.runPending();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(SimPlaybackTest, ViewsStackSubviewsInOrderAndKeepConstraintsAsTheyResize) {
    auto& server = sim.windowServer();
    auto parent = server.makeView({0, 0, 800, 600});
    auto back = server.makeView({0, 0, 10, 10});
    auto front = server.makeView({0, 0, 10, 10});
    parent->addSubview(back);
    parent->addSubview(front);
    parent->addSubview(back);  // moves to the front
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<platform::View>>{front, back}));

    platform::LayoutConstraints c;
    c.width = 100;
    c.height = 20;
    c.centerXOffset = 0;
    c.bottomOffset = -10;
    front->setLayoutConstraints(c);
    // x centres the view, (800 - 100) / 2 = 350. y puts its lower edge 10 above the parent's, 600
    // - 20 - 10 = 570.
    EXPECT_EQ(front->frame(), (platform::Rect{350, 570, 100, 20}));
    parent->setFrame({0, 0, 1000, 300});
    // The same constraints in the new size give (1000 - 100) / 2 = 450 and 300 - 20 - 10 = 270.
    EXPECT_EQ(front->frame(), (platform::Rect{450, 270, 100, 20}));

    front->removeFromSuperview();
    EXPECT_EQ(front->superview(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 1u);
}

}  // namespace
