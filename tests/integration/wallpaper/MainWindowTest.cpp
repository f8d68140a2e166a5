// The program's wallpaper window and video view on the real platform: the
// playlist advances at the end of a pass and the still frame is the picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "DesktopProbe.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "window/QtWindow.h"

using namespace platform;
using parvonel::MainWindow;
using parvonel::PreferencesModel;

namespace {

// Wide limits, since the colour has been through YUV and back: a red of (255, 30, 0) passes, while
// black, white and magenta do not.
bool isRed(QRgb p) {
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}
bool isGreen(QRgb p) {
    return qGreen(p) > 150 && qRed(p) < 90 && qBlue(p) < 90;
}

// Two short clips of one colour each in the Videos folder.
class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const auto videos = std::filesystem::path(current().documentsRoot()) / "Videos";
        std::filesystem::create_directories(videos);
        // The second colour is "lime" because ffmpeg's "green" is only half bright, at 128, and
        // would fail isGreen's limit of 150.
        for (auto [name, colour] : {std::pair{"red.mp4", "red"}, std::pair{"green.mp4", "lime"}}) {
            const std::string clip =
                probe::makeClip(name, std::string("color=c=") + colour + ":s=640x360:r=30", 2);
            ASSERT_FALSE(clip.empty());
            std::filesystem::copy_file(clip, videos / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // The preferences are one shared object, so changes made by one test reach the next; the
    // current video is put back to red because the playlist test leaves it on green. The playlist
    // mode is not reset here. The interval of 1 second is shorter than the 2-second clips, so it
    // runs out during the first pass.
    void SetUp() override {
        auto& prefs = PreferencesModel::sharedInstance();
        prefs.setPlaylistArray({"red.mp4", "green.mp4"});
        prefs.setAutoChangeType(parvonel::AutoChangeUnit::seconds);
        prefs.setAutoChangeCount(1);
        prefs.updateVideoPath(prefs.videoPathWithLastPath("red.mp4"), "main_screen");
    }

    static QRgb centre() { return probe::pixel(960, 540); }
};

TEST_F(MainWindowTest, PlayModeOneMovesToTheNextVideoAtTheEndOfAPassOnceTheIntervalHasPassed) {
    PreferencesModel::sharedInstance().setPlaylistMode(parvonel::PlaylistMode::inOrder);
    MainWindow window({0, 0, 1920, 1080}, kStyleMaskClosable, BackingStore::Buffered, true,
                      "main_screen");
    window.orderFront();
    ASSERT_TRUE(probe::waitUntil([] { return isRed(centre()); }, 8));
    // Red was seen first, so green proves a change. The wait covers the rest of the 2-second pass
    // and the loading of the next clip.
    EXPECT_TRUE(probe::waitUntil([] { return isGreen(centre()); }, 6));
    EXPECT_EQ(lastPathComponent(
                  PreferencesModel::sharedInstance().getVideoPathWithScreenId("main_screen")),
              "green.mp4");
    window.willExitApp();
}

TEST_F(MainWindowTest, PlayModeZeroLoopsTheSameVideo) {
    PreferencesModel::sharedInstance().setPlaylistMode(parvonel::PlaylistMode::repeatCurrent);
    MainWindow window({0, 0, 1920, 1080}, kStyleMaskClosable, BackingStore::Buffered, true,
                      "main_screen");
    window.orderFront();
    ASSERT_TRUE(probe::waitUntil([] { return isRed(centre()); }, 8));
    // Past the end of the 2-second clip twice: still red, and playing.
    probe::pump(4.5);
    EXPECT_TRUE(isRed(centre()));
    // A frozen frame of a one-colour clip looks the same as a running one, so only the player's
    // time can show that it plays.
    auto t1 = window.mainVideoView().player()->currentTime();
    probe::pump(0.5);
    auto t2 = window.mainVideoView().player()->currentTime();
    ASSERT_TRUE(t1 && t2);
    // Not "greater": the loop may have gone back to the start between the two readings. Half a
    // second is too short for a full pass, so equal times mean a standstill.
    EXPECT_NE(*t1, *t2);
    window.willExitApp();
}

TEST_F(MainWindowTest, TheStillFrameHasTheViewsSizeAndThePicturesColour) {
    MainWindow window({0, 0, 1920, 1080}, kStyleMaskClosable, BackingStore::Buffered, true,
                      "main_screen");
    window.orderFront();
    ASSERT_TRUE(probe::waitUntil([] { return isRed(centre()); }, 8));
    auto image = window.screenshotForWindow();
    ASSERT_TRUE(image);
    // The clip is 640x360, so this size can only come from the view.
    EXPECT_EQ(image->pixelsWide(), 1920);
    EXPECT_EQ(image->pixelsHigh(), 1080);
    // Encodes and decodes again, so the picture's content is checked as well as its size. JPEG is
    // lossy, which isRed's limits allow for.
    auto jpeg = current().imageCodec().jpegData(*image);
    ASSERT_TRUE(jpeg);
    auto back = current().imageCodec().imageWithData(*jpeg);
    ASSERT_TRUE(back);
    // Rows follow one another at four bytes per pixel, so the middle pixel starts at (540 * 1920 +
    // 960) * 4 = 4151040.
    const auto* p = &back->rgba()[(540 * 1920 + 960) * 4];
    EXPECT_TRUE(isRed(qRgb(p[0], p[1], p[2])));
    window.willExitApp();
}

TEST_F(MainWindowTest, ABreakFadesToBlackRisesAboveEveryWindowAndFadesBackIn) {
    MainWindow window({0, 0, 1920, 1080}, kStyleMaskClosable, BackingStore::Buffered, true,
                      "second_screen_1");
    window.orderFront();
    ASSERT_TRUE(probe::waitUntil([] { return isRed(centre()); }, 8));
    // A terminal in the top left corner, over the wallpaper.
    probe::Process term(
        {"xterm", "-class", "ProbeTerm", "-bg", "magenta", "-geometry", "60x20+0+0"});
    ASSERT_TRUE(probe::waitUntil([] { return probe::clientNamed("ProbeTerm") != 0; }, 10));
    auto corner = [] { return probe::pixel(60, 60); };
    // Blue tells the two apart: magenta has it in full, the red wallpaper hardly any. In the last
    // check isRed needs blue below 90 in the same corner, so it passes only if the wallpaper
    // covers the terminal.
    ASSERT_TRUE(probe::waitUntil([&] { return qBlue(corner()) > 200; }, 3));

    window.refreshWindowShowBreakRemind(true);
    // The first reading, at 2.7 seconds, falls late in the fade-out; by 3.5 seconds the window
    // must have been raised.
    probe::pump(2.7);
    EXPECT_LT(qRed(centre()), 60) << "nearly black at the end of the fade-out";
    probe::pump(0.8);
    EXPECT_TRUE(window.isFloating());
    // The cast to a reference throws if the window is not a QtWindow. On xcb winId is the X window
    // id, so the next check asks the server itself and not the window object.
    const auto id =
        static_cast<xcb_window_t>(dynamic_cast<real::QtWindow&>(window.window()).widget()->winId());
    EXPECT_TRUE(probe::overrideRedirect(id));
    EXPECT_TRUE(probe::waitUntil([&] { return isRed(centre()) && isRed(corner()); }, 4))
        << "back at full strength, above the terminal";
    window.willExitApp();
}

}  // namespace
