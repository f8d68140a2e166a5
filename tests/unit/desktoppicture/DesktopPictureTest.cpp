/*
 * Checks how desktop pictures follow the videos: a still frame is taken from the video a display
 * plays, written as a JPEG to the wallpaper folder and set on the shown displays. The tests drive
 * the app delegate on a simulated platform, where advance() moves the clock and runPending() runs
 * queued work. Launching and changing a video cause refreshes of their own, so the helpers let
 * these finish and clear the records before a test acts and counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/QorinCommon.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

namespace fs = std::filesystem;

class DesktopPictureTest : public AppDelegateFixture {
  protected:
    // Small displays keep the still frames cheap.
    DesktopPictureTest() { useScreens({{0, 0, 192, 108}, {192, 0, 192, 108}}); }

    void start() {
        launch();
        // Longer than the 0.1 s delay of a refresh, so the launch's request has run before the
        // records are cleared.
        sim.advance(0.2);  // the launch's own request
        sim.runPending();
        clearRecords();
    }
    // Clears only the records. Pictures already written stay on disk and are used again, so tests
    // that need a new still frame remove the wallpaper folder as well.
    void clearRecords() {
        sim.simDesktopPicture().requests.clear();
        sim.simDesktopPicture().pictures.clear();
        sim.simStillFrames().requests.clear();
    }
    // Lets the debounce fall due and the still frames arrive.
    void settle() {
        sim.advance(0.1);
        sim.runPending();
    }
    static std::string picturePath(const std::string& name) {
        // Standardized so that it compares equal to the path the application sets.
        return platform::standardizePath(
            platform::appendPathComponent(QorinCommon::wallpaperFolderPath(), name));
    }
    std::string videoFile(const std::string& name) {
        const std::string path = settings().videoPathWithLastPath(name);
        // The content is no real video; the simulated frame source answers for the path without
        // decoding it.
        EXPECT_TRUE(platform::writeFileAtomically(path, "video"));
        return path;
    }
    // The display plays the video and remembers it.
    void play(std::size_t display, const std::string& video) {
        settings().screenVideoPathDict()[window(display).screenId()] = video;
        window(display).refreshVideoPath(video);
        // The reload asks for a refresh itself, so when play() returns, the still frame of a video
        // that does not fail is already on disk.
        sim.advance(0.2);  // the reload's own request
        sim.runPending();
        clearRecords();
    }
    // Pairs of display index and picture path in the order they were set. Still frames are counted
    // apart from these, in simStillFrames().
    const std::vector<std::pair<std::size_t, std::string>>& requests() {
        return sim.simDesktopPicture().requests;
    }
};

TEST_F(DesktopPictureTest, BurstOfRequestsGivesOneRefreshAfterTheLast) {
    start();
    fs::remove_all(QorinCommon::wallpaperFolderPath());
    for (int i = 0; i < 3; ++i) {
        app->willUpdateAllDesktopWallpaper();
        sim.advance(0.025);
    }
    // The third request came at 0.05 s; its delay ends at 0.15 s.
    sim.advance(0.099 - 0.025);
    // The loop ends at 0.075 s, so the clock now stands at 0.149 s. A delay counted from the first
    // request would have ended at 0.1 s and would show up here.
    sim.runPending();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(sim.simStillFrames().requests.empty());
    sim.advance(0.002);
    sim.runPending();
    // At 0.151 s the refresh has run once: two displays are set, but they share one video and
    // therefore one still frame.
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(sim.simStillFrames().requests.size(), 1u);
}

TEST_F(DesktopPictureTest, TwoDisplaysOnOneVideoShareOneStillFrameSizedToTheFirst) {
    useScreens({{0, 0, 320, 180}, {320, 0, 192, 108}});
    start();
    fs::remove_all(QorinCommon::wallpaperFolderPath());
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    const std::string expected = picturePath("1_154884390000161.jpeg");
    EXPECT_EQ(sim.simStillFrames().requests.size(), 1u);
    EXPECT_EQ(requests(),
              (std::vector<std::pair<std::size_t, std::string>>{{0, expected}, {1, expected}}));
    auto image = sim.imageCodec().imageWithData(platform::readFile(expected).value_or(""));
    ASSERT_NE(image, nullptr);
    // The size is that of the first display, 320 by 180, although the second one has only 192 by
    // 108.
    EXPECT_EQ(image->pixelsWide(), 320);
    EXPECT_EQ(image->pixelsHigh(), 180);
}

TEST_F(DesktopPictureTest, PictureIsNamedAfterTheVideoAndMadeOnlyOnce) {
    start();
    const std::string video = videoFile("abc.mov");
    play(0, video);
    // The bare name resolves to the same file as the full path above, so both displays end up with
    // one picture.
    play(1, "abc.mov");  // a bare name
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    const std::string picture = picturePath("abc.jpeg");
    ASSERT_TRUE(platform::fileExists(picture));
    EXPECT_EQ(sim.simDesktopPicture().pictures.at(0), picture);
    EXPECT_EQ(sim.simDesktopPicture().pictures.at(1), picture);
    const auto written = fs::last_write_time(picture);

    // Another moment of the video does not make it again.
    clearRecords();
    sim.advance(5);
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    EXPECT_TRUE(sim.simStillFrames().requests.empty());
    EXPECT_EQ(fs::last_write_time(picture), written);
    // Reusing the file saves only the still frame; the picture is still set on both displays.
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(DesktopPictureTest, OnlyShownDisplaysTakePart) {
    struct Case {
        const char* what;
        std::optional<std::string> entry;  // "Display 1" in the show map
        std::size_t pictures;
    };
    // Only the second display changes, so the first one always accounts for one picture. A display
    // without an entry counts as hidden, just like one with "0".
    const std::vector<Case> cases = {
        {"shown", "1", 2}, {"hidden", "0", 1}, {"no entry", std::nullopt, 1}};
    start();
    for (const auto& c : cases) {
        if (c.entry)
            settings().screenShowDict()["Display 1"] = *c.entry;
        else
            settings().screenShowDict().erase("Display 1");
        clearRecords();
        app->didUpdateDesktopWallpaper();
        sim.runPending();
        EXPECT_EQ(requests().size(), c.pictures) << c.what;
        EXPECT_EQ(requests().front().first, 0u) << c.what;
    }
}

TEST_F(DesktopPictureTest, NoStillFrameLeavesThePictureAndTriesAgainNextTime) {
    start();
    const std::string video = videoFile("broken.mp4");
    // Marked as failing before play(), whose own refresh would otherwise write the picture at
    // once.
    sim.simStillFrames().failingPaths.insert(video);
    play(0, video);
    // Hides the second display, so the counts below concern one video only.
    settings().screenShowDict()["Display 1"] = "0";
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    EXPECT_TRUE(requests().empty());  // the display keeps the picture it has
    EXPECT_FALSE(platform::fileExists(picturePath("broken.jpeg")));

    sim.simStillFrames().failingPaths.clear();
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    // One failed attempt and one new one. No time passes in between, so no retry falls due and
    // adds to the count.
    EXPECT_EQ(sim.simStillFrames().requests.size(), 2u);
    EXPECT_EQ(sim.simDesktopPicture().pictures.at(0), picturePath("broken.jpeg"));
}

TEST_F(DesktopPictureTest, AFrameNotReadyYetIsAskedForAgainAFewTimes) {
    start();
    const std::string video = videoFile("late.mp4");
    sim.simStillFrames().failingPaths.insert(video);
    play(0, video);
    settings().screenShowDict()["Display 1"] = "0";
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    sim.advance(10);  // every retry fails too
    // The first attempt and three retries. After that the refresh gives up, however much time is
    // left.
    EXPECT_EQ(sim.simStillFrames().requests.size(), 4u);
    EXPECT_TRUE(requests().empty());

    clearRecords();
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    sim.simStillFrames().failingPaths.clear();  // the player knows its picture now
    sim.advance(1.0);
    sim.runPending();
    // The first attempt failed and the first retry succeeded, which ends the retries.
    EXPECT_EQ(sim.simStillFrames().requests.size(), 2u);
    EXPECT_EQ(sim.simDesktopPicture().pictures.at(0), picturePath("late.jpeg"));
}

TEST_F(DesktopPictureTest, ReplacedVideoGetsANewStillFrame) {
    start();
    const std::string video = videoFile("same.mp4");
    settings().screenShowDict()["Display 1"] = "0";
    play(0, video);
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    ASSERT_TRUE(platform::fileExists(picturePath("same.jpeg")));
    EXPECT_TRUE(sim.simStillFrames().requests.empty());  // made when the video was set

    // An import of the same name: the video is newer than its still frame.
    fs::last_write_time(picturePath("same.jpeg"),
                        fs::last_write_time(video) - std::chrono::seconds(1));
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    EXPECT_EQ(sim.simStillFrames().requests.size(), 1u);
    // The picture's time was set back, not the video's forward, so a file written now is no older
    // than the video.
    EXPECT_GE(fs::last_write_time(picturePath("same.jpeg")), fs::last_write_time(video));
}

TEST_F(DesktopPictureTest, OptionOffDoesNothingAndScreenLockRefreshesAtOnce) {
    start();
    settings().setChangeDesktopWallpaper(false);
    sim.runPending();
    // Work queued by changing the option is run and cleared first, so that the counts belong to
    // the call under test.
    clearRecords();
    app->willUpdateAllDesktopWallpaper();
    // Waits out the delay, so an empty list means that no refresh was made and not that one is
    // still to come.
    settle();
    EXPECT_TRUE(requests().empty());

    settings().setChangeDesktopWallpaper(true);
    sim.runPending();
    clearRecords();
    app->screenLockedAction();
    sim.runPending();  // no time passes
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(DesktopPictureTest, ANewerRefreshSupersedesOneWaitingForItsFrame) {
    start();
    fs::remove_all(QorinCommon::wallpaperFolderPath());
    app->didUpdateDesktopWallpaper();
    // Called before any queued work runs, with the folder removed, so the first refresh is still
    // waiting for its frame. If both went on to the end, there would be four requests instead of
    // two.
    app->didUpdateDesktopWallpaper();
    sim.runPending();
    // Each display is set once, in display order, by the newer refresh.
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests().at(0).first, 0u);
    EXPECT_EQ(requests().at(1).first, 1u);
}

}  // namespace
}  // namespace parvonel::testing
