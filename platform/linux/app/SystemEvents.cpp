/*
 * Turns logind, screensaver and X11 signals into named notifications. Sleep, wake, power-off and
 * desktop changes are posted to the workspace center, locks and screensaver changes to the
 * distributed one. The D-Bus subscriptions are made on a helper thread, while X events come in
 * through Qt's native event filter. One source object owns both halves and holds the two centers
 * by reference, so the centers must outlive it.
 */
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Platform.h"
#include "platform/SystemEvents.h"
#include "platform/linux/AppServices.h"

namespace platform::real {

// Examples: "c2" stays "c2", "2" becomes "_32", and "a-1" becomes "a_2d1", since only a leading
// digit is escaped.
std::string logindSessionPath(const std::string& sessionId) {
    // logind's object-path escaping: letters and digits stay, except a digit
    // in front; every other byte becomes _xx.
    std::string path = "/org/freedesktop/login1/session/";
    // An empty id has no byte to escape, and a path ending in a slash is not a valid object path,
    // so a lone underscore stands for it.
    if (sessionId.empty())
        return path + "_";
    for (std::size_t i = 0; i < sessionId.size(); ++i) {
        // Unsigned, so that a byte such as 0xc3 prints as "c3"; a negative char would be widened
        // to "ffffffc3" and cut off by the buffer.
        auto c = static_cast<unsigned char>(sessionId[i]);
        bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9');
        if (keep) {
            path += static_cast<char>(c);
        } else {
            // Exactly an underscore, two hex digits and the terminating null.
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02x", c);
            path += hex;
        }
    }
    return path;
}

namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";

// D-Bus signal receiver. Every subscription names the sender's well-known
// name: the bus then delivers only what that name's owner sends. Subscribing
// waits on the bus (its connection, the owner of each name, our session), so
// it is done on a thread of its own and the main thread never waits for it;
// the signals still arrive on the main thread, where the receiver lives.
class DbusEventReceiver : public QObject {
    Q_OBJECT
  public:
    DbusEventReceiver(NotificationCenter& workspace, NotificationCenter& distributed)
        : workspace_(workspace), distributed_(distributed), subscriber_([this] { subscribe(); }) {}
    // The thread uses this object, so it must end first; destruction can therefore wait for a bus
    // call still in progress. Destroying a joinable std::thread would end the process.
    ~DbusEventReceiver() override { subscriber_.join(); }
    DbusEventReceiver(const DbusEventReceiver&) = delete;
    DbusEventReceiver& operator=(const DbusEventReceiver&) = delete;

  public slots:
    // logind sends the same signal twice: true before the suspend, false after the resume.
    void prepareForSleep(bool start) {
        post(workspace_, start ? kWorkspaceWillSleepNotification : kWorkspaceDidWakeNotification);
    }
    void prepareForShutdown(bool start) {
        if (start)
            post(workspace_, kWorkspaceWillPowerOffNotification);
    }
    void lock() { post(distributed_, kScreenIsLockedNotification); }
    void unlock() { post(distributed_, kScreenIsUnlockedNotification); }
    void screensaverActiveChanged(bool active) {
        post(distributed_,
             active ? kScreensaverDidStartNotification : kScreensaverDidStopNotification);
    }

  private:
    // Runs once, on subscriber_. The two buses are handled independently: without a system bus the
    // screensaver signals are still followed, and the reverse.
    void subscribe() {
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected()) {
            system.connect(kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
            system.connect(kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForShutdown", this, SLOT(prepareForShutdown(bool)));
            // Only our own session locks us: the one the environment names,
            // else the one logind says this process belongs to. Without an
            // answer no session's Lock is heard.
            const char* id = std::getenv("XDG_SESSION_ID");
            // A variable that is set but empty counts as unset. With the id "2" the path becomes
            // /org/freedesktop/login1/session/_32.
            const QString session =
                id && *id ? QString::fromStdString(logindSessionPath(id)) : ownSession(system);
            if (session.isEmpty()) {
                log("No login session for this process: screen locks are not followed.");
            } else {
                system.connect(kLogin1, session, "org.freedesktop.login1.Session", "Lock", this,
                               SLOT(lock()));
                system.connect(kLogin1, session, "org.freedesktop.login1.Session", "Unlock", this,
                               SLOT(unlock()));
            }
        }
        QDBusConnection session = QDBusConnection::sessionBus();
        if (session.isConnected()) {
            // Pairs of service and object path; the service name doubles as the interface name in
            // the connect below.
            const char* savers[][2] = {
                {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                {"org.freedesktop.ScreenSaver", "/ScreenSaver"},
                {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
                {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"}};
            for (auto& saver : savers) {
                session.connect(saver[0], saver[1], saver[0], "ActiveChanged", this,
                                SLOT(screensaverActiveChanged(bool)));
            }
        }
    }
    // Blocks until logind answers, so call it from the subscriber thread only. An error reply
    // gives an empty string, which the caller takes as "no session".
    static QString ownSession(QDBusConnection& system) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogin1, "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "GetSessionByPID");
        // The method takes an unsigned 32-bit number; a plain pid_t would be sent as a signed one
        // and not match its signature.
        call << static_cast<uint>(::getpid());
        const QDBusReply<QDBusObjectPath> reply = system.call(call);
        return reply.isValid() ? reply.value().path() : QString();
    }

    static void post(NotificationCenter& center, const char* name) {
        log(std::string("System event: ") + name);
        center.post(name);
    }
    NotificationCenter& workspace_;
    NotificationCenter& distributed_;
    std::thread subscriber_;  // last: it starts once the rest is made
};

// A change of virtual desktop: PropertyNotify of _NET_CURRENT_DESKTOP on the
// root window.
class DesktopWatcher : public QAbstractNativeEventFilter {
  public:
    // The filter is installed as the last step, so an early return leaves the watcher idle. That
    // is the normal case when Qt does not run on X11, for instance on Wayland.
    explicit DesktopWatcher(NotificationCenter& workspace) : workspace_(workspace) {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        connection_ = x11->connection();
        const char name[] = "_NET_CURRENT_DESKTOP";
        // The 0 asks the server to create the atom if it does not exist yet, so a window manager
        // started later is still recognised.
        auto cookie = xcb_intern_atom(connection_, 0, std::strlen(name), name);
        if (auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
            atom_ = reply->atom;
            std::free(reply);
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (!screen)
            return;
        root_ = screen->root;
        // Add property changes to what this client already selects on the root.
        auto attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, root_), nullptr);
        // Setting the event mask replaces this client's previous one on that window. Without
        // merging in your_event_mask, Qt would stop getting the root events it had selected.
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (attributes) {
            mask |= attributes->your_event_mask;
            std::free(attributes);
        }
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        // xcb only queues requests; the flush makes the selection take effect now.
        xcb_flush(connection_);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DesktopWatcher() override {
        // The application object may already be gone at this point.
        if (connection_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // Returns false on every path: the watcher only observes, and Qt must still handle the event.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || atom_ == XCB_ATOM_NONE)
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client. Masking it lets both forms match: 0x9c
        // and 0x1c are both PropertyNotify.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // Property changes of other windows pass through here too, hence the check of both window
        // and atom. The new value is not read.
        if (property->window == root_ && property->atom == atom_)
            workspace_.post(kWorkspaceActiveSpaceDidChangeNotification);
        return false;
    }

  private:
    NotificationCenter& workspace_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// Members are destroyed in reverse order: the X11 filter is removed first, then the D-Bus thread
// is joined.
class DesktopSystemEvents : public SystemEventSource {
  public:
    DesktopSystemEvents(NotificationCenter& workspace, NotificationCenter& distributed)
        : receiver_(workspace, distributed), desktop_(workspace) {}

  private:
    DbusEventReceiver receiver_;
    DesktopWatcher desktop_;
};

}  // namespace

// Call it once the QGuiApplication exists; otherwise desktop changes are not followed.
std::unique_ptr<SystemEventSource> makeSystemEventSource(NotificationCenter& workspace,
                                                         NotificationCenter& distributed) {
    return std::make_unique<DesktopSystemEvents>(workspace, distributed);
}

}  // namespace platform::real

#include "SystemEvents.moc"
