#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MpvPlayer.h"
#include "SoftwareRender.h"
#include "SurfacePlayer.h"
#include "platform/SharedPlayback.h"

namespace platform::real {

class SharedDecoders;
struct DecoderCore;

// A player whose pictures come from a decoder it shares with every other
// player that shows the same file the same way (see SharedDecoders). It keeps
// its own state; the decoders follow it at the end of the main loop's turn.
// Main thread only.
class SharedPlayer : public SurfacePlayer {
  public:
    explicit SharedPlayer(std::shared_ptr<SharedDecoders> decoders);
    ~SharedPlayer() override;

    std::shared_ptr<PlayerItem> currentItem() const override { return item_; }
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
    void play() override { setRate(1.0f); }
    void pause() override { setRate(0.0f); }
    float rate() const override { return rate_; }
    void setRate(float rate) override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override;
    ActionAtItemEnd actionAtItemEnd() const override { return action_; }
    void setActionAtItemEnd(ActionAtItemEnd action) override { action_ = action; }
    // Waiting until its decoder has started the item and while the decoder
    // pauses to fill its cache.
    TimeControlStatus timeControlStatus() const override;

    void attach(std::int64_t wid, const std::string& vo, const std::string& hwdec) override;
    void detach() override;
    bool isAttached() const override { return wid_ != 0; }
    void setSurfaceVisible(bool visible) override;
    void setFill(bool fill) override { fill_ = fill; }
    bool cropsToFill() const override { return false; }
    void setOverlay(double alpha, int outputWidth, int outputHeight) override;
    void setPresentationSizeHandler(std::function<void()> handler) override {
        sizeHandler_ = std::move(handler);
    }
    void seekCurrentToZero(MpvPlayerItem& item) override;

  private:
    friend class SharedDecoders;
    MpvPlayerItem* current() const { return static_cast<MpvPlayerItem*>(item_.get()); }
    // Whether it needs a decoder now: a window and a local file.
    bool wantsDecoder() const;
    sharing::PlayerWish wish() const;
    SoftwareRender::Output output() const;
    void showTimes(std::optional<Seconds> time, std::optional<Seconds> duration);
    void showSize(Size size);
    void changed();
    void statusMayHaveChanged() { timeControlStatusMayHaveChanged(); }

    std::shared_ptr<SharedDecoders> decoders_;
    std::shared_ptr<PlayerItem> item_;
    float rate_ = 0;
    float volume_ = 1;
    bool muted_ = false;
    bool fill_ = true;
    ActionAtItemEnd action_ = ActionAtItemEnd::Pause;
    std::uint32_t wid_ = 0;
    int width_ = 0;
    int height_ = 0;
    double veil_ = 0;
    bool visible_ = true;
    bool startsOver_ = false;  // a new item or a seek to zero not yet played
    DecoderCore* core_ = nullptr;
    sharing::PassEnd passEnd_;
    std::function<void()> sizeHandler_;
};

}  // namespace platform::real
