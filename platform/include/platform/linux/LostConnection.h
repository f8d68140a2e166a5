#pragma once

#include <functional>

namespace platform::real {

// The X server or the session bus going away under the program. Qt and Xlib
// would end the process from wherever they noticed, with exit() on any thread
// while the program's objects are still in use (it once crashed that way).
// While a guard lives, the loss instead runs `save` on the main thread, logs
// one line and ends the process at once with status 1. Make it once the
// program's objects exist, on the main thread; it ends before they go.
class LostConnectionGuard {
  public:
    explicit LostConnectionGuard(std::function<void()> save);
    ~LostConnectionGuard();
    LostConnectionGuard(const LostConnectionGuard&) = delete;
    LostConnectionGuard& operator=(const LostConnectionGuard&) = delete;
};

// Hands Xlib's fatal I/O errors (of every Display of the process) to
// `onLost`, which must not return.
void installXlibIOErrorHandler(void (*onLost)());

}  // namespace platform::real
