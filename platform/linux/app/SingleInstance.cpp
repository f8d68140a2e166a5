#include "platform/linux/SingleInstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>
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

std::string SingleInstance::socketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path folder;
    if (runtime && *runtime) {
        folder = runtime;
    } else {
        // No runtime folder: a private one of our own under /tmp.
        folder =
            std::filesystem::temp_directory_path() / ("parvonel-" + std::to_string(::getuid()));
        ::mkdir(folder.c_str(), 0700);
    }
    return (folder / "parvonel.socket").string();
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

bool SingleInstance::notifyRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath()));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kReopen);
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> reopen) {
    reopen_ = std::move(reopen);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QString path = QString::fromStdString(socketPath());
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
