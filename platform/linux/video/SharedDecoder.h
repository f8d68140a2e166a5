#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MpvSession.h"
#include "SoftwareRender.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedPlayback.h"

namespace platform::real {

class SharedPlayer;

// One libmpv handle decoding one file, rendered in software for the windows
// of the players that share it.
struct DecoderCore {
    std::unique_ptr<MpvSession> session;
    std::unique_ptr<SoftwareRender> render;  // ends before the session
    sharing::CoreState state;
    std::optional<Seconds> time;
    std::optional<Seconds> duration;
    Size size;
    bool atEnd = false;
    bool started = false;         // the current file has played since it was loaded
    bool pausedForCache = false;  // waits for the network
    int shownVolume = -1;         // mpv volume set last, -1 muted
    std::vector<SharedPlayer*> members;
};

// The decoders of all shared players: one per file and way of playing it.
// Players that play the same file at the same rate from the same moment share
// one; a player that diverges (pauses alone, another file, another rate, a
// seek of its own) goes on with a decoder of its own from where it was. Joins
// and splits are decided once per turn of the main loop, so that players
// changed together stay together. Main thread only.
class SharedDecoders : public std::enable_shared_from_this<SharedDecoders> {
  public:
    SharedDecoders(RunLoop& runLoop, NotificationCenter& center);
    ~SharedDecoders();
    SharedDecoders(const SharedDecoders&) = delete;
    SharedDecoders& operator=(const SharedDecoders&) = delete;

    void add(SharedPlayer& player);
    void remove(SharedPlayer& player);
    // The player's wishes changed: decided at the end of this turn.
    void changed(SharedPlayer& player);
    // Its window changed (size, veil, shown): passed to the render at once.
    void outputChanged(SharedPlayer& player);
    // Its window goes: nothing is drawn into it any more, from now on.
    void leave(SharedPlayer& player);
    // Its volume or mute changed.
    void soundChanged(SharedPlayer& player);

    std::size_t decoderCount() const { return cores_.size(); }

  private:
    void reconcile();
    void detachMember(DecoderCore& core, SharedPlayer& player);
    void join(DecoderCore& core, SharedPlayer& player);
    DecoderCore* startCore(const std::string& path, float rate, double start);
    void applySound(DecoderCore& core);
    void handleEvent(DecoderCore& core, const mpv_event& event);
    void reachedEnd(DecoderCore& core);
    void statusChanged(DecoderCore& core);

    RunLoop& runLoop_;
    NotificationCenter& center_;
    std::vector<std::unique_ptr<DecoderCore>> cores_;
    std::vector<SharedPlayer*> players_;
    bool scheduled_ = false;
};

}  // namespace platform::real
