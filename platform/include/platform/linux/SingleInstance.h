#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

class QObject;

namespace platform::real {

// One running program per user: a local socket in $XDG_RUNTIME_DIR. The first
// instance listens; a later one tells it to reopen and leaves. Only peers of
// the same user are heard. Plain Unix sockets under the Qt event loop: the
// program needs no network library to start.
class SingleInstance {
  public:
    // The socket's path for this user; "" when there is no safe place for it,
    // with the reason in `problem`. Without $XDG_RUNTIME_DIR the socket lies
    // in <temporary folder>/parvonel-<uid>, which must be a folder (not a link)
    // of this user with mode 0700: another user could make it first.
    static std::string socketPath(std::string* problem = nullptr);

    SingleInstance();
    // Why there is no socket for this user ("" when there is one).
    const std::string& problem() const { return problem_; }
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another instance answered and was asked to reopen.
    bool notifyRunningInstance();
    // Starts listening; `reopen` runs on the main thread for each request.
    // False when the socket could not be made.
    bool listen(std::function<void()> reopen);

  private:
    void acceptPeers();
    void readPeer(int fd, std::string& pending);
    void closePeer(int fd);

    std::string problem_;  // before path_, which fills it
    std::string path_;
    int listening_ = -1;
    std::set<int> peers_;
    // Parent of the socket notifiers, so they go before their descriptors.
    std::unique_ptr<QObject> notifiers_;
    std::function<void()> reopen_;
};

// SIGTERM and SIGINT end the program as its Quit item does: `terminate` runs
// on the main thread, from the event loop (a self-pipe carries the signal).
void installTerminationSignals(std::function<void()> terminate);

}  // namespace platform::real
