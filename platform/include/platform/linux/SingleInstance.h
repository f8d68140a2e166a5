#pragma once

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace platform::real {

// One running program per user: a local socket in $XDG_RUNTIME_DIR. The first
// instance listens; a later one tells it to reopen and leaves. Only peers of
// the same user are heard.
class SingleInstance {
  public:
    // The socket's path for this user.
    static std::string socketPath();

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another instance answered and was asked to reopen.
    bool notifyRunningInstance();
    // Starts listening; `reopen` runs on the main thread for each request.
    // False when the socket could not be made.
    bool listen(std::function<void()> reopen);

  private:
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> reopen_;
};

// SIGTERM and SIGINT end the program as its Quit item does: `terminate` runs
// on the main thread, from the event loop (a self-pipe carries the signal).
void installTerminationSignals(std::function<void()> terminate);

}  // namespace platform::real
