#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

// The decisions of players that share one decoder, apart from any decoder so
// that they can be checked on their own.
namespace platform::sharing {

// A picture of the given size fitted, centred, into bounds (bounds itself when
// the size is not known).
Rect fittedRect(const Rect& bounds, Size picture);
// A picture of the given size scaled to cover bounds, centred; what lies
// outside bounds is cut off by the window it is drawn into.
Rect coverRect(const Rect& bounds, Size picture);

// What one player asks of the decoder it shares: its file, its rate (0 while
// paused), and whether it (re)starts that file from the beginning this turn
// (a new item or a seek to zero).
struct PlayerWish {
    std::string path;
    float rate = 0;
    bool fromStart = false;
    bool operator==(const PlayerWish&) const = default;
};

// A decoder as it plays now.
struct CoreState {
    std::string path;
    float rate = 0;
};

// Players that ask the same go on together. One group keeps the decoder: the
// one that asks for no change if there is one, else the largest (the first of
// equals); every other group goes on with a decoder of its own.
struct CorePlan {
    std::vector<std::vector<std::size_t>> groups;  // indices into the wishes
    std::size_t keeper = 0;
};
CorePlan planCore(const CoreState& core, const std::vector<PlayerWish>& wishes);

// How near its start a decoder still takes players that start from the
// beginning, so that windows shown a moment apart share one.
inline constexpr double kJoinWindowSeconds = 1.0;
// Whether a player starting at `start` seconds can join a decoder that plays
// `core` and stands at `coreTime` (not known: still opening).
bool canJoin(const CoreState& core, std::optional<double> coreTime, const PlayerWish& wish,
             double start);

// The end of a pass, seen by one player: one notification per pass however
// often the decoder reports its end and however many players share it.
class PassEnd {
  public:
    // The decoder's end flag as reported; true when this player is to be told.
    bool report(bool atEnd) {
        const bool tell = atEnd && !ended_;
        ended_ = ended_ || atEnd;
        return tell;
    }
    // The player left the end (a seek, a new item, another decoder).
    void restart() { ended_ = false; }
    bool ended() const { return ended_; }

  private:
    bool ended_ = false;
};

}  // namespace platform::sharing
