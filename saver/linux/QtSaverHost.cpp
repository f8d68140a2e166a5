/*
 * Serves the module's requests with Qt, X11 and mpv. Timers run on the application's main loop,
 * and the handle given back for each one cancels it when destroyed. A picture takes three steps:
 * makePlayerView creates a child window, makePlayer stores the file, and makePlayerLayer joins the
 * two, which starts mpv. The sheet calls need a full QApplication, while the timers work with a
 * plain QCoreApplication.
 */
#include "saver/linux/QtSaverHost.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

#include "saver/VideoFolder.h"
#include "saver/linux/MpvSaverPlayer.h"
#include "saver/linux/QtConfigureSheet.h"

namespace kovra::real {

namespace {

// A single-shot call that does nothing once its handle is gone; the handle
// may go while its own call runs.
class QtScheduledCall : public ScheduledCall {
  public:
    explicit QtScheduledCall(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    ~QtScheduledCall() override { *alive_ = false; }

  private:
    // Shared with the timer's closure, so the flag can still be read after this handle is gone.
    std::shared_ptr<bool> alive_;
};

// mpv's picture fills its window and follows its size by itself.
class MpvLayer : public SaverLayer {
  public:
    MpvLayer(MpvSaverPlayer& player, std::uint32_t window) : player_(player) {
        player_.attach(window);
    }
    // Detaching ends mpv's use of the window, so the layer must go before both the player and the
    // child window.
    ~MpvLayer() override { player_.detach(); }
    void setFrame(const Rect&) override {}

  private:
    MpvSaverPlayer& player_;
};

}  // namespace

QtSaverHost::QtSaverHost(X11HostWindow& window, std::string moduleFolder)
    : window_(window), moduleFolder_(std::move(moduleFolder)) {}

std::unique_ptr<ScheduledCall> QtSaverHost::scheduleAfter(double seconds,
                                                          std::function<void()> call) {
    auto alive = std::make_shared<bool>(true);
    // Adding 0.5 rounds to the nearest millisecond: 1/30 s gives 33.83, cut to 33.
    QTimer::singleShot(static_cast<int>(seconds * 1000.0 + 0.5), QCoreApplication::instance(),
                       [alive, call = std::move(call)] {
                           // The timer itself is not stopped on cancel; it still fires and finds
                           // the flag false.
                           if (*alive)
                               call();
                       });
    return std::make_unique<QtScheduledCall>(alive);
}

std::unique_ptr<SaverSurface> QtSaverHost::makePlayerView(const Rect& frame) {
    return window_.makeChild(frame);
}

std::unique_ptr<SaverPlayer> QtSaverHost::makePlayer(const std::string& path) {
    auto player = std::make_unique<MpvSaverPlayer>();
    // mpv is not running yet, so this only records the path; the layer's attach loads it.
    player->replaceCurrentItem(path);
    return player;
}

std::unique_ptr<SaverLayer> QtSaverHost::makePlayerLayer(SaverPlayer& player, SaverSurface& view,
                                                         const Rect&) {
    // Only the player and view types this host makes can be joined; others give no layer.
    auto* mpvPlayer = dynamic_cast<MpvSaverPlayer*>(&player);
    auto* child = dynamic_cast<X11ChildWindow*>(&view);
    if (!mpvPlayer || !child)
        return nullptr;
    return std::make_unique<MpvLayer>(*mpvPlayer, child->window());
}

bool QtSaverHost::fileExists(const std::string& path) const {
    // stat follows symbolic links, so a link to a regular file counts, while a folder or a device
    // does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<FolderEntry> QtSaverHost::contentsOfFolder(const std::string& path) const {
    return listLocalFolder(path);
}

std::uint32_t QtSaverHost::random32() {
    return static_cast<std::uint32_t>(random_());
}

std::string QtSaverHost::moduleFolder() const {
    if (!moduleFolder_.empty())
        return moduleFolder_;
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string QtSaverHost::defaultsFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

std::string QtSaverHost::documentsFolder() const {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toStdString();
}

void QtSaverHost::openFolder(const std::string& path) {
    // An argument list, never a shell line.
    if (!QProcess::startDetached("xdg-open", {QString::fromStdString(path)}))
        log("Cannot open " + path);
}

std::unique_ptr<ConfigureSheet> QtSaverHost::loadConfigureSheet(ConfigureSheetActions& owner) {
    // Widgets cannot be created under a plain QCoreApplication, so there is no sheet then.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QtConfigureSheet::load(moduleFolder() + "/ConfigureSheet.ui", owner, sheetParent_);
}

void QtSaverHost::endSheet(ConfigureSheet& sheet) {
    if (auto* qtSheet = dynamic_cast<QtConfigureSheet*>(&sheet))
        qtSheet->end();
    // Run from the main loop, not from here: a button's click may still be on the stack, and a
    // handler that deletes the sheet would destroy that button under it.
    if (sheetEnded_)
        QTimer::singleShot(0, QCoreApplication::instance(), sheetEnded_);
}

void QtSaverHost::log(const std::string& text) {
    std::fprintf(stderr, "KovraScreenSaver: %s\n", text.c_str());
}

void QtSaverHost::beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    else
        std::fputs("\a", stderr);
}

}  // namespace kovra::real
