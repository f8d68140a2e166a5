#pragma once

#include <mpv/client.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "saver/SaverHost.h"

namespace kovra::real {

// The player of the module on libmpv. Its picture needs a window, so mpv runs
// while a layer has attached the player to one; until then (and after) the
// player only keeps its state, which the next attach applies. Commands go
// to mpv as argument arrays and asynchronously; events are drained on the
// main thread. Main thread only.
class MpvSaverPlayer : public SaverPlayer {
  public:
    MpvSaverPlayer() = default;
    ~MpvSaverPlayer() override;

    void play() override;
    void pause() override;
    void replaceCurrentItem(const std::optional<std::string>& path) override;
    std::optional<ItemId> currentItem() const override;
    void seekToZero(ItemId item) override;
    void setMuted(bool muted) override;
    void setEndHandler(EndHandler handler) override { onEnd_ = std::move(handler); }

    // mpv draws into `window` (filling it, black around) until `detach`.
    void attach(std::uint32_t window);
    void detach();

    // Asks mpv itself (tests only; waits for mpv).
    std::optional<bool> mutedInMpv() const;

  private:
    struct Link {
        MpvSaverPlayer* player = nullptr;
        std::atomic<bool> drainPending{false};
    };
    static void wakeup(void* context);
    void drainEvents();
    void command(std::initializer_list<const char*> args);
    void setFlag(const char* name, bool value);
    void load();

    mpv_handle* handle_ = nullptr;
    std::shared_ptr<Link> link_;
    std::unique_ptr<std::shared_ptr<Link>> wakeupContext_;

    std::optional<std::string> item_;
    ItemId itemId_ = 0;
    bool playing_ = false;
    bool muted_ = false;
    // Files asked of mpv and files mpv has started: an end counts only once
    // mpv plays the newest one.
    std::uint64_t loadsAsked_ = 0;
    std::uint64_t loadsStarted_ = 0;
    EndHandler onEnd_;
};

}  // namespace kovra::real
