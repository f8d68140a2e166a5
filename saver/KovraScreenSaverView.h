#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver/SaverHost.h"
#include "saver/ScreenSaverDefaults.h"
#include "saver/ScreenSaverView.h"

namespace kovra {

inline constexpr const char* kModuleName = "quillmere.KovraScreenSaver";
inline constexpr const char* kVideoPathString = "kVideoPathString";
inline constexpr const char* kPlayModelString = "kPlayModelString";
inline constexpr const char* kMuteString = "kMuteString";
inline constexpr const char* kDefaultVideoPath = "default.mp4";

// A string read the way a flag or a number stored as text is read: leading
// blanks skipped, then "Y", "T" or a non-zero digit is true; a number is its
// leading digits with an optional sign, 0 when there are none.
bool flagValue(const std::string& text);
long long integerValue(const std::string& text);

// The module's view: plays one video filling the screen, looping it or, at
// the end of each pass, moving at random through the other videos of its
// folder without repeating one until all have played.
class KovraScreenSaverView : public ScreenSaverView, private ConfigureSheetActions {
  public:
    KovraScreenSaverView(SaverHost& host, const Rect& frame, bool isPreview);
    ~KovraScreenSaverView() override;

    void startAnimation() override;
    void stopAnimation() override;
    void drawRect(const Rect& rect) override;
    void animateOneFrame() override;
    bool hasConfigureSheet() const override { return true; }
    ConfigureSheet* configureSheet() override;

    void cancelButtonAction(ConfigureSheet& sender) override;
    void confirmButtonAction(ConfigureSheet& sender) override;
    void importDefaultVideo(ConfigureSheet& sender) override;
    void videoMuteButtonAction(ConfigureSheet& sender) override;

    // The end-of-pass rule; `endedItem` is the item whose pass ended, or none
    // when the rule is applied without a pass having ended.
    void playerItemDidReachEnd(std::optional<SaverPlayer::ItemId> endedItem);

    SaverPlayer* player() const { return player_.get(); }
    SaverLayer* playerLayer() const { return playerLayer_.get(); }
    SaverSurface* playerView() const { return playerView_.get(); }
    const std::vector<std::string>& hasPlayedList() const { return hasPlayedList_; }
    ScreenSaverDefaults& defaults() const { return *defaults_; }
    ConfigureSheet* settingWindow() const { return settingWindow_.get(); }

  private:
    void configureViews();
    void autoUpdateVideoFrame();
    void cleanupPlayer();
    void observeEndOfItem();
    // "kVideoPathString", a relative path taken inside the module's folder
    // (where the registered "default.mp4" lies).
    std::string currentVideoPath();
    std::string stringValue(const char* key);

    std::unique_ptr<SaverPlayer> player_;
    std::unique_ptr<SaverLayer> playerLayer_;
    std::unique_ptr<SaverSurface> playerView_;
    std::vector<std::string> hasPlayedList_;
    std::unique_ptr<ScreenSaverDefaults> defaults_;
    // The sheet carries the play-mode choice and the mute check box.
    std::unique_ptr<ConfigureSheet> settingWindow_;
    // The one pending frame refresh; replacing or dropping it ends the chain.
    std::unique_ptr<ScheduledCall> frameRefresh_;
};

}  // namespace kovra
