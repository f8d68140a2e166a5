#include "platform/linux/SingleInstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform::real {

namespace {
constexpr const char kReopen[] = "reopen\n";

bool peerIsSameUser(QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    int fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}
}  // namespace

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
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::strerror(errno));
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return refuse("it is not a folder");
    if (status.st_uid != ::getuid())
        return refuse("it belongs to user " + std::to_string(status.st_uid));
    if ((status.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return refuse(std::string("its mode is ") + mode + ", not 0700");
    }
    return (folder / "parvonel.socket").string();
}

SingleInstance::SingleInstance() : path_(socketPath(&problem_)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

bool SingleInstance::notifyRunningInstance() {
    if (path_.empty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path_));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kReopen);
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> reopen) {
    if (path_.empty())
        return false;
    reopen_ = std::move(reopen);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QString path = QString::fromStdString(path_);
    if (!server_->listen(path)) {
        // Nobody answered on it (notifyRunningInstance came first): stale.
        QLocalServer::removeServer(path);
        if (!server_->listen(path))
            return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsSameUser(*socket)) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine() == kReopen && reopen_)
                        reopen_();
                }
            });
        }
    });
    return true;
}

namespace {
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

void installTerminationSignals(std::function<void()> terminate) {
    if (signalPipe[0] >= 0)
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [terminate = std::move(terminate)] {
                         char buffer[16];
                         while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
                         }
                         if (terminate)
                             terminate();
                     });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform::real
