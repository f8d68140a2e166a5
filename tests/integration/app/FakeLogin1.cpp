// Owns org.freedesktop.login1 on the bus of DBUS_SYSTEM_BUS_ADDRESS and sends
// its signals on command: one word per line on standard input (lock, unlock,
// sleep, wake, shutdown; lock-other and unlock-other for another user's
// session). Answers GetSessionByPID with the session of XDG_SESSION_ID (else
// "c1") for every process. Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/linux/AppServices.h"

namespace {
// A signal made this way has no destination, so the bus hands it to whichever clients have
// subscribed to it. send() queues the message and waits for no answer.
void emitSignal(const QString& path, const QString& interface, const QString& name,
                const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    QDBusConnection::systemBus().send(message);
}
// The manager object: GetSessionByPID is all the program asks of it.
class Manager : public QDBusVirtualObject {
  public:
    explicit Manager(QString session) : session_(std::move(session)) {}
    // A virtual object has no slots from which Qt could build its description, so the XML is given
    // by hand. The types "u" and "o" are a 32-bit process id and an object path.
    QString introspect(const QString&) const override {
        return R"(<interface name="org.freedesktop.login1.Manager">
  <method name="GetSessionByPID"><arg name="pid" type="u" direction="in"/>
    <arg name="session" type="o" direction="out"/></method>
</interface>)";
    }
    // Returning false tells Qt that the call was not handled, and Qt then answers the caller with
    // an error. The process id argument is not read, as the answer is the same for each caller.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.member() != "GetSessionByPID")
            return false;
        std::printf("asked GetSessionByPID\n");
        // Output to a pipe is held in a buffer, so without the flush a waiting reader would not
        // see the line yet.
        std::fflush(stdout);
        // Wrapped as QDBusObjectPath so that the reply has type "o" as described above; a QString
        // would go out as "s".
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(session_))));
        return true;
    }

  private:
    QString session_;
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    // Registering fails if another process already owns the name on this bus.
    if (!bus.isConnected() || !bus.registerService("org.freedesktop.login1")) {
        std::fprintf(stderr, "fake-login1: cannot own org.freedesktop.login1\n");
        return 1;
    }
    const char* id = std::getenv("XDG_SESSION_ID");
    // An empty XDG_SESSION_ID counts as unset and also gives "c1".
    QString session =
        QString::fromStdString(platform::real::logindSessionPath(id && *id ? id : "c1"));
    const QString other = QString::fromStdString(platform::real::logindSessionPath("c2"));
    const QString manager = "/org/freedesktop/login1";
    Manager managerObject(session);
    // Registered before "ready" is printed, so a program started on that word gets its answers.
    // The object lives on the stack of main and so outlasts the event loop.
    bus.registerVirtualObject(manager, &managerObject);
    std::printf("ready\n");
    std::fflush(stdout);

    // Commands are read from inside the event loop, so D-Bus calls are still answered between
    // them.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        // End of input ends the program, so closing the pipe is enough to stop it.
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        if (line == "lock")
            emitSignal(session, "org.freedesktop.login1.Session", "Lock");
        else if (line == "unlock")
            emitSignal(session, "org.freedesktop.login1.Session", "Unlock");
        else if (line == "lock-other")
            emitSignal(other, "org.freedesktop.login1.Session", "Lock");
        else if (line == "unlock-other")
            emitSignal(other, "org.freedesktop.login1.Session", "Unlock");
        else if (line == "sleep" || line == "wake")
            emitSignal(manager, "org.freedesktop.login1.Manager", "PrepareForSleep",
                       {line == "sleep"});
        else if (line == "shutdown")
            emitSignal(manager, "org.freedesktop.login1.Manager", "PrepareForShutdown", {true});
        // Each line read is echoed, including a word that matched no branch and sent no signal.
        std::printf("sent %s\n", line.c_str());
        std::fflush(stdout);
    });
    return app.exec();
}
