// The wallpaper window on a real X desktop: what shows on screen.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <optional>

#include "DesktopProbe.h"
#include "platform/Platform.h"
#include "video/MpvMedia.h"
#include "window/QtWindow.h"
#include "window/X11Stacking.h"

using namespace platform;

namespace {

// vo=x11 converts colours with its own matrix: lavfi's red shows as orange-red.
constexpr QRgb kRed = qRgb(255, 30, 0);
// Still frames are read from decoded pixels and skip the on-screen conversion, so the still-frame
// cases expect this exact red while the screen probes expect kRed.
constexpr QRgb kPureRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);
// The background colour that Xterm asks for, so a magenta pixel means the terminal is on top at
// that spot.
constexpr QRgb kMagenta = qRgb(255, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// One wallpaper built the way the program builds it: a borderless window, a
// content view painted with the background colour, a player layer and a
// black fade overlay above it.
struct Wallpaper {
    // Members are destroyed in reverse order, so this struct lets go of the overlay, layer, player
    // and view before the window.
    std::unique_ptr<Window> window;
    std::shared_ptr<View> view;
    std::shared_ptr<Player> player;
    std::shared_ptr<PlayerLayer> layer;
    std::shared_ptr<View> overlay;

    // Builds and shows the whole stack at once, so a test has a playing, visible wallpaper when
    // this returns, though perhaps no picture yet; that is what waitPlaying is for. The default
    // frame is the single 1920x1080 screen that the pixel positions in these tests assume.
    explicit Wallpaper(const std::string& path, Rect frame = {0, 0, 1920, 1080}) {
        auto& p = current();
        window =
            p.windowServer().makeWindow(frame, kStyleMaskClosable, BackingStore::Buffered, true);
        window->setOpaque(false);
        window->setCollectionBehavior(kCollectionBehaviorCanJoinAllSpaces |
                                      kCollectionBehaviorStationary |
                                      kCollectionBehaviorIgnoresCycle);
        // The view starts at 0,0 with the size of the frame, not at the frame's own origin. For
        // the right-hand monitor the frame begins at x = 1920, and only the window carries that
        // offset.
        view = p.windowServer().makeView({0, 0, frame.width, frame.height});
        overlay = p.windowServer().makeView(view->bounds());
        // Black but fully transparent at first, so the overlay hides nothing until a test animates
        // its alpha.
        overlay->setAlphaValue(0);
        overlay->setLayerBackgroundColor(Color::black());
        // The overlay joins the view before the player layer is set, and still has to end up above
        // the picture: the fade test reads black at the screen centre once its alpha is 1.
        view->addSubview(overlay);
        player = p.media().makePlayer(path);
        player->play();
        layer = p.media().makePlayerLayer(player);
        layer->setFrame(view->bounds());
        // Filling is the starting state. Tests that need bars around the picture switch to
        // ResizeAspect on the finished wallpaper, which also exercises a change on a layer already
        // in use.
        layer->setVideoGravity(VideoGravity::ResizeAspectFill);
        view->setPlayerLayer(layer);
        window->setContentView(view);
        window->setLevel(windowLevelForKey(WindowLevelKey::Desktop));
        window->orderFront();
        window->setAlphaValue(1);
    }

    xcb_window_t id() const {
        // The cast to a reference throws std::bad_cast if the platform in use does not make
        // QtWindow objects. The id is asked for on each call and not stored, so it is the widget's
        // present one.
        return static_cast<xcb_window_t>(dynamic_cast<real::QtWindow&>(*window).widget()->winId());
    }
    // False while the player has no current time yet, and also when the time is exactly
    // pastSeconds. It looks at the position once, so it shows that playback got that far, not that
    // it is moving now.
    bool playing(double pastSeconds = 0.3) const {
        auto t = player->currentTime();
        return t && *t > pastSeconds;
    }
    // Polls playing() and gives up at the limit of 8. Callers wrap it in ASSERT_TRUE, because a
    // pixel check says nothing before a picture is there.
    bool waitPlaying(double pastSeconds = 0.3) const {
        return probe::waitUntil([this, pastSeconds] { return playing(pastSeconds); }, 8);
    }
};

// Position of a window in a stacking list, where a lower index is nearer the bottom. The result -1
// means the window is not in the list, which the level test uses to tell whether the window
// manager handles the window.
int indexIn(const std::vector<xcb_window_t>& list, xcb_window_t w) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == w)
            return static_cast<int>(i);
    }
    return -1;
}

// A plain xterm whose background is unmistakable in a picture.
struct Xterm {
    probe::Process process;
    xcb_window_t id = 0;
    // Starts the terminal and blocks until its window turns up. If that does not happen within the
    // limit, id stays 0, because the polling lambda stores the result of each lookup and tests it
    // in the same step.
    explicit Xterm(const std::string& geometry)
        : process({"xterm", "-class", "ProbeTerm", "-bg", "magenta", "-geometry", geometry}) {
        probe::waitUntil([this] { return (id = probe::clientNamed("ProbeTerm")) != 0; }, 10);
        // A window can be listed before its contents are drawn, so the background gets time to
        // appear before a test reads pixels.
        probe::pump(0.5);
    }
};

// The static makes the clip once per process and shares it between tests. An empty path from a
// failed run is kept as well, so later callers stop at their own check for an empty path. At
// 640x480 the picture is 4:3, which leaves bars on a 16:9 screen when fitted.
std::string redClip() {
    static const std::string path = probe::makeClip("red-4x3.mp4", "color=c=red:s=640x480:r=30", 4);
    return path;
}

class WallpaperTest : public ::testing::Test {};

// The arithmetic between the program's values and mpv's.
TEST(PlaybackArithmetic, VolumeIsCubicAndTheVeilIsAnAssAlphaAndFitCentresThePicture) {
    using real::MpvPlayer;
    // The volume is 100 times the cube root of the gain: 0.125 has the root 0.5 and gives 50, and
    // 0.35 gives about 70.47. Gains outside 0 to 1 are clamped first, so -1 gives 0 and 2 gives
    // 100.
    const std::pair<double, double> volumes[] = {{0, 0},        {1, 100}, {0.125, 50},
                                                 {0.35, 70.47}, {-1, 0},  {2, 100}};
    for (auto [gain, volume] : volumes)
        EXPECT_NEAR(MpvPlayer::mpvVolumeForGain(gain), volume, 0.01) << gain;
    // ASS alpha runs the other way round, with 0 opaque and 255 invisible. An alpha of 0.5 gives
    // 127.5, which rounds up to 128, and values outside 0 to 1 are clamped.
    const std::pair<double, int> alphas[] = {{0, 255}, {1, 0}, {0.5, 128}, {-0.2, 255}, {1.5, 0}};
    for (auto [alpha, ass] : alphas)
        EXPECT_EQ(MpvPlayer::assAlphaFor(alpha), ass) << alpha;

    const Rect screen{0, 0, 1920, 1080};
    // The smaller of the two scales wins: 1920/640 is 3 and 1080/480 is 2.25, so the picture
    // becomes 1440x1080 and the 480 spare columns are split into 240 on each side.
    EXPECT_EQ(real::fittedRect(screen, {640, 480}), (Rect{240, 0, 1440, 1080}));
    // Here the width is the limit, at scale 1, so 280 spare rows leave 140 above the picture.
    EXPECT_EQ(real::fittedRect(screen, {1920, 800}), (Rect{0, 140, 1920, 800}));
    EXPECT_EQ(real::fittedRect(screen, {3840, 2160}), screen);
    // A zero size would mean dividing by zero, so the whole screen stands in until the real size
    // is known.
    EXPECT_EQ(real::fittedRect(screen, {0, 0}), screen) << "size not known yet";
    // An upright picture on the right-hand screen: the scale 1080/1920 makes it 607.5 wide,
    // rounded to 608, and (1920 - 608) / 2 = 656 is added to the screen's own origin of 1920.
    EXPECT_EQ(real::fittedRect({1920, 0, 1920, 1080}, {1080, 1920}),
              (Rect{1920 + 656, 0, 608, 1080}));
}

TEST_F(WallpaperTest, PlaysTheDefaultVideoAsADesktopWindowBehindOtherWindows) {
    Wallpaper w(PARVONEL_DEFAULT_VIDEO);
    ASSERT_TRUE(w.waitPlaying());
    probe::pump(0.5);

    // Two pictures of the screen taken some time apart show that the video moves. Neither may be a
    // single colour, since a blank screen is no picture at all.
    const QImage first = probe::grab(0, 0, 1920, 1080);
    probe::pump(0.8);
    const QImage second = probe::grab(0, 0, 1920, 1080);
    EXPECT_FALSE(probe::isOneColour(first));
    EXPECT_FALSE(probe::isOneColour(second));
    EXPECT_GT(probe::difference(first, second), 0.3) << "the picture does not move";

    // Compares the whole list, so a second window type beside the desktop one fails too.
    EXPECT_EQ(probe::atomNames(w.id(), "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DESKTOP"});
    // The state is only searched for, so the window may carry others, in whatever order.
    const auto states = probe::atomNames(w.id(), "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

    // Placed 200 pixels in from the corner, so that the pixel at 260,260 read below falls inside
    // the terminal and over the wallpaper.
    Xterm term("80x24+200+200");
    ASSERT_NE(term.id, 0u);
    const auto order = probe::stacking();
    // Stacking order and picture are checked separately: the list gives what the window manager
    // believes, the pixel what is really on top.
    EXPECT_LT(indexIn(order, w.id()), indexIn(order, term.id));
    EXPECT_TRUE(probe::near(probe::pixel(260, 260), kMagenta, 10));
}

TEST_F(WallpaperTest, JoinsEveryDesktopAndNeverTakesTheFocus) {
    Wallpaper w(PARVONEL_DEFAULT_VIDEO);
    ASSERT_TRUE(w.waitPlaying());
    // In the window manager hints, 0xFFFFFFFF as the desktop number means that a window is on all
    // desktops.
    EXPECT_EQ(probe::cardinal(w.id(), "_NET_WM_DESKTOP"), 0xFFFFFFFFu);

    // wmctrl counts desktops from 0, so this goes to the second one. The switch back to 0 below
    // leaves the X session as the other tests expect it.
    ASSERT_EQ(probe::run({"wmctrl", "-s", "1"}), 0);
    probe::pump(0.5);
    EXPECT_EQ(probe::cardinal(real::x11::rootWindow(), "_NET_CURRENT_DESKTOP"), 1u);
    EXPECT_FALSE(probe::isOneColour(probe::grab(0, 0, 1920, 1080))) << "shown on desktop 2";
    ASSERT_EQ(probe::run({"wmctrl", "-s", "0"}), 0);

    // The click lands in the middle of the bare wallpaper, where an ordinary window would become
    // the active one.
    ASSERT_EQ(probe::run({"xdotool", "mousemove", "960", "540", "click", "1"}), 0);
    probe::pump(0.5);
    EXPECT_NE(probe::cardinal(real::x11::rootWindow(), "_NET_ACTIVE_WINDOW"), w.id());
}

TEST_F(WallpaperTest, LevelsStackDesktopBelowIconsBackstopAboveThemPopUpAboveEverything) {
    Wallpaper w(PARVONEL_DEFAULT_VIDEO);
    ASSERT_TRUE(w.waitPlaying());

    // The desktop icons: another desktop window, mapped after ours.
    QWidget icons(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    // The square spans 760 to 1160 across and 340 to 740 down, so the screen centre at 960,540
    // lies in its middle.
    icons.setGeometry(760, 340, 400, 400);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(kYellow));
    icons.setPalette(palette);
    icons.setAutoFillBackground(true);
    // winId() creates the native window before show() does, so the desktop type is already set
    // when the window manager first sees the window mapped.
    real::x11::setDesktopProperties(static_cast<xcb_window_t>(icons.winId()), true);
    icons.show();
    probe::pump(0.5);
    // The level is the one the wallpaper already has. Setting it again while the icons are mapped
    // must still leave the wallpaper beneath them.
    w.window->setLevel(windowLevelForKey(WindowLevelKey::Desktop));
    probe::pump(0.5);
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kYellow, 10)) << "desktop level: icons above";

    Xterm term("80x24+0+0");
    w.window->setLevel(windowLevelForKey(WindowLevelKey::BackstopMenu));
    probe::pump(0.5);
    // In a negated check a larger tolerance is the stricter one: the pixel has to be well away
    // from yellow, not merely a shade off.
    EXPECT_FALSE(probe::near(probe::pixel(960, 540), kYellow, 60)) << "backstop: above the icons";
    EXPECT_TRUE(probe::near(probe::pixel(20, 20), kMagenta, 10)) << "backstop: below windows";

    // A focused full-screen window lies above every managed window.
    probe::run({"wmctrl", "-i", "-r", std::to_string(term.id), "-b", "add,fullscreen"});
    // With -i, wmctrl takes the argument as a window id and not as a title to search for. The
    // window is made full-screen first and then activated, since it has to be both for the case
    // being set up.
    probe::run({"wmctrl", "-i", "-a", std::to_string(term.id)});
    probe::pump(0.8);
    // An ASSERT, because the pop-up check below proves nothing unless the terminal really covers
    // the centre first.
    ASSERT_TRUE(probe::near(probe::pixel(960, 540), kMagenta, 10));

    w.window->setLevel(windowLevelForKey(WindowLevelKey::PopUpMenu));
    probe::pump(0.8);
    // The window manager leaves an override-redirect window alone, so its layers no longer hold
    // the wallpaper below the full-screen terminal.
    EXPECT_TRUE(probe::overrideRedirect(w.id()));
    EXPECT_FALSE(probe::near(probe::pixel(960, 540), kMagenta, 60)) << "pop-up: above it all";
    EXPECT_TRUE(w.playing());

    // The way back matters as much: the window has to be handed to the window manager again, turn
    // up in its stacking list, carry the desktop type and sink below the terminal.
    w.window->setLevel(windowLevelForKey(WindowLevelKey::Desktop));
    probe::pump(0.8);
    EXPECT_FALSE(probe::overrideRedirect(w.id()));
    EXPECT_NE(indexIn(probe::stacking(), w.id()), -1) << "managed again";
    EXPECT_EQ(probe::atomNames(w.id(), "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DESKTOP"});
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kMagenta, 10));
}

TEST_F(WallpaperTest, FitShowsTheBackgroundColourAroundThePictureAndFillCoversIt) {
    const std::string clip = redClip();
    ASSERT_FALSE(clip.empty());
    Wallpaper w(clip);
    // Green lies behind the picture, so a green pixel is a bar and a red one is the video.
    w.view->setLayerBackgroundColor(Color{0, 1, 0, 1});
    w.layer->setVideoGravity(VideoGravity::ResizeAspect);
    ASSERT_TRUE(w.waitPlaying(0.1));
    probe::pump(0.5);
    // The fitted picture is 1440 wide and covers x from 240 to 1680. The probes at 60 and 1860 are
    // therefore in the two bars, and 300 is just inside the picture.
    EXPECT_TRUE(probe::near(probe::pixel(60, 540), kGreen)) << "bar left of a 4:3 picture";
    EXPECT_TRUE(probe::near(probe::pixel(1860, 540), kGreen));
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kRed));
    EXPECT_TRUE(probe::near(probe::pixel(300, 540), kRed)) << "picture starts at x = 240";

    // Filling takes the larger scale, 1920/640 = 3, so the picture is 1920x1440 and loses 180 rows
    // at the top and at the bottom. The places that were green have to turn red.
    w.layer->setVideoGravity(VideoGravity::ResizeAspectFill);
    probe::pump(0.6);
    EXPECT_TRUE(probe::near(probe::pixel(60, 540), kRed));
    EXPECT_TRUE(probe::near(probe::pixel(1860, 40), kRed));
}

TEST_F(WallpaperTest, FadeOverlayTurnsPictureAndBarsBlackAndBack) {
    const std::string clip = redClip();
    ASSERT_FALSE(clip.empty());
    Wallpaper w(clip);
    w.view->setLayerBackgroundColor(Color{0, 1, 0, 1});
    w.layer->setVideoGravity(VideoGravity::ResizeAspect);
    ASSERT_TRUE(w.waitPlaying(0.1));

    // The first argument is the alpha to reach and the second the length of the fade, so the pump
    // below reads the screen about half way.
    w.overlay->animateAlphaValue(1.0, 1.0);
    probe::pump(0.5);
    // Part way: neither the picture nor black (timing on a busy machine is loose).
    const QRgb midway = probe::pixel(960, 540);
    // Half of a red of 255 is about 127, and the wide band from 26 to 234 only rules out both
    // ends.
    EXPECT_GT(qRed(midway), 25);
    EXPECT_LT(qRed(midway), 235) << "part way through the fade";
    // Together with the first pump this makes 1.3, past the fade's length of 1.0, so the overlay
    // should now be opaque.
    probe::pump(0.8);
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kBlack, 12));
    // The bar is probed too, because the overlay has to cover the entire view and not just the
    // video rectangle.
    EXPECT_TRUE(probe::near(probe::pixel(60, 540), kBlack, 12));

    w.overlay->animateAlphaValue(0.0, 0.5);
    probe::pump(0.9);
    EXPECT_TRUE(probe::near(probe::pixel(960, 540), kRed));
    EXPECT_TRUE(probe::near(probe::pixel(60, 540), kGreen));
}

TEST_F(WallpaperTest, PauseFreezesThePictureAndPlayMovesItAgain) {
    Wallpaper w(PARVONEL_DEFAULT_VIDEO);
    ASSERT_TRUE(w.waitPlaying());
    w.player->pause();
    // Frames already on their way may still appear after pause(), so the first picture is taken
    // only after a short wait.
    probe::pump(0.4);
    const QImage a = probe::grab(0, 0, 960, 540);
    probe::pump(0.8);
    const QImage b = probe::grab(0, 0, 960, 540);
    EXPECT_LT(probe::difference(a, b), 0.05);

    w.player->play();
    probe::pump(0.8);
    // Compared with the frozen picture b, so the difference can come only from playback having
    // gone on.
    EXPECT_GT(probe::difference(b, probe::grab(0, 0, 960, 540)), 0.3);
}

TEST_F(WallpaperTest, AReplacedItemShowsTheNewVideoAndKeepsThePauseState) {
    const std::string clip = redClip();
    ASSERT_FALSE(clip.empty());
    Wallpaper w(PARVONEL_DEFAULT_VIDEO);
    ASSERT_TRUE(w.waitPlaying());
    w.player->pause();
    // The item is swapped while the player is paused. The new video's first picture has to show
    // all the same, and the rate has to stay at 0.
    w.player->replaceCurrentItem(current().media().makePlayerItem(clip));
    // Polled, because the new picture takes a while to load and reach the screen.
    EXPECT_TRUE(probe::waitUntil([] { return probe::near(probe::pixel(960, 540), kRed); }, 5));
    EXPECT_EQ(w.player->rate(), 0.0f);
    EXPECT_EQ(w.player->currentItem()->path(), clip);
}

TEST_F(WallpaperTest, TheEndOfAnItemIsNotifiedAndASeekToZeroPlaysOn) {
    const std::string clip = probe::makeClip("short.mp4", "testsrc2=s=320x240:r=30", 1);
    ASSERT_FALSE(clip.empty());
    Wallpaper w(clip);
    // With None the player does nothing of its own at the end, so only the observer's seek can
    // make it play on.
    w.player->setActionAtItemEnd(ActionAtItemEnd::None);
    int ends = 0;
    // The address of ends serves as the observer's key, and the callback holds references to
    // locals of this test. It must be removed before they go out of scope, which is why only
    // EXPECT checks, which do not return early, stand in between.
    defaultCenter().addObserver(&ends, kPlayerItemDidPlayToEndTimeNotification,
                                [&](const Notification& n) {
                                    // Ends posted for another item are ignored, so the count
                                    // belongs to this clip alone.
                                    if (n.object == w.player->currentItem().get()) {
                                        ++ends;
                                        w.player->currentItem()->seekToZero();
                                    }
                                });
    // A second end can come only from a second run through the one-second clip, so reaching 2
    // proves that the seek resumed playback.
    EXPECT_TRUE(probe::waitUntil([&] { return ends >= 2; }, 8));
    EXPECT_EQ(w.player->rate(), 1.0f);
    EXPECT_NEAR(*w.player->currentItem()->duration(), 1.0, 0.1);
    defaultCenter().removeObserver(&ends);
}

TEST_F(WallpaperTest, AlphaZeroUnmapsAndOneShowsAgain) {
    Wallpaper w(PARVONEL_DEFAULT_VIDEO);
    ASSERT_TRUE(w.waitPlaying());
    auto& qt = dynamic_cast<real::QtWindow&>(*w.window);
    w.window->setAlphaValue(0);
    probe::pump(0.3);
    EXPECT_FALSE(qt.isMapped());
    // This relies on the bare desktop behind the wallpaper being a single colour.
    EXPECT_TRUE(probe::isOneColour(probe::grab(0, 0, 1920, 1080)));
    w.window->setAlphaValue(1);
    probe::pump(0.6);
    EXPECT_TRUE(qt.isMapped());
    EXPECT_FALSE(probe::isOneColour(probe::grab(0, 0, 1920, 1080)));
}

TEST_F(WallpaperTest, StillFrameHasTheRequestedSizeAndColoursAsJpeg) {
    const std::string clip =
        probe::makeClip("halves.mp4", "color=c=red:s=320x240:r=30,pad=640:240:0:0:blue", 2);
    ASSERT_FALSE(clip.empty());
    std::shared_ptr<Image> frame;
    // The result arrives through a callback that writes to a local, so the test waits for it
    // before going on.
    current().stillFrames().generateImageAtTime(clip, 1.0, {},
                                                [&](std::shared_ptr<Image> i) { frame = i; });
    ASSERT_TRUE(probe::waitUntil([&] { return frame != nullptr; }, 5));
    EXPECT_EQ(frame->pixelsWide(), 640);
    EXPECT_EQ(frame->pixelsHigh(), 240);

    // The resize fills 400x300: the larger scale, 300/240 = 1.25, makes 640x240 into 800x300, and
    // the middle 400 columns are kept. The red and blue border of the source, at x = 320, lands at
    // x = 200.
    auto sized = frame->resizeImageWithSize(400, 300);
    ASSERT_TRUE(sized);
    auto jpeg = current().imageCodec().jpegData(*sized);
    ASSERT_TRUE(jpeg);
    auto back = current().imageCodec().imageWithData(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelsWide(), 400);
    EXPECT_EQ(back->pixelsHigh(), 300);
    // Reads a pixel from rows of 400 pixels with 4 bytes each; the colours may be off a little
    // after the JPEG round trip.
    auto at = [&](int x, int y) {
        const auto* p = &back->rgba()[(static_cast<size_t>(y) * 400 + x) * 4];
        return qRgb(p[0], p[1], p[2]);
    };
    // The centred 320x240 crop: red on the left, blue on the right.
    EXPECT_TRUE(probe::near(at(40, 150), kRed, 30));
    EXPECT_TRUE(probe::near(at(360, 150), qRgb(0, 0, 255), 30));
}

// A one-second clip, with a display matrix of a quarter turn when asked;
// empty when ffmpeg fails.
std::string turnedClip(const char* name, const char* lavfi, const std::vector<std::string>& options,
                       bool turned) {
    // The unturned clip is made first in either case. An empty path, from this step or from the
    // copy below, is how failure reaches the caller.
    const std::string clip = probe::makeClip(name, lavfi, 1, options);
    if (clip.empty() || !turned)
        return clip;
    // ffmpeg writes the rotation only when it copies the stream.
    const std::string out = clip + ".turned.mp4";
    // Copying the stream keeps the encoded pixels as they are and changes only the metadata, so a
    // reader that ignores the rotation sees the original frame.
    return probe::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", clip, "-c", "copy",
                       "-metadata:s:v:0", "rotate=90", out}) == 0
               ? out
               : std::string();
}

// How the frame is read: pixel aspect, rotation, the colour matrix of an
// untagged HD picture, and a time past the end.
TEST_F(WallpaperTest, StillFramesFollowAspectRotationAndColourMatrix) {
    struct Case {
        const char* name;
        const char* lavfi;
        std::vector<std::string> options;
        double time;
        // Whether the reader is asked to apply the rotation. It is separate from rotated, so that
        // a turned clip can also be read without turning it.
        bool upright;
        int wide, high;
        QRgb colour;
        bool rotated = false;     // a display matrix of a quarter turn
        // When empty, the top edge is expected to have the same colour as the rest.
        std::optional<QRgb> top;  // the colour near the top edge, when it differs
    };
    // The same value as 0x2060C0 in the hd.mp4 source below, so the colour has to survive encoding
    // and reading.
    const QRgb blue = qRgb(0x20, 0x60, 0xC0);
    // A pixel aspect of 2 widens 320x240 to 640x240. The quarter turn makes 320x240 into 240x320
    // only when the transform is applied. The time 30.0 lies far past the end of a one-second clip
    // and must still give a picture.
    const Case cases[] = {
        {"sar.mp4", "color=c=red:s=320x240", {"-vf", "setsar=2"}, 0.5, false, 640, 240, kPureRed},
        // Left half red, right half blue; a quarter turn puts blue on top,
        // as ffmpeg and mpv show it.
        {"rotated.mp4",
         "color=c=red:s=160x240,pad=320:240:0:0:blue",
         {},
         0.5,
         true,
         240,
         320,
         kPureRed,
         true,
         qRgb(0, 0, 255)},
        {"rotated-raw.mp4", "color=c=red:s=320x240", {}, 0.5, false, 320, 240, kPureRed, true},
        // Encoded with the BT.709 matrix but not tagged: read back as BT.709.
        {"hd.mp4",
         "color=c=0x2060C0:s=1280x720",
         {"-vf", "scale=out_color_matrix=bt709"},
         0.5,
         false,
         1280,
         720,
         blue},
        {"end.mp4", "color=c=red:s=320x240", {}, 30.0, false, 320, 240, kPureRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = turnedClip(c.name, c.lavfi, c.options, c.rotated);
        ASSERT_FALSE(clip.empty());
        StillFrameOptions options;
        options.appliesPreferredTrackTransform = c.upright;
        auto image = current().stillFrames().copyImageAtTime(clip, c.time, options);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelsWide(), c.wide);
        EXPECT_EQ(image->pixelsHigh(), c.high);
        auto at = [&](int x, int y) {
            const auto* p = &image->rgba()[(static_cast<size_t>(y) * c.wide + x) * 4];
            return qRgb(p[0], p[1], p[2]);
        };
        // Three quarters of the way down lies in the lower half, which is red in the turned clip;
        // the second probe, 10 rows from the top, finds its blue half.
        EXPECT_TRUE(probe::near(at(c.wide / 2, c.high * 3 / 4), c.colour, 8));
        EXPECT_TRUE(probe::near(at(c.wide / 2, 10), c.top.value_or(c.colour), 8));
    }
}

// A still frame made at its final size is the picture the frame would give
// once shown at its presentation size and resized to fill.
TEST_F(WallpaperTest, StillFramesMadeAtTheirSizeMatchTheFrameResized) {
    struct Case {
        const char* name;
        const char* lavfi;
        std::vector<std::string> options;
        // The size at which the frame is meant to be shown, after pixel aspect and rotation:
        // 320x180 becomes 640x180 with an aspect of 2, and 180x320 when turned.
        Size presentation;
        Size size;
        bool turned = false;  // a display matrix of a quarter turn, applied
    };
    // Four colours in four columns, so a crop shows which part was kept.
    const char* columns =
        "color=c=red:s=80x180,pad=160:180:0:0:green,pad=240:180:0:0:blue,pad=320:180:0:0:white";
    // In fill-wide the scale is 90/180 = 0.5, so 320x180 becomes 160x90 and 35 columns go on
    // either side. In fill-tall the scale is 1 and only the middle 60 of 180 rows stay. The set
    // thus crops in both directions.
    const Case cases[] = {
        {"fill-wide.mp4", columns, {}, {320, 180}, {90, 90}},
        {"fill-tall.mp4", columns, {}, {320, 180}, {320, 60}},
        {"fill-sar.mp4", columns, {"-vf", "setsar=2"}, {640, 180}, {100, 100}},
        {"fill-turned.mp4", columns, {}, {180, 320}, {90, 120}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = turnedClip(c.name, c.lavfi, c.options, c.turned);
        ASSERT_FALSE(clip.empty());
        StillFrameOptions whole;
        whole.appliesPreferredTrackTransform = c.turned;
        auto frame = current().stillFrames().copyImageAtTime(clip, 0.5, whole);
        ASSERT_TRUE(frame);
        // Gives the frame its display shape before the resize, so that the crop is worked out from
        // the presentation size.
        frame->setSize(c.presentation);
        const auto expected = frame->resizeImageWithSize(c.size.width, c.size.height);
        // Copied from whole so that both requests treat the rotation alike and differ only in the
        // fill.
        StillFrameOptions direct = whole;
        direct.fill = StillFrameFill{c.presentation, c.size};
        const auto image = current().stillFrames().copyImageAtTime(clip, 0.5, direct);
        ASSERT_TRUE(image && expected);
        // These must be ASSERTs, since the loop below uses one width and height to index both
        // pictures.
        ASSERT_EQ(image->pixelsWide(), expected->pixelsWide());
        ASSERT_EQ(image->pixelsHigh(), expected->pixelsHigh());
        EXPECT_EQ(image->size(), c.size);
        // Away from the colour edges the two agree.
        const int w = image->pixelsWide();
        // A coarse grid is enough: a 90x90 picture gets 13 rows of 18 samples.
        for (int y = 2; y < image->pixelsHigh(); y += 7) {
            for (int x = 2; x < w; x += 5) {
                auto at = [&](const Image& i) {
                    const auto* p = &i.rgba()[(static_cast<std::size_t>(y) * w + x) * 4];
                    return qRgb(p[0], p[1], p[2]);
                };
                const QRgb a = at(*image), b = at(*expected);
                // The two ways of scaling may blend a colour border differently. A sample is left
                // out when the expected picture changes within 3 pixels of it across or down; the
                // clamp keeps the neighbours inside, so x = 2 looks at 0 and not at -1.
                const bool nearEdge = [&] {
                    for (int d : {-3, 3}) {
                        const int nx = std::clamp(x + d, 0, w - 1);
                        const int ny = std::clamp(y + d, 0, image->pixelsHigh() - 1);
                        const auto* p =
                            &expected->rgba()[(static_cast<std::size_t>(y) * w + nx) * 4];
                        const auto* q =
                            &expected->rgba()[(static_cast<std::size_t>(ny) * w + x) * 4];
                        if (!probe::near(qRgb(p[0], p[1], p[2]), b, 24) ||
                            !probe::near(qRgb(q[0], q[1], q[2]), b, 24))
                            return true;
                    }
                    return false;
                }();
                if (!nearEdge) {
                    EXPECT_TRUE(probe::near(a, b, 24)) << x << "," << y;
                }
            }
        }
    }
}

// Run on a desktop of two monitors side by side (a ctest entry of its own).
class TwoMonitors : public ::testing::Test {};

TEST_F(TwoMonitors, ScreensArePrimaryFirstAndAChangeIsPostedOnceItSettles) {
    auto screens = current().screens().screens();
    // An ASSERT, because the two entries are indexed right after it.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(screens[1].frame, (Rect{1920, 0, 1920, 1080}));

    int changes = 0;
    defaultCenter().addObserver(&changes, kApplicationDidChangeScreenParametersNotification,
                                [&](const Notification&) { ++changes; });
    ASSERT_EQ(probe::run({"xrandr", "--delmonitor", "RIGHT"}), 0);
    EXPECT_TRUE(probe::waitUntil([&] { return changes > 0; }, 3));
    // The wait after the first notification gives a second one time to arrive, so the count of
    // exactly 1 shows that one change is posted once.
    probe::pump(1.0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(current().screens().screens().size(), 1u);

    // The geometry is width/millimetres x height/millimetres + x + y, and none ties the monitor to
    // no output. This puts back the 1920x1080 screen at x = 1920 for the test that follows.
    ASSERT_EQ(probe::run({"xrandr", "--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}),
              0);
    EXPECT_TRUE(probe::waitUntil([&] { return changes > 1; }, 3));
    probe::pump(1.0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(current().screens().screens().size(), 2u);
    defaultCenter().removeObserver(&changes);
}

TEST_F(TwoMonitors, EachDisplayHasItsOwnWindowAndPlayer) {
    const std::string clip = redClip();
    ASSERT_FALSE(clip.empty());
    auto screens = current().screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    // The two wallpapers play different videos, so a picture on the wrong screen is noticed.
    Wallpaper left(PARVONEL_DEFAULT_VIDEO, screens[0].frame);
    Wallpaper right(clip, screens[1].frame);
    ASSERT_TRUE(left.waitPlaying());
    ASSERT_TRUE(right.waitPlaying(0.1));
    probe::pump(0.5);
    // x = 2880 is 1920 + 960, the centre of the right-hand screen.
    EXPECT_TRUE(probe::near(probe::pixel(2880, 540), kRed));
    EXPECT_FALSE(probe::near(probe::pixel(960, 540), kRed, 80));
    EXPECT_FALSE(probe::isOneColour(probe::grab(0, 0, 1920, 1080)));

    // The right player is paused and the left window hidden, so the still red picture on the right
    // shows that neither window depends on the other.
    right.player->pause();
    left.window->setAlphaValue(0);
    probe::pump(0.5);
    EXPECT_TRUE(probe::near(probe::pixel(2880, 540), kRed)) << "the other window is untouched";
    EXPECT_TRUE(probe::isOneColour(probe::grab(0, 0, 1920, 1080)));
}

}  // namespace
