/*
 * Builds windows and views on the caller's clock, and reports the screens with one notification
 * per burst of changes. Signals from the application and from each watched screen restart a shared
 * single-shot timer, and only its timeout posts, so an observer that then calls screens() reads
 * the settled layout.
 */
#include "QtWindowServer.h"

#include <QGuiApplication>
#include <QScreen>

#include "QtView.h"
#include "QtWindow.h"

namespace platform::real {

namespace {
constexpr int kSettleMs = 300;

Rect toRect(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}
}  // namespace

// The backing store and the defer flag have no effect here.
std::unique_ptr<Window> QtWindowServer::makeWindow(const Rect& contentRect, unsigned styleMask,
                                                   BackingStore, bool) {
    return std::make_unique<QtWindow>(clock_, contentRect, styleMask);
}

std::shared_ptr<View> QtWindowServer::makeView(const Rect& frame) {
    return std::make_shared<QtView>(clock_, frame);
}

QtScreens::QtScreens(NotificationCenter& center) : center_(center) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    // context_ is the receiver of the connections, so they end with this object and no lambda runs
    // on a dead one.
    QObject::connect(&settle_, &QTimer::timeout, &context_,
                     [this] { center_.post(kApplicationDidChangeScreenParametersNotification); });
    if (!qGuiApp)
        return;
    // Starting a running timer begins the interval anew: changes at 0, 100 and 250 ms give one
    // post at about 550 ms.
    auto changed = [this] { settle_.start(); };
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &context_,
                     [this, changed](QScreen* s) {
                         watch(s);
                         changed();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &context_, changed);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, changed);
    // Screens already present bring no screenAdded signal, so they are watched from here.
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
}

QtScreens::~QtScreens() = default;

void QtScreens::watch(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { settle_.start(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context_,
                     [this] { settle_.start(); });
}

std::vector<Screen> QtScreens::screens() const {
    std::vector<Screen> out;
    if (!qGuiApp)
        return out;
    QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&out](QScreen* s) {
        out.push_back({toRect(s->geometry()), toRect(s->availableGeometry())});
    };
    if (primary)
        add(primary);
    for (QScreen* s : QGuiApplication::screens()) {
        // The primary screen went in first and must not appear twice.
        if (s != primary)
            add(s);
    }
    return out;
}

}  // namespace platform::real
