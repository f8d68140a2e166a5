/*
 * Drives the view through FakeSaverHost and checks what it does to the player, the frames, the
 * stored defaults and the sheet. A typical test adds files, stores defaults, builds the view,
 * starts it, then moves things on with endPass() or advance(). Stored values have to be in place
 * before the view is built, and random numbers have to be queued before the pass that uses them
 * ends. The last test needs no host and checks how flags and numbers are read from text.
 */
#include "saver/KovraScreenSaverView.h"

#include <gtest/gtest.h>

#include <set>

#include "FakeSaverHost.h"

namespace kovra::test {
namespace {

const Rect kScreen{0, 0, 1920, 1080};

// Stores values as an earlier run of the module would have.
void storeDefaults(FakeSaverHost& host, const std::map<std::string, std::string>& values) {
    auto defaults =
        ScreenSaverDefaults::defaultsForModuleWithName(host.defaultsFolder(), kModuleName);
    for (const auto& [key, value] : values)
        defaults->setString(value, key);
    // Brings the values to the defaults folder before the view is built, since the view works with
    // a defaults object of its own.
    defaults->synchronize();
}

// GoogleTest builds a new fixture for each test, so files, clock and defaults start empty. The
// host is a member and a view is a local of the test body, so the view is destroyed first, as the
// fake's player and layer require.
class SaverViewTest : public ::testing::Test {
  protected:
    // A view as the host makes it, with the defaults stored beforehand.
    std::unique_ptr<KovraScreenSaverView> makeView(
        const std::map<std::string, std::string>& stored = {}) {
        storeDefaults(host, stored);
        return std::make_unique<KovraScreenSaverView>(host, kScreen, false);
    }
    std::string storedValue(const char* key) {
        auto fresh =
            ScreenSaverDefaults::defaultsForModuleWithName(host.defaultsFolder(), kModuleName);
        return fresh->stringForKey(key).value_or("<none>");
    }

    FakeSaverHost host;
};

// Separates registered from stored defaults: the view's own object answers "default.mp4" while the
// folder holds nothing for the same key. Building the view makes no player yet; that waits for
// startAnimation.
TEST_F(SaverViewTest, FirstStartRegistersTheDefaultsAndPlaysTheModulesOwnVideo) {
    host.addFile("/module/default.mp4");
    auto view = makeView();
    EXPECT_EQ(view->defaults().stringForKey(kVideoPathString), "default.mp4");
    EXPECT_EQ(view->defaults().stringForKey(kPlayModelString), "0");
    EXPECT_EQ(view->defaults().stringForKey(kMuteString), "0");
    EXPECT_DOUBLE_EQ(view->animationTimeInterval(), 1.0 / 30.0);
    EXPECT_EQ(view->player(), nullptr);
    EXPECT_EQ(storedValue(kVideoPathString), "<none>") << "registered values are never written";

    view->startAnimation();
    // An ASSERT ends the test here when there is no player, before the lines below follow the
    // pointer.
    ASSERT_NE(host.player, nullptr);
    // The relative default is taken inside the module's folder, not the
    // folder the host happened to start the module in.
    EXPECT_EQ(host.player->item, "/module/default.mp4");
    EXPECT_TRUE(host.player->playing);
    EXPECT_FALSE(host.player->muted);
    EXPECT_EQ(view->hasPlayedList(), std::vector<std::string>{"/module/default.mp4"});
}

// Both the mute flag and the path have to reach the player during set-up, without a sheet being
// opened. The single entry in loaded shows that the stored clip was put in once and nothing before
// it.
TEST_F(SaverViewTest, SetUpBuildsTheViewLayerAndPlayerFromTheStoredValues) {
    host.addFile("/v/clip.mp4");
    auto view = makeView({{kVideoPathString, "/v/clip.mp4"}, {kMuteString, "1"}});
    view->startAnimation();
    ASSERT_NE(host.surface, nullptr);
    ASSERT_NE(host.layer, nullptr);
    EXPECT_EQ(host.surface->frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(host.layer->frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_TRUE(host.player->muted);
    EXPECT_EQ(host.player->loaded, std::vector<std::string>{"/v/clip.mp4"});
}

// Looping rewinds the item that is already in the player: three ended passes give three seeks,
// while loaded and the played list keep their one path. The second file is there to show that loop
// mode leaves it alone.
TEST_F(SaverViewTest, LoopModeSeeksTheEndedItemAndKeepsOnePath) {
    host.addFile("/v/a.mp4");
    host.addFile("/v/b.mp4");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}, {kPlayModelString, "0"}});
    view->startAnimation();
    for (int pass = 0; pass < 3; ++pass)
        host.endPass();
    EXPECT_EQ(host.player->seeks, 3);
    EXPECT_EQ(host.player->loaded, std::vector<std::string>{"/v/a.mp4"});
    EXPECT_EQ(view->hasPlayedList(), std::vector<std::string>{"/v/a.mp4"});
    // Without a pass having ended nothing happens at all.
    view->playerItemDidReachEnd(std::nullopt);
    EXPECT_EQ(host.player->seeks, 3);
    // A late report about an item already replaced seeks nothing.
    view->playerItemDidReachEnd(host.player->itemId + 7);
    // The item has id 1, so the report names id 8. The fake counts a seek only for the current id,
    // and the count stays at 3.
    EXPECT_EQ(host.player->seeks, 3);
}

// Of the files added, c.txt is no video, and sub is a folder whose d.mp4 must not be found,
// because only the video's own folder is listed. The mixed-case endings of b.MOV and e.Mpg have to
// count as videos.
TEST_F(SaverViewTest, RandomModePicksOnlyVideosAndStartsAgainWhenAllHavePlayed) {
    host.addFile("/v/a.mp4");
    host.addFile("/v/b.MOV");
    host.addFile("/v/c.txt");
    host.addFolder("/v/sub");
    host.addFile("/v/sub/d.mp4");
    host.addFile("/v/e.Mpg");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}, {kPlayModelString, "1"}});
    view->startAnimation();

    // Candidates after a.mp4 are b.MOV and e.Mpg (listed in that order).
    host.randoms = {1, 0, 1};
    // The first number, 1, picks the second of b.MOV and e.Mpg. The next pass has only b.MOV left
    // and uses 0. The third number, 1, then picks the second of all three, which is b.MOV again.
    host.endPass();
    EXPECT_EQ(host.player->item, "/v/e.Mpg");
    host.endPass();
    EXPECT_EQ(host.player->item, "/v/b.MOV");
    EXPECT_EQ(view->hasPlayedList(),
              (std::vector<std::string>{"/v/a.mp4", "/v/e.Mpg", "/v/b.MOV"}));
    // All have played: the list empties and every video is a candidate again,
    // the one that just ended included.
    host.endPass();
    EXPECT_EQ(host.player->item, "/v/b.MOV");
    EXPECT_EQ(view->hasPlayedList(), std::vector<std::string>{"/v/b.MOV"});
    EXPECT_EQ(storedValue(kVideoPathString), "/v/b.MOV");

    // Over many passes only the three videos of the folder itself are picked.
    std::set<std::string> picked;
    for (std::uint32_t r = 0; r < 30; ++r) {
        // One number is queued per pass. The unsigned product wraps at 32 bits, so r = 1 gives
        // 2654435761 and r = 2 gives 1013904226: widely spread values that are the same on each
        // run.
        host.randoms = {r * 2654435761u};
        host.endPass();
        picked.insert(*host.player->item);
    }
    // Equality checks both directions: nothing outside the three videos was picked, and none of
    // the three was left out.
    EXPECT_EQ(picked, (std::set<std::string>{"/v/a.mp4", "/v/b.MOV", "/v/e.Mpg"}));
}

// Mode "2" is neither of the values used elsewhere for loop and random, and it is expected to move
// through the folder like random mode.
TEST_F(SaverViewTest, ThePlayedListNeverRepeatsAVideoWithinACycle) {
    for (const char* name : {"1.mp4", "2.mp4", "3.mp4", "4.mov"})
        host.addFile(std::string("/v/") + name);
    auto view = makeView({{kVideoPathString, "/v/1.mp4"}, {kPlayModelString, "2"}});
    view->startAnimation();
    // With three, two and then one video left, the numbers 5, 9 and 2 are all too large to be an
    // index, so the choice has to be brought into range.
    host.randoms = {5, 9, 2};
    std::set<std::string> cycle{"/v/1.mp4"};
    for (int pass = 0; pass < 3; ++pass) {
        host.endPass();
        // insert() reports false in second for a path already in the set, so a repeated video
        // fails at the pass where it happens.
        EXPECT_TRUE(cycle.insert(*host.player->item).second) << *host.player->item;
    }
    EXPECT_EQ(view->hasPlayedList().size(), 4u);
}

// The missing path is still put into the player first, so gone.mp4 heads loaded in all four cases.
// When its folder has a video, that one follows and is stored as the new path; otherwise the
// stored path stays as it was.
TEST_F(SaverViewTest, AMissingFileMovesOnToAVideoOfItsFolderOrShowsBlack) {
    struct Case {
        const char* label;
        std::vector<std::string> files;
        const char* mode;
        std::vector<std::string> expectLoaded;
        const char* expectStored;
    };
    const std::vector<Case> cases = {
        {"a video beside it",
         {"/v/x.mov", "/v/notes.txt"},
         "0",
         {"/v/gone.mp4", "/v/x.mov"},
         "/v/x.mov"},
        {"random mode too", {"/v/x.mov"}, "1", {"/v/gone.mp4", "/v/x.mov"}, "/v/x.mov"},
        {"an empty folder", {"/v/notes.txt"}, "0", {"/v/gone.mp4"}, "/v/gone.mp4"},
        {"no folder at all", {}, "1", {"/v/gone.mp4"}, "/v/gone.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A host per case keeps the files and the stored path of one case out of the next.
        FakeSaverHost fresh;
        for (const auto& f : c.files)
            fresh.addFile(f);
        storeDefaults(fresh, {{kVideoPathString, "/v/gone.mp4"}, {kPlayModelString, c.mode}});
        KovraScreenSaverView view(fresh, kScreen, false);
        view.startAnimation();
        ASSERT_NE(fresh.player, nullptr);
        EXPECT_EQ(fresh.player->loaded, c.expectLoaded);
        EXPECT_EQ(view.defaults().stringForKey(kVideoPathString), c.expectStored);
        // Moving on has to happen by loading another item; a seek would mean that the missing file
        // was treated as a pass that ended.
        EXPECT_EQ(fresh.player->seeks, 0);
        // Shown black: the layer is there even when nothing can play.
        EXPECT_NE(fresh.layer, nullptr);
    }
}

TEST_F(SaverViewTest, StartStopStartPlaysAgainWithOneFrameRefresh) {
    host.addFile("/v/a.mp4");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}});
    view->startAnimation();
    // Stops between two refreshes, when calls are still queued, so that the check on pendingCalls
    // below has something to catch.
    host.advance(2.5);
    view->stopAnimation();
    // The fake's destructors reset these pointers, so null proves that the view has let go of both
    // objects and not merely paused them.
    EXPECT_EQ(host.player, nullptr);
    EXPECT_EQ(host.layer, nullptr);
    EXPECT_NE(view->playerView(), nullptr) << "the player view stays";
    EXPECT_EQ(host.pendingCalls(), 0) << "the frame refresh and the animation end";

    view->startAnimation();
    ASSERT_NE(host.player, nullptr);
    EXPECT_EQ(host.player->item, "/v/a.mp4");
    EXPECT_TRUE(host.player->playing);
    EXPECT_EQ(host.playersMade, 2);
    // A restart makes a second player but reuses the surface of the first start, which is why
    // host.surface can still be read below.
    EXPECT_EQ(host.viewsMade, 1);
    EXPECT_EQ(view->hasPlayedList(), std::vector<std::string>{"/v/a.mp4"});

    // Earlier refreshes are already in the count, so only the difference is compared. A refresh
    // chain left over from the first start would make it 20 instead of 10.
    const int before = host.surface->frameUpdates;
    host.advance(10.0);
    EXPECT_EQ(host.surface->frameUpdates - before, 10) << "one refresh a second, one chain";
}

TEST_F(SaverViewTest, TheFrameRefreshFollowsTheWindowWithinASecond) {
    host.addFile("/v/a.mp4");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}});
    view->startAnimation();
    // The new size reaches the surface and the layer at the next refresh and not at the call
    // itself. At 0.5 s the old frame is still there; at 1.1 s the refresh due at 1 s has run.
    view->setFrameSize(800, 600);
    host.advance(0.5);
    EXPECT_EQ(host.surface->frame, kScreen);
    host.advance(0.6);
    EXPECT_EQ(host.surface->frame, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(host.layer->frame, (Rect{0, 0, 800, 600}));
}

TEST_F(SaverViewTest, TheBaseAnimatesAtItsIntervalOnlyWhileAnimating) {
    // Counts frames on the base class alone, so the video view's own refresh calls play no part in
    // the numbers.
    struct CountingView : ScreenSaverView {
        using ScreenSaverView::ScreenSaverView;
        void animateOneFrame() override { ++frames; }
        int frames = 0;
    };
    CountingView view(host, kScreen, false);
    view.setAnimationTimeInterval(0.25);
    view.startAnimation();
    view.startAnimation();  // a second start adds no second timer
    host.advance(1.0);
    // Frames fall at 0.25, 0.5, 0.75 and 1.0 s, the last exactly at the end of the advance. A
    // second timer would have doubled the count to 8.
    EXPECT_EQ(view.frames, 4);
    view.stopAnimation();
    host.advance(1.0);
    EXPECT_EQ(view.frames, 4);
    EXPECT_FALSE(view.isAnimating());
}

TEST_F(SaverViewTest, DestroyingTheViewCleansUp) {
    host.addFile("/v/a.mp4");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}});
    view->startAnimation();
    // The view is destroyed while it is still animating, without stopAnimation, so the destructor
    // alone has to release the player and the layer and cancel the queued calls.
    view.reset();
    EXPECT_EQ(host.player, nullptr);
    EXPECT_EQ(host.layer, nullptr);
    EXPECT_EQ(host.pendingCalls(), 0);
}

// The first part checks how stored text appears on the sheet: " 1" is read as mode 1 despite the
// blank, "YES" ticks the mute box, and "junk" falls back to mode 0. The second part checks that OK
// stores the play mode and Cancel does not.
TEST_F(SaverViewTest, TheSheetShowsTheStoredValuesAndStoresThePlayModeOnOk) {
    struct Case {
        std::map<std::string, std::string> stored;
        int expectMode;
        int expectMute;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{{kPlayModelString, "1"}, {kMuteString, "1"}}, 1, 1},
        {{{kPlayModelString, " 1"}, {kMuteString, "YES"}}, 1, 1},
        {{{kPlayModelString, "junk"}, {kMuteString, "0"}}, 0, 0},
    };
    for (const auto& c : cases) {
        FakeSaverHost fresh;
        storeDefaults(fresh, c.stored);
        KovraScreenSaverView view(fresh, kScreen, true);
        EXPECT_TRUE(view.hasConfigureSheet());
        ConfigureSheet* sheet = view.configureSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(fresh.sheet->playMode, c.expectMode);
        EXPECT_EQ(fresh.sheet->mute, c.expectMute);
    }

    auto view = makeView();
    ConfigureSheet* sheet = view->configureSheet();
    EXPECT_EQ(view->configureSheet(), sheet) << "loaded once";
    EXPECT_EQ(host.sheetsLoaded, 1);
    // Setting the field plays the user's choice. It is left at 1 after Cancel, so the later OK
    // stores the same value that Cancel had to ignore.
    host.sheet->playMode = 1;
    view->cancelButtonAction(*sheet);
    EXPECT_EQ(storedValue(kPlayModelString), "<none>");
    EXPECT_EQ(host.sheetsEnded, 1);
    view->confirmButtonAction(*sheet);
    EXPECT_EQ(storedValue(kPlayModelString), "1");
    EXPECT_EQ(host.sheetsEnded, 2);
}

// No mode is stored, so the view starts out looping. After OK the running item stays, and the end
// of its pass is handled in the new mode, with b.mp4 as the one video not yet played.
TEST_F(SaverViewTest, ThePlayModeTakesEffectAtTheNextEndOfAPass) {
    host.addFile("/v/a.mp4");
    host.addFile("/v/b.mp4");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}});
    view->startAnimation();
    ConfigureSheet* sheet = view->configureSheet();
    host.sheet->playMode = 1;
    view->confirmButtonAction(*sheet);
    EXPECT_EQ(host.player->item, "/v/a.mp4") << "nothing changes before the pass ends";
    host.endPass();
    EXPECT_EQ(host.player->item, "/v/b.mp4");
}

// Unlike the play mode, the mute box is applied to the player and stored in its own action, so
// Cancel has nothing to take back. Switching it off again has to work the same way.
TEST_F(SaverViewTest, TheMuteBoxActsAtOnceAndCancelKeepsIt) {
    host.addFile("/v/a.mp4");
    auto view = makeView({{kVideoPathString, "/v/a.mp4"}});
    view->startAnimation();
    ConfigureSheet* sheet = view->configureSheet();
    host.sheet->mute = 1;
    view->videoMuteButtonAction(*sheet);
    EXPECT_TRUE(host.player->muted);
    EXPECT_EQ(storedValue(kMuteString), "1");
    view->cancelButtonAction(*sheet);
    EXPECT_TRUE(host.player->muted);
    EXPECT_EQ(storedValue(kMuteString), "1");
    host.sheet->mute = 0;
    view->videoMuteButtonAction(*sheet);
    EXPECT_FALSE(host.player->muted);
    EXPECT_EQ(storedValue(kMuteString), "0");
}

TEST_F(SaverViewTest, AMissingLayoutLogsAndBeeps) {
    // Makes loadConfigureSheet return null, which the view has to pass on to its caller after one
    // log line and one beep.
    host.layoutPresent = false;
    auto view = makeView();
    EXPECT_EQ(view->configureSheet(), nullptr);
    EXPECT_EQ(host.logs, std::vector<std::string>{"Failed to load configure sheet."});
    EXPECT_EQ(host.beeps, 1);
}

// The import stores Documents/1.mp4 as the path even when no such file exists, as the empty folder
// shows. A video that is playing is replaced only when the folder has a video and the mode is
// random or 1.mp4 is missing.
TEST_F(SaverViewTest, ImportOpensTheDocumentsFolderAndPointsTheModuleAtIt) {
    struct Case {
        const char* label;
        const char* mode;
        std::vector<std::string> documents;
        const char* expectItem;
        const char* expectStored;
    };
    const std::vector<Case> cases = {
        {"loop with 1.mp4: plays from the next set-up",
         "0",
         {"/home/u/Documents/1.mp4", "/home/u/Documents/2.mp4"},
         "/v/a.mp4",
         "/home/u/Documents/1.mp4"},
        {"loop without 1.mp4: a video of the folder at once",
         "0",
         {"/home/u/Documents/2.mp4"},
         "/home/u/Documents/2.mp4",
         "/home/u/Documents/2.mp4"},
        {"random: a video of the folder at once",
         "1",
         {"/home/u/Documents/2.mp4"},
         "/home/u/Documents/2.mp4",
         "/home/u/Documents/2.mp4"},
        {"an empty folder: nothing to play yet", "1", {}, "/v/a.mp4", "/home/u/Documents/1.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeSaverHost fresh;
        fresh.addFile("/v/a.mp4");
        for (const auto& f : c.documents)
            fresh.addFile(f);
        storeDefaults(fresh, {{kVideoPathString, "/v/a.mp4"}, {kPlayModelString, c.mode}});
        KovraScreenSaverView view(fresh, kScreen, false);
        view.startAnimation();
        ConfigureSheet* sheet = view.configureSheet();
        view.importDefaultVideo(*sheet);
        EXPECT_EQ(fresh.opened, std::vector<std::string>{"/home/u/Documents"});
        EXPECT_EQ(fresh.player->item, c.expectItem);
        // Read through a new object, so the path must have been written to the folder and not just
        // set in the view.
        auto stored =
            ScreenSaverDefaults::defaultsForModuleWithName(fresh.defaultsFolder(), kModuleName);
        EXPECT_EQ(stored->stringForKey(kVideoPathString), c.expectStored);
    }
}

TEST(SaverValues, FlagsAndNumbersReadFromText) {
    // Leading blanks, signs and zeros are skipped before the deciding character: "007" is true
    // because of the 7, while "000" has nothing but zeros and is false.
    const std::vector<std::pair<const char*, bool>> flags = {
        {"1", true},    {"0", false}, {"", false},   {"YES", true},  {"no", false},
        {"true", true}, {" 2", true}, {"007", true}, {"000", false}, {"-1", true},
    };
    for (const auto& [text, expected] : flags)
        EXPECT_EQ(flagValue(text), expected) << '"' << text << '"';
    // Reading stops at the first character that is no digit, so " 12x" gives 12. Text without a
    // leading number, such as "x1" or an empty string, gives 0.
    const std::vector<std::pair<const char*, long long>> numbers = {
        {"0", 0}, {"1", 1}, {" 12x", 12}, {"-3", -3}, {"x1", 0}, {"", 0}, {"+4", 4},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(integerValue(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace kovra::test
