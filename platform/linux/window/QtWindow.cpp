#include "QtWindow.h"

#include "QtView.h"
#include "X11Stacking.h"
#include "platform/Platform.h"

namespace platform::real {

namespace {
constexpr int kTickMs = 50;
// A fade that ends at alpha 0 keeps the window mapped this long, so that a
// fade back in right after it (a break) does not flash the desktop.
constexpr int kUnmapAfterFadeMs = 250;

QRect toQRect(const Rect& r) {
    return QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                 static_cast<int>(r.height));
}
}  // namespace

namespace {
// The top-level: the X server paints its (black) background; its content is
// native child windows, so Qt keeps no backing store of the screen's size.
class WindowWidget : public QWidget {
  public:
    WindowWidget()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

  protected:
    void paintEvent(QPaintEvent*) override {}
};
}  // namespace

QtWindow::QtWindow(const Clock& clock, const Rect& frame, unsigned /*styleMask*/)
    : clock_(clock), frame_(frame) {
    // Borderless whatever the style: the window only ever carries a wallpaper.
    widget_ = new WindowWidget();
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setAttribute(Qt::WA_NoSystemBackground);
    widget_->setWindowTitle(QStringLiteral("Parvonel"));
    widget_->setGeometry(toQRect(frame));
    // The X window exists from now on: properties can be set.
    x11::setBackgroundPixel(static_cast<xcb_window_t>(widget_->winId()), 0x000000);
    compositor_ = x11::compositorRunning();
    alphaTicks_.setInterval(kTickMs);
    QObject::connect(&alphaTicks_, &QTimer::timeout, [this] {
        applyAlpha();
        if (!alpha_.isAnimating(clock_.now())) {
            alphaTicks_.stop();
            if (alpha_.target() <= 0)
                unmapLater_.start();
        }
    });
    unmapLater_.setSingleShot(true);
    unmapLater_.setInterval(kUnmapAfterFadeMs);
    QObject::connect(&unmapLater_, &QTimer::timeout, [this] {
        updateMapping();
        applyAlpha();
    });
}

QtWindow::~QtWindow() {
    if (content_ && content_->widget()) {
        // Taken out, the view's native windows are made anew: mpv lets go first.
        content_->detachPlayers();
        content_->setInFrontWindow(false);
        content_->widget()->hide();
        content_->widget()->setParent(nullptr);
    }
    delete widget_.data();
}

void QtWindow::setAlphaValue(double alpha) {
    alpha_.set(alpha);
    alphaTicks_.stop();
    unmapLater_.stop();
    updateMapping();
    applyAlpha();
}

void QtWindow::animateAlphaValue(double alpha, Seconds duration) {
    alpha_.animate(alpha, duration, clock_.now());
    unmapLater_.stop();
    if (alpha_.isAnimating(clock_.now()))
        alphaTicks_.start();
    updateMapping();
    applyAlpha();
}

void QtWindow::applyAlpha() {
    const double a = std::clamp(alphaValue(), 0.0, 1.0);
    if (compositor_ && widget_)
        widget_->setWindowOpacity(a);
    // An unmapped window needs no veil (and mpv no overlay to blend).
    if (content_)
        content_->setWindowDim(compositor_ || !mapped_ ? 0.0 : 1.0 - a);
}

bool QtWindow::wantsMapped() const {
    if (!orderedIn_)
        return false;
    return alphaValue() > 0 || alpha_.isAnimating(clock_.now()) || unmapLater_.isActive();
}

void QtWindow::updateMapping() {
    const bool want = wantsMapped();
    if (want && !mapped_)
        map();
    else if (!want && mapped_)
        unmap();
}

void QtWindow::map() {
    if (!widget_)
        return;
    const auto id = static_cast<xcb_window_t>(widget_->winId());
    if (!overrideRedirect_) {
        // The window manager drops these when it lets go of a window.
        x11::setDesktopProperties(id, allDesktops());
    }
    widget_->show();
    mapped_ = true;
    applyStacking();
}

void QtWindow::unmap() {
    if (content_)
        content_->setInFrontWindow(false);
    if (widget_)
        widget_->hide();
    mapped_ = false;
}

void QtWindow::applyStacking() {
    if (!mapped_ || !widget_)
        return;
    const auto id = static_cast<xcb_window_t>(widget_->winId());
    if (overrideRedirect_)
        x11::raise(id);
    else
        x11::restackManaged(id, level_ >= windowLevelForKey(WindowLevelKey::BackstopMenu));
    if (content_)
        content_->setInFrontWindow(overrideRedirect_);
}

void QtWindow::setLevel(WindowLevel level) {
    level_ = level;
    if (!widget_)
        return;
    const bool popUp = isPopUp();
    if (popUp != overrideRedirect_) {
        // The window manager reads override-redirect only when a window maps.
        const bool wasMapped = mapped_;
        const auto id = static_cast<xcb_window_t>(widget_->winId());
        if (wasMapped) {
            unmap();
            if (!overrideRedirect_)
                x11::waitUntilWithdrawn(id);
        }
        x11::setOverrideRedirect(id, popUp);
        overrideRedirect_ = popUp;
        updateMapping();
        return;
    }
    applyStacking();
}

void QtWindow::setCollectionBehavior(unsigned behavior) {
    const bool before = allDesktops();
    behavior_ = behavior;
    if (widget_ && mapped_ && !overrideRedirect_ && before != allDesktops())
        x11::requestAllDesktops(static_cast<xcb_window_t>(widget_->winId()), allDesktops());
}

void QtWindow::setFrame(const Rect& frame, bool /*display*/, bool /*animate*/) {
    frame_ = frame;
    if (widget_)
        widget_->setGeometry(toQRect(frame));
    if (content_) {
        content_->setFrame({0, 0, frame.width, frame.height});
        content_->setInFrontWindow(mapped_ && overrideRedirect_);
    }
}

void QtWindow::orderFront() {
    orderedIn_ = true;
    updateMapping();
    applyStacking();
}

void QtWindow::orderBack() {
    orderedIn_ = true;
    updateMapping();
    if (mapped_ && !overrideRedirect_ && level_ < windowLevelForKey(WindowLevelKey::BackstopMenu))
        x11::restackManaged(static_cast<xcb_window_t>(widget_->winId()), false);
}

std::shared_ptr<View> QtWindow::contentView() const {
    return content_;
}

void QtWindow::setContentView(std::shared_ptr<View> view) {
    if (content_ && content_->widget()) {
        content_->detachPlayers();
        content_->widget()->hide();
        content_->widget()->setParent(nullptr);
        content_->setWindowDim(0);
        content_->setInFrontWindow(false);
    }
    content_ = std::dynamic_pointer_cast<QtView>(view);
    if (!content_) {
        if (view)
            platform::log("A window of this platform takes only views of this platform");
        return;
    }
    if (content_->widget() && widget_) {
        content_->widget()->setParent(widget_);
        content_->widget()->show();
    }
    content_->setFrame({0, 0, frame_.width, frame_.height});
    applyAlpha();
}

}  // namespace platform::real
