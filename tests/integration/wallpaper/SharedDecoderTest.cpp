// Two monitors showing video through decoders shared between windows: what
// shows on screen, and how many decoders run for it.
#include <gtest/gtest.h>

#include <memory>

#include "DesktopProbe.h"
#include "platform/Platform.h"
#include "video/MpvMedia.h"

using namespace platform;

namespace {

// lavfi's red after the conversion to RGB (limited range, BT.601).
constexpr QRgb kRed = qRgb(255, 30, 0);
// The same green as the view's background in Display, so it shows wherever the video leaves the
// view uncovered.
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// A wallpaper as the program builds one: window, view with a background
// colour, player layer and a black fade overlay.
struct Display {
    // Members are released in reverse order, so the handle to the window goes last, after those to
    // its overlay, layer, player and view.
    std::unique_ptr<Window> window;
    std::shared_ptr<View> view;
    std::shared_ptr<Player> player;
    std::shared_ptr<PlayerLayer> layer;
    std::shared_ptr<View> overlay;

    // The frame is in desktop coordinates, while the view and everything in it start at 0,0. The
    // overlay covers the whole view and begins fully transparent; tests fade a display by
    // animating its alpha.
    Display(const std::string& path, const Rect& frame,
            VideoGravity gravity = VideoGravity::ResizeAspectFill) {
        auto& p = current();
        window =
            p.windowServer().makeWindow(frame, kStyleMaskClosable, BackingStore::Buffered, true);
        view = p.windowServer().makeView({0, 0, frame.width, frame.height});
        view->setLayerBackgroundColor(Color{0, 1, 0, 1});
        overlay = p.windowServer().makeView(view->bounds());
        overlay->setAlphaValue(0);
        overlay->setLayerBackgroundColor(Color::black());
        view->addSubview(overlay);
        player = p.media().makePlayer(path);
        player->play();
        layer = p.media().makePlayerLayer(player);
        layer->setFrame(view->bounds());
        layer->setVideoGravity(gravity);
        view->setPlayerLayer(layer);
        window->setContentView(view);
        window->setLevel(windowLevelForKey(WindowLevelKey::Desktop));
        window->orderFront();
        window->setAlphaValue(1);
    }
    // Waits on the player's clock, not on pixels: it must have a time and be beyond `past`
    // seconds. Gives up after 8 seconds.
    bool waitPlaying(double past = 0.3) const {
        return probe::waitUntil(
            [this, past] {
                auto t = player->currentTime();
                return t && *t > past;
            },
            8);
    }
};

// Throws if the current media is not the mpv one, since the cast is to a reference.
std::size_t decoders() {
    return dynamic_cast<real::MpvMedia&>(current().media()).sharedDecoderCount();
}

// Whether the picture in a monitor changes over `seconds`.
bool moves(int x, double seconds = 0.8) {
    // x is the monitor's left edge, 0 or 1920, and the area is its top left quarter. A clip of one
    // colour would count as standing still here, so this only suits a video with motion in that
    // area.
    const QImage a = probe::grab(x, 0, 960, 540);
    probe::pump(seconds);
    return probe::difference(a, probe::grab(x, 0, 960, 540)) > 0.3;
}

// The clip is made on the first call and its path kept for the later ones. Its 4:3 shape leaves
// bars on a 16:9 monitor when fitted.
std::string redClip() {
    static const std::string path =
        probe::makeClip("shared-red-4x3.mp4", "color=c=red:s=640x480:r=30", 6);
    return path;
}

// Needs exactly two monitors, the left one listed first; the pixel positions in the tests assume
// 1920x1080 each, side by side. The frames are read once in SetUp, so right() keeps its value
// while a test removes that monitor.
class SharedDecoders : public ::testing::Test {
  protected:
    void SetUp() override {
        screens_ = current().screens().screens();
        ASSERT_EQ(screens_.size(), 2u);
    }
    Rect left() const { return screens_[0].frame; }
    Rect right() const { return screens_[1].frame; }
    std::vector<Screen> screens_;
};

TEST_F(SharedDecoders, BothWindowsMoveAndShowTheSameVideoFromOneDecoder) {
    Display a(PARVONEL_DEFAULT_VIDEO, left());
    Display b(PARVONEL_DEFAULT_VIDEO, right());
    ASSERT_TRUE(a.waitPlaying());
    ASSERT_TRUE(b.waitPlaying());
    EXPECT_EQ(decoders(), 1u);
    // One grab spans both monitors, so the halves are from the same moment; two grabs could differ
    // just because the video moved on.
    const QImage whole = probe::grab(0, 0, 3840, 1080);
    EXPECT_LT(probe::difference(whole.copy(0, 0, 1920, 1080), whole.copy(1920, 0, 1920, 1080)), 3)
        << "the same picture on both";
    const QImage before = probe::grab(0, 0, 3840, 1080);
    probe::pump(0.8);
    const QImage after = probe::grab(0, 0, 3840, 1080);
    EXPECT_GT(probe::difference(before.copy(0, 0, 1920, 1080), after.copy(0, 0, 1920, 1080)), 0.3);
    EXPECT_GT(probe::difference(before.copy(1920, 0, 1920, 1080), after.copy(1920, 0, 1920, 1080)),
              0.3);
}

TEST_F(SharedDecoders, PausingOneDisplayLeavesTheOtherMoving) {
    Display a(PARVONEL_DEFAULT_VIDEO, left());
    Display b(PARVONEL_DEFAULT_VIDEO, right());
    ASSERT_TRUE(a.waitPlaying());
    b.player->pause();
    // Gives the split time to take effect before the decoders are counted and the pictures
    // compared.
    probe::pump(0.5);
    EXPECT_EQ(decoders(), 2u) << "the paused player goes on alone";
    EXPECT_FALSE(moves(1920));
    EXPECT_TRUE(moves(0));

    a.player->pause();
    probe::pump(0.5);
    EXPECT_FALSE(moves(0));
    b.player->play();
    probe::pump(0.3);
    EXPECT_TRUE(moves(1920));
}

// Fitted, 640x480 is scaled by 2.25 to 1440x1080, which leaves bars of (1920 - 1440) / 2 = 240
// pixels, so x = 60 lies in one. Filled, it is scaled by 3 to 1920x1440 and cropped in height, so
// points near the edges are red too.
TEST_F(SharedDecoders, FitOnOneAndFillOnTheOther) {
    Display a(redClip(), left(), VideoGravity::ResizeAspect);
    Display b(redClip(), right(), VideoGravity::ResizeAspectFill);
    ASSERT_TRUE(a.waitPlaying(0.1));
    ASSERT_TRUE(b.waitPlaying(0.1));
    probe::pump(0.5);
    EXPECT_EQ(decoders(), 1u) << "one decoder, a render per size";
    EXPECT_TRUE(probe::near(probe::pixel(60, 540), kGreen)) << "bar left of the fitted picture";
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kRed));
    EXPECT_TRUE(probe::near(probe::pixel(1920 + 60, 540), kRed)) << "the filled one covers";
    EXPECT_TRUE(probe::near(probe::pixel(1920 + 1860, 40), kRed));
}

TEST_F(SharedDecoders, ADifferentVideoOnOneDisplay) {
    Display a(PARVONEL_DEFAULT_VIDEO, left());
    Display b(PARVONEL_DEFAULT_VIDEO, right());
    ASSERT_TRUE(b.waitPlaying());
    b.player->replaceCurrentItem(current().media().makePlayerItem(redClip()));
    EXPECT_TRUE(probe::waitUntil([] { return probe::near(probe::pixel(2880, 540), kRed); }, 5));
    // The wider tolerance makes this check stricter: the left picture may not even be roughly red.
    EXPECT_FALSE(probe::near(probe::pixel(960, 540), kRed, 80));
    EXPECT_EQ(decoders(), 2u);
    EXPECT_TRUE(moves(0));
}

TEST_F(SharedDecoders, EachPlayerIsToldOnceAPassAndTheyStayTogether) {
    const std::string clip = probe::makeClip("shared-short.mp4", "testsrc2=s=320x240:r=30", 1);
    Display a(clip, left());
    Display b(clip, right());
    int endsA = 0;
    int endsB = 0;
    for (auto* d : {&a, &b})
        d->player->setActionAtItemEnd(ActionAtItemEnd::None);
    // The address of endsA serves as the key for removal. The handler captures locals by
    // reference, so it has to be removed before they go out of scope.
    defaultCenter().addObserver(&endsA, kPlayerItemDidPlayToEndTimeNotification,
                                [&](const Notification& n) {
                                    for (auto* d : {&a, &b}) {
                                        // The observer is not tied to one item, so the sender is
                                        // matched with each player's current item to find whose
                                        // pass ended.
                                        if (n.object == d->player->currentItem().get()) {
                                            ++(d == &a ? endsA : endsB);
                                            d->player->currentItem()->seekToZero();
                                        }
                                    }
                                });
    EXPECT_TRUE(probe::waitUntil([&] { return endsA >= 3; }, 10));
    // Read as soon as endsA reaches 3, so the counts agree only if both players are told of a pass
    // together. The checks after it show that rewinding has neither split the decoder nor stopped
    // playback.
    EXPECT_EQ(endsA, endsB);
    EXPECT_EQ(decoders(), 1u);
    EXPECT_EQ(a.player->rate(), 1.0f);
    defaultCenter().removeObserver(&endsA);
}

TEST_F(SharedDecoders, AFadeOnEachWindowOfItsOwn) {
    Display a(redClip(), left(), VideoGravity::ResizeAspect);
    Display b(redClip(), right(), VideoGravity::ResizeAspect);
    ASSERT_TRUE(a.waitPlaying(0.1));
    a.overlay->animateAlphaValue(1.0, 0.5);
    // Longer than the 0.5-second fade, so the end state is measured; the tolerance of 12 would not
    // accept a fade that is still well short of black.
    probe::pump(0.9);
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kBlack, 12));
    EXPECT_TRUE(probe::near(probe::pixel(60, 540), kBlack, 12)) << "the bars fade too";
    EXPECT_TRUE(probe::near(probe::pixel(2880, 540), kRed)) << "the other is not faded";

    b.overlay->animateAlphaValue(1.0, 0.5);
    probe::pump(0.9);
    EXPECT_TRUE(probe::near(probe::pixel(2880, 540), kBlack, 12));
    a.overlay->animateAlphaValue(0.0, 0.5);
    b.overlay->animateAlphaValue(0.0, 0.5);
    probe::pump(0.9);
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kRed));
    EXPECT_TRUE(probe::near(probe::pixel(2880, 540), kRed));
    // The fades belong to the overlays, not to the video, so the decoder stays shared.
    EXPECT_EQ(decoders(), 1u);
}

TEST_F(SharedDecoders, AMonitorRemovedAndAddedAgain) {
    // Held by pointer so that the right display can be destroyed and built anew within the test.
    auto a = std::make_unique<Display>(PARVONEL_DEFAULT_VIDEO, left());
    auto b = std::make_unique<Display>(PARVONEL_DEFAULT_VIDEO, right());
    ASSERT_TRUE(b->waitPlaying());
    ASSERT_EQ(probe::run({"xrandr", "--delmonitor", "RIGHT"}), 0);
    b.reset();  // as the program does with the window of a monitor that went
    probe::pump(1.0);
    EXPECT_TRUE(moves(0));
    EXPECT_EQ(decoders(), 1u);

    // Each size is pixels/millimetres: 1920 pixels on 508 mm by 1080 pixels on 286 mm, placed at
    // 1920,0. "none" ties the monitor to no output.
    ASSERT_EQ(probe::run({"xrandr", "--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}),
              0);
    // run handles no Qt events, so the change of monitors is taken in here, before the new window
    // is made.
    probe::pump(1.0);
    b = std::make_unique<Display>(PARVONEL_DEFAULT_VIDEO, right());
    ASSERT_TRUE(b->waitPlaying());
    EXPECT_TRUE(moves(1920));
    EXPECT_TRUE(moves(0));
}

}  // namespace
