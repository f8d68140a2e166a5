/*
 * Lets a second start of the program hand over to the running one through a Unix socket, on which
 * it sends a line asking for a reopen. Call notifyRunningInstance() first and listen() only after
 * it returned false, because listen() takes an address in use for a stale file and replaces it.
 * Peers are then served from Qt's event loop by notifiers that share one parent object. The last
 * part brings SIGTERM and SIGINT into the same loop through a pipe.
 */
#include "platform/linux/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform::real {

namespace {
constexpr const char kReopen[] = "reopen";
// A peer that sends more than this without a line break is not ours.
constexpr std::size_t kLineCap = 256;

// The kernel supplies these credentials, not the peer. A failed query counts as a different user.
bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// A stream socket's address for the path; false when the path is too long.
bool unixAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The closing zero byte needs room too: with the 108 bytes Linux has here, 107 characters are
    // the longest path.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Owns one descriptor and closes it on every early return. After release() it holds -1 and closes
// nothing.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};
}  // namespace

// Uses XDG_RUNTIME_DIR when it is set and not empty. Otherwise a per-user folder is made under the
// temporary directory, such as /tmp/parvonel-1000 for user 1000, and must pass the checks below.
// An empty result means the folder was refused, with the reason in problem, and makes both
// notifyRunningInstance() and listen() return false.
std::string SingleInstance::socketPath(std::string* problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return (std::filesystem::path(runtime) / "parvonel.socket").string();
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    const auto folder = base / ("parvonel-" + std::to_string(::getuid()));
    auto refuse = [&](const std::string& why) {
        if (problem)
            *problem = "Parvonel cannot keep its socket in " + folder.string() + ": " + why +
                       ". Set XDG_RUNTIME_DIR, or remove that folder.";
        return std::string();
    };
    // A folder left from an earlier run is fine, but since anyone could have made it, it goes
    // through the same checks as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::strerror(errno));
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test below instead of
    // being followed.
    if (::lstat(folder.c_str(), &status) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return refuse("it is not a folder");
    if (status.st_uid != ::getuid())
        return refuse("it belongs to user " + std::to_string(status.st_uid));
    // The mask covers the set-id and sticky bits as well, so a folder with mode 1700 is refused
    // just like one with 0755.
    if ((status.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return refuse(std::string("its mode is ") + mode + ", not 0700");
    }
    return (folder / "parvonel.socket").string();
}

// socketPath writes to problem_ while path_ is being initialised, so problem_ has to be declared
// before path_ in the class.
SingleInstance::SingleInstance() : path_(socketPath(&problem_)) {}

SingleInstance::~SingleInstance() {
    // The notifiers go before the descriptors are closed, so none is left watching a closed
    // number.
    notifiers_.reset();
    for (int fd : peers_)
        ::close(fd);
    // Only the instance that listens removes the socket file. One that merely notified leaves the
    // other's file in place.
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(path_.c_str());
    }
}

// True means that a running instance accepted the connection, whether or not the line could be
// sent. False means that none was reached.
bool SingleInstance::notifyRunningInstance() {
    sockaddr_un address{};
    if (path_.empty() || !unixAddress(path_, address))
        return false;
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A full backlog: the instance is there but busy; give it a second.
        if (errno != EAGAIN && errno != EINPROGRESS)
            return false;
        pollfd writable{socket.get(), POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&writable, 1, 1000) != 1 ||
            ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    const std::string line = std::string(kReopen) + "\n";
    // MSG_NOSIGNAL turns a peer that has already closed into an error here, instead of a SIGPIPE
    // that would end the program.
    [[maybe_unused]] auto sent = ::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL);
    return true;
}

// Returns false when there is no usable path, when this object already listens, or when a system
// call fails. reopen is called from Qt's event loop, once for each matching line.
bool SingleInstance::listen(std::function<void()> reopen) {
    sockaddr_un address{};
    if (path_.empty() || listening_ >= 0 || !unixAddress(path_, address))
        return false;
    reopen_ = std::move(reopen);
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    const auto* name = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(socket.get(), name, sizeof address) != 0) {
        // Nobody answered on it (notifyRunningInstance came first): stale.
        if (errno != EADDRINUSE || ::unlink(path_.c_str()) != 0 ||
            ::bind(socket.get(), name, sizeof address) != 0)
            return false;
    }
    // Only this user may connect; peers are checked again when accepted.
    if (::chmod(path_.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(socket.get(), 8) != 0) {
        ::unlink(path_.c_str());
        return false;
    }
    // Ownership moves only now that every step that can fail is done; until here an early return
    // closes the socket.
    listening_ = socket.release();
    notifiers_ = std::make_unique<QObject>();
    auto* accepting = new QSocketNotifier(listening_, QSocketNotifier::Read, notifiers_.get());
    QObject::connect(accepting, &QSocketNotifier::activated, notifiers_.get(),
                     [this] { acceptPeers(); });
    return true;
}

void SingleInstance::acceptPeers() {
    // One signal can stand for several waiting connections, so accept until the call fails,
    // normally because none is left.
    for (;;) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        peers_.insert(fd);
        auto* readable = new QSocketNotifier(fd, QSocketNotifier::Read, notifiers_.get());
        // The partial line lives inside the handler, one for each peer, and survives between
        // reads: "reo" followed by "pen" and a line break still counts as one request.
        QObject::connect(readable, &QSocketNotifier::activated, readable,
                         [this, fd, pending = std::string()]() mutable { readPeer(fd, pending); });
    }
}

void SingleInstance::readPeer(int fd, std::string& pending) {
    char buffer[128];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            pending.append(buffer, static_cast<std::size_t>(n));
            for (auto end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                // The whole line must match, so neither "reope" nor "reopen now" asks for
                // anything. Other lines are dropped without an answer.
                const bool asked = pending.compare(0, end, kReopen) == 0;
                pending.erase(0, end + 1);
                if (asked && reopen_)
                    reopen_();
            }
            // Complete lines are already removed, so this measures only the unfinished rest: 256
            // bytes may wait for more, 257 close the peer.
            if (pending.size() <= kLineCap)
                continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        closePeer(fd);  // the end of the stream, an error, or no line in sight
        return;
    }
}

void SingleInstance::closePeer(int fd) {
    // The notifier is inside its own signal: it goes once the event is done.
    for (auto* notifier : notifiers_->findChildren<QSocketNotifier*>()) {
        if (notifier->socket() == fd && notifier->type() == QSocketNotifier::Read &&
            fd != listening_) {
            // Disabled at once because the descriptor is closed below, before the deferred
            // deletion happens. The deferral also keeps readPeer's pending valid, as it belongs to
            // this notifier's handler.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    // Forgotten here so that the destructor does not close the same number again.
    peers_.erase(fd);
    ::close(fd);
}

namespace {
int signalPipe[2] = {-1, -1};

// Runs in signal context, where little more than a plain write is allowed; the real work happens
// in the notifier. The pipe does not block, and if it is full, the bytes already waiting will wake
// the loop anyway.
void onTerminationSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

void installTerminationSignals(std::function<void()> terminate) {
    // A second call changes nothing: the first callback stays in force.
    if (signalPipe[0] >= 0)
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Needs the application object to exist already, since it becomes the notifier's parent.
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [terminate = std::move(terminate)] {
                         // Emptied first, so several signals that arrive before the loop gets here
                         // lead to one terminate call.
                         char buffer[16];
                         while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
                         }
                         if (terminate)
                             terminate();
                     });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls that support it resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform::real
