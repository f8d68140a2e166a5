#pragma once

#include <memory>
#include <string>

#include "core/common/QorinBaseWindowController.h"
#include "platform/Player.h"
#include "platform/View.h"

namespace parvonel {

// The preview window of a gallery: plays one address (a preview clip on the
// storage service or a downloaded file) without controls and without end,
// shows "Loading..." until the player plays, and the Dock picture over the
// bottom centre. The gallery that owns it makes it on first use and reuses it
// for every preview; its window is loaded and built at creation.
class QorinVideoPreviewWindowController : public QorinBaseWindowController {
  public:
    QorinVideoPreviewWindowController();
    ~QorinVideoPreviewWindowController() override;

    // The window covers the main screen's visible area, without the Dock
    // picture and with a larger label (the exclusive gallery's preview).
    void updateVisibleScreen();
    // Plays the address from its start in the one player, made by the first call.
    void updateWithUrl(const std::string& url);
    // Stops observing the player's item and pauses it; called before the
    // window closes or the controller goes.
    void willCloseWindow();

    const std::string& url() const { return url_; }
    const std::shared_ptr<platform::View>& playerView() const { return playerView_; }
    std::shared_ptr<platform::Player> player() const;
    bool isLoadingShown();

  private:
    void configrueView();
    void timeControlStatusChanged();
    void playerItemDidReachEnd(const platform::PlayerItem* item);

    std::shared_ptr<platform::View> playerView_;
    std::string url_;
};

}  // namespace parvonel
