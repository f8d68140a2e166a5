// Shows one wallpaper window playing a file on the primary screen, the way the
// program does, until it is killed: the subject of run-playback-bench.sh.
//
//   parvonel-playback-bench FILE [--paused] [--fit]
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"

using namespace platform;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    real::LinuxPlatform linux;
    std::string file;
    bool paused = false;
    bool fit = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paused") == 0)
            paused = true;
        else if (std::strcmp(argv[i], "--fit") == 0)
            fit = true;
        else
            file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: %s FILE [--paused] [--fit]\n", argv[0]);
        return 2;
    }

    auto screens = current().screens().screens();
    const Rect frame = screens.empty() ? Rect{0, 0, 1920, 1080} : screens.front().frame;
    auto window = current().windowServer().makeWindow(frame, kStyleMaskClosable,
                                                      BackingStore::Buffered, true);
    window->setCollectionBehavior(kCollectionBehaviorCanJoinAllSpaces |
                                  kCollectionBehaviorStationary | kCollectionBehaviorIgnoresCycle);
    auto view = current().windowServer().makeView({0, 0, frame.width, frame.height});
    view->setLayerBackgroundColor(Color::black());
    auto player = current().media().makePlayer(file);
    player->setActionAtItemEnd(ActionAtItemEnd::None);
    auto layer = current().media().makePlayerLayer(player);
    layer->setFrame(view->bounds());
    layer->setVideoGravity(fit ? VideoGravity::ResizeAspect : VideoGravity::ResizeAspectFill);
    view->setPlayerLayer(layer);
    window->setContentView(view);
    window->setLevel(windowLevelForKey(WindowLevelKey::Desktop));
    if (!paused)
        player->play();
    // Loop as the video view does: at the end of a pass, back to the start.
    defaultCenter().addObserver(&app, kPlayerItemDidPlayToEndTimeNotification,
                                [&](const Notification& n) {
                                    if (n.object == player->currentItem().get())
                                        player->currentItem()->seekToZero();
                                });
    window->orderFront();
    window->setAlphaValue(1);
    return app.exec();
}
