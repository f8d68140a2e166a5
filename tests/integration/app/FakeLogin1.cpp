// Owns org.freedesktop.login1 on the bus of DBUS_SYSTEM_BUS_ADDRESS and sends
// its signals on command: one word per line on standard input (lock, unlock,
// sleep, wake, shutdown). Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/linux/AppServices.h"

namespace {
void emitSignal(const QString& path, const QString& interface, const QString& name,
                const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    QDBusConnection::systemBus().send(message);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.registerService("org.freedesktop.login1")) {
        std::fprintf(stderr, "fake-login1: cannot own org.freedesktop.login1\n");
        return 1;
    }
    const char* id = std::getenv("XDG_SESSION_ID");
    QString session =
        QString::fromStdString(platform::real::logindSessionPath(id && *id ? id : "c1"));
    const QString manager = "/org/freedesktop/login1";
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        if (line == "lock")
            emitSignal(session, "org.freedesktop.login1.Session", "Lock");
        else if (line == "unlock")
            emitSignal(session, "org.freedesktop.login1.Session", "Unlock");
        else if (line == "sleep" || line == "wake")
            emitSignal(manager, "org.freedesktop.login1.Manager", "PrepareForSleep",
                       {line == "sleep"});
        else if (line == "shutdown")
            emitSignal(manager, "org.freedesktop.login1.Manager", "PrepareForShutdown", {true});
        std::printf("sent %s\n", line.c_str());
        std::fflush(stdout);
    });
    return app.exec();
}
