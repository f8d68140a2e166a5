// Shows wallpaper windows playing a file, one per monitor from the primary on,
// the way the program does, until it is killed: the subject of run-playback-bench.sh.
//
//   parvonel-playback-bench FILE [FILE...] [--paused] [--fit] [--windows N]
//
// With more than one file, each window goes on to the next file at the end
// of a pass (a playlist), the last back to the first.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"

using namespace platform;

namespace {

// One display: a window, its view and its player, as the program makes them.
struct WallpaperDisplay {
    std::shared_ptr<Window> window;
    std::shared_ptr<Player> player;
};

WallpaperDisplay showOn(const Rect& frame, const std::string& file, bool fit, bool paused) {
    WallpaperDisplay d;
    d.window = current().windowServer().makeWindow(frame, kStyleMaskClosable,
                                                   BackingStore::Buffered, true);
    d.window->setCollectionBehavior(kCollectionBehaviorCanJoinAllSpaces |
                                    kCollectionBehaviorStationary |
                                    kCollectionBehaviorIgnoresCycle);
    auto view = current().windowServer().makeView({0, 0, frame.width, frame.height});
    view->setLayerBackgroundColor(Color::black());
    d.player = current().media().makePlayer(file);
    d.player->setActionAtItemEnd(ActionAtItemEnd::None);
    auto layer = current().media().makePlayerLayer(d.player);
    layer->setFrame(view->bounds());
    layer->setVideoGravity(fit ? VideoGravity::ResizeAspect : VideoGravity::ResizeAspectFill);
    view->setPlayerLayer(layer);
    d.window->setContentView(view);
    d.window->setLevel(windowLevelForKey(WindowLevelKey::Desktop));
    if (!paused)
        d.player->play();
    d.window->orderFront();
    d.window->setAlphaValue(1);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    real::LinuxPlatform linux;
    std::vector<std::string> files;
    bool paused = false;
    bool fit = false;
    int windows = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paused") == 0)
            paused = true;
        else if (std::strcmp(argv[i], "--fit") == 0)
            fit = true;
        else if (std::strcmp(argv[i], "--windows") == 0 && i + 1 < argc)
            windows = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s FILE [FILE...] [--paused] [--fit] [--windows N]\n",
                     argv[0]);
        return 2;
    }

    // One window per monitor, as many as asked, the same video in each.
    auto screens = current().screens().screens();
    std::vector<WallpaperDisplay> displays;
    for (int i = 0; i < windows; ++i) {
        const Rect frame = screens.empty()
                               ? Rect{0, 0, 1920, 1080}
                               : screens[static_cast<std::size_t>(i) % screens.size()].frame;
        displays.push_back(showOn(frame, files.front(), fit, paused));
    }
    // Loop as the video view does: at the end of a pass, back to the start,
    // or on to the next file of the list.
    std::vector<std::size_t> playing(displays.size(), 0);
    defaultCenter().addObserver(
        &app, kPlayerItemDidPlayToEndTimeNotification, [&](const Notification& n) {
            for (std::size_t i = 0; i < displays.size(); ++i) {
                auto& d = displays[i];
                if (n.object != d.player->currentItem().get())
                    continue;
                if (files.size() == 1) {
                    d.player->currentItem()->seekToZero();
                } else {
                    playing[i] = (playing[i] + 1) % files.size();
                    d.player->replaceCurrentItem(
                        current().media().makePlayerItem(files[playing[i]]));
                }
            }
        });
    return app.exec();
}
