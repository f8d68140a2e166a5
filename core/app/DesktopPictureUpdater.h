#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace parvonel {

class MainWindow;

// Desktop pictures: one still frame per video under "Wallpaper", set as the
// picture of every shown display. A refresh goes through its displays in
// order; a still frame that must be made first is made off the main thread,
// and the refresh goes on when it arrives. A newer refresh stops an older one
// at its next step. Main thread only.
class DesktopPictureUpdater {
  public:
    // The wallpaper window at a display position, null when there is none.
    using WindowAt = std::function<MainWindow*(std::size_t position)>;

    explicit DesktopPictureUpdater(WindowAt windowAt);
    // Cancels its waiting steps; frames that arrive later are dropped.
    ~DesktopPictureUpdater();
    DesktopPictureUpdater(const DesktopPictureUpdater&) = delete;
    DesktopPictureUpdater& operator=(const DesktopPictureUpdater&) = delete;

    // Debounced: one refresh 0.1 s after the last request, when the
    // desktop-picture option is on then.
    void scheduleUpdate();
    // The refresh when the desktop-picture option is on.
    void updateIfEnabled();
    // The refresh itself, at once.
    void update();

  private:
    struct Refresh;
    void continueRefresh(const std::shared_ptr<Refresh>& refresh);

    WindowAt windowAt_;
    // Number of the latest refresh; callbacks hold it weakly to outlive-check.
    std::shared_ptr<std::uint64_t> pass_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace parvonel
