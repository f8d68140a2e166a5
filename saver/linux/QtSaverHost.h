#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <random>

#include "saver/SaverHost.h"
#include "saver/linux/X11HostWindow.h"

namespace kovra::real {

// The module's host on Linux: Qt's main loop for timers and the sheet, the
// X11 window it draws into, libmpv for the player, the local file system.
class QtSaverHost : public SaverHost {
  public:
    // `moduleFolder`: where the layout and the default video lie (empty: the
    // program's own folder).
    explicit QtSaverHost(X11HostWindow& window, std::string moduleFolder = {});

    // Called when an action has ended the configuration sheet.
    void setSheetEnded(std::function<void()> ended) { sheetEnded_ = std::move(ended); }
    // The window the sheet is shown over (none: a window of its own).
    void setSheetParent(QWidget* parent) { sheetParent_ = parent; }

    std::unique_ptr<ScheduledCall> scheduleAfter(double seconds,
                                                 std::function<void()> call) override;
    std::unique_ptr<SaverSurface> makePlayerView(const Rect& frame) override;
    std::unique_ptr<SaverPlayer> makePlayer(const std::string& path) override;
    std::unique_ptr<SaverLayer> makePlayerLayer(SaverPlayer& player, SaverSurface& view,
                                                const Rect& frame) override;
    bool fileExists(const std::string& path) const override;
    std::vector<FolderEntry> contentsOfFolder(const std::string& path) const override;
    std::uint32_t random32() override;
    std::string moduleFolder() const override;
    std::string defaultsFolder() const override;
    std::string documentsFolder() const override;
    void openFolder(const std::string& path) override;
    std::unique_ptr<ConfigureSheet> loadConfigureSheet(ConfigureSheetActions& owner) override;
    void endSheet(ConfigureSheet& sheet) override;
    void log(const std::string& text) override;
    void beep() override;

  private:
    X11HostWindow& window_;
    std::string moduleFolder_;
    std::random_device random_;
    std::function<void()> sheetEnded_;
    QPointer<QWidget> sheetParent_;
};

}  // namespace kovra::real
