/*
 * Puts a tree of views on native X11 windows, with mpv drawing video into a child window of the
 * view that holds a player layer. Changes of alpha, colour, size or window dimming meet in
 * veilChanged, which repaints the X background, refreshes the hosted controls and sends mpv its
 * black overlay. Window dim and front state are handed down from parent to subviews, while a black
 * subview's fade is reported up to its superview. A player is attached once its surface shows, and
 * must be detached before that surface's window goes.
 */
#include "QtView.h"

#include <QEvent>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "../video/MpvMedia.h"
#include "X11Stacking.h"
#include "platform/Platform.h"
#include "platform/linux/QtLayoutView.h"

namespace platform::real {

namespace {
constexpr int kTickMs = 50;  // 20 steps a second: smooth, and cheap for mpv

// Fractions are cut off, not rounded: a width of 1279.6 becomes 1279.
QRect toQRect(const Rect& r) {
    return QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                 static_cast<int>(r.height));
}
}  // namespace

ViewWidget::ViewWidget(QtView& view) : view_(view) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ViewWidget::event(QEvent* event) {
    // The background belongs to the X window, not to the widget, so a newly created window needs
    // it set again.
    if (event->type() == QEvent::WinIdChange)
        applyBackground();
    return QWidget::event(event);
}

void ViewWidget::applyBackground() {
    // internalWinId, unlike winId, does not force the native window into existence.
    const WId id = internalWinId();
    if (!id)
        return;  // not created yet: applied when it is
    // Alpha only decides between a solid fill and the parent's background: 0.3 paints as solid as
    // 1.
    auto color = view_.paintedBackground();
    if (color && color->alpha > 0) {
        // Packs the channels as 0xRRGGBB: red 1, green 0.5, blue 0 gives 255, 128, 0, so 0xFF8000.
        // The clamp keeps a channel from spilling into its neighbour.
        auto byte = [](double v) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        x11::setBackgroundPixel(static_cast<xcb_window_t>(id), (byte(color->red) << 16) |
                                                                   (byte(color->green) << 8) |
                                                                   byte(color->blue));
    } else {
        x11::setBackgroundParentRelative(static_cast<xcb_window_t>(id));
    }
}

void ViewWidget::resizeEvent(QResizeEvent*) {
    view_.placeSurface();
    view_.placeHostedLayout();
}

VideoSurface::VideoSurface(QWidget* parent, QtView& view) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors, false);
    // mpv paints every pixel of it; Qt must not paint over the video.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpdatesEnabled(false);
}

void VideoSurface::showEvent(QShowEvent*) {
    // Later shows find the player still attached, so attachPlayer returns at once and just the
    // visibility changes.
    view_.attachPlayer();
    if (view_.playerLayer_)
        view_.playerLayer_->mpvPlayer()->setSurfaceVisible(true);
}

void VideoSurface::hideEvent(QHideEvent*) {
    if (view_.playerLayer_)
        view_.playerLayer_->mpvPlayer()->setSurfaceVisible(false);
}

QtView::QtView(const Clock& clock, const Rect& frame) : clock_(clock), frame_(frame) {
    widget_ = new ViewWidget(*this);
    widget_->setGeometry(toQRect(frame));
    alphaTicks_.setInterval(kTickMs);
    QObject::connect(&alphaTicks_, &QTimer::timeout, [this] {
        // The tick that finds the animation over still goes on to notify the superview, so the
        // final alpha reaches the veil.
        if (!alpha_.isAnimating(clock_.now()))
            alphaTicks_.stop();
        if (superview_ && isVeil())
            superview_->veilChanged();
    });
}

QtView::~QtView() {
    // Takes the controls out of widget_ first; as its child they would be deleted with it.
    setHostedLayout(nullptr);
    // Subviews are shared and may outlive this view, so their raw back pointer is cleared.
    for (auto& child : subviews_)
        child->superview_ = nullptr;
    if (playerLayer_) {
        // The layer may live on elsewhere, and its handlers capture this.
        playerLayer_->setChangeHandler({});
        playerLayer_->mpvPlayer()->setPresentationSizeHandler({});
        // mpv must not outlive the window it draws into.
        playerLayer_->mpvPlayer()->detach();
    }
    // Subview widgets parented here go too; their QPointers turn null, which is why other methods
    // test widget_ first.
    delete widget_.data();  // its children (the surface) with it
}

void QtView::setAlphaValue(double alpha) {
    alpha_.set(alpha);
    alphaTicks_.stop();
    if (superview_ && isVeil())
        superview_->veilChanged();
}

void QtView::animateAlphaValue(double alpha, Seconds duration) {
    alpha_.animate(alpha, duration, clock_.now());
    startAlphaTicks();
    if (superview_ && isVeil())
        superview_->veilChanged();
}

void QtView::startAlphaTicks() {
    if (alpha_.isAnimating(clock_.now()))
        alphaTicks_.start();
    else
        alphaTicks_.stop();
}

void QtView::setFrame(const Rect& frame) {
    const bool resized = frame.width != frame_.width || frame.height != frame_.height;
    frame_ = frame;
    if (widget_)
        widget_->setGeometry(toQRect(frame));
    // Constraints are worked out from the bounds, so a mere move leaves the subviews alone.
    if (resized)
        layOutSubviews();
}

void QtView::setLayerBackgroundColor(std::optional<Color> color) {
    background_ = color;
    if (widget_)
        widget_->applyBackground();
    // A new colour can turn the view into a veil or back, so its window is hidden or shown before
    // the superview recomputes its darkness.
    if (superview_) {
        present();
        superview_->veilChanged();
    }
}

std::shared_ptr<PlayerLayer> QtView::playerLayer() const {
    return playerLayer_;
}

void QtView::setPlayerLayer(std::shared_ptr<PlayerLayer> layer) {
    // The old player lets go before its surface is deleted. This happens even if the new layer is
    // null or of another platform, which leaves the view without a player.
    if (playerLayer_) {
        playerLayer_->setChangeHandler({});
        playerLayer_->mpvPlayer()->setPresentationSizeHandler({});
        playerLayer_->mpvPlayer()->detach();
    }
    delete surface_.data();
    playerLayer_ = std::dynamic_pointer_cast<MpvPlayerLayer>(layer);
    if (!playerLayer_) {
        if (layer)
            platform::log("A view of this platform needs a player layer of this platform");
        return;
    }
    surface_ = new VideoSurface(widget_, *this);
    surface_->lower();  // below the native subviews
    playerLayer_->setChangeHandler([this] { placeSurface(); });
    playerLayer_->mpvPlayer()->setPresentationSizeHandler([this] { placeSurface(); });
    placeSurface();
    surface_->show();
    // In a hidden view the surface gets its show event later, and showEvent attaches the player
    // then.
    if (widget_ && widget_->isVisible())
        attachPlayer();
}

void QtView::setHostedLayout(std::shared_ptr<LayoutView> layout) {
    if (hostedLayout_ && hostedLayout_->widget()) {
        hostedLayout_->widget()->hide();
        hostedLayout_->widget()->setParent(nullptr);
    }
    hostedLayout_ = std::dynamic_pointer_cast<QtLayoutView>(layout);
    if (!hostedLayout_) {
        if (layout)
            platform::log("A view of this platform hosts only layout views of this platform");
        return;
    }
    QWidget* controls = hostedLayout_->widget();
    if (!controls || !widget_)
        return;
    // A window of its own over the view: Qt paints nothing inside the video's
    // window tree, and a window of its own stacks above mpv's.
    controls->setParent(widget_, Qt::Window | Qt::FramelessWindowHint |
                                     Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                                     Qt::NoDropShadowWindowHint);
    controls->setAttribute(Qt::WA_ShowWithoutActivating);
    controls->setAutoFillBackground(true);
    // Applies the stored front state to the new controls: placed and raised, or hidden.
    setInFrontWindow(inFrontWindow_);
}

std::shared_ptr<LayoutView> QtView::hostedLayout() const {
    return hostedLayout_;
}

void QtView::setInFrontWindow(bool front) {
    inFrontWindow_ = front;
    // Placement comes first because it shows or hides the controls, and the raise below applies to
    // visible ones.
    placeHostedLayout();
    QWidget* controls = hostedLayout_ ? hostedLayout_->widget() : nullptr;
    if (controls && controls->isVisible())
        x11::raise(static_cast<xcb_window_t>(controls->winId()));
    for (auto& child : subviews_)
        child->setInFrontWindow(front);
}

void QtView::placeHostedLayout() {
    QWidget* controls = hostedLayout_ ? hostedLayout_->widget() : nullptr;
    if (!controls || !widget_)
        return;
    if (!inFrontWindow_) {
        controls->hide();
        return;
    }
    // The controls are a top-level window, so they need screen coordinates. Moving the window does
    // not resize this widget; QtWindow::setFrame calls setInFrontWindow so that they follow.
    const QRect r(widget_->mapToGlobal(QPoint(0, 0)), widget_->size());
    if (controls->geometry() != r)
        controls->setGeometry(r);
    QPalette palette = controls->palette();
    // The fill is the veiled colour made opaque, or black if none is set, so the controls darken
    // in step with the view.
    const auto color = paintedBackground();
    const QColor fill =
        color ? QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), 1.0f)
              : QColor(Qt::black);
    if (palette.color(QPalette::Window) != fill) {
        palette.setColor(QPalette::Window, fill);
        controls->setPalette(palette);
    }
    controls->show();
}

void QtView::detachPlayers() {
    // Layer, surface and handlers stay in place, so the next show event can attach again.
    if (playerLayer_)
        playerLayer_->mpvPlayer()->detach();
    for (auto& child : subviews_)
        child->detachPlayers();
}

void QtView::attachPlayer() {
    if (!playerLayer_ || !surface_ || playerLayer_->mpvPlayer()->isAttached())
        return;
    playerLayer_->mpvPlayer()->attach(static_cast<std::int64_t>(surface_->winId()), videoOutput(),
                                      hardwareDecoding());
    // The fade may have moved on while no player was attached, so the current veil is sent now.
    veilChanged();
}

void QtView::placeSurface() {
    if (!playerLayer_ || !surface_)
        return;
    const QRect r = toQRect(playerLayer_->surfaceRect());
    if (surface_->geometry() != r)
        surface_->setGeometry(r);
    // Runs even if the geometry is unchanged; the overlay is sized from the surface.
    veilChanged();
}

// Tests the colour's own alpha; the fade is in alpha_, so a veil at alphaValue 0 still counts as
// one.
bool QtView::isVeil() const {
    // A plain black view: the fade overlay of the view below it.
    return background_ && background_->red == 0 && background_->green == 0 &&
           background_->blue == 0 && background_->alpha >= 1 && !playerLayer_ &&
           subviews_.empty() && !hostedLayout_;
}

double QtView::veil() const {
    double clear = 1.0 - std::clamp(windowDim_, 0.0, 1.0);
    if (playerLayer_) {
        for (const auto& child : subviews_) {
            if (child->isVeil())
                clear *= 1.0 - std::clamp(child->alphaValue(), 0.0, 1.0);
        }
    }
    return 1.0 - clear;
}

std::optional<Color> QtView::paintedBackground() const {
    if (!background_)
        return std::nullopt;
    // With a veil of 0.7, red 0.8 becomes 0.24. Alpha is passed on unchanged, so a fade never
    // switches applyBackground to the parent's background.
    const double keep = 1.0 - veil();
    return Color{background_->red * keep, background_->green * keep, background_->blue * keep,
                 background_->alpha};
}

void QtView::veilChanged() {
    if (widget_)
        widget_->applyBackground();
    placeHostedLayout();
    if (!playerLayer_ || !surface_)
        return;
    // The overlay is sized in device pixels: a surface 960 wide at ratio 2 needs 1920.
    const qreal ratio = surface_->devicePixelRatioF();
    playerLayer_->mpvPlayer()->setOverlay(veil(), static_cast<int>(surface_->width() * ratio),
                                          static_cast<int>(surface_->height() * ratio));
}

void QtView::setWindowDim(double dim) {
    // Stopping here skips the subviews too, which relies on addSubview giving each new child the
    // current dim.
    if (dim == windowDim_)
        return;
    windowDim_ = dim;
    veilChanged();
    for (auto& child : subviews_)
        child->setWindowDim(dim);
}

void QtView::addSubview(std::shared_ptr<View> subview) {
    auto child = std::dynamic_pointer_cast<QtView>(subview);
    if (!child) {
        platform::log("A view of this platform takes only subviews of this platform");
        return;
    }
    // Adding a present child again moves it to the end of the list; the local shared pointer keeps
    // it alive meanwhile.
    if (child->superview_ == this) {
        detachChild(child.get());
    } else if (child->superview_) {
        child->removeFromSuperview();
    }
    // Must precede present, which does nothing without a superview. The show there is needed
    // because setParent hides the widget.
    child->superview_ = this;
    subviews_.push_back(child);
    if (child->widget_ && widget_) {
        child->widget_->setParent(widget_);
        child->present();
    }
    if (child->constraints_)
        child->setFrame(child->constraints_->frameIn(bounds(), child->frame_));
    child->setWindowDim(windowDim_);
    child->setInFrontWindow(inFrontWindow_);
    veilChanged();
}

void QtView::present() {
    if (!widget_ || !superview_)
        return;
    if (isVeil()) {
        // Drawn inside the video, not as a window of its own.
        widget_->hide();
    } else {
        widget_->setAttribute(Qt::WA_NativeWindow);
        widget_->show();
        widget_->raise();
    }
}

// Removes just the list entry, perhaps the last owner, so callers hold a reference; superview_ and
// the widget's parent are theirs to update.
void QtView::detachChild(QtView* child) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [child](const auto& v) { return v.get() == child; });
    if (it != subviews_.end())
        subviews_.erase(it);
}

void QtView::removeFromSuperview() {
    QtView* parent = superview_;
    if (!parent)
        return;
    // The parent's list may hold the last reference; this one keeps the object alive until the
    // method returns.
    auto keep = shared_from_this();
    superview_ = nullptr;
    setInFrontWindow(false);
    if (widget_) {
        widget_->hide();
        widget_->setParent(nullptr);
    }
    parent->detachChild(this);
    // Comes after the child has left the list, or its alpha would still count in the veil.
    parent->veilChanged();
}

std::vector<std::shared_ptr<View>> QtView::subviews() const {
    return {subviews_.begin(), subviews_.end()};
}

void QtView::setLayoutConstraints(std::optional<LayoutConstraints> constraints) {
    constraints_ = constraints;
    // Without a superview the constraints wait for addSubview. Clearing them keeps the last frame.
    if (constraints_ && superview_)
        setFrame(constraints_->frameIn(superview_->bounds(), frame_));
}

void QtView::layOutSubviews() {
    for (auto& child : subviews_) {
        // A child whose size changes lays out its own subviews through setFrame, so the pass
        // continues down the tree.
        if (child->constraints_)
            child->setFrame(child->constraints_->frameIn(bounds(), child->frame_));
    }
}

}  // namespace platform::real
